// One export written into a folder that already holds 0, 1,000 or 50,000
// other files: a save should cost the same whatever shares its folder. The
// folders are made once under $FRETPAD_BENCH_DIR (else /tmp) and removed at
// the end; the export replaces a file of its own each time, as a repeated
// Alt+E over the same name does; both with an unnamed temporary (O_TMPFILE)
// and as on a file system without one.
#include "files/safe_write.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string bench_root() {
    const char *dir = getenv("FRETPAD_BENCH_DIR");
    return dir && *dir ? dir : "/tmp";
}

void remove_folder(const std::string &dir) {
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") unlink((dir + "/" + n).c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

// Folders by their number of files, made at first use.
struct Folders {
    std::map<long, std::string> made;
    ~Folders() {
        for (auto &[n, dir] : made) remove_folder(dir);
    }
    const std::string &with(long files) {
        auto it = made.find(files);
        if (it != made.end()) return it->second;
        std::string tmpl = bench_root() + "/fretpad-bench-folder-XXXXXX";
        if (!mkdtemp(tmpl.data())) {
            perror("mkdtemp");
            exit(1);
        }
        char name[64];
        for (long i = 0; i < files; i++) {
            snprintf(name, sizeof name, "/song%06ld.gtr", i);
            int fd = open((tmpl + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) close(fd);
        }
        return made[files] = tmpl;
    }
};

Folders folders;

void BM_ExportIntoFolder(benchmark::State &state) {
    const std::string &dir = folders.with(state.range(0));
    std::string target = dir + "/export.txt";
    std::vector<unsigned char> bytes(30000, '-'); // about a full song's web tab
    safe_write_named_only = state.range(1) != 0;
    for (auto _ : state) {
        if (!write_whole_file(target, bytes)) state.SkipWithError("the export failed");
    }
    safe_write_named_only = false;
    state.SetLabel(std::to_string(state.range(0)) + " files beside it, " +
                   (state.range(1) ? "named temporary" : "unnamed temporary"));
}

} // namespace

// The second argument 1: as on a file system without O_TMPFILE.
BENCHMARK(BM_ExportIntoFolder)
    ->ArgsProduct({{0, 1000, 50000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
