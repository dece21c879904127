// Plain files of a bounded size: opening without blocking, checking, reading whole.
#include "console/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const char *path, int flags, size_t max_bytes, FileCheck &why) {
    // O_NONBLOCK so a FIFO with no writer opens at once and can be refused.
    int fd;
    do fd = open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        why = FileCheck::MISSING;
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        why = FileCheck::MISSING;
        return -1;
    }
    if (!S_ISREG(st.st_mode) || st.st_size < 0 || (unsigned long long)st.st_size > max_bytes) {
        close(fd);
        why = FileCheck::REFUSED;
        return -1;
    }
    // Reads of a regular file never block; later users expect plain mode.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    why = FileCheck::OK;
    return fd;
}

FILE *fopen_regular(const char *path, int flags, size_t max_bytes, FileCheck &why) {
    int fd = open_regular_file(path, flags, max_bytes, why);
    if (fd < 0) return nullptr;
    FILE *f = fdopen(fd, (flags & O_ACCMODE) == O_RDWR ? "rb+" : "rb");
    if (!f) {
        close(fd);
        why = FileCheck::REFUSED;
    }
    return f;
}

FileCheck read_whole_file(const std::string &path, size_t max_bytes,
                          std::vector<unsigned char> &bytes) {
    FileCheck why;
    int fd = open_regular_file(path.c_str(), O_RDONLY, max_bytes, why);
    if (fd < 0) return why;
    // Read straight into the vector, sized for the file as it is now and
    // grown should it grow while read; one byte over the limit tells a file
    // too large.
    struct stat st;
    size_t room = fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size + 1 : 16384;
    size_t have = 0;
    try {
        bytes.resize(std::min(room, max_bytes + 1));
        while (true) {
            if (have == bytes.size()) bytes.resize(std::min(2 * have, max_bytes + 1));
            ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 || have + (size_t)got > max_bytes) {
                close(fd);
                bytes.clear();
                return FileCheck::REFUSED;
            }
            if (got == 0) break;
            have += (size_t)got;
        }
    } catch (...) {
        close(fd);
        bytes.clear();
        throw;
    }
    close(fd);
    bytes.resize(have);
    return FileCheck::OK;
}
