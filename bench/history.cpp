// Undo memory and cost per step on a song of 432 columns: a step keeps the
// columns that changed, before and after, so a one-fret edit holds two
// columns and a whole-song conversion about twice the columns it rewrote.
// bench_song_length measures the same on longer songs.
#include "session/session.h"
#include "song/global.h"
#include "voicing/transpose.h"

#include "bench_song.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// A full song: pitches in all 432 columns, lyric and 7th line written.
void fill_song() {
    fill_song_pitches();
    for (int i = 0; i < TEXT_CHARS; i++) {
        Lyric[i] = (char)('a' + i % 26);
        _7th[i] = (char)('0' + i % 10);
    }
}

// The song's own bytes are its columns; the session holds it three times
// (the song, the copy the last step left and the saved copy).
void per_step(benchmark::State &state, size_t bytes, size_t steps) {
    state.counters["bytes_per_step"] = (double)bytes / (double)steps;
    state.counters["song_bytes"] = (double)((size_t)song_columns() * sizeof(Column));
}

// One fret typed into a full song: the step, and the compare that finds it.
void BM_OneFretStep(benchmark::State &state) {
    default_weights();
    fill_song();
    convert_staff_to_tab(NUM_COLUMNS);
    history_reset();
    short v = 0;
    for (auto _ : state) {
        history_begin();
        TAB[200][3] = (short)(v++ % 20);
        history_end();
        if (history_undo_count() >= HISTORY_MAX_STEPS) history_reset();
    }
    size_t steps = history_undo_count();
    per_step(state, history_bytes(), steps ? steps : 1);
}
BENCHMARK(BM_OneFretStep);

// The undo of that step and its redo.
void BM_UndoRedoOneFret(benchmark::State &state) {
    fill_song();
    history_reset();
    history_begin();
    TAB[200][3] = 7;
    history_end();
    for (auto _ : state) {
        history_undo();
        history_redo();
    }
    per_step(state, history_bytes(), 1);
}
BENCHMARK(BM_UndoRedoOneFret);

// Staff-->Tab over all 432 columns: every tab cell rewritten.
void BM_ConversionStep(benchmark::State &state) {
    default_weights();
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_song();
        history_reset();
        state.ResumeTiming();
        history_begin();
        convert_staff_to_tab(NUM_COLUMNS);
        history_end();
        bytes = history_bytes();
    }
    per_step(state, bytes, 1);
}
BENCHMARK(BM_ConversionStep);

// A thousand one-fret steps held at once: the memory of a long session.
void BM_ThousandSteps(benchmark::State &state) {
    fill_song();
    size_t bytes = 0;
    for (auto _ : state) {
        history_reset();
        for (int i = 0; i < 1000; i++) {
            history_begin();
            TAB[i % NUM_COLUMNS][i % 6] = (short)(i % 20);
            history_end();
        }
        bytes = history_bytes();
    }
    per_step(state, bytes, 1000);
    state.counters["total_bytes"] = (double)bytes;
}
BENCHMARK(BM_ThousandSteps);

} // namespace

BENCHMARK_MAIN();
