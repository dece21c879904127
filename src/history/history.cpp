// The history keeps, beside the song, the song as the last step left it (the
// shadow); a step holds only the columns an action changed, before and
// after, so its size follows the change and not the song.
#include "history/history.h"

#include "song/global.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using Step = History::Step;
using SettingsChange = History::SettingsChange;

// What a string holds beyond itself (nothing when it keeps its text inside).
size_t heap_bytes(const std::string &s) {
    const char *self = reinterpret_cast<const char *>(&s);
    bool inside = s.data() >= self && s.data() < self + sizeof s;
    return inside ? 0 : s.capacity() + 1;
}

size_t step_bytes(const Step &s) {
    size_t bytes = sizeof(Step) + sizeof(Column) * s.cols.capacity();
    if (const History::Names *n = s.names.get())
        bytes += sizeof(History::Names) + heap_bytes(n->before) + heap_bytes(n->after);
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
                                sizeof(History::Names) + 4 * FILE_NAME_CHARS +
                                sizeof(SettingsChange) + 8 * 4096;
static_assert(LARGEST_STEP < HISTORY_MAX_BYTES / 4, "a step must fit the history's bound");

// The shadow's track becomes the song's, which the step has just been
// taken from or put on: a copy that shares the song's columns, so the two
// hold one copy of them between them until the next action writes some.
void follow(Track &shadow, const Track &song) {
    shadow = song;
    shadow.take_touched();
}

// Does a move step again (forward) or takes it back, on one track.
void replay_shift(Track &track, const Step &s, bool forward) {
    if ((s.shift > 0) == forward)
        track.insert(s.first, s.cols, s.parts);
    else
        track.erase(s.first, s.shift > 0 ? s.shift : -s.shift, s.parts);
}

// The first of columns lo..hi-1 in which the tracks differ (hi when none):
// a block at a time, as memcmp compares.
int first_difference(const Track &a, const Track &b, int lo, int hi) {
    constexpr int BLOCK = 1024;
    while (lo < hi) {
        int end = std::min(hi, lo + BLOCK);
        if (!a.same_columns(b, lo, end)) {
            while (a.at(lo) == b.at(lo)) lo++;
            return lo;
        }
        lo = end;
    }
    return hi;
}

bool tracks_differ(const Song &a, const Song &b) {
    if (a.track_count() != b.track_count()) return true;
    for (int i = 0; i < a.track_count(); i++)
        if (!(a.track(i).instrument() == b.track(i).instrument())) return true;
    return false;
}

} // namespace

// The part of the song that differs from the shadow, within what the action
// touched, and the settings when they changed: a step, or none when nothing
// changed.
bool History::make_step(Song &song, const Song::Touched &t, Step &step) {
    bool layout = song.take_layout_changed();
    if (layout || song.others_touched() || tracks_differ(shadow_, song)) {
        step.settings.reset(new SettingsChange{shadow_.settings, song.settings, true,
                                               shadow_.tracks(), song.tracks()});
        for (int i = 0; i < song.track_count(); i++) song.track(i).take_touched();
        tracks_since_saved_ = true;
        return true;
    }
    shadow_.set_active(song.active());
    step.track = song.active();
    bool cols = t.only_shift ? make_shift_step(song, t, step) : make_columns_step(song, t, step);
    if (!(shadow_.settings == song.settings))
        step.settings.reset(new SettingsChange{shadow_.settings, song.settings, false, {}, {}});
    return cols || step.settings;
}

