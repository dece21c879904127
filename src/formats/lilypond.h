// LilyPond export: a pure function from a song to the text of a score,
// which the lilypond program engraves (lilypond_pdf.h runs it).
#pragma once

#include "song/global.h"

#include <string>
#include <vector>

enum class PaperSize { A4, LETTER };

// What a score is made of besides the song.
struct LilyPondOptions {
    const LEGEND *legend = nullptr; // the 7th-line symbols (the 16 slots of top.prf)
    int tempo = 0;                  // beats per minute; 0: the song's
    int first = 0, last = -1;       // the song columns written (clipped to each track)
    PaperSize paper = PaperSize::A4;
    std::vector<int> tracks; // the tracks written, in order; empty: the active one
    bool diagrams = false;   // a fret diagram over each chord name, of its column's frets
};

// The score of the song's `tracks`: a title block with the song's title and
// artist (and, of one track, its tuning and capo when it has either), then
// for each track its chord names, a staff in the treble clef an octave down
// over a tab staff strung as the track is (its own strings and tuning, the
// capo counted: the tab's frets are from the capo), with the lyric between
// them, the track's name before them when there are more. A drum track is
// a drum staff, each cell's General MIDI drum by its LilyPond name (notes
// 35..81; any other is left out).
//
// The rhythm is the note plan (notes.h) of each track, the tracks' plans
// shared onto one timeline: a column one grid step, its notes held through
// the empty columns after them, a rest where none sounds; measures end at
// the song's bars and are cut at the length of the time signature in force
// (4/4 where no whole number of columns makes one), a note going on
// through a cut tied over it. A measure shorter than the time signature
// keeps it printed and is only shorter.
//
// The song's structure (song_marks) is engraved as written, not played
// out: repeat bar lines and alternate endings through
// Score.repeatCommands (so any shape of repeats a song has, an ending of
// several numbers "1.,3." or a close without an open, engraves as it
// stands), "×N" over a repeat played more than twice, a section as a boxed
// mark, tempo and time changes, the segno and coda signs, and Fine, To
// Coda and the D.C./D.S. jumps as text at the bar they end. A column's
// chord name goes in a ChordNames line over its track: Am7, G/B, F#m7b5,
// Csus4, Bb7#9 and the like as LilyPond chords, any other name printed as
// its text in the same line.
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
std::vector<unsigned char> lilypond_image(const Song &song, const LilyPondOptions &options,
                                          int *unwritten = nullptr);

// A chord name as LilyPond's chord mode writes it ("Am7": "a:m7", "G/B":
// "g/b"), or "" when it is not one LilyPond can spell.
std::string lilypond_chord(const std::string &name);

// What the export says of `n` such words.
std::string lilypond_unwritten_message(int n);
