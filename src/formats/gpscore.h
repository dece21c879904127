// Guitar Pro 6 (.gpx) and Guitar Pro 7 and 8 (.gp) files: pure readers from
// the file's bytes to a Score. Both hold the same XML document (GPIF,
// score.gpif), GP6 in a compressed container of its own, GP7 and GP8 in a
// zip. No screen, no files: the callers show what was left out.
#pragma once

#include "formats/score.h"

#include <cstddef>
#include <string>

// Real files stay far under these: a long multitrack song is a few hundred
// kilobytes packed and a few megabytes of XML.
constexpr size_t GP_FILE_LIMIT = 16 * 1024 * 1024;
constexpr size_t GPIF_LIMIT = 32 * 1024 * 1024;

ScoreRead read_gp7(const unsigned char *data, size_t n);
ScoreRead read_gpx(const unsigned char *data, size_t n);
// The GPIF document itself, as both of them hold it; `format` names the
// file kind in the result ("Guitar Pro 6").
ScoreRead read_gpif(const char *xml, size_t n, const std::string &format);

// The score.gpif of a .gpx: its container unpacked. False with a one-line
// reason for anything else.
bool unpack_gpx(const unsigned char *data, size_t n, std::string &gpif, std::string &error);
