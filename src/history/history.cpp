// The session keeps, beside the song, the song as the last step left it (the
// shadow); a step holds only the columns an action changed, before and
// after, so its size follows the change and not the song.
#include "history/history.h"

#include "song/global.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The song's settings before and after a step that changed them; and, when
// `tracks`, the tracks before and after a step that added, took out or
// changed one (or edited more than the one the cursor is on): all of them.
struct SettingsChange {
    SongSettings before, after;
    bool tracks = false;
    std::vector<Track> tracks_before, tracks_after;
};

// Columns first .. first+was-1 became the `now` columns (of any length):
// one vector holds both, the columns that were first. A step that changed
// the settings carries them too; a column step holds only a null pointer.
struct Step {
    Place before, after;
    int first = 0, was = 0; // columns of the track the cursor ended on (after.track)
    std::vector<Column> cols;
    std::unique_ptr<SettingsChange> settings;
    std::vector<Column> old_cols() const { return {cols.begin(), cols.begin() + was}; }
    std::vector<Column> new_cols() const { return {cols.begin() + was, cols.end()}; }
    int now() const { return (int)cols.size() - was; }
};

// The editing session: the song it edits, its shadow and saved copies and
// its steps. One per program, as there is one page.
struct Session {
    Song song, shadow, saved;
    // Columns changed since the song was last saved (or opened), beyond
    // what song.touched() still holds.
    Song::Touched since_saved;
    int since_saved_track = 0;       // the track since_saved counts columns of
    bool tracks_since_saved = false; // more than that changed: compare all
    std::deque<Step> undo_steps, redo_steps;
    size_t held_bytes = 0;
    // What the action under way changed that no step holds yet: kept until
    // its step is made, so an action that ran out of memory can be undone.
    Song::Touched pending;
    Place action_start{};
    bool took_oldest = false;
    Session() { set_edited_song(&song); }
};

Session &session() {
    static Session s;
    return s;
}

// The session's song is the edited one from the start.
const bool session_made = (session(), true);

// What a string holds beyond itself (nothing when it keeps its text inside).
size_t heap_bytes(const std::string &s) {
    const char *self = reinterpret_cast<const char *>(&s);
    bool inside = s.data() >= self && s.data() < self + sizeof s;
    return inside ? 0 : s.capacity() + 1;
}

size_t step_bytes(const Step &s) {
    size_t bytes = sizeof(Step) + sizeof(Column) * s.cols.capacity() + heap_bytes(s.before.name) +
                   heap_bytes(s.after.name);
    if (const SettingsChange *c = s.settings.get())
        for (const std::vector<Track> *list : {&c->tracks_before, &c->tracks_after})
            for (const Track &t : *list)
                bytes += sizeof(Track) + sizeof(Column) * (size_t)t.size() + heap_bytes(t.name);
    if (const SettingsChange *c = s.settings.get())
        bytes += sizeof(SettingsChange) + heap_bytes(c->before.title) +
                 heap_bytes(c->before.artist) + heap_bytes(c->after.title) +
                 heap_bytes(c->after.artist);
    return bytes;
}

// The largest step there can be: the whole longest song before and after,
// two names and two sets of settings with a title and an artist each of
// the most a song file holds. The bound holds even for it alone.
constexpr size_t LARGEST_STEP = sizeof(Step) + 2 * sizeof(Column) * MAX_COLUMNS +
                                4 * FILE_NAME_CHARS + sizeof(SettingsChange) + 8 * 4096;
static_assert(LARGEST_STEP < HISTORY_MAX_BYTES / 4, "a step must fit the history's bound");

// The part of the song that differs from the shadow, within what the action
// touched, and the settings when they changed: a step, or none when nothing
// changed.
bool make_columns_step(const Song::Touched &t, Step &step);

bool tracks_differ(const Song &a, const Song &b) {
    if (a.track_count() != b.track_count()) return true;
    for (int i = 0; i < a.track_count(); i++)
        if (!(a.track(i).instrument() == b.track(i).instrument())) return true;
    return false;
}

