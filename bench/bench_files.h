// Test material the benchmarks read from ../shared beside the source tree
// (or a folder an environment variable names): every file whose name holds
// `part`, largest first. Empty where the folder is absent.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct BenchFile {
    std::string name, bytes;
};

inline std::vector<BenchFile> shared_files(const char *env, const char *folder, const char *part) {
    std::vector<BenchFile> out;
    const char *own = getenv(env);
    std::string dir =
        own && own[0] ? own : std::string(FRETPAD_SOURCE_DIR) + "/../shared/" + folder;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
        std::string n = e->d_name;
        if (n.find(part) == std::string::npos) continue;
        std::ifstream in(dir + "/" + n, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out.push_back({n, bytes.str()});
    }
    if (d) closedir(d);
    std::sort(out.begin(), out.end(), [](const BenchFile &a, const BenchFile &b) {
        return a.bytes.size() > b.bytes.size();
    });
    return out;
}
