// The emergency save, run from a signal handler: only static buffers and
// system calls that are safe there.
#include "files/files.h"

#include "history/history.h"
#include "song/global.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MAX_NUMBER = 999;        // NAME.gtr.save.1 .. NAME.gtr.save.999
constexpr size_t PATH_CHARS = 15 + 32; // the song name, ".save.NNN" or ".NAME.gtr.save.PID"

unsigned char image[TAB_SONG_BYTES];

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

} // namespace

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

    // The whole file under a name of its own first, then linked to the
    // first free name: link never replaces a file that is there.
    char tmp[PATH_CHARS];
    size_t at = append(tmp, 0, sizeof tmp, ".");
    at = append(tmp, at, sizeof tmp, song);
    at = append(tmp, at, sizeof tmp, ".save.");
    at = append_number(tmp, at, sizeof tmp, (unsigned long)getpid());
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        say("fretpad: the song could not be saved: cannot write ", tmp, "\n");
        return false;
    }
    bool ok = write_all_bytes(fd, image, size);
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    char path[PATH_CHARS];
    bool linked = false;
    for (int k = 0; ok && !linked && k <= MAX_NUMBER; k++) {
        size_t p = append(path, 0, sizeof path, song);
        p = append(path, p, sizeof path, ".save");
        if (k > 0) {
            p = append(path, p, sizeof path, ".");
            append_number(path, p, sizeof path, (unsigned long)k);
        }
        if (link(tmp, path) == 0)
            linked = true;
        else if (errno != EEXIST)
            break;
    }
    unlink(tmp);
    if (!linked) {
        say("fretpad: the song could not be saved beside ", song, "\n");
        return false;
    }
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    if (n) append(written, 0, n, path);
    say("fretpad: unsaved changes were saved to ", path, "\n");
    return true;
}

void emergency_save_on_signal(int) {
    // A second signal while the first one saves must not save again.
    static volatile sig_atomic_t saving = 0;
    if (saving) return;
    saving = 1;
    char name[PATH_CHARS];
    emergency_save(name, sizeof name);
}
