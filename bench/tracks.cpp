// What a song of many tracks costs a key: a typed fret, a cursor move
// (Right, Down) and a track switch (Alt+Down and Alt+Up by turns), each one
// turn of the real key loop (its action, the undo step around it, the
// modified mark and the redraw), on a 10-track song of 50,000 columns
// against a one-track song of 430 (two tracks for the switch, which needs
// a track to go to). The keys should cost the same on both: the ratio of
// each pair is printed after the table. A second fret run comes after a
// fret typed on another track, when the modified mark cannot look at the
// one track alone.
//
// Memory of the big song: the song, the history's shadow of it and the
// saved copy (bytes of columns, Column by Column), and the resident memory
// the three took when the song was opened.
//
//     build-rel/bench_tracks
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "session/session.h"
#include "song/global.h"

#include "bench_keys.h"
#include "bench_song.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int BIG_TRACKS = 10, BIG_COLUMNS = 50000;
constexpr int SMALL_COLUMNS = 430;
// The track the cursor is on in the big song: others on either side.
constexpr int BIG_HOME = 5;
constexpr int MID_CELL = 11;

int mid_line = 0;
LEGEND legend[16];

// `tracks` guitar tracks of the full song of `columns` columns.
Song tracks_song(int tracks, int columns) {
    Song one = full_song(columns);
    std::vector<Track> list;
    for (int i = 0; i < tracks; i++) {
        Track t = one.track(0);
        t.name = "Guitar " + std::to_string(i + 1);
        list.push_back(std::move(t));
    }
    Song song;
    song.set_tracks(std::move(list));
    song.take_touched();
    return song;
}

size_t song_bytes(const Song &s) {
    size_t bytes = sizeof(Song);
    for (const Track &t : s.tracks()) bytes += sizeof(Track) + sizeof(Column) * (size_t)t.size();
    return bytes;
}

long resident_bytes() {
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

// The cursor on string 3 (from the top) of a chord column in the middle of
// the song.
void to_middle() {
    cur_Tab_line = (short)mid_line;
    x_cor = (short)cell_cursor_col(MID_CELL);
    y_cor = TAB_UPPER_TOP_ROW + 2;
}

int typed_fret(long turn) {
    to_middle();
    return turn % 2 ? '5' : '7';
}
int right(long) {
    return KEY_RIGHT;
}
int down(long) {
    to_middle();
    return KEY_DOWN;
}
int track_switch(long turn) {
    to_middle();
    return turn % 2 ? KEY_ALT_UP : KEY_ALT_DOWN;
}

// The editor as the program starts it, on a song of state.range(0) tracks
// of state.range(1) columns under a file name (so the frame shows the
// modified mark), the cursor taken to the home track; the keys of `more`,
// untimed; then the key loop on the timed keys.
void run_keys(benchmark::State &state, int (*next)(long), std::vector<int> more = {}) {
    set_backend(nullptr);
    console_reset();
    reset_program_state();
    reset_editing_state();
    default_weights();
    bench_legend(legend);
    session().num_chords = 10;
    int tracks = (int)state.range(0);
    edited_song() = tracks_song(tracks, (int)state.range(1));
    display = DISPLAY_TAB;
    mid_line = page_lines() / 2;
    history_reset();
    snprintf(session().fil_name, sizeof session().fil_name, "bench");
    std::vector<int> prelude = {KEY_CTRL_END, KEY_CTRL_HOME};
    int home = tracks > 2 ? BIG_HOME : 0;
    prelude.insert(prelude.end(), (size_t)home, KEY_ALT_DOWN);
    prelude.insert(prelude.end(), more.begin(), more.end());
    run_key_loop(state, prelude, next);
    state.counters["tracks"] = edited_song().track_count();
    state.counters["columns"] = edited_song().size();
}

void BM_TypedFret(benchmark::State &state) {
    run_keys(state, typed_fret);
}
// A fret typed (and the cursor moved back up) on the track before, then
// the switch: the song now differs from the saved one in two tracks.
void BM_TypedFretAfterOtherTrack(benchmark::State &state) {
    run_keys(state, typed_fret, {'7', KEY_UP, KEY_ALT_UP, '5', KEY_UP, KEY_ALT_DOWN});
}
void BM_Right(benchmark::State &state) {
    run_keys(state, right);
}
void BM_Down(benchmark::State &state) {
    run_keys(state, down);
}
void BM_TrackSwitch(benchmark::State &state) {
    run_keys(state, track_switch);
}

// The big song opened: what the session holds of it.
void BM_Memory(benchmark::State &state) {
    reset_program_state();
    edited_song() = Song();
    history_reset();
    long before = resident_bytes();
    edited_song() = tracks_song((int)state.range(0), (int)state.range(1));
    history_reset();
    long after = resident_bytes();
    for (auto _ : state) benchmark::DoNotOptimize(song_modified());
    const History &h = session().history;
    size_t song = song_bytes(edited_song()), shadow = song_bytes(h.shadow()),
           saved = song_bytes(h.saved());
    state.counters["song_bytes"] = (double)song;
    state.counters["shadow_bytes"] = (double)shadow;
    state.counters["saved_bytes"] = (double)saved;
    state.counters["total_bytes"] = (double)(song + shadow + saved);
    state.counters["rss_bytes"] = (double)(after - before);
    state.counters["column_bytes"] = (double)sizeof(Column);
}

void small_and_big(benchmark::internal::Benchmark *b, int small_tracks) {
    b->Args({small_tracks, SMALL_COLUMNS})->Args({BIG_TRACKS, BIG_COLUMNS});
    b->Unit(benchmark::kMicrosecond);
}
void sizes(benchmark::internal::Benchmark *b) {
    small_and_big(b, 1);
}
void switch_sizes(benchmark::internal::Benchmark *b) {
    small_and_big(b, 2);
}

// The console table, then each key's time on the big song over the small.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // The median of repetitions, else the one run.
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.error_occurred || !(median || r.run_type == Run::RT_Iteration)) continue;
            std::string name = r.run_name.function_name;
            auto &times = r.run_name.args.rfind("10/", 0) == 0 ? big_ : small_;
            if (median || !times.count(name)) times[name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        bool printed = false;
        for (const auto &[key, big] : big_) {
            auto s = small_.find(key);
            if (s == small_.end() || s->second <= 0) continue;
            if (!printed) printf("\nbig song / small song (within 1.5 is the aim):\n");
            printed = true;
            printf("  %-30s %6.2f\n", key.c_str(), big / s->second);
        }
    }

  private:
    std::map<std::string, double> small_, big_;
};

} // namespace

// First, while the heap is fresh, so that the resident memory is the song's.
BENCHMARK(BM_Memory)->Args({BIG_TRACKS, BIG_COLUMNS})->Iterations(1);
BENCHMARK(BM_TypedFret)->Apply(sizes);
BENCHMARK(BM_TypedFretAfterOtherTrack)->Apply(sizes);
BENCHMARK(BM_Right)->Apply(sizes);
BENCHMARK(BM_Down)->Apply(sizes);
BENCHMARK(BM_TrackSwitch)->Apply(switch_sizes);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
