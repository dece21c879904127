// The Guitar Pro reader on the shared test files (../shared/gp beside the
// source tree, or $FRETPAD_GP): all of them read in turn, per kilobyte, and
// the largest file alone. Does nothing where the files are absent.
//
//     build-rel/bench_guitarpro
#include "formats/guitarpro.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct GpFile {
    std::string name, bytes;
};

const std::vector<GpFile> &files() {
    static const std::vector<GpFile> all = [] {
        std::vector<GpFile> out;
        const char *own = getenv("FRETPAD_GP");
        std::string dir = own && own[0] ? own : std::string(FRETPAD_SOURCE_DIR) + "/../shared/gp";
        DIR *d = opendir(dir.c_str());
        while (dirent *e = d ? readdir(d) : nullptr) {
            std::string n = e->d_name;
            if (n.find(".gp") == std::string::npos) continue;
            std::ifstream in(dir + "/" + n, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out.push_back({n, bytes.str()});
        }
        if (d) closedir(d);
        std::sort(out.begin(), out.end(),
                  [](const GpFile &a, const GpFile &b) { return a.bytes.size() > b.bytes.size(); });
        return out;
    }();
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

} // namespace

BENCHMARK(BM_ReadEveryFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadLargestFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
