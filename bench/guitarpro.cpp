// The Guitar Pro reader on the shared test files (../shared/gp beside the
// source tree, or $FRETPAD_GP): all of them read in turn, per kilobyte, the
// largest file alone, and the track lists of all. Does nothing where the files are absent.
//
//     build-rel/bench_guitarpro
#include "formats/guitarpro.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

namespace {

using GpFile = BenchFile;

const std::vector<GpFile> &files() {
    static const std::vector<GpFile> all = shared_files("FRETPAD_GP", "gp", ".gp");
    return all;
}

GuitarProImport read(const GpFile &f) {
    return read_guitar_pro(reinterpret_cast<const unsigned char *>(f.bytes.data()), f.bytes.size(),
                           nullptr);
}

void BM_ReadEveryFile(benchmark::State &state) {
    if (files().empty()) {
        state.SkipWithError("no ../shared/gp here");
        return;
    }
    size_t bytes = 0;
    for (const GpFile &f : files()) bytes += f.bytes.size();
    for (auto _ : state)
        for (const GpFile &f : files()) benchmark::DoNotOptimize(read(f));
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
    state.counters["us_per_KB"] =
        benchmark::Counter((double)bytes / 1024.0, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ReadLargestFile(benchmark::State &state) {
    if (files().empty()) {
        state.SkipWithError("no ../shared/gp here");
        return;
    }
    const GpFile &f = files().front();
    state.SetLabel(f.name + ", " + std::to_string(f.bytes.size()) + " bytes");
    for (auto _ : state) benchmark::DoNotOptimize(read(f));
}

// What File/open reads before it asks which track: the headers alone.
void BM_ListTracksOfEveryFile(benchmark::State &state) {
    if (files().empty()) {
        state.SkipWithError("no ../shared/gp here");
        return;
    }
    for (auto _ : state)
        for (const GpFile &f : files())
            benchmark::DoNotOptimize(guitar_pro_tracks(
                reinterpret_cast<const unsigned char *>(f.bytes.data()), f.bytes.size()));
}

} // namespace

BENCHMARK(BM_ReadEveryFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLargestFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListTracksOfEveryFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
