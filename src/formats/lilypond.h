// LilyPond export: a pure function from a song to the text of a score,
// which the lilypond program engraves (lilypond_pdf.h runs it).
#pragma once

#include "song/global.h"

#include <string>
#include <vector>

enum class PaperSize { A4, LETTER };

// What a score is made of besides the songs.
struct LilyPondOptions {
    const LEGEND *legend = nullptr; // the 7th-line symbols (the 16 slots of top.prf)
    int tempo = 0;                  // beats per minute; 0: the first track's song's
    int first = 0, last = -1;       // the song columns written (clipped to each song)
    PaperSize paper = PaperSize::A4;
};

// One track of the score: a staff and a tab staff of its own. A name is
// written before its staves when the score has more than one track.
struct LilyPondTrack {
    const Song *song;
    std::string name;
};

// The score of `tracks` (the first gives the title, artist and tempo):
// a title block with the song's title and artist (and its tuning and capo
// when it has either), then for each track a staff in the treble clef an
// octave down over a tab staff strung as the song is (the capo counted: the
// tab's frets are from the capo), with the lyric between them.
//
// The rhythm is the song's note plan (notes.h): a column one grid step,
// its notes held through the empty columns after them, a rest where none
// sounds; measures end at the song's bars and are cut at the length of the
// song's time signature (4/4 where no whole number of columns makes one),
// a note going on through a cut tied over it. A measure shorter than the
// time signature keeps it printed and is only shorter.
//
// Lyric words belong to the note column they stand over or the nearest
// (textwords.h): a word ending in '-' is a syllable the next one continues
// (a hyphen between them), two words over one note are one syllable with
// a blank. The 7th line's symbols of the legend become marks: hammer-ons
// and pull-offs as slurs from the note before (H, P), slides as glissandos,
// bends as a bend with "1/2", "full", "pre" or "rel.", natural harmonics
// as harmonic notes, artificial ones as "A.H.", vibrato as a prall, trills,
// palm mute "P.M.", let ring as a tie into nothing with "let ring", ghost
// notes in parentheses, dead notes as crosses. `unwritten`, when given,
// gets the words that make no mark (as musicxml_image counts them).
std::vector<unsigned char> lilypond_image(const std::vector<LilyPondTrack> &tracks,
                                          const LilyPondOptions &options, int *unwritten = nullptr);
// The score of one song, unnamed.
std::vector<unsigned char> lilypond_image(const Song &song, const LilyPondOptions &options,
                                          int *unwritten = nullptr);

// What the export says of `n` such words.
std::string lilypond_unwritten_message(int n);
