// The song's files as this session last saw them, so that a save notices
// another program (or another fretpad) having written the file since.
#include "files/files.h"
#include "session/session.h"

#include "console/regular_file.h"
#include "formats/fret.h"
#include "song/global.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DiskState {
    bool exists = false;
    off_t size = 0;
    long long mtime_s = 0, mtime_ns = 0;
    // A hash of the bytes; 0 for a file that is not a readable song-sized
    // regular file (size and time still tell a change there). Compared only
    // within the session: the library's string hash, words at a time.
    size_t hash = 0;
    bool operator==(const DiskState &) const = default;
};

size_t hash_of(const unsigned char *bytes, size_t n) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char *>(bytes), n));
}

// The file's size and time, and the hash of `bytes` when they are known to
// be what it holds (0 when not: then the file is read for them).
DiskState state_of(const std::string &path, const std::vector<unsigned char> *bytes = nullptr) {
    DiskState d;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return d;
    d.exists = true;
    d.size = st.st_size;
    d.mtime_s = st.st_mtim.tv_sec;
    d.mtime_ns = st.st_mtim.tv_nsec;
    if (bytes) {
        if (S_ISREG(st.st_mode) && (off_t)bytes->size() == st.st_size)
            d.hash = hash_of(bytes->data(), bytes->size());
        else
            bytes = nullptr; // not what was written after all: read it
    }
    std::vector<unsigned char> read;
    // A FIFO or device is not read: read_whole_file refuses it unopened.
    if (!bytes && S_ISREG(st.st_mode) &&
        read_whole_file(path, FRET_FILE_LIMIT, read) == FileCheck::OK)
        d.hash = hash_of(read.data(), read.size());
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

void remember_written(const std::string &path, const std::vector<unsigned char> &bytes) {
    seen()[key_of(path)] = Seen{state_of(path, &bytes), true};
}

void remember_song_files(const char *song_file, const char *ours) {
    std::string base = song_file;
    for (const char *ext : {".gtr", ".fret"}) {
        size_t n = strlen(ext);
        if (base.size() > n && base.compare(base.size() - n, n, ext) == 0) {
            base.resize(base.size() - n);
            break;
        }
    }
    std::string own = ours ? key_of(ours) : std::string();
    bool found = false;
    // Both kinds: a save may turn NAME.gtr into NAME.fret. The file opened
    // is among them as a rule, and is read once.
    if (!base.empty())
        for (const char *ext : {".gtr", ".fret"}) {
            std::string key = key_of(base + ext);
            bool mine = ours && key == own;
            found = found || mine;
            seen()[key] = Seen{state_of(base + ext), mine};
        }
    if (ours && !found) remember_file(ours);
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
