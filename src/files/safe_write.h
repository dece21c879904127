// Writing a whole file so that a failed or killed write never damages the
// old one: for the song files, the printouts and the exports.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Writes `bytes` to `path` (through a link, to the file it names) and
// returns whether the file was written.
//
// The new contents go to a file in the same folder that has no name until
// it is complete and on the disk (O_TMPFILE); it then replaces the target
// in one rename, so the old file stays as it was on any failure and a
// killed save leaves nothing behind. Where the file system has no O_TMPFILE
// a named temporary ".NAME.tmp0" (to ".NAME.tmp7" while other saves of the
// same file run) is used instead; it is locked while it is written, and a
// save of the same file removes any such temporary whose writer has died,
// by trying those few names, never by reading the folder. When the folder refuses new files but the
// target itself is writable, the target is overwritten in place after its new size has been
// reserved on the disk. On failure `why`, when given, gets the reason in a few words ("Is a
// directory", "No space left on device").
bool write_whole_file(const std::string &path, const std::vector<unsigned char> &bytes,
                      std::string *why = nullptr);

// Writes all n bytes to fd, going on after a signal interrupts the write;
// false on an error or when nothing more can be written. Only write(2): safe
// in a signal handler.
bool write_all_bytes(int fd, const void *data, size_t n);

// Behaves as on a file system without O_TMPFILE: named temporaries only.
// For the tests of that path.
extern bool safe_write_named_only;
