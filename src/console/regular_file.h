// Opening and reading files that must be plain files of a bounded size: a
// FIFO would block the editor, a device could be endless, and a huge file
// would be read whole into memory before anything could refuse it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum class FileCheck {
    OK,
    MISSING, // could not be opened, or a folder: no file of ours
    REFUSED, // opened, but a special file, larger than `max_bytes`, or unreadable
};

// Opens `path` with open(2) `flags` (O_RDONLY or O_RDWR, never O_CREAT)
// without blocking on a FIFO or taking a terminal, then checks that it is a
// regular file of at most `max_bytes`. Returns the descriptor, or -1 with
// `why` saying which refusal it was.
int open_regular_file(const char *path, int flags, size_t max_bytes, FileCheck &why);

// The same as a stdio stream ("rb" for O_RDONLY, "rb+" for O_RDWR).
FILE *fopen_regular(const char *path, int flags, size_t max_bytes, FileCheck &why);

// Reads a regular file of at most `max_bytes` whole into `bytes`; the size
// is checked before anything is read, and a file that grows past the limit
// while it is read is refused too.
FileCheck read_whole_file(const std::string &path, size_t max_bytes,
                          std::vector<unsigned char> &bytes);
