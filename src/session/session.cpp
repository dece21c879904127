#include "session/session.h"

#include "song/global.h"

#include <cstdio>
#include <cstring>

namespace {

// Tests and tools that never run main edit this one.
Session &own_session() {
    static Session s;
    return s;
}

// The session edited: the key handlers, the page and the tables reach it
// through this, a signal handler too (a plain pointer, set before any
// handler is).
Session *current = nullptr;

// The tables' song is the session's from the start.
const bool installed = (use_session(own_session()), true);

// The view and cursor of `to`; the name and the extent only where the step
// itself changed them, so a later save under another name is kept.
void go_to(const Place &to, const Place &other) {
    Session &s = session();
    s.view = to.view;
    s.cursor = to.cursor;
    if (to.cursor.track >= 0 && to.cursor.track < s.song.track_count())
        s.song.set_active(to.cursor.track);
    if (to.name != other.name) snprintf(s.fil_name, sizeof s.fil_name, "%s", to.name.c_str());
    if (to.num_chords != other.num_chords) s.num_chords = to.num_chords;
}

bool replay(bool undo) {
    Session &s = session();
    history_end();
    std::optional<History::Move> move = undo ? s.history.undo(s.song) : s.history.redo(s.song);
    if (move) go_to(move->to, move->from);
    history_begin();
    return move.has_value();
}

} // namespace

Session &session() {
    return current ? *current : own_session();
}

void use_session(Session &s) {
    current = &s;
    set_edited_song(&s.song);
}

void reset_program_state() {
    reset_song_globals();
    Session &s = session();
    s.song = Song();
    s.cursor = START_CURSOR;
    s.view = View();
    memset(s.fil_name, 0, sizeof s.fil_name);
    s.run_mode = CHORD_MODE;
    s.num_chords = 0;
}

Place current_place() {
    const Session &s = session();
    Place p;
    p.view = s.view;
    p.cursor = s.cursor;
    p.cursor.track = s.song.active(); // the song's track in view is the cursor's
    p.num_chords = s.num_chords;
    p.name = s.fil_name;
    return p;
}

void history_reset() {
    Session &s = session();
    s.history.reset(s.song, current_place());
}
void history_begin() {
    session().history.begin(current_place());
}
void history_end() {
    Session &s = session();
    s.history.end(s.song, current_place());
}
bool history_undo() {
    return replay(true);
}
bool history_redo() {
    return replay(false);
}
size_t history_undo_count() {
    return session().history.undo_count();
}
size_t history_redo_count() {
    return session().history.redo_count();
}
size_t history_bytes() {
    return session().history.bytes();
}
void history_abandon() {
    Session &s = session();
    History::Move back = s.history.abandon(s.song, current_place());
    go_to(back.to, back.from);
}
bool history_free(size_t keep) {
    return session().history.free(keep);
}
bool song_modified() {
    const Session &s = session();
    return s.history.modified(s.song);
}
void history_mark_saved() {
    Session &s = session();
    s.history.mark_saved(s.song);
}
const Song &saved_song() {
    return session().history.saved();
}
bool history_took_oldest() {
    return session().history.took_oldest();
}
