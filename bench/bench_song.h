// The full song the benchmarks work on: common chord shapes in all 432
// pitch columns, and the voicing search's default weights.
#pragma once

#include "song/global.h"

#include <algorithm>

// Pitches of common open and barre shapes, lowest first.
inline const short BENCH_CHORDS[][5] = {
    {8, 12, 15, 20, 24},       // C
    {3, 7, 10, 15, 19},        // G
    {5, 12, 17, 21, NO_NOTE},  // A
    {10, 17, 22, 26, NO_NOTE}, // D
    {0, 7, 12, 16, 19},        // E
    {5, 12, 17, 20, NO_NOTE},  // Am
    {0, 7, 12, 15, 19},        // Em
    {10, 17, 22, 25, NO_NOTE}, // Dm
    {1, 8, 13, 17, 20},        // F
    {7, 14, 19, 23, 26},       // B
};
constexpr int BENCH_SHAPES = sizeof BENCH_CHORDS / sizeof BENCH_CHORDS[0];

inline void default_weights() {
    SEARCH1 = 4;
    SEARCH2 = 2;
    SEARCH3 = 0;
    SEARCH4 = 1;
    SEARCH5 = 8;
    SEARCH6 = 4;
}

// An empty tab under a staff of chords in every column.
inline void fill_song_pitches() {
    Init_TAB();
    for (int c = 0; c < NUM_COLUMNS; c++)
        std::copy(BENCH_CHORDS[c % BENCH_SHAPES], BENCH_CHORDS[c % BENCH_SHAPES] + 5,
                  test_chords[c]);
}
