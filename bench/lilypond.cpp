// Writing the LilyPond score of a full song (chords, two-digit frets, a
// bar every nine columns, a 7th-line symbol on every third column and a
// lyric throughout) of 432, 5,000 and 50,000 columns, as a plain tab and
// with mixed durations (eighths, triplets, a dotted eighth and sixteenth,
// quarters, a tie, a held bass under each measure). The engraving itself
// is LilyPond's (bench/measure_lilypond.py runs it on the shared files).
#include "formats/lilypond.h"
#include "song/global.h"

#include "bench_song.h"

#include <benchmark/benchmark.h>

namespace {

// The full song, each measure's eight columns 8 8 (8 8 8 in 3:2) 8. 16 4,
// its first column's low string held for a half, its last column's first
// sounding string tied from the one before where both have it.
Song timed_song(int columns) {
    Song song = full_song(columns);
    const Duration values[8] = {{8, 0, 1, 1}, {8, 0, 1, 1}, {8, 0, 3, 2},  {8, 0, 3, 2},
                                {8, 0, 3, 2}, {8, 1, 1, 1}, {16, 0, 1, 1}, {4, 0, 1, 1}};
    for (int c = 0; c < columns; c++) {
        if (c % 9 == 0) continue;
        Column &col = *song.edit(c);
        int k = c % 9 - 1;
        col.duration = values[k];
        if (k == 0 && is_fret(col.tab[0])) {
            col.held = 1;
            col.hold = {2, 0, 1, 1};
        }
        if (k == 7) col.tie = 0x3f;
    }
    song.take_touched();
    return song;
}

void write_lilypond(benchmark::State &state, const Song &song) {
    LEGEND legend[16];
    bench_legend(legend);
    LilyPondOptions o;
    o.legend = legend;
    o.last = song.size() - 1;
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<unsigned char> ly = lilypond_image(song, o);
        bytes = ly.size();
        benchmark::DoNotOptimize(ly);
    }
    state.counters["bytes"] = (double)bytes;
}

void BM_WriteLilyPond(benchmark::State &state) {
    write_lilypond(state, full_song((int)state.range(0)));
}

void BM_WriteLilyPondTimed(benchmark::State &state) {
    write_lilypond(state, timed_song((int)state.range(0)));
}

} // namespace

BENCHMARK(BM_WriteLilyPond)->Arg(NUM_COLUMNS)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLilyPondTimed)
    ->Arg(NUM_COLUMNS)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
