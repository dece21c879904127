// What the fuzz targets that run larger pieces of the program share: a
// working folder with the preference files, and keys for every wait.
#pragma once

#include "console/asm.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Where the scratch folders go: $FRETPAD_FUZZ_SCRATCH (tools/fuzz.sh makes
// one per run and removes it at the end), else memory where possible, as
// saves and prints sync.
inline std::string fuzz_scratch_base() {
    struct stat st;
    const char *own = getenv("FRETPAD_FUZZ_SCRATCH");
    if (own && own[0] && stat(own, &st) == 0 && S_ISDIR(st.st_mode)) return own;
    return stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
}

// The prefix of the scratch folders of process `pid`.
inline std::string fuzz_scratch_prefix(long pid) {
    return "fretpad-fuzz-" + std::to_string(pid) + "-";
}

namespace fuzz_scratch {

inline char folder[4096];

inline void remove_folder() {
    std::error_code ignored;
    if (folder[0]) std::filesystem::remove_all(folder, ignored);
    folder[0] = 0;
}

// A run that ends through exit() (its time or runs are up; in fork mode
// every job ends so) removes its folder then. One that ends at once (a
// crash report, a timeout, a kill) cannot: the next run removes the
// folders whose process is gone.
inline void remove_those_of_ended_runs(const std::string &base) {
    DIR *d = opendir(base.c_str());
    if (!d) return;
    const std::string head = "fretpad-fuzz-";
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, head.size(), head) != 0) continue;
        char *end = nullptr;
        long pid = strtol(name.c_str() + head.size(), &end, 10);
        if (pid <= 0 || *end != '-') continue; // not one of these
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(base + "/" + name, ignored);
    }
    closedir(d);
}

} // namespace fuzz_scratch

// Makes a private working folder current, once, holding the shipped
// preference files; it is removed when the process exits.
inline void enter_fuzz_workdir() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string base = fuzz_scratch_base();
    fuzz_scratch::remove_those_of_ended_runs(base);
    std::string tmpl = base + "/" + fuzz_scratch_prefix((long)getpid()) + "XXXXXX";
    if (!mkdtemp(tmpl.data())) abort();
    snprintf(fuzz_scratch::folder, sizeof fuzz_scratch::folder, "%s", tmpl.c_str());
    atexit(fuzz_scratch::remove_folder);
    for (const char *name : {"search.prf", "top.prf"}) {
        std::string from = std::string(FRETPAD_SOURCE_DIR) + "/data/" + name;
        std::string to = tmpl + "/" + name;
        FILE *in = fopen(from.c_str(), "rb"), *out = fopen(to.c_str(), "wb");
        if (!in || !out) abort();
        int c;
        while ((c = fgetc(in)) != EOF) fputc(c, out);
        fclose(in);
        fclose(out);
    }
    if (chdir(tmpl.c_str()) != 0) abort();
}

// Enough keys for every message a run may wait on.
inline void push_keys(int n) {
    for (int i = 0; i < n; i++) console_push_byte('x');
}
