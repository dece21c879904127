// The web tab reader on real tabs: every file of the shared archive sample
// (../shared/webtabs beside the source tree, or $FRETPAD_WEBTABS), read and
// made a song as File/open makes it. Reports files a second and the time of
// the largest file; does nothing where the sample is absent.
//
//     build-rel/bench_webtab_archive
#include "files/files.h"
#include "formats/webtab.h"
#include "song/global.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<BenchFile> archive() {
    static const std::vector<BenchFile> files = shared_files("FRETPAD_WEBTABS", "webtabs", ".txt");
    return files;
}

void BM_ImportWholeArchive(benchmark::State &state) {
    std::vector<BenchFile> files = archive();
    if (files.empty()) {
        state.SkipWithError("no ../shared/webtabs here");
        return;
    }
    size_t bytes = 0;
    for (const BenchFile &f : files) bytes += f.bytes.size();
    for (auto _ : state)
        for (const BenchFile &f : files)
            benchmark::DoNotOptimize(read_web_tab_file(f.bytes.data(), f.bytes.size()));
    state.counters["files_per_second"] =
        benchmark::Counter((double)files.size(), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}

void BM_ImportLargestFile(benchmark::State &state) {
    std::vector<BenchFile> files = archive();
    if (files.empty()) {
        state.SkipWithError("no ../shared/webtabs here");
        return;
    }
    const BenchFile &f = files.front();
    state.SetLabel(f.name + ", " + std::to_string(f.bytes.size()) + " bytes");
    for (auto _ : state)
        benchmark::DoNotOptimize(read_web_tab_file(f.bytes.data(), f.bytes.size()));
}

} // namespace

BENCHMARK(BM_ImportWholeArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLargestFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
