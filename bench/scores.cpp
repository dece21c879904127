// The Guitar Pro 6 and 7/8 readers on the shared test files (../shared/scores
// beside the source tree, or $FRETPAD_SCORES): every file of a kind read in
// turn and laid on the song (every track, as File/open lays them), per
// kilobyte, the largest alone, and the longest score's tracks laid alone.
// bench/alphatab_scores.js times alphaTab on the same files. Does nothing
// where the files are absent.
//
//     build-rel/bench_scores
#include "formats/gpscore.h"
#include "formats/score_song.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

namespace {

bool is_kind(const std::string &name, const std::string &ext) {
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

const std::vector<BenchFile> &files(bool gpx) {
    static const std::vector<BenchFile> all = shared_files("FRETPAD_SCORES", "scores", ".gp");
    static std::vector<BenchFile> of[2];
    if (of[gpx].empty())
        for (const BenchFile &f : all)
            if (is_kind(f.name, gpx ? ".gpx" : ".gp")) of[gpx].push_back(f);
    return of[gpx];
}

ScoreRead read(const BenchFile &f, bool gpx) {
    auto *p = reinterpret_cast<const unsigned char *>(f.bytes.data());
    return gpx ? read_gpx(p, f.bytes.size()) : read_gp7(p, f.bytes.size());
}

// The import: the file read, and every track laid on the song.
ScoreImport import(const BenchFile &f, bool gpx) {
    return score_song(read(f, gpx), nullptr, std::vector<int>{});
}

void BM_ReadEveryFile(benchmark::State &state) {
    bool gpx = state.range(0);
    if (files(gpx).empty()) {
        state.SkipWithError("no ../shared/scores here");
        return;
    }
    state.SetLabel(gpx ? "Guitar Pro 6 (.gpx)" : "Guitar Pro 7/8 (.gp)");
    size_t bytes = 0;
    for (const BenchFile &f : files(gpx)) bytes += f.bytes.size();
    for (auto _ : state)
        for (const BenchFile &f : files(gpx)) benchmark::DoNotOptimize(import(f, gpx));
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
    state.counters["us_per_KB"] =
        benchmark::Counter((double)bytes / 1024.0, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadEveryFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadLargestFile(benchmark::State &state) {
    bool gpx = state.range(0);
    if (files(gpx).empty()) {
        state.SkipWithError("no ../shared/scores here");
        return;
    }
    const BenchFile &f = files(gpx).front();
    state.SetLabel(f.name + ", " + std::to_string(f.bytes.size()) + " bytes");
    for (auto _ : state) benchmark::DoNotOptimize(import(f, gpx));
}
BENCHMARK(BM_ReadLargestFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The file whose tracks hold the most beats, every track laid on the song.
void BM_LayLongestTrackOnTheSong(benchmark::State &state) {
    if (files(false).empty()) {
        state.SkipWithError("no ../shared/scores here");
        return;
    }
    ScoreRead longest;
    std::string name;
    size_t most = 0;
    for (const BenchFile &f : files(false)) {
        ScoreRead r = read(f, false);
        size_t beats = 0;
        if (r.ok)
            for (const ScoreTrack &t : r.score.tracks)
                for (const ScoreTrackBar &b : t.bars)
                    for (const auto &v : b.voices) beats += v.size();
        if (beats > most) {
            most = beats;
            longest = r;
            name = f.name;
        }
    }
    state.SetLabel(name + ", " + std::to_string(most) + " beats");
    for (auto _ : state) benchmark::DoNotOptimize(score_song(longest, nullptr, std::vector<int>{}));
}
BENCHMARK(BM_LayLongestTrackOnTheSong)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
