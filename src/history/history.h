// Undo and redo of whole user actions, and whether the song holds changes
// that were never saved. The key loop brackets every action; whatever the
// action did to the song tables becomes one step, so any key or menu item
// that changes a table can be undone without knowing about it.
#pragma once

#include <cstddef>
#include <string>

// Where the user was: the view, the cursor, the lines shown, the song's
// name and the conversion extent, as an undo brings them back.
struct Place {
    short display, x, y, tab_line, sta_line, num_chords;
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

constexpr size_t HISTORY_MIN_STEPS = 1000;     // always kept
constexpr size_t HISTORY_MAX_STEPS = 10000;    // never more than this
constexpr size_t HISTORY_MAX_BYTES = 64 << 20; // beyond the minimum steps

// The tables differ from what was last opened, saved or made new.
// Async-signal-safe (it reads static tables only).
bool song_modified();
// The tables as they are now count as saved.
void history_mark_saved();
