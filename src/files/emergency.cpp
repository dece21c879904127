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

constexpr int MAX_NUMBER = 999; // NAME.gtr.save.1 .. NAME.gtr.save.999
// The song's path, ".save.NNN", or "/.NAME.gtr.save.PID" for the temporary.
constexpr size_t PATH_CHARS = FILE_NAME_CHARS + 32;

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

// A message for the restored terminal, a file name's control characters
// written out as in every other message on standard error.
void say(const char *a, const char *b, const char *c) {
    for (const char *s : {a, b, c})
        for (; *s; s++) {
            auto ch = (unsigned char)*s;
            if ((ch < 32 && ch != '\n') || ch == 127) {
                const char hex[] = "0123456789abcdef";
                char esc[4] = {'\\', 'x', hex[ch >> 4], hex[ch & 15]};
                if (!write_all_bytes(2, esc, 4)) return;
            } else if (!write_all_bytes(2, s, 1)) {
                return;
            }
        }
}

// strerror is not safe in a signal handler: the reasons a save meets.
const char *reason(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
        return "Permission denied";
    case EROFS:
        return "Read-only file system";
    case ENOSPC:
        return "No space left on device";
    case EDQUOT:
        return "Disk quota exceeded";
    case ENOENT:
        return "No such file or directory";
    case EIO:
        return "Input/output error";
    default:
        return "cannot write there";
    }
}

} // namespace

bool emergency_save(char *written, size_t n) {
    if (n) written[0] = 0;
    if (!song_modified()) return false;
    char song[FILE_NAME_CHARS];
    size_t len = 0;
    // fil_name may be caught half-written: take at most what it holds.
    while (len < sizeof fil_name - 1 && fil_name[len]) {
        song[len] = fil_name[len];
        len++;
    }
    song[len] = 0;
    if (len == 0) append(song, 0, sizeof song, "fretpad.gtr");
    size_t size = song_file_image_into(image);
    // The folder of a path from the command line, and the file in it.
    size_t base = 0;
    for (size_t i = 0; song[i]; i++)
        if (song[i] == '/') base = i + 1;
    char folder[FILE_NAME_CHARS];
    size_t f = 0;
    for (; f < base; f++) folder[f] = song[f];
    folder[f] = 0;
    // What it means to write, for the messages.
    char meant[PATH_CHARS];
    append(meant, append(meant, 0, sizeof meant, song), sizeof meant, ".save");

    // The whole file under a name of its own first, then linked to the
    // first free name: link never replaces a file that is there.
    char tmp[PATH_CHARS];
    size_t at = append(tmp, 0, sizeof tmp, folder);
    at = append(tmp, at, sizeof tmp, ".");
    at = append(tmp, at, sizeof tmp, song + base);
    at = append(tmp, at, sizeof tmp, ".save.");
    at = append_number(tmp, at, sizeof tmp, (unsigned long)getpid());
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        say("fretpad: the song could not be saved to ", meant, ": ");
        say(reason(err), "\n", "");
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
    int err = errno;
    unlink(tmp);
    if (!linked) {
        say("fretpad: the song could not be saved to ", meant, ": ");
        say(reason(err), "\n", "");
        return false;
    }
    int dir = open(base ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
