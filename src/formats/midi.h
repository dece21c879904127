// Standard MIDI File export: a pure function from a song to bytes.
#pragma once

#include "song/song.h"

#include <vector>

struct LEGEND;

constexpr int MIDI_TICKS_PER_QUARTER = 480;

// Song columns first..last as a type-1 file: a tempo track, then a track for
// each of `tracks` (empty: the tracks that sound, notes.h) on its own
// channel with its program (a drum track on channel 10), at `tempo` beats per minute (0: the
// song's) and the song's time signature. The rhythm is the song's note plan (notes.h): each column
// one grid step, a column's notes together and held through the empty columns after them, a bar no
// time (frets typed into a bar's column sound after it); the file ends with the last column that
// holds a note. Each lyric word becomes a lyric event (UTF-8, control characters as blanks) at the
// note column it belongs to (textwords.h). A harmonic marked on the 7th line with a symbol of
// `legend` (the 16 slots of top.prf; nullptr: none) sounds as the harmonic (notes.h).
std::vector<unsigned char> midi_file_image(const Song &song, const LEGEND *legend, int tempo,
                                           int first, int last, std::vector<int> tracks = {});
