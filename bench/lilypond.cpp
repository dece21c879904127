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
