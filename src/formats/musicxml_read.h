// MusicXML reader: `.xml` and `.musicxml` text and compressed `.mxl`, partwise
// and timewise, from the file's bytes to a Score (score.h). A pure function:
// no screen, no files, no network (a DOCTYPE names a DTD that is never
// fetched). The XML goes through libxml2 and the zip through libzip.
//
// Every part is a track. A part of several staves (a piano's two) is one
// track holding every staff's voices, each MusicXML voice number a voice of
// its own, in the order of their numbers. A part with a TAB staff
// (<staff-details> with <staff-tuning>) or notes with <technical><string>
// and <fret> has tab: the tuning from its staff-tuning (standard guitar or
// bass tuning when it names none), strings counted from the lowest.
// A part with a notation staff over a TAB staff (as notation programs write
// a guitar) is read from the TAB staff alone. A drum part is one on MIDI
// channel 10, with a percussion clef or with unpitched notes.
//
// Durations (decimals too) are converted from <divisions> to 960 a quarter
// exactly; one that does not divide evenly is rounded and counted in
// `left`. A grace note takes no time: its beat has the written length of
// its type. The first verse of the lyrics is kept, a syllable that a word
// goes on from ending in "-" ("Hal-" "le-" "lu-" "jah"); other verses are
// counted. A <harmony> names the chord of the first beat at or after it
// (a root-step's text as its root; a harmony inside a held note is kept at
// its place in the bar, no beat starting there).
// A bar's section is its first rehearsal mark, else its first <words>
// direction that names no jump; its tempo the first <sound tempo> (or
// metronome) in it. The segno and coda signs, Fine, To Coda and the D.C.
// and D.S. jumps come from <segno>, <coda>, the <sound> attributes and
// words such as "D.S. al Coda".
#pragma once

#include "formats/score.h"

#include <cstddef>

// The XML of one score, unzipped: the largest MusicXML scores of whole
// operas stay under this.
constexpr size_t MUSICXML_LIMIT = 24 * 1024 * 1024;
constexpr int MUSICXML_MAX_PARTS = 64;
constexpr int MUSICXML_MAX_MEASURES = 10000;
constexpr int MUSICXML_MAX_VOICES = 32; // of a part, every staff's together
constexpr int MUSICXML_MAX_NOTES = 500000;

// Whether the bytes look like a MusicXML file or a zip that may hold one:
// what a caller asks before choosing this reader by content.
bool looks_like_musicxml(const unsigned char *data, size_t n);

ScoreRead read_musicxml(const unsigned char *data, size_t n);
