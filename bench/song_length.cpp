// What the song's length costs, on songs of 432, 5,000 and 50,000 columns
// with something in every column (bench_song.h):
//
// - a typed fret, a cursor move and a scroll, each one turn of the real key
//   loop (its action, the undo step around it, the modified mark and the
//   redraw): none of these may grow with the song (a cursor move after an
//   insert taken back shows the one cost of a key that still does);
// - S, Delete, undo and redo of a column, each a turn of the key loop at
//   the song's first column (the most columns after it), with the bytes of
//   undo each step keeps; and an insert and a delete of whole columns with
//   their undo step, as paste and cut do. All move the later columns, a
//   copy of the song's bytes, and keep only the columns moved;
// - open (.fret, and the import of a web tab), save (.fret) and the web tab,
//   MIDI and MusicXML exports: linear;
// - memory: the song's columns, and 1,000 one-fret undo steps.
//
//     build-rel/bench_song_length
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "formats/fret.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/webtab.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"

#include "bench_keys.h"
#include "bench_song.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

LEGEND legend[16];

// The middle of the song: the view's line and a chord column on it.
int mid_line = 0;
constexpr int MID_CELL = 11;

// The song of `columns` columns made the edited one, opened afresh.
void open_song(int columns) {
    bench_legend(legend);
    edited_song() = full_song(columns);
    display = DISPLAY_TAB;
    mid_line = page_lines() / 2;
    history_reset();
}

void song_counters(benchmark::State &state) {
    state.counters["columns"] = song_columns();
    state.counters["song_bytes"] = (double)((size_t)song_columns() * sizeof(Column));
}

// The editor as the program starts it, on the song of state.range(0)
// columns under a file name (so the frame shows the modified mark), then
// the key loop on the keys. Before the timed keys the user has been to the
// song's end and back to its start, as one does in a song just opened, and
// then pressed the keys of `more`.
void run_keys(benchmark::State &state, int (*next)(long turn), std::vector<int> more = {}) {
    set_backend(nullptr);
    console_reset();
    reset_program_state();
    reset_editing_state();
    default_weights();
    session().num_chords = 10;
    open_song((int)state.range(0));
    snprintf(session().fil_name, sizeof session().fil_name, "bench");
    std::vector<int> prelude = {KEY_CTRL_END, KEY_CTRL_HOME};
    prelude.insert(prelude.end(), more.begin(), more.end());
    run_key_loop(state, prelude, next);
    song_counters(state);
    state.counters["undo_steps"] = (double)history_undo_count();
}

// A fret typed on string 3 of a chord column in the middle of the song, 5
// and 7 by turns so that each is a change; the loop then moves the cursor
// down a string and redraws the tab.
int typed_fret(long turn) {
    cur_Tab_line = (short)mid_line;
    x_cor = (short)cell_cursor_col(MID_CELL);
    y_cor = TAB_UPPER_TOP_ROW + 2;
    return turn % 2 ? '5' : '7';
}
void BM_TypedFret(benchmark::State &state) {
    run_keys(state, typed_fret);
}

// Right along the line (it wraps at the line's end).
int cursor_move(long) {
    return KEY_RIGHT;
}
void BM_CursorMove(benchmark::State &state) {
    run_keys(state, cursor_move);
}

// The same after S opened a space in the song's first column and Ctrl+Z
// took it back: until the next save the modified mark compares every
// column from there on and finds them all as saved, so this one grows with
// the song (a memcmp of the song's bytes). While the song differs early in
// that range the compare stops there.
void BM_CursorMoveAfterSpaceUndone(benchmark::State &state) {
    run_keys(state, cursor_move, {'S', KEY_CTRL_Z});
}

// Down on the lowest string of the lower line: the view scrolls one line on
// from the middle of the song and the tab is drawn again.
int scroll(long) {
    cur_Tab_line = (short)mid_line;
    x_cor = (short)cell_cursor_col(MID_CELL);
    y_cor = TAB_LOWER_LOW_ROW;
    return KEY_DOWN;
}
void BM_Scroll(benchmark::State &state) {
    run_keys(state, scroll);
}

// The keys of a column move, 150 of them in a row at the song's first
// column (so that the longest song, of 99,800 columns, stays within
// MAX_COLUMNS): S opens a column each time; Delete closes up the spaces 150
// S opened; undo takes 150 S back, and redo does them again.
constexpr int MOVE_KEYS = 150;
int space_key(long) {
    return 'S';
}
int delete_key(long) {
    return KEY_DELETE;
}
int undo_key(long) {
    return KEY_CTRL_Z;
}
int redo_key(long) {
    return KEY_CTRL_Y;
}
void move_counters(benchmark::State &state, size_t steps) {
    state.counters["undo_bytes"] = (double)history_bytes();
    state.counters["bytes_per_step"] = steps ? (double)history_bytes() / (double)steps : 0;
}
void BM_SpaceKey(benchmark::State &state) {
    run_keys(state, space_key);
    move_counters(state, history_undo_count());
}
void BM_DeleteKey(benchmark::State &state) {
    run_keys(state, delete_key, std::vector<int>(MOVE_KEYS, 'S'));
    move_counters(state, history_undo_count());
}
void BM_UndoSpace(benchmark::State &state) {
    run_keys(state, undo_key, std::vector<int>(MOVE_KEYS, 'S'));
    move_counters(state, history_redo_count());
}
void BM_RedoSpace(benchmark::State &state) {
    std::vector<int> keys(MOVE_KEYS, 'S');
    keys.insert(keys.end(), MOVE_KEYS, KEY_CTRL_Z);
    run_keys(state, redo_key, keys);
    move_counters(state, history_undo_count());
}

