// The web tab reader on real tabs: every file of the shared archive sample
// (../shared/webtabs beside the source tree, or $FRETPAD_WEBTABS), read and
// made a song as File/open makes it. Reports files a second and the time of
// the largest file; does nothing where the sample is absent.
//
//     build-rel/bench_webtab_archive
#include "files/files.h"
#include "formats/webtab.h"
#include "song/global.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TabFile {
    std::string name, text;
};

std::vector<TabFile> archive() {
    static std::vector<TabFile> files = [] {
        std::vector<TabFile> out;
        const char *own = getenv("FRETPAD_WEBTABS");
        std::string dir =
            own && own[0] ? own : std::string(FRETPAD_SOURCE_DIR) + "/../shared/webtabs";
        DIR *d = opendir(dir.c_str());
        while (dirent *e = d ? readdir(d) : nullptr) {
            std::string n = e->d_name;
            if (n.size() < 4 || n.compare(n.size() - 4, 4, ".txt") != 0) continue;
            std::ifstream in(dir + "/" + n, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            out.push_back({n, text.str()});
        }
        if (d) closedir(d);
        std::sort(out.begin(), out.end(),
                  [](const TabFile &a, const TabFile &b) { return a.text.size() > b.text.size(); });
        return out;
    }();
    return files;
}

void BM_ImportWholeArchive(benchmark::State &state) {
    std::vector<TabFile> files = archive();
    if (files.empty()) {
        state.SkipWithError("no ../shared/webtabs here");
        return;
    }
    size_t bytes = 0;
    for (const TabFile &f : files) bytes += f.text.size();
    for (auto _ : state)
        for (const TabFile &f : files)
            benchmark::DoNotOptimize(read_web_tab_file(f.text.data(), f.text.size()));
    state.counters["files_per_second"] =
        benchmark::Counter((double)files.size(), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
}

void BM_ImportLargestFile(benchmark::State &state) {
    std::vector<TabFile> files = archive();
    if (files.empty()) {
        state.SkipWithError("no ../shared/webtabs here");
        return;
    }
    const TabFile &f = files.front();
    state.SetLabel(f.name + ", " + std::to_string(f.text.size()) + " bytes");
    for (auto _ : state) benchmark::DoNotOptimize(read_web_tab_file(f.text.data(), f.text.size()));
}

} // namespace

BENCHMARK(BM_ImportWholeArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportLargestFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
