// Converting a whole song: 432 columns cycling through common chords, every
// one playable with the default weights (an unplayable column would wait for
// a key).
#include "song/global.h"
#include "voicing/transpose.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Pitches of common open and barre shapes, lowest first.
const short CHORDS[][5] = {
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
constexpr int NUM_SHAPES = sizeof CHORDS / sizeof CHORDS[0];

void default_weights() {
    SEARCH1 = 4;
    SEARCH2 = 2;
    SEARCH3 = 0;
    SEARCH4 = 1;
    SEARCH5 = 8;
    SEARCH6 = 4;
}

void fill_song() {
    Init_TAB();
    for (int c = 0; c < NUM_COLUMNS; c++)
        std::copy(CHORDS[c % NUM_SHAPES], CHORDS[c % NUM_SHAPES] + 5, test_chords[c]);
}

bool all_playable() {
    for (int c = 0; c < NUM_COLUMNS; c++)
        if (std::none_of(TAB[c], TAB[c] + 6, [](short f) { return f < 22; })) return false;
    return true;
}

void per_column(benchmark::State &state) {
    state.counters["per_column"] = benchmark::Counter(
        NUM_COLUMNS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StaffToTab(benchmark::State &state) {
    default_weights();
    fill_song();
    for (auto _ : state) {
        Transpose(NUM_COLUMNS);
        benchmark::DoNotOptimize(TAB);
    }
    if (!all_playable()) state.SkipWithError("a column of the song is not playable");
    per_column(state);
}
BENCHMARK(BM_StaffToTab);

void BM_Refinger(benchmark::State &state) {
    default_weights();
    fill_song();
    Transpose(NUM_COLUMNS);
    for (auto _ : state) {
        convert_Tab_test();
        Transpose(song_extent());
        benchmark::DoNotOptimize(TAB);
    }
    if (!all_playable()) state.SkipWithError("a column of the song is not playable");
    per_column(state);
}
BENCHMARK(BM_Refinger);

} // namespace

BENCHMARK_MAIN();
