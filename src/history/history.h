// The undo history of whole user actions, and the copy of the song last
// opened or saved. The key loop brackets every action; whatever the action
// did to the song becomes one step, so any key or menu item that changes the
// song can be undone without knowing about it.
#pragma once

#include "song/pos.h"
#include "song/song.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the user was: the view, the cursor, the lines shown, the song's
// name and the conversion extent, as an undo brings them back.
struct Spot {
    View view;
    SongPos cursor;
    int num_chords;
};
struct Place : Spot {
    std::string name; // a path from the command line may be long; most are short
};

// The undo history of one song, and the copy of it last opened or saved.
// It is handed the song at every call and keeps no pointer to it; the places
// it is given it keeps with the steps, and an undo hands them back for the
// caller to go to.
class History {
  public:
    // Going from one place to another: `to`, and the place the step holds on
    // its other side (a name or an extent that differs between them is the
    // step's own change).
    struct Move {
        Place to, from;
    };

    // A song was opened (or the program started): no steps, nothing modified.
    void reset(Song &song, const Place &here);
    // An action starts at `here`.
    void begin(const Place &here);
    // The action ended at `here`: what it changed in the song, if anything,
    // becomes one step.
    void end(Song &song, const Place &here);
    // Takes back the last step / gives it back again (after end); none when
    // there is none. The song is set; the caller goes to the place and
    // begins the next action there.
    std::optional<Move> undo(Song &song);
    std::optional<Move> redo(Song &song);

    size_t undo_count() const { return undo_steps_.size(); }
    size_t redo_count() const { return redo_steps_.size(); }
    // Memory the steps hold, their bookkeeping included.
    size_t bytes() const { return held_bytes_; }

    // The action under way ran out of memory: the song and its settings go
    // back to where the last step left them, the redo steps and the oldest
    // half of the undo steps are given up; the place to go back to is the
    // action's start. Only a song whose columns moved is copied back whole
    // (that may throw std::bad_alloc again).
    Move abandon(Song &song, const Place &here);
    // Gives up the redo steps and the oldest undo steps until at most `keep`
    // bytes are held (the newest step stays). True when any went.
    bool free(size_t keep);

    // The song differs from what was last opened, saved or made new. Looks
    // only at the columns changed since then. Async-signal-safe (it
    // allocates nothing and only reads).
    bool modified(const Song &song) const;
    // The song as it is now counts as saved.
    void mark_saved(const Song &song);
    // The song as last opened, saved or made new.
    const Song &saved() const { return saved_; }
    // Whether steps have been dropped for the bound since the last call.
    bool took_oldest() {
        bool took = took_oldest_;
        took_oldest_ = false;
        return took;
    }

    // One step: columns first .. first+was-1 became the `now` columns (of
    // any length), one vector holding both, the columns that were first. A
    // step that changed the settings carries them too.
    // When `tracks`, the step added, took out or changed a track (or edited
    // more than the one the cursor is on): it holds all of them, before and
    // after.
    struct SettingsChange {
        SongSettings before, after;
        bool tracks = false;
        std::vector<Track> tracks_before, tracks_after;
    };
    struct Names {
        std::string before, after;
    };
    // A step keeps the names only when the action changed the name.
    // A move (shift != 0) keeps only the columns it moved: `shift` columns
    // inserted at first, or -shift columns erased from first, of the parts
    // `parts` (Track::insert and erase); cols holds them and was is 0.
    struct Step {
        Spot before, after;
        std::unique_ptr<Names> names;
        int track = 0; // the track the columns are of
        int first = 0, was = 0;
        int shift = 0;
        unsigned char parts = PART_ALL;
        std::vector<Column> cols;
        std::unique_ptr<SettingsChange> settings;
        std::vector<Column> old_cols() const { return {cols.begin(), cols.begin() + was}; }
        std::vector<Column> new_cols() const { return {cols.begin() + was, cols.end()}; }
        int now() const { return (int)cols.size() - was; }
    };

  private:
    bool make_step(Song &song, const Song::Touched &t, Step &step);
    bool make_columns_step(const Song &song, const Song::Touched &t, Step &step) const;
    bool make_shift_step(const Song &song, const Song::Touched &t, Step &step) const;
    bool drop_oldest(size_t steps, size_t bytes);
    bool clear_redo();
    void tighten_since_saved(const Song &song);
    Song::Touched take_touched(Song &song);
    std::optional<Move> replay(Song &song, std::deque<Step> &from, std::deque<Step> &to, bool undo);

    // The song as the last step left it, and as last saved.
    Song shadow_, saved_;
    // Columns changed since the song was last saved (or opened), beyond
    // what song.touched() still holds.
    Song::Touched since_saved_;
    int since_saved_track_ = 0;       // the track since_saved_ counts columns of
    bool tracks_since_saved_ = false; // more than that changed: compare all
    std::deque<Step> undo_steps_, redo_steps_;
    size_t held_bytes_ = 0;
    // What the action under way changed that no step holds yet: kept until
    // its step is made, so an action that ran out of memory can be undone.
    Song::Touched pending_;
    Place action_start_{};
    bool took_oldest_ = false;
};

// The steps kept: never more than HISTORY_MAX_STEPS, and never more than
// HISTORY_MAX_BYTES of memory (history_bytes) once an action has ended; the
// newest step is always kept, and no step can be larger than the bound (a
// step holds at most the song before and after, 2 x MAX_COLUMNS columns).
constexpr size_t HISTORY_MAX_STEPS = 10000;
constexpr size_t HISTORY_MAX_BYTES = 64 << 20;
