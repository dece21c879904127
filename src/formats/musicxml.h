// MusicXML export: a pure function from a song to bytes.
#pragma once

#include "song/global.h"

#include <string>
#include <vector>

// Song columns first..last as a partwise MusicXML 4.0 score: a part for each
// of `tracks` (empty: every track) with its name and MIDI channel and
// program, on a TAB staff of as many lines as it has strings with their
// tuning and its capo (a drum track on a percussion staff, its notes
// unpitched, each drum an instrument of the part), each note, chord or rest with
// its pitches and its string and fret, in the rhythm of the song's note plan
// (notes.h): a column one grid step, its notes held through the empty
// columns after them (tied notes where no one value writes the length or a
// measure cut falls inside it). Measures end at the song's bars; a stretch
// longer than a measure of the song's time signature (MUSICXML_MEASURE_COLUMNS
// at the default 4/4 and eighth grid) without a bar is cut into such
// measures, and every other measure gets the time signature of its length
// (n/8 at an eighth grid). A bar alone takes no time; frets typed into its
// column begin the next measure.
//
// Lyric words and 7th-line symbols belong to the note column they stand
// over, or the nearest (textwords.h); the lyric is written as UTF-8, its
// control characters as blanks. A word ending in '-' is a syllable the next
// word continues (begin, middle, end; a hyphen standing alone joins the
// syllables either side), and two words over one note are one lyric joined
// by an elision (a blank), which MuseScore 3 and alphaTab read as the two
// words on that note of the first verse. A 7th-line word made of symbols of `legend` (the 16
// slots of top.prf), or "lr" for let ring, becomes the matching notation:
// bends, slides, hammer-ons and pull-offs, harmonics, trills, vibrato (a
// wavy line), palm mute (<play><mute>palm</mute>), let ring (a let-ring
// tie), ghost and dead noteheads. `unwritten`, when given, gets how many
// words could not be written: no symbol of the legend, no note to carry
// them, or a link with no note on either side.
//
// The song's structure (song_marks) is written as notation programs read
// it: repeats as heavy bar lines with repeat signs (a count above two as
// the backward repeat's times), alternate endings as brackets over the
// measures of each (type stop where a repeat closes the ending, else
// discontinue), a section as a rehearsal mark (a long text as words) over
// a double bar, segno and coda signs, Fine, To Coda and the D.C. and D.S.
// jumps as words with the <sound> that plays them, a tempo mark as a
// metronome direction and a time mark as the measures' <time>. A measure
// also ends where a mark stands inside a stretch. Every part has the bar
// lines; the first the directions. A column's chord name is a <harmony>
// (root, kind with the name's suffix as its text, bass after a slash)
// before the note it stands over, with an <offset> over a note held on;
// `diagrams` adds a <frame> of the column's frets.
constexpr int MUSICXML_MEASURE_COLUMNS = 8;

// What the exports say of `n` such words.
std::string musicxml_unwritten_message(int n);

std::vector<unsigned char> musicxml_image(const Song &song, const LEGEND *legend, int tempo,
                                          int first, int last, int *unwritten = nullptr,
                                          std::vector<int> tracks = {}, bool diagrams = false);
