// A song of mixed durations (eighths, triplets, a dotted eighth and
// sixteenth, quarters, ties, a held bass under each measure) of 5,000 and
// 50,000 columns, through everything that reads its rhythm: the .fret file
// written and read back, playback's plan, and every export. Each should
// cost the same per column at both lengths (the "s/column" counter).
#include "formats/fret.h"
#include "formats/lilypond.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/webtab.h"
#include "play/schedule.h"
#include "print/print.h"
#include "song/global.h"

#include "bench_song.h"

#include <benchmark/benchmark.h>

namespace {

// Holds one song, rebuilt when the length asked for differs from the last; made starts at -1, so
// the first call builds it. The library calls a benchmark again while it settles the iteration
// count, and those calls reuse the song. A call with another length overwrites the song that
// earlier references point to.
const Song &song_of(int columns) {
    static Song song;
    static int made = -1;
    if (made != columns) {
        song = timed_song(columns);
        made = columns;
    }
    return song;
}

// The song is fetched before the loop, so building it is not timed. The counter divides columns
// handled by the time taken, then inverts: 10 passes over 5,000 columns in 0.5 s is 100,000
// columns a second, shown as 10 microseconds a column.
template <class F> void per_column(benchmark::State &state, F f) {
    const Song &song = song_of((int)state.range(0));
    for (auto _ : state) f(song);
    state.counters["s/column"] =
        benchmark::Counter((double)state.range(0) * (double)state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FretWrite(benchmark::State &state) {
    per_column(state, [](const Song &s) { benchmark::DoNotOptimize(fret_text(s, false)); });
}

void BM_FretRead(benchmark::State &state) {
    // Written before the timed loop, so that only the reading counts; per_column then finds the
    // same song already made.
    const std::string text = fret_text(song_of((int)state.range(0)), false);
    per_column(state, [&](const Song &) {
        benchmark::DoNotOptimize(read_fret(text.data(), text.size()));
    });
}

void BM_PlaybackPlan(benchmark::State &state) {
    per_column(state, [](const Song &s) {
        // A fresh plan and event list each pass, so the list's growth is part of the cost.
        PlayPlan p;
        std::vector<NoteEvent> out;
        plan_start(p, s, 0, s.size() - 1, false, 0, 0.0, out);
        benchmark::DoNotOptimize(out);
    });
}

void BM_ExportMid(benchmark::State &state) {
    per_column(state, [](const Song &s) {
        benchmark::DoNotOptimize(midi_file_image(s, nullptr, 0, 0, s.size() - 1));
    });
}

void BM_ExportMusicXml(benchmark::State &state) {
    per_column(state, [](const Song &s) {
        benchmark::DoNotOptimize(musicxml_image(s, nullptr, 0, 0, s.size() - 1));
    });
}

void BM_ExportWebTabRhythm(benchmark::State &state) {
    per_column(state, [](const Song &s) {
        benchmark::DoNotOptimize(web_tab_image(s, 0, s.size() - 1, 80, true));
    });
}

void BM_ExportLilyPond(benchmark::State &state) {
    per_column(state, [](const Song &s) {
        LilyPondOptions o;
        o.last = s.size() - 1;
        benchmark::DoNotOptimize(lilypond_image(s, o));
    });
}

void BM_ExportPrintout(benchmark::State &state) {
    per_column(state, [](const Song &s) {
        // Cleared inside the timed call, but their size is fixed, so the share per column shrinks
        // as the song grows.
        LEGEND1 sets[5] = {};
        LEGEND slots[16] = {};
        benchmark::DoNotOptimize(printout_image(s, sets, slots));
    });
}

} // namespace

// Begins with an arrow because it continues the expression BENCHMARK opens.
#define LENGTHS ->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FretWrite) LENGTHS;
BENCHMARK(BM_FretRead) LENGTHS;
BENCHMARK(BM_PlaybackPlan) LENGTHS;
BENCHMARK(BM_ExportMid) LENGTHS;
BENCHMARK(BM_ExportMusicXml) LENGTHS;
BENCHMARK(BM_ExportWebTabRhythm) LENGTHS;
BENCHMARK(BM_ExportLilyPond) LENGTHS;
BENCHMARK(BM_ExportPrintout) LENGTHS;
BENCHMARK_MAIN();
