// The whole-file writer: a temporary without a name, then one rename.
#include "files/safe_write.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The letters mkstemp puts in place of XXXXXX.
constexpr const char TEMP_LETTERS[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TEMP_SUFFIX = 6;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

mode_t new_file_mode(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void sync_folder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd); // best effort: the rename itself already happened
    close(fd);
}

// Named temporaries of a target take one of a few fixed names,
// ".NAME.tmp0" to ".NAME.tmp7", so that the ones a killed save left are
// found by trying those names instead of reading the whole folder (a save
// then costs the same beside 50,000 files as in an empty folder).
constexpr unsigned TEMP_SLOTS = 8;

std::string slot_name(const std::string &folder, const std::string &prefix, unsigned k) {
    std::string name = folder + "/" + prefix + "tmp";
    name += (char)('0' + k);
    return name;
}

// Removes the temporary `path` when a save that died left it: a plain file
// of ours that nobody holds locked (a dead process's locks are released),
// still under that name once locked. Whether it is gone.
bool remove_if_stale(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool gone = false;
    struct stat st, now;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &now) == 0 &&
        now.st_ino == st.st_ino && now.st_dev == st.st_dev)
        gone = unlink(path.c_str()) == 0;
    close(fd);
    return gone;
}

void remove_stale_temporaries(const std::string &folder, const std::string &prefix) {
    for (unsigned k = 0; k < TEMP_SLOTS; k++) remove_if_stale(slot_name(folder, prefix, k));
}

// A fresh name "<prefix>XXXXXX" for when every fixed name is in use by
// saves still running.
std::string random_temp_name(const std::string &folder, const std::string &prefix, unsigned n) {
    unsigned long long x = (unsigned long long)getpid() * 2654435761u ^
                           (unsigned long long)time(nullptr) * 40503u ^ (n * 97u + 13u);
    std::string name = folder + "/" + prefix;
    for (size_t i = 0; i < TEMP_SUFFIX; i++) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        name += TEMP_LETTERS[(x >> 33) % (sizeof TEMP_LETTERS - 1)];
    }
    return name;
}

// Makes a temporary under a free name: `make(name)` returns 0 or the errno
// of its failure. A fixed name a dead save left is taken over; EEXIST on
// them all falls back to random names.
template <class Make>
bool make_named(const std::string &folder, const std::string &prefix, std::string &named,
                Make make) {
    int err = 0;
    for (unsigned k = 0; k < TEMP_SLOTS + 100; k++) {
        std::string name =
            k < TEMP_SLOTS ? slot_name(folder, prefix, k) : random_temp_name(folder, prefix, k);
        err = make(name);
        if (err == EEXIST && k < TEMP_SLOTS && remove_if_stale(name)) err = make(name);
        if (err == 0) {
            named = name;
            return true;
        }
        if (err != EEXIST) break;
    }
    errno = err;
    return false;
}

// Gives the finished unnamed file a temporary name; false when it cannot.
bool name_tmpfile(int fd, const std::string &folder, const std::string &prefix,
                  std::string &named) {
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return make_named(folder, prefix, named, [&](const std::string &name) {
        return linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    });
}

// The folder allows no new file: overwrite the target itself. The space is
// reserved first, so a full disk or a size limit refuses before any byte of
// the old contents is lost.
bool write_in_place(const std::string &path, const std::vector<unsigned char> &bytes) {
    Fd f;
    f.fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) return false;
    struct stat st;
    if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (!bytes.empty()) {
        int r = posix_fallocate(f.fd, 0, (off_t)bytes.size());
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
            errno = r; // it returns its error instead of setting errno
            return false;
        }
    }
    if (!write_all_bytes(f.fd, bytes.data(), bytes.size())) return false;
    if (ftruncate(f.fd, (off_t)bytes.size()) != 0) return false;
    if (fsync(f.fd) != 0) return false;
    int fd = f.fd;
    f.fd = -1;
    return close(fd) == 0;
}

} // namespace

bool safe_write_named_only = false;

bool write_all_bytes(int fd, const void *data, size_t n) {
    auto p = static_cast<const unsigned char *>(data);
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w == 0) errno = ENOSPC; // nothing more fits
        if (w <= 0) return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

bool write_whole_file(const std::string &target, const std::vector<unsigned char> &bytes,
                      std::string *why) {
    // The reason is taken at the failing call: the clean-up after it may
    // change errno.
    auto fail = [&](const char *reason) {
        if (why) *why = reason;
        return false;
    };
    auto fail_errno = [&] { return fail(strerror(errno ? errno : EIO)); };
    // Through a link to the file it names, as opening the link would.
    std::string path = target;
    struct stat link;
    char real[PATH_MAX];
    if (lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
        realpath(target.c_str(), real))
        path = real;
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    // A folder, a FIFO or a device is never replaced by a song.
    if (exists && S_ISDIR(st.st_mode)) return fail(strerror(EISDIR));
    if (exists && !S_ISREG(st.st_mode)) return fail("not a plain file");
    // A file its owner made read-only stays as it is: opening it for
    // writing would have been refused.
    if (exists && access(path.c_str(), W_OK) != 0) return fail_errno();

    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string prefix = "." + base + ".";

    mode_t mode = new_file_mode(path);
    Fd tmp;
    bool unnamed = true;
    std::string named; // the temporary's name once it has one
    errno = EOPNOTSUPP;
    if (!safe_write_named_only)
        tmp.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (tmp.fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No O_TMPFILE here: a named temporary, locked at once so that no
        // other save takes it for a dead one's. Only here can a killed save
        // have left one behind, so only here are they looked for.
        unnamed = false;
        remove_stale_temporaries(folder, prefix);
        make_named(folder, prefix, named, [&](const std::string &name) {
            tmp.fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return tmp.fd >= 0 ? 0 : errno;
        });
    }
    if (tmp.fd < 0) {
        int err = errno;
        bool folder_refused = err == EACCES || err == EPERM;
        if (folder_refused && exists) {
            if (write_in_place(path, bytes)) return true;
            return fail_errno();
        }
        return fail(strerror(err));
    }
    struct Unlinker {
        std::string *name;
        ~Unlinker() {
            if (!name->empty()) unlink(name->c_str());
        }
    } unlinker{&named};
    if (flock(tmp.fd, LOCK_EX) != 0) return fail_errno();
    if (fchmod(tmp.fd, mode) != 0) return fail_errno();
    if (!write_all_bytes(tmp.fd, bytes.data(), bytes.size()) || fsync(tmp.fd) != 0)
        return fail_errno();
    if (unnamed) {
        // A new file is linked under its own name in one step; otherwise it
        // needs a name for the rename that replaces the old file.
        if (!exists) {
            char proc[64];
            snprintf(proc, sizeof proc, "/proc/self/fd/%d", tmp.fd);
            if (linkat(AT_FDCWD, proc, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                sync_folder(folder);
                return true;
            }
            if (errno != EEXIST) return fail_errno();
        }
        if (!name_tmpfile(tmp.fd, folder, prefix, named)) return fail_errno();
    }
    if (rename(named.c_str(), path.c_str()) != 0) return fail_errno();
    named.clear();
    sync_folder(folder);
    return true;
}
