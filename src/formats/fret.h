// The native song file (.fret): the whole song value as UTF-8 text, one
// line a column, so that a song of any length keeps everything it holds
// and a guitarist can keep songs under version control. docs/fret-format.md
// describes it.
#pragma once

#include "song/song.h"

#include <cstddef>
#include <string>

// Version 1 holds one six-string guitar; version 2 any tracks; version 3
// is version 2 with the columns' marks (repeats, endings, sections, tempo
// and time changes, jumps, chord names). A song is written in the lowest
// version that holds it: one plain six-string track without marks is still
// version 1. Version 4 adds the rhythm written per column.
constexpr int FRET_VERSION = 4;
// The largest .fret the reader takes: a song of MAX_COLUMNS columns with
// every cell and character at its widest stays below it.
constexpr size_t FRET_FILE_LIMIT = 32u << 20;
// The longest title or artist it takes, in bytes of UTF-8.
constexpr size_t FRET_TEXT_BYTES = 1000;

// Where the writer's text goes, a piece at a time: a buffer of the writer's
// own and a function that takes it. The writer allocates nothing, so the
// emergency save can run it from a signal handler.
struct FretSink {
    bool (*put)(void *context, const char *text, size_t n);
    void *context;
};

// Writes the song; `staff_view` is the view it opens in. False when the
// sink failed.
bool write_fret(const Song &song, bool staff_view, FretSink sink);
std::string fret_text(const Song &song, bool staff_view);
// Whether the song is written as version 1: one unnamed six-string guitar.
bool fret_version_one(const Song &song);

// What reading a .fret gave: the song, or the first fault with its line.
struct FretRead {
    bool ok = false;
    Song song;
    bool staff_view = false;
    int line = 0;      // of the fault, from 1
    std::string error; // what is wrong there
};
FretRead read_fret(const char *data, size_t n);
