// The song's files as this session last saw them, so that a save notices
// another program (or another fretpad) having written the file since.
#include "files/files.h"
#include "session/session.h"

#include "console/regular_file.h"
#include "formats/fret.h"
#include "song/global.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DiskState {
    bool exists = false;
    off_t size = 0;
    long long mtime_s = 0, mtime_ns = 0;
    // FNV-1a of the bytes; 0 for a file that is not a readable song-sized
    // regular file (size and time still tell a change there).
    uint64_t hash = 0;
    bool operator==(const DiskState &) const = default;
};

uint64_t fnv1a(const std::vector<unsigned char> &bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

DiskState state_of(const std::string &path) {
    DiskState d;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return d;
    d.exists = true;
    d.size = st.st_size;
    d.mtime_s = st.st_mtim.tv_sec;
    d.mtime_ns = st.st_mtim.tv_nsec;
    std::vector<unsigned char> bytes;
    // A FIFO or device is not read: read_whole_file refuses it unopened.
    if (S_ISREG(st.st_mode) && read_whole_file(path, FRET_FILE_LIMIT, bytes) == FileCheck::OK)
        d.hash = fnv1a(bytes);
    return d;
}

// By absolute path: the same name in another folder is another file.
std::string key_of(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

struct Seen {
    DiskState state;
    bool ours = false; // opened from or saved to by this session
};

std::map<std::string, Seen> &seen() {
    static std::map<std::string, Seen> m;
    return m;
}

} // namespace

void remember_file(const std::string &path) {
    seen()[key_of(path)] = Seen{state_of(path), true};
}

void remember_song_files(const char *song_file) {
    std::string base = song_file;
    for (const char *ext : {".gtr", ".fret"}) {
        size_t n = strlen(ext);
        if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) {
            base.resize(base.size() - n);
            break;
        }
    }
    if (base.empty()) return;
    // Both kinds: a save may turn NAME.gtr into NAME.fret.
    for (const char *ext : {".gtr", ".fret"})
        seen()[key_of(base + ext)] = Seen{state_of(base + ext)};
}

DiskCheck disk_check(const std::string &path) {
    DiskState now = state_of(path);
    auto it = seen().find(key_of(path));
    if (it == seen().end()) return now.exists ? DiskCheck::OTHERS : DiskCheck::FREE;
    const Seen &was = it->second;
    if (was.ours || !was.state.exists)
        return was.state == now ? DiskCheck::FREE : DiskCheck::CHANGED;
    // Another's file beside the song when it was named.
    return now.exists ? DiskCheck::OTHERS : DiskCheck::FREE;
}

bool changed_on_disk(const std::string &path) {
    auto it = seen().find(key_of(path));
    return it != seen().end() && !(it->second.state == state_of(path));
}
