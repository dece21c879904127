// + over a 5,000-column song in three tunings: every fret moves along its
// string, and the notes that pass the last fret (one column in ten) go to
// another string of the song's tuning or through the voicing search.
#include "console/asm.h"
#include "console/backend.h"
#include "console/headless.h"
#include "editor/clipboard.h"
#include "editor/selection.h"
#include "session/session.h"
#include "song/global.h"
#include "song/tuning.h"
#include "voicing/transpose.h"

#include "bench_song.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int SONG_COLUMNS = 5000;
const char *const TUNINGS[] = {"standard", "drop-d", "dadgad"};

// The benchmark chords fingered in standard tuning, over and over, with a
// high note at fret 21 of the B string in every tenth column.
Song bench_song(const char *tuning) {
    reset_program_state();
    default_weights();
    fill_song_pitches();
    convert_staff_to_tab(NUM_COLUMNS);
    Song song;
    for (int c = 0; c < SONG_COLUMNS; c++) {
        Column col = blank_column();
        TAB[c % NUM_COLUMNS].copy_to(col.tab);
        if (c % 10 == 9) {
            std::fill(col.tab, col.tab + 6, NO_NOTE);
            col.tab[4] = LAST_FRET;
        }
        *song.edit(c) = col;
    }
    const TuningPreset *p = tuning_preset(tuning);
    std::copy(p->notes, p->notes + 6, song.track().tuning.notes);
    return song;
}

void BM_PlusWholeSong(benchmark::State &state) {
    const char *tuning = TUNINGS[state.range(0)];
    state.SetLabel(tuning);
    const Song song = bench_song(tuning);
    // A refusal's message waits for a key: Enter answers it.
    HeadlessBackend quiet(Script().repeat(KEY_ENTER, 1000));
    set_backend(&quiet);
    clear_selection();
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        edited_song() = song;
        state.ResumeTiming();
        ok = shift_semitones(session(), 1) && ok;
        benchmark::DoNotOptimize(edited_song().at(SONG_COLUMNS - 1));
    }
    set_backend(nullptr);
    if (!ok) state.SkipWithError("+ was refused");
    state.counters["per_column"] = benchmark::Counter(
        SONG_COLUMNS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlusWholeSong)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
