// MusicXML export: a pure function from the song tables to bytes.
#pragma once

#include "song/global.h"

#include <vector>

// Song columns first..last as a partwise MusicXML 4.0 score: one guitar part
// on a six-line TAB staff in standard tuning, each column an eighth note,
// chord or rest with its pitches and its string and fret. Measures end at
// the song's bars; a stretch of more than MUSICXML_MEASURE_COLUMNS columns
// without a bar is cut every MUSICXML_MEASURE_COLUMNS columns (a 4/4
// measure of eighths), and every measure gets the time signature of its
// length (n/8, 4/4 for a full one). 7th-line symbols of `legend` (the 16
// slots of top.prf) become the matching technical or ornament element.
constexpr int MUSICXML_MEASURE_COLUMNS = 8;

std::vector<unsigned char> musicxml_image(const LEGEND *legend, int tempo, int first, int last);
