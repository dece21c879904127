// The emergency save, run from a signal handler: only static buffers and
// system calls that are safe there. What needs the environment is read at
// start-up (prepare_emergency_save).
#include "display/geometry.h"
#include "files/files.h"

#include "session/session.h"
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

constexpr int MAX_NUMBER = 999; // NAME.gtr.save.1 .. NAME.gtr.save.999
// The song's path, ".save.NNN", or "/.NAME.gtr.save.PID" for the temporary.
constexpr size_t PATH_CHARS = FILE_NAME_CHARS + 32;

unsigned char image[TAB_SONG_BYTES];
// The folder of last resort, or empty; and room to build its path prefixes
// and the full name of a file saved there.
char fallback_dir[PATH_MAX];
char scratch[PATH_MAX + PATH_CHARS];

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

enum class Saved { YES, NO_TEMPORARY, NO_NAME };

bool put_fd(void *context, const char *text, size_t n) {
    return write_all_bytes(*static_cast<int *>(context), text, n);
}

// The image under the first free NAME.save[.N] in folder `dir`: the whole
// file under a name of its own first (`tmp`), then linked to the free
// name, since link never replaces a file that is there.
Saved save_in(int dir, const char *song, size_t size, char (&tmp)[PATH_CHARS],
              char (&path)[PATH_CHARS], int &err) {
    size_t at = append(tmp, 0, sizeof tmp, ".");
    at = append(tmp, at, sizeof tmp, song);
    at = append(tmp, at, sizeof tmp, ".save.");
    append_number(tmp, at, sizeof tmp, (unsigned long)getpid());
    int fd = dir < 0 ? -1 : openat(dir, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return Saved::NO_TEMPORARY;
    }
    // A song a .gtr cannot hold is written as the .fret it needs, through
    // the writer's own buffer.
    bool ok = size > 0 ? write_all_bytes(fd, image, size)
                       : write_fret(edited_song(), display == DISPLAY_STAFF, FretSink{put_fd, &fd});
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
    if (!ok || !linked) err = errno;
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
    char song[FILE_NAME_CHARS];
    size_t len = 0;
    // The session global: a signal handler has no session handed to it.
    // fil_name may be caught half-written: take at most what it holds.
    while (len < sizeof session().fil_name - 1 && session().fil_name[len]) {
        song[len] = session().fil_name[len];
        len++;
    }
    song[len] = 0;
    if (len == 0) len = append(song, 0, sizeof song, "fretpad.gtr");
    // 0: the song needs a .fret, written straight from the song.
    size_t size = 0;
    if (gtr_holds(edited_song(), display == DISPLAY_STAFF)) {
        size = song_file_image_into(image);
    } else if (len >= 4 && strcmp(song + len - 4, ".gtr") == 0 && len + 1 < sizeof song) {
        append(song, len - 4, sizeof song, ".fret");
    }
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

    // The song's own folder first; one that takes no new file (read-only,
    // full, gone) sends it to the user's data folder, and the message says
    // where.
    char tmp[PATH_CHARS], path[PATH_CHARS];
    int here = open(base ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = 0;
    Saved beside = save_in(here, song + base, size, tmp, path, err);
    if (here < 0) err = errno;
    if (here >= 0) close(here);
    if (beside == Saved::YES) {
        size_t at = append(scratch, 0, sizeof scratch, folder);
        append(scratch, at, sizeof scratch, path);
        if (n) append(written, 0, n, scratch);
        say("fretpad: unsaved changes were saved to ", scratch, "\n");
        return true;
    }
    int dir = open_fallback_dir();
    int err_there = 0;
    Saved there = save_in(dir, song + base, size, tmp, path, err_there);
    if (dir >= 0) close(dir);
    if (there != Saved::YES) {
        say("fretpad: the song could not be saved to ", meant, ": ");
        say(reason(err), "\n", "");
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
