// The PDF of a LilyPond score, engraved by the lilypond program.
#pragma once

#include <string>
#include <vector>

// The lilypond program on the PATH, or "" when it is not installed.
std::string lilypond_program();

// Engraves `ly` (a score lilypond_image wrote): lilypond runs in a folder of
// its own under the temporary folder ($TMPDIR, else /tmp), its input from
// /dev/null and its messages in a log there, so nothing reaches the screen;
// the folder is removed after. Returns false with `error` set (LilyPond
// missing, or its first error line) and no PDF; `warnings` gets the
// warning lines it printed.
bool lilypond_pdf(const std::vector<unsigned char> &ly, std::vector<unsigned char> &pdf,
                  std::string &error, std::vector<std::string> *warnings = nullptr);

// What an export says when lilypond is not there.
std::string lilypond_missing_message();