// A column opened (or closed) in the middle of the song, as one action: the
// undo step and the modified mark the frame shows next. The other half of
// the pair, which puts the song back, is not timed.
void insert_action(int at) {
    history_begin();
    insert_columns(at, {blank_column()});
    history_end();
    benchmark::DoNotOptimize(song_modified());
}
void delete_action(int at) {
    history_begin();
    delete_columns(at, 1);
    history_end();
    benchmark::DoNotOptimize(song_modified());
}

void BM_InsertColumn(benchmark::State &state) {
    open_song((int)state.range(0));
    int at = song_columns() / 2;
    for (auto _ : state) {
        insert_action(at);
        state.PauseTiming();
        delete_action(at);
        state.ResumeTiming();
    }
    song_counters(state);
}

void BM_DeleteColumn(benchmark::State &state) {
    open_song((int)state.range(0));
    int at = song_columns() / 2;
    for (auto _ : state) {
        delete_action(at);
        state.PauseTiming();
        insert_action(at);
        state.ResumeTiming();
    }
    song_counters(state);
}

// Open: the .fret read and made the session's song, a new history.
void BM_OpenFret(benchmark::State &state) {
    open_song((int)state.range(0));
    const std::string text = fret_text(edited_song(), false);
    for (auto _ : state) {
        FretRead r = read_fret(text.data(), text.size());
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        edited_song() = std::move(r.song);
        history_reset();
    }
    song_counters(state);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["file_bytes"] = (double)text.size();
}

// The import of the song's own web tab, made the session's song.
void BM_ImportWebTab(benchmark::State &state) {
    open_song((int)state.range(0));
    const std::vector<unsigned char> text = web_tab_image(0, song_columns() - 1);
    const char *data = reinterpret_cast<const char *>(text.data());
    int read = 0;
    for (auto _ : state) {
        WebTab tab = read_web_tab(data, text.size(), legend);
        read = apply_web_tab(tab);
        history_reset();
    }
    if (read != state.range(0)) state.SkipWithError("the import did not read every column");
    song_counters(state);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["file_bytes"] = (double)text.size();
}

// A save's text (the file is written whole from it).
void BM_SaveFret(benchmark::State &state) {
    open_song((int)state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = fret_text(edited_song(), false);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    song_counters(state);
    state.counters["file_bytes"] = (double)bytes;
}

template <class F> void export_bench(benchmark::State &state, F image) {
    open_song((int)state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<unsigned char> out = image(song_columns() - 1);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    song_counters(state);
    state.counters["file_bytes"] = (double)bytes;
}

void BM_ExportWebTab(benchmark::State &state) {
    export_bench(state, [](int last) { return web_tab_image(0, last); });
}
void BM_ExportMidi(benchmark::State &state) {
    export_bench(state,
                 [](int last) { return midi_file_image(edited_song(), nullptr, 0, 0, last); });
}
void BM_ExportMusicXml(benchmark::State &state) {
    export_bench(state, [](int last) { return musicxml_image(edited_song(), legend, 0, 0, last); });
}

// 1,000 actions of one fret each, around the middle of the song: what the
// history holds for them, with its bookkeeping.
void BM_ThousandFretSteps(benchmark::State &state) {
    open_song((int)state.range(0));
    int first = song_columns() / 2;
    for (auto _ : state) {
        history_reset();
        for (int i = 0; i < 1000; i++) {
            int c = first + i % 200, s = i % 6;
            short old = edited_song().at(c).tab[s];
            history_begin();
            TAB[c][s] = old == 7 ? 8 : 7;
            history_end();
        }
    }
    if (history_undo_count() != 1000) state.SkipWithError("not every action made a step");
    song_counters(state);
    state.counters["history_bytes"] = (double)history_bytes();
    state.counters["bytes_per_step"] = (double)history_bytes() / 1000.0;
}

void lengths(benchmark::internal::Benchmark *b) {
    b->Arg(NUM_COLUMNS)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
}

void move_lengths(benchmark::internal::Benchmark *b) {
    b->Arg(430)->Arg(5000)->Arg(50000)->Arg(99800)->Iterations(MOVE_KEYS);
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(BM_TypedFret)->Apply(lengths);
BENCHMARK(BM_CursorMove)->Apply(lengths);
BENCHMARK(BM_CursorMoveAfterSpaceUndone)->Apply(lengths);
BENCHMARK(BM_Scroll)->Apply(lengths);
BENCHMARK(BM_SpaceKey)->Apply(move_lengths);
BENCHMARK(BM_DeleteKey)->Apply(move_lengths);
BENCHMARK(BM_UndoSpace)->Apply(move_lengths);
BENCHMARK(BM_RedoSpace)->Apply(move_lengths);
BENCHMARK(BM_InsertColumn)->Apply(lengths);
BENCHMARK(BM_DeleteColumn)->Apply(lengths);
BENCHMARK(BM_OpenFret)->Apply(lengths);
BENCHMARK(BM_ImportWebTab)->Apply(lengths);
BENCHMARK(BM_SaveFret)->Apply(lengths);
BENCHMARK(BM_ExportWebTab)->Apply(lengths);
BENCHMARK(BM_ExportMidi)->Apply(lengths);
BENCHMARK(BM_ExportMusicXml)->Apply(lengths);
BENCHMARK(BM_ThousandFretSteps)->Apply(lengths);
BENCHMARK_MAIN();
