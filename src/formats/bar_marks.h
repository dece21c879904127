// A reader's bars and what they say about the song's structure, put on the
// song's columns as their marks (song/marks.h): what opens a bar (a
// repeat's open, its endings, a section, a time or tempo change at its
// start) on the bar column before it (the first column for the first bar),
// a repeat's close on the bar's own bar column, a chord name or a tempo
// change inside a bar on the column of its beat.
#pragma once

#include "song/song.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct BarStructure {
    bool repeat_open = false;
    int repeat_close = 0; // times the repeat is played in all, 0: none ends here
    uint32_t endings = 0; // bit 0 the first ending
    std::string section;  // UTF-8
    int beats = 0;        // the bar's time signature
    int beat_type = 0;
    // Signs at the bar's start, and what its end does (song/marks.h).
    bool segno = false, coda = false, fine = false, to_coda = false;
    Jump jump = Jump::NONE;
    // Tempo changes (beats a minute) and chord names (UTF-8) by their
    // onset from the bar's start, 960 a quarter, in order.
    std::vector<std::pair<Tick, int>> tempos;
    std::vector<std::pair<Tick, std::string>> chords;
};

struct BarMarksPut {
    int chords = 0;    // chord names put over their columns
    int repeats = 0;   // bars with a repeat's open or close, or endings
    bool full = false; // the table of marks is full: some were left out
};

// `cols` is the bars' columns in order, each bar ended by its bar column
// (bars past the last bar column are left out: a cut song). A column lasts
// its duration, or one step of `grid` without one. A tempo or time is
// marked where it differs from the one before (`tempo`, the song's
// starting tempo, and the first bar's time start them).
BarMarksPut put_bar_marks(std::vector<Column> &cols, const std::vector<BarStructure> &bars,
                          int tempo, int grid);

// `s` cut to at most `max` bytes without splitting a UTF-8 character.
std::string utf8_cut(const std::string &s, size_t max);
