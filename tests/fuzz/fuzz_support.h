// What the fuzz targets that run larger pieces of the program share: a
// working folder with the preference files, and keys for every wait.
#pragma once

#include "console/asm.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Makes a private working folder current, once, holding the shipped
// preference files. In memory where possible: saves and prints sync.
inline void enter_fuzz_workdir() {
    static bool done = false;
    if (done) return;
    done = true;
    struct stat st;
    std::string base = stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/fretpad-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) abort();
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
