// Converting a whole song: 432 columns cycling through common chords, every
// one playable with the default weights (an unplayable column would wait for
// a key).
#include "song/global.h"
#include "voicing/transpose.h"

#include "bench_song.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Times the conversion of staff pitches to tab over the whole song, once from pitches alone and
// once as a repeated refingering. Both benchmarks set the weights and pitches before the timed
// loop, because the conversion reads them. After the loop they check that no column was left with
// all six strings at 22 or more, and report an error if one was.
bool all_playable() {
    for (int c = 0; c < NUM_COLUMNS; c++) {
        const short *tab = edited_song().at(c).tab;
        if (std::none_of(tab, tab + 6, [](short f) { return f < 22; })) return false;
    }
    return true;
}

void per_column(benchmark::State &state) {
    // The rate flag multiplies the columns by the iterations and divides by the time; inverting
    // that gives seconds per column.
    state.counters["per_column"] = benchmark::Counter(
        NUM_COLUMNS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StaffToTab(benchmark::State &state) {
    default_weights();
    fill_song_pitches();
    for (auto _ : state) {
        convert_staff_to_tab(NUM_COLUMNS);
        benchmark::ClobberMemory();
    }
    if (!all_playable()) state.SkipWithError("a column of the song is not playable");
    per_column(state);
}
BENCHMARK(BM_StaffToTab);

void BM_Refinger(benchmark::State &state) {
    default_weights();
    fill_song_pitches();
    // Done once untimed, so the first timed pass already starts from a converted song.
    convert_staff_to_tab(NUM_COLUMNS);
    for (auto _ : state) {
        convert_Tab_test();
        convert_staff_to_tab(song_extent());
        benchmark::ClobberMemory();
    }
    if (!all_playable()) state.SkipWithError("a column of the song is not playable");
    per_column(state);
}
BENCHMARK(BM_Refinger);

} // namespace

BENCHMARK_MAIN();
