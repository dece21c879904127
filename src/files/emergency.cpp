// The emergency save, run from a signal handler: only static buffers and
// system calls that are safe there. What needs the environment is read at
// start-up (prepare_emergency_save).
#include "files/files.h"

#include "history/history.h"
#include "song/global.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_NUMBER = 999;        // NAME.gtr.save.1 .. NAME.gtr.save.999
constexpr size_t NAME_CHARS = 15 + 32; // the song name, ".save.NNN" or ".NAME.gtr.save.PID"

unsigned char image[TAB_SONG_BYTES];
// The folder of last resort, or empty; and room to build its path prefixes
// and the full name of a file saved there.
char fallback_dir[PATH_MAX];
char scratch[PATH_MAX + NAME_CHARS];

// Appends s to buf (of `size` bytes, kept terminated); returns the new end.
size_t append(char *buf, size_t at, size_t size, const char *s) {
    while (*s && at + 1 < size) buf[at++] = *s++;
    buf[at] = 0;
    return at;
}

size_t append_number(char *buf, size_t at, size_t size, unsigned long v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v && n < 23);
    char text[24];
    for (int i = 0; i < n; i++) text[i] = digits[n - 1 - i];
    text[n] = 0;
    return append(buf, at, size, text);
}

void say(const char *a, const char *b, const char *c) {
    for (const char *s : {a, b, c})
        if (!write_all_bytes(2, s, strlen(s))) return;
}

enum class Saved { YES, NO_TEMPORARY, NO_NAME };

// The image under the first free NAME.save[.N] in folder `dir`: the whole
// file under a name of its own first (`tmp`), then linked to the free
// name, since link never replaces a file that is there.
Saved save_in(int dir, const char *song, size_t size, char (&tmp)[NAME_CHARS],
              char (&path)[NAME_CHARS]) {
    size_t at = append(tmp, 0, sizeof tmp, ".");
    at = append(tmp, at, sizeof tmp, song);
    at = append(tmp, at, sizeof tmp, ".save.");
    append_number(tmp, at, sizeof tmp, (unsigned long)getpid());
    int fd = dir < 0 ? -1 : openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Saved::NO_TEMPORARY;
    bool ok = write_all_bytes(fd, image, size);
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    bool linked = false;
    for (int k = 0; ok && !linked && k <= MAX_NUMBER; k++) {
        size_t p = append(path, 0, sizeof path, song);
        p = append(path, p, sizeof path, ".save");
        if (k > 0) {
            p = append(path, p, sizeof path, ".");
            append_number(path, p, sizeof path, (unsigned long)k);
        }
        if (linkat(dir, tmp, dir, path, 0) == 0)
            linked = true;
        else if (errno != EEXIST)
            break;
    }
    unlinkat(dir, tmp, 0);
    if (!linked) return Saved::NO_NAME;
    fsync(dir);
    return Saved::YES;
}

// The fallback folder and those above it, made where missing, then opened.
int open_fallback_dir() {
    if (!fallback_dir[0]) return -1;
    size_t n = append(scratch, 0, sizeof scratch, fallback_dir);
    for (size_t i = 1; i <= n; i++) {
        if (scratch[i] != '/' && scratch[i] != 0) continue;
        char kept = scratch[i];
        scratch[i] = 0;
        mkdir(scratch, 0700); // one that exists is what we want
        scratch[i] = kept;
    }
    return open(fallback_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void say_failure(Saved why, const char *where, const char *tmp, const char *song) {
    if (why == Saved::NO_TEMPORARY)
        say("fretpad: the song could not be saved: cannot write ", where, "");
    else
        say("fretpad: the song could not be saved beside ", where, "");
    say(where[0] ? "/" : "", why == Saved::NO_TEMPORARY ? tmp : song, "\n");
}

} // namespace

void prepare_emergency_save() {
    fallback_dir[0] = 0;
    // Only absolute folders: a relative one would land in the very folder
    // that failed.
    const char *data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        size_t n = append(fallback_dir, 0, sizeof fallback_dir, data);
        append(fallback_dir, n, sizeof fallback_dir, "/fretpad");
        return;
    }
    const char *home = getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd *pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return;
    size_t n = append(fallback_dir, 0, sizeof fallback_dir, home);
    append(fallback_dir, n, sizeof fallback_dir, "/.local/share/fretpad");
}

bool emergency_save(char *written, size_t n) {
    if (n) written[0] = 0;
    if (!song_modified()) return false;
    char song[16];
    size_t len = 0;
    // fil_name may be caught half-written: take at most its 14 characters.
    while (len < sizeof fil_name - 1 && fil_name[len]) {
        song[len] = fil_name[len];
        len++;
    }
    song[len] = 0;
    if (len == 0) append(song, 0, sizeof song, "fretpad.gtr");
    size_t size = song_file_image_into(image);

    char tmp[NAME_CHARS], path[NAME_CHARS];
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Saved beside = save_in(here, song, size, tmp, path);
    if (here >= 0) close(here);
    if (beside == Saved::YES) {
        if (n) append(written, 0, n, path);
        say("fretpad: unsaved changes were saved to ", path, "\n");
        return true;
    }
    // A folder that takes no new file (read-only, full, gone): the user's
    // data folder, and the message says where.
    char tmp_beside[NAME_CHARS];
    memcpy(tmp_beside, tmp, sizeof tmp);
    int dir = open_fallback_dir();
    Saved there = save_in(dir, song, size, tmp, path);
    if (dir >= 0) close(dir);
    if (there != Saved::YES) {
        say_failure(beside, "", tmp_beside, song);
        if (fallback_dir[0]) say_failure(there, fallback_dir, tmp, song);
        return false;
    }
    size_t at = append(scratch, 0, sizeof scratch, fallback_dir);
    at = append(scratch, at, sizeof scratch, "/");
    append(scratch, at, sizeof scratch, path);
    if (n) append(written, 0, n, scratch);
    say("fretpad: unsaved changes were saved to ", scratch, "\n");
    return true;
}

void emergency_save_on_signal(int) {
    // A second signal while the first one saves must not save again.
    static volatile sig_atomic_t saving = 0;
    if (saving) return;
    saving = 1;
    emergency_save(nullptr, 0);
}