bool History::make_columns_step(const Song &b, const Song::Touched &t, Step &step) const {
    const Song &a = shadow_;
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

// The action did one insert or erase and nothing else: the step is the
// move, holding the columns moved (only their moving parts), whatever the
// length of the song after them.
bool History::make_shift_step(const Song &song, const Song::Touched &t, Step &step) const {
    const Touched::Shift &m = t.shift;
    const Track &now = song.track(), &was = shadow_.track(song.active());
    step.first = m.at;
    step.was = 0;
    step.shift = m.count;
    step.parts = m.parts;
    step.cols = m.count > 0 ? now.slice(m.at, m.count) : was.slice(m.at, -m.count);
    // Written before they were erased: what of them stays in place must be
    // as it was, or the move is not the whole change.
    unsigned char stays = (unsigned char)(PART_ALL & ~m.parts);
    if (m.looked && stays)
        for (int c = m.at; c < m.at - m.count; c++)
            if (!(column_parts(now.at(c), stays) == column_parts(was.at(c), stays))) {
                step.shift = 0;
                step.parts = PART_ALL;
                return make_columns_step(song, t, step);
            }
    bool blank = true;
    for (Column &c : step.cols) {
        c = column_parts(c, m.parts);
        blank = blank && column_is_blank(c);
    }
    // Blank columns moved where all is blank change nothing.
    return !blank || !now.same_columns(was, m.at, std::max(now.size(), was.size()));
}

// The oldest steps go while more than `steps` are kept or they hold more
// than `bytes`; the newest always stays.
bool History::drop_oldest(size_t steps, size_t bytes) {
    bool dropped = false;
    while (!undo_steps_.empty() &&
           (undo_steps_.size() > steps || (held_bytes_ > bytes && undo_steps_.size() > 1))) {
        held_bytes_ -= step_bytes(undo_steps_.front());
        undo_steps_.pop_front();
        took_oldest_ = dropped = true;
    }
    return dropped;
}

bool History::clear_redo() {
    for (const Step &s : redo_steps_) held_bytes_ -= step_bytes(s);
    bool any = !redo_steps_.empty();
    redo_steps_.clear();
    return any;
}

// The record since the save loses the columns at its ends that are as saved
// (all of it when the whole song is), so that the modified mark, drawn
// after every key, compares from where the song may differ and stops at the
// first difference. Every state on the way is a true record, for a signal
// handler that reads it.
void History::tighten_since_saved(const Song &song) {
    Song::Touched *record = saved_record(song);
    if (!record || record->lo < 0) return;
    Song::Touched &t = *record;
    const Track &now = song.track(), &saved = saved_.track(song.active());
    int hi = t.moved ? std::max(now.size(), saved.size()) : t.hi;
    int lo = first_difference(now, saved, t.lo, hi);
    if (lo == hi) {
        t.lo = -1;
        t.moved = false;
        return;
    }
    t.lo = lo;
    if (!t.moved)
        while (t.hi > lo && now.at(t.hi - 1) == saved.at(t.hi - 1)) t.hi--;
}

// The record since the save of the song's active track; none when the
// tracks are no longer the saved ones track for track.
Song::Touched *History::saved_record(const Song &song) {
    if (tracks_since_saved_ || song.track_count() != saved_.track_count() ||
        song.active() >= (int)since_saved_.size())
        return nullptr;
    return &since_saved_[(size_t)song.active()];
}

// The song's touched columns go to the record since the save.
Song::Touched History::take_touched(Song &song) {
    Song::Touched t = song.take_touched();
    if (Song::Touched *record = saved_record(song)) record->add(t);
    if (t.lo >= 0) tighten_since_saved(song);
    return t;
}

void History::reset(Song &song, const Place &here) {
    undo_steps_.clear();
    redo_steps_.clear();
    held_bytes_ = 0;
    took_oldest_ = false;
    pending_ = Song::Touched{};
    for (int i = 0; i < song.track_count(); i++) song.track(i).take_touched();
    song.take_layout_changed();
    since_saved_.assign((size_t)song.track_count(), Song::Touched{});
    tracks_since_saved_ = false;
    shadow_ = song;
    saved_ = song;
    action_start_ = here;
}

void History::begin(const Place &here) {
    action_start_ = here;
}

// Every allocation comes before the shadow changes, so that running out of
// memory here leaves the shadow as the last step left it and the action
// in `pending`, for abandon.
void History::end(Song &song, const Place &here) {
    pending_.add(take_touched(song));
    Step s;
    if (!make_step(song, pending_, s)) {
        pending_ = Song::Touched{};
        return;
    }
    s.before = action_start_;
    s.after = here;
    if (action_start_.name != here.name) s.names.reset(new Names{action_start_.name, here.name});
    undo_steps_.push_back(std::move(s));
    Step &kept = undo_steps_.back();
    try {
        if (kept.settings && kept.settings->tracks) {
            shadow_.set_tracks(kept.settings->tracks_after);
            shadow_.take_layout_changed();
            shadow_.set_active(song.active());
        } else if (kept.shift || kept.was || kept.now())
            follow(shadow_.track(kept.track), song.track(kept.track));
    } catch (...) {
        undo_steps_.pop_back();
        throw;
    }
    if (kept.settings) shadow_.settings = kept.settings->after;
    shadow_.take_touched();
    pending_ = Song::Touched{};
    clear_redo();
    held_bytes_ += step_bytes(kept);
    drop_oldest(HISTORY_MAX_STEPS, HISTORY_MAX_BYTES);
    action_start_ = here;
}

History::Move History::abandon(Song &song, const Place &here) {
    free(held_bytes_ / 2);
    Song::Touched t = pending_;
    t.add(song.take_touched());
    pending_ = t; // until the song is back, should the copy below fail
    if (Song::Touched *record = saved_record(song)) record->add(t);
    if (song.take_layout_changed() || song.others_touched() || tracks_differ(shadow_, song)) {
        int active = song.active();
        song = shadow_;
        song.set_active(active);
        tracks_since_saved_ = true;
    } else if (t.lo >= 0 && !t.moved) {
        // Column by column, in place: nothing to allocate.
        int hi = std::min(t.hi, song.size());
        for (int c = t.lo; c < hi; c++) *song.edit(c) = shadow_.at(c);
    } else if (t.lo >= 0) {
        song = shadow_;
    }
    song.settings = shadow_.settings;
    song.take_touched();
    pending_ = Song::Touched{};
    tighten_since_saved(song);
    return {action_start_, here};
}

bool History::free(size_t keep) {
    bool redo = clear_redo();
    return drop_oldest(HISTORY_MAX_STEPS, keep) || redo;
}

// Takes the newest step of `from` back (undo) or does it again (redo), and
// keeps it on `to` for the way back.
std::optional<History::Move> History::replay(Song &song, std::deque<Step> &from,
                                             std::deque<Step> &to, bool undo) {
    if (from.empty()) return std::nullopt;
    Step s = std::move(from.back());
    from.pop_back();
    if (s.settings && s.settings->tracks) {
        const std::vector<Track> &list =
            undo ? s.settings->tracks_before : s.settings->tracks_after;
        song.set_tracks(list);
        shadow_.set_tracks(list);
        song.take_layout_changed();
        shadow_.take_layout_changed();
        for (int i = 0; i < song.track_count(); i++) song.track(i).take_touched();
        tracks_since_saved_ = true;
    } else if (s.shift) {
        replay_shift(song.track(s.track), s, !undo);
        follow(shadow_.track(s.track), song.track(s.track));
    } else if (s.was || s.now()) {
        const std::vector<Column> put = undo ? s.old_cols() : s.new_cols();
        int present = undo ? s.now() : s.was;
        song.track(s.track).replace(s.first, present, put);
        follow(shadow_.track(s.track), song.track(s.track));
    }
    if (s.settings)
        song.settings = shadow_.settings = undo ? s.settings->before : s.settings->after;
    shadow_.take_touched();
    take_touched(song);
    Place before{s.before, s.names ? s.names->before : ""};
    Place after{s.after, s.names ? s.names->after : ""};
    Move move = undo ? Move{before, after} : Move{after, before};
    to.push_back(std::move(s));
    return move;
}

std::optional<History::Move> History::undo(Song &song) {
    return replay(song, undo_steps_, redo_steps_, true);
}

std::optional<History::Move> History::redo(Song &song) {
    return replay(song, redo_steps_, undo_steps_, false);
}

bool History::modified(const Song &song) const {
    if (!(song.settings == saved_.settings)) return true;
    if (tracks_since_saved_ || song.track_count() != saved_.track_count() ||
        (int)since_saved_.size() != song.track_count())
        return !(song == saved_);
    for (int i = 0; i < song.track_count(); i++) {
        const Track &now = song.track(i), &saved = saved_.track(i);
        if (!(now.instrument() == saved.instrument())) return true;
        Song::Touched t = since_saved_[(size_t)i];
        t.add(now.touched());
        if (t.lo < 0) continue;
        int hi = t.moved ? std::max(now.size(), saved.size()) : t.hi;
        if (!now.same_columns(saved, t.lo, hi)) return true;
    }
    return false;
}

void History::mark_saved(const Song &song) {
    // What the song's touched columns hold is still the history's to see
    // (File/new marks its empty song saved, yet is a step).
    saved_ = song;
    since_saved_.assign((size_t)song.track_count(), Song::Touched{});
    tracks_since_saved_ = false;
}
