// The editing session's song, the copy of it last opened or saved, and the
// undo history of whole user actions. The key loop brackets every action;
// whatever the action did to the song becomes one step, so any key or menu
// item that changes the song can be undone without knowing about it.
#pragma once

#include "song/song.h"

#include <cstddef>
#include <string>

// Where the user was: the view, the cursor, the lines shown, the song's
// name and the conversion extent, as an undo brings them back.
struct Place {
    short display, x, y, tab_line, sta_line;
    short track; // the track the cursor is on
    int num_chords;
    std::string name; // a path from the command line may be long; most are short
};

Place current_place();

// A song was opened (or the program started): no steps, nothing modified.
void history_reset();
// An action starts: the place it starts from.
void history_begin();
// The action ended: what it changed in the tables, if anything, becomes
// one step.
void history_end();

// Take back the last step / give it back again; false when there is none.
// The tables, the view and the cursor are set, nothing is drawn.
bool history_undo();
bool history_redo();

size_t history_undo_count();
size_t history_redo_count();
// Memory the steps hold, their bookkeeping included.
size_t history_bytes();

// The steps kept: never more than HISTORY_MAX_STEPS, and never more than
// HISTORY_MAX_BYTES of memory (history_bytes) once an action has ended; the
// newest step is always kept, and no step can be larger than the bound (a
// step holds at most the song before and after, 2 x MAX_COLUMNS columns).
constexpr size_t HISTORY_MAX_STEPS = 10000;
constexpr size_t HISTORY_MAX_BYTES = 64 << 20;

// The action under way ran out of memory: the song, its settings and the
// place go back to where the last step left them, the redo steps and the
// oldest half of the undo steps are given up. Only a song whose columns
// moved is copied back whole (that may throw std::bad_alloc again).
void history_abandon();
// Memory is short: gives up the redo steps and the oldest undo steps until
// at most `keep` bytes are held (the newest step stays). True when any went.
bool history_free(size_t keep);

// The song differs from what was last opened, saved or made new. Looks only
// at the columns changed since then. Async-signal-safe (it allocates
// nothing and only reads).
bool song_modified();
// The song as it is now counts as saved.
void history_mark_saved();
// The song as last opened, saved or made new.
const Song &saved_song();

// Whether steps have been dropped for the bound since the last call: the
// editor says so once.
bool history_took_oldest();
