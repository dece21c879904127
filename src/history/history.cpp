// The song tables are compared with a copy of themselves after every
// action; a step keeps only the bytes that changed, before and after, so its
// size follows the change and not the song.
#include "history/history.h"

#include "song/global.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

namespace {

struct Region {
    unsigned char *live;
    size_t size;
};

// Everything a song is made of. A table added to the song goes here too.
const Region REGIONS[] = {
    {reinterpret_cast<unsigned char *>(&TAB[0][0]), sizeof TAB},
    {reinterpret_cast<unsigned char *>(&test_chords[0][0]), sizeof test_chords},
    {reinterpret_cast<unsigned char *>(Lyric), sizeof Lyric},
    {reinterpret_cast<unsigned char *>(_7th), sizeof _7th},
};

constexpr size_t SONG_BYTES = sizeof TAB + sizeof test_chords + sizeof Lyric + sizeof _7th;

// Two changed runs closer than a run's header are kept as one.
constexpr size_t MERGE_GAP = 8;

// The tables as the last step left them, and as last opened or saved.
unsigned char shadow[SONG_BYTES];
unsigned char baseline[SONG_BYTES];

// One run of a step: OFFSET (4 bytes), LENGTH (4 bytes), then LENGTH bytes
// before and LENGTH bytes after.
struct Step {
    Place before, after;
    std::vector<unsigned char> runs;
};

std::deque<Step> undo_steps;
std::deque<Step> redo_steps;
size_t held_bytes = 0;
Place action_start;
// Before the first reset the copies hold nothing to compare with.
volatile bool started = false;

size_t step_bytes(const Step &s) {
    return sizeof(Step) + s.runs.capacity();
}

void copy_live_to(unsigned char *copy) {
    size_t at = 0;
    for (const Region &r : REGIONS) {
        memcpy(copy + at, r.live, r.size);
        at += r.size;
    }
}

bool live_differs_from(const unsigned char *copy) {
    size_t at = 0;
    for (const Region &r : REGIONS) {
        if (memcmp(copy + at, r.live, r.size) != 0) return true;
        at += r.size;
    }
    return false;
}

void put_u32(std::vector<unsigned char> &out, uint32_t v) {
    unsigned char b[4];
    memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

uint32_t get_u32(const unsigned char *p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The runs in which the live tables differ from the shadow, region by
// region so that no run crosses from one table into the next.
std::vector<unsigned char> changed_runs() {
    struct Run {
        size_t first, end;
    };
    std::vector<Run> found;
    size_t base = 0;
    for (const Region &r : REGIONS) {
        const unsigned char *old = shadow + base;
        size_t i = 0;
        while (i < r.size) {
            if (old[i] == r.live[i]) {
                i++;
                continue;
            }
            size_t first = i, end = i + 1;
            // The bound moves with `end`: a change within the gap extends the run.
            for (size_t j = end; j < r.size && j < end + MERGE_GAP; j++)
                if (old[j] != r.live[j]) end = j + 1;
            found.push_back({base + first, base + end});
            i = end;
        }
        base += r.size;
    }
    size_t total = 0;
    for (const Run &r : found) total += 8 + 2 * (r.end - r.first);
    std::vector<unsigned char> out;
    out.reserve(total);
    unsigned char now[SONG_BYTES];
    copy_live_to(now);
    for (const Run &r : found) {
        size_t n = r.end - r.first;
        put_u32(out, (uint32_t)r.first);
        put_u32(out, (uint32_t)n);
        out.insert(out.end(), shadow + r.first, shadow + r.end);
        out.insert(out.end(), now + r.first, now + r.end);
    }
    return out;
}

void write_live(size_t offset, const unsigned char *bytes, size_t n) {
    size_t base = 0;
    for (const Region &r : REGIONS) {
        if (offset >= base && offset + n <= base + r.size) {
            memcpy(r.live + (offset - base), bytes, n);
            return;
        }
        base += r.size;
    }
}

// Puts the before (or after) bytes of every run into the tables and the shadow.
void apply(const Step &s, bool before) {
    const unsigned char *p = s.runs.data(), *end = p + s.runs.size();
    while (p < end) {
        uint32_t offset = get_u32(p), n = get_u32(p + 4);
        const unsigned char *bytes = p + 8 + (before ? 0 : n);
        write_live(offset, bytes, n);
        memcpy(shadow + offset, bytes, n);
        p += 8 + 2 * (size_t)n;
    }
}

// The view and cursor of `to`; the name and the extent only where the step
// itself changed them, so a later save under another name is kept.
void go_to(const Place &to, const Place &other) {
    display = to.display;
    x_cor = to.x;
    y_cor = to.y;
    cur_Tab_line = to.tab_line;
    cur_Sta_line = to.sta_line;
    if (to.name != other.name) snprintf(fil_name, sizeof fil_name, "%s", to.name.c_str());
    if (to.num_chords != other.num_chords) num_chords = to.num_chords;
}

void drop_oldest() {
    while (!undo_steps.empty() &&
           (undo_steps.size() > HISTORY_MAX_STEPS ||
            (held_bytes > HISTORY_MAX_BYTES && undo_steps.size() > HISTORY_MIN_STEPS))) {
        held_bytes -= step_bytes(undo_steps.front());
        undo_steps.pop_front();
    }
}

void clear_redo() {
    for (const Step &s : redo_steps) held_bytes -= step_bytes(s);
    redo_steps.clear();
}

} // namespace

Place current_place() {
    Place p;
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
    undo_steps.clear();
    redo_steps.clear();
    held_bytes = 0;
    copy_live_to(shadow);
    copy_live_to(baseline);
    action_start = current_place();
    started = true;
}

void history_begin() {
    action_start = current_place();
}

void history_end() {
    if (!live_differs_from(shadow)) return;
    Step s;
    s.before = action_start;
    s.after = current_place();
    s.runs = changed_runs();
    copy_live_to(shadow);
    clear_redo();
    held_bytes += step_bytes(s);
    undo_steps.push_back(std::move(s));
    drop_oldest();
    action_start = current_place();
}

namespace {

// Takes the newest step of `from` back (undo) or does it again (redo), and
// keeps it on `to` for the way back.
bool replay(std::deque<Step> &from, std::deque<Step> &to, bool undo) {
    history_end();
    bool done = !from.empty();
    if (done) {
        Step s = std::move(from.back());
        from.pop_back();
        apply(s, undo);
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
    return replay(undo_steps, redo_steps, true);
}

bool history_redo() {
    return replay(redo_steps, undo_steps, false);
}

size_t history_undo_count() {
    return undo_steps.size();
}
size_t history_redo_count() {
    return redo_steps.size();
}
size_t history_bytes() {
    return held_bytes;
}

bool song_modified() {
    return started && live_differs_from(baseline);
}

void history_mark_saved() {
    copy_live_to(baseline);
}