bool make_step(const Song::Touched &t, Step &step) {
    Session &ss = session();
    bool layout = ss.song.take_layout_changed();
    if (layout || ss.song.others_touched() || tracks_differ(ss.shadow, ss.song)) {
        step.settings.reset(new SettingsChange{ss.shadow.settings, ss.song.settings, true,
                                               ss.shadow.tracks(), ss.song.tracks()});
        for (int i = 0; i < ss.song.track_count(); i++) ss.song.track(i).take_touched();
        ss.tracks_since_saved = true;
        return true;
    }
    ss.shadow.set_active(ss.song.active());
    bool cols = make_columns_step(t, step);
    if (!(ss.shadow.settings == ss.song.settings))
        step.settings.reset(
            new SettingsChange{ss.shadow.settings, ss.song.settings, false, {}, {}});
    return cols || step.settings;
}

bool make_columns_step(const Song::Touched &t, Step &step) {
    Session &ss = session();
    const Song &a = ss.shadow, &b = ss.song;
    if (t.lo < 0) return false;
    int lo = t.lo;
    if (!t.moved) {
        int hi = t.hi;
        while (lo < hi && a.at(lo) == b.at(lo)) lo++;
        while (hi > lo && a.at(hi - 1) == b.at(hi - 1)) hi--;
        if (lo == hi) return false;
        step.first = lo;
        step.was = hi - lo;
        step.cols = a.slice(lo, hi - lo);
        std::vector<Column> now = b.slice(lo, hi - lo);
        step.cols.insert(step.cols.end(), now.begin(), now.end());
        return true;
    }
    // Columns moved: the common part at the end is found from the ends.
    int end_a = std::max(a.size(), lo), end_b = std::max(b.size(), lo);
    while (lo < end_a && lo < end_b && a.at(lo) == b.at(lo)) lo++;
    while (end_a > lo && end_b > lo && a.at(end_a - 1) == b.at(end_b - 1)) {
        end_a--;
        end_b--;
    }
    if (lo == end_a && lo == end_b) return false;
    step.first = lo;
    step.was = end_a - lo;
    step.cols = a.slice(lo, end_a - lo);
    std::vector<Column> now = b.slice(lo, end_b - lo);
    step.cols.insert(step.cols.end(), now.begin(), now.end());
    step.cols.shrink_to_fit();
    return true;
}

// The view and cursor of `to`; the name and the extent only where the step
// itself changed them, so a later save under another name is kept.
void go_to(const Place &to, const Place &other) {
    edited_song().set_active(to.track);
    display = to.display;
    x_cor = to.x;
    y_cor = to.y;
    cur_Tab_line = to.tab_line;
    cur_Sta_line = to.sta_line;
    if (to.name != other.name) snprintf(fil_name, sizeof fil_name, "%s", to.name.c_str());
    if (to.num_chords != other.num_chords) num_chords = to.num_chords;
}

// The oldest steps go while more than `steps` are kept or they hold more
// than `bytes`; the newest always stays.
bool drop_oldest(size_t steps, size_t bytes) {
    Session &ss = session();
    bool dropped = false;
    while (!ss.undo_steps.empty() &&
           (ss.undo_steps.size() > steps || (ss.held_bytes > bytes && ss.undo_steps.size() > 1))) {
        ss.held_bytes -= step_bytes(ss.undo_steps.front());
        ss.undo_steps.pop_front();
        ss.took_oldest = dropped = true;
    }
    return dropped;
}

bool clear_redo() {
    Session &ss = session();
    for (const Step &s : ss.redo_steps) ss.held_bytes -= step_bytes(s);
    bool any = !ss.redo_steps.empty();
    ss.redo_steps.clear();
    return any;
}

