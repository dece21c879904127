// The editing session: the song being edited, its saved copy and undo
// history, and (as they move here) where the user is in it. One is made in
// main and handed by reference to what needs it; the layers below take
// plain parameters and never see it.
#pragma once

#include "history/history.h"
#include "song/global.h"
#include "song/pos.h"
#include "song/song.h"

// The selected song columns (Shift+Left/Right, a mouse drag).
struct Selection {
    int first = -1; // song columns first..last, inclusive; -1 when none
    int last = -1;
    bool active() const { return first >= 0 && last >= first; }
};

// The top string of the first column.
constexpr SongPos START_CURSOR{0, 0, Row::String, 5, 2};

struct Session {
    Song song;
    // The undo steps, and the song as last opened or saved.
    History history;
    // Where the user is, in song coordinates: the cursor (at first on the top
    // string of the first column) and the view. The screen cell under the
    // cursor the display works out from them (x_cor, y_cor in
    // display/geometry.h); it is never kept.
    SongPos cursor = START_CURSOR;
    View view;
    // The song's file: NAME.gtr (or NAME.fret) from a prompt, or any path the
    // command line named. A fixed array: the emergency save reads it from a
    // signal handler.
    char fil_name[FILE_NAME_CHARS] = {};
    // CHORD_MODE or SOLO_MODE.
    short run_mode = CHORD_MODE;
    // How far a conversion reaches: one more than the last column typed into.
    int num_chords = 0;
    Selection selection;

    Session() = default;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
};

// The session the program edits: main's, once it has made it, or one of its
// own for tests and tools that never run main.
Session &session();
// Makes `s` the session edited (and its song the tables' song).
void use_session(Session &s);

// Every global and the session edited back to their values at program start
// (before start-up runs); the undo history is left to history_reset.
void reset_program_state();

// The undo history of the session edited, at the place the user is.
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
size_t history_bytes();
// The action under way ran out of memory: the song, its settings and the
// place go back to where the last step left them (History::abandon).
void history_abandon();
// Memory is short: gives up the redo steps and the oldest undo steps until
// at most `keep` bytes are held. True when any went.
bool history_free(size_t keep);
// The song differs from what was last opened, saved or made new.
// Async-signal-safe (it allocates nothing and only reads).
bool song_modified();
// The song as it is now counts as saved.
void history_mark_saved();
// The song as last opened, saved or made new.
const Song &saved_song();
// Whether steps have been dropped for the bound since the last call: the
// editor says so once.
bool history_took_oldest();