// The record since the save loses the columns at its ends that are as saved
// (all of it when the whole song is), so that the modified mark, drawn
// after every key, compares from where the song may differ and stops at the
// first difference. Every state on the way is a true record, for a signal
// handler that reads it.
void tighten_since_saved() {
    Session &ss = session();
    Song::Touched &t = ss.since_saved;
    if (t.lo < 0 || ss.tracks_since_saved || ss.song.track_count() != ss.saved.track_count())
        return;
    const Track &now = ss.song.track(), &saved = ss.saved.track(ss.song.active());
    int hi = t.moved ? std::max(now.size(), saved.size()) : t.hi;
    int lo = t.lo;
    while (lo < hi && now.at(lo) == saved.at(lo)) lo++;
    if (lo == hi) {
        t.lo = -1;
        t.moved = false;
        return;
    }
    t.lo = lo;
    if (!t.moved)
        while (t.hi > lo && now.at(t.hi - 1) == saved.at(t.hi - 1)) t.hi--;
}

// The song's touched columns go to the record since the save.
Song::Touched take_touched() {
    Session &ss = session();
    Song::Touched t = ss.song.take_touched();
    if (t.lo >= 0 && ss.since_saved.lo >= 0 && ss.since_saved_track != ss.song.active())
        ss.tracks_since_saved = true;
    if (t.lo >= 0) ss.since_saved_track = ss.song.active();
    ss.since_saved.add(t);
    if (t.lo >= 0) tighten_since_saved();
    return t;
}

} // namespace

Place current_place() {
    Place p;
    p.track = (short)edited_song().active();
    p.display = display;
    p.x = x_cor;
    p.y = y_cor;
    p.tab_line = cur_Tab_line;
    p.sta_line = cur_Sta_line;
    p.num_chords = num_chords;
    p.name = fil_name;
    return p;
}

void history_reset() {
    Session &ss = session();
    ss.undo_steps.clear();
    ss.redo_steps.clear();
    ss.held_bytes = 0;
    ss.took_oldest = false;
    ss.pending = Song::Touched{};
    for (int i = 0; i < ss.song.track_count(); i++) ss.song.track(i).take_touched();
    ss.song.take_layout_changed();
    ss.since_saved = Song::Touched{};
    ss.since_saved_track = ss.song.active();
    ss.tracks_since_saved = false;
    ss.shadow = ss.song;
    ss.saved = ss.song;
    ss.action_start = current_place();
}

void history_begin() {
    session().action_start = current_place();
}

// Every allocation comes before the shadow changes, so that running out of
// memory here leaves the shadow as the last step left it and the action
// in `pending`, for history_abandon.
void history_end() {
    Session &ss = session();
    ss.pending.add(take_touched());
    Step s;
    if (!make_step(ss.pending, s)) {
        ss.pending = Song::Touched{};
        return;
    }
    s.before = ss.action_start;
    s.after = current_place();
    std::vector<Column> now = s.new_cols();
    ss.undo_steps.push_back(std::move(s));
    Step &kept = ss.undo_steps.back();
    try {
        if (kept.settings && kept.settings->tracks) {
            ss.shadow.set_tracks(kept.settings->tracks_after);
            ss.shadow.take_layout_changed();
            ss.shadow.set_active(ss.song.active());
        } else if (kept.was || kept.now())
            ss.shadow.track(kept.after.track).replace(kept.first, kept.was, now);
    } catch (...) {
        ss.undo_steps.pop_back();
        throw;
    }
    if (kept.settings) ss.shadow.settings = kept.settings->after;
    ss.shadow.take_touched();
    ss.pending = Song::Touched{};
    clear_redo();
    ss.held_bytes += step_bytes(kept);
    drop_oldest(HISTORY_MAX_STEPS, HISTORY_MAX_BYTES);
    ss.action_start = current_place();
}

void history_abandon() {
    Session &ss = session();
    history_free(ss.held_bytes / 2);
    Song::Touched t = ss.pending;
    t.add(ss.song.take_touched());
    ss.pending = t; // until the song is back, should the copy below fail
    ss.since_saved.add(t);
    if (ss.song.take_layout_changed() || ss.song.others_touched() ||
        tracks_differ(ss.shadow, ss.song)) {
        int active = ss.song.active();
        ss.song = ss.shadow;
        ss.song.set_active(active);
        ss.tracks_since_saved = true;
    } else if (t.lo >= 0 && !t.moved) {
        // Column by column, in place: nothing to allocate.
        int hi = std::min(t.hi, ss.song.size());
        for (int c = t.lo; c < hi; c++) *ss.song.edit(c) = ss.shadow.at(c);
    } else if (t.lo >= 0) {
        ss.song = ss.shadow;
    }
    ss.song.settings = ss.shadow.settings;
    ss.song.take_touched();
    ss.pending = Song::Touched{};
    tighten_since_saved();
    go_to(ss.action_start, current_place());
}

bool history_free(size_t keep) {
    bool redo = clear_redo();
    return drop_oldest(HISTORY_MAX_STEPS, keep) || redo;
}

namespace {

// Takes the newest step of `from` back (undo) or does it again (redo), and
// keeps it on `to` for the way back.
bool replay(std::deque<Step> &from, std::deque<Step> &to, bool undo) {
    Session &ss = session();
    history_end();
    bool done = !from.empty();
    if (done) {
        Step s = std::move(from.back());
        from.pop_back();
        const std::vector<Column> put = undo ? s.old_cols() : s.new_cols();
        int present = undo ? s.now() : s.was;
        if (s.settings && s.settings->tracks) {
            const std::vector<Track> &list =
                undo ? s.settings->tracks_before : s.settings->tracks_after;
            ss.song.set_tracks(list);
            ss.shadow.set_tracks(list);
            ss.song.take_layout_changed();
            ss.shadow.take_layout_changed();
            for (int i = 0; i < ss.song.track_count(); i++) ss.song.track(i).take_touched();
            ss.tracks_since_saved = true;
        } else if (present || !put.empty()) {
            ss.song.track(s.after.track).replace(s.first, present, put);
            ss.shadow.track(s.after.track).replace(s.first, present, put);
        }
        if (s.settings)
            ss.song.settings = ss.shadow.settings = undo ? s.settings->before : s.settings->after;
        ss.shadow.take_touched();
        take_touched();
        if (undo)
            go_to(s.before, s.after);
        else
            go_to(s.after, s.before);
        to.push_back(std::move(s));
    }
    history_begin();
    return done;
}

} // namespace

bool history_undo() {
    Session &ss = session();
    return replay(ss.undo_steps, ss.redo_steps, true);
}

bool history_redo() {
    Session &ss = session();
    return replay(ss.redo_steps, ss.undo_steps, false);
}

size_t history_undo_count() {
    return session().undo_steps.size();
}
size_t history_redo_count() {
    return session().redo_steps.size();
}
size_t history_bytes() {
    return session().held_bytes;
}

bool history_took_oldest() {
    bool took = session().took_oldest;
    session().took_oldest = false;
    return took;
}

bool song_modified() {
    Session &ss = session();
    if (!(ss.song.settings == ss.saved.settings)) return true;
    if (ss.tracks_since_saved || ss.song.track_count() != ss.saved.track_count() ||
        ss.song.others_touched())
        return !(ss.song == ss.saved);
    if (!(ss.song.track().instrument() == ss.saved.track(ss.song.active()).instrument()))
        return true;
    Song::Touched t = ss.since_saved;
    t.add(ss.song.touched());
    if (t.lo < 0) return false;
    int hi = t.moved ? std::max(ss.song.size(), ss.saved.size()) : t.hi;
    const Track &saved = ss.saved.track(ss.song.active());
    hi = t.moved ? std::max(hi, saved.size()) : hi;
    return !ss.song.track().same_columns(saved, t.lo, hi);
}

void history_mark_saved() {
    Session &ss = session();
    // What the song's touched columns hold is still the history's to see
    // (File/new marks its empty song saved, yet is a step).
    ss.since_saved = Song::Touched{};
    ss.tracks_since_saved = false;
    ss.saved = ss.song;
}

const Song &saved_song() {
    return session().saved;
}
