// The playback plan: step by step at the tempo, the notes starting and
// ending as the song's note plan has them.
#include "play/schedule.h"

#include "formats/notes.h"
#include "song/global.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

void notes_off(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    for (const PlayPlan::Sounding &n : p.sounding) out.push_back({at, n.note, false, n.column});
    p.sounding.clear();
}

void later_add(PlayPlan &p, const NoteEvent &e) {
    auto it = std::upper_bound(p.later.begin(), p.later.end(), e.time,
                               [](double t, const NoteEvent &x) { return t < x.time; });
    p.later.insert(it, e);
}

void click_at(PlayPlan &p, double at, bool accent, double now, std::vector<NoteEvent> &out) {
    NoteEvent e{at, 0, true, p.column, accent ? Sound::ACCENT : Sound::CLICK};
    if (at <= now)
        out.push_back(e);
    else
        later_add(p, e);
}

Tick grid_ticks(const PlayPlan &p) {
    return TICKS_PER_WHOLE / p.grid;
}

// Seconds `ticks` of the plan last at its tempo: in grid steps, so that a
// plain tab's steps take step_seconds exactly.
double tick_seconds(const PlayPlan &p, Tick ticks) {
    return (double)ticks / grid_ticks(p) * step_seconds(p.tempo, p.grid);
}

// The beats of the time signature that fall in the step starting at `at`
// (a beat may be longer or shorter than a step).
void step_clicks(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    if (p.step < p.plan.bar_before.size() && p.plan.bar_before[p.step]) p.bar_tick = 0;
    const Tick pos = p.bar_tick, len = p.plan.step_ticks(p.step);
    p.bar_tick += len;
    if (!p.click) return;
    const Tick beat = TICKS_PER_WHOLE / p.beat_type;
    for (long b = ((long)pos + beat - 1) / beat; b * beat < (long)pos + len; b++)
        click_at(p, at + tick_seconds(p, (Tick)(b * beat - pos)), b % p.beats == 0, at, out);
}

// Step p.step begins at `at`: what ends there stops, what starts sounds,
// and what ends within it is set to stop on time.
void begin_step(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    const Tick now = p.plan.step_tick[p.step], end = p.plan.step_tick[p.step + 1];
    auto ended = [&](const PlayPlan::Sounding &n) { return n.until <= now; };
    for (const PlayPlan::Sounding &n : p.sounding)
        if (ended(n)) out.push_back({at, n.note, false, n.column});
    p.sounding.erase(std::remove_if(p.sounding.begin(), p.sounding.end(), ended), p.sounding.end());
    p.column = p.plan.steps[p.step];
    step_clicks(p, at, out);
    p.column_start = at;
    p.column_end = at + tick_seconds(p, end - now);
    while (p.next_event < p.plan.events.size() &&
           (size_t)p.plan.events[p.next_event].start == p.step) {
        const PlannedNotes &e = p.plan.events[p.next_event++];
        for (int n : e.notes) {
            // A note struck again stops first.
            for (size_t i = 0; i < p.sounding.size(); i++)
                if (p.sounding[i].note == n) {
                    out.push_back({at, n, false, p.sounding[i].column});
                    p.sounding.erase(p.sounding.begin() + (long)i);
                    break;
                }
            out.push_back({at, n, true, e.column});
            p.sounding.push_back({n, e.column, e.tick + e.ticks});
        }
    }
    for (const PlayPlan::Sounding &n : p.sounding)
        if (n.until < end)
            later_add(p, {at + tick_seconds(p, n.until - now), n.note, false, n.column});
}

// A beat of a signature's lower number; else a quarter.
int beat_type_or_quarter(int t) {
    return t == 1 || t == 2 || t == 4 || t == 8 || t == 16 || t == 32 ? t : 4;
}

double beat_seconds(const PlayPlan &p) {
    return step_seconds(p.tempo, p.grid) * p.grid / p.beat_type;
}

// A note end of the step that came due: it no longer sounds.
void ended_early(PlayPlan &p, const NoteEvent &e) {
    if (e.sound != Sound::NOTE || e.on) return;
    for (size_t i = 0; i < p.sounding.size(); i++)
        if (p.sounding[i].note == e.note && p.sounding[i].column == e.column) {
            p.sounding.erase(p.sounding.begin() + (long)i);
            return;
        }
}

} // namespace

int trainer_tempo(const Trainer &t, int base, int pass) {
    int rises = t.passes > 0 ? std::max(pass - 1, 0) / t.passes : 0;
    int percent = std::min(t.start + t.step * rises, std::max(t.start, t.target));
    int tempo = (int)std::lround(base * percent / 100.0);
    return std::max(TEMPO_MIN, std::min(TEMPO_MAX, tempo));
}

bool view_column_is_bar(const Song &song, bool staff, int col) {
    if (col < 0 || col >= song.size()) return false;
    const Column &c = song.at(col);
    return (staff ? c.pitch[0] : c.tab[0]) == BAR_MARK;
}

void plan_start(PlayPlan &p, const Song &song, int first, int last, bool loop, int tempo,
                double now, std::vector<NoteEvent> &out) {
    p.first = first;
    p.last = last;
    p.loop = loop;
    p.base_tempo = tempo_or_song(song, tempo);
    p.pass = 1;
    p.tempo =
        loop && p.trainer.passes > 0 ? trainer_tempo(p.trainer, p.base_tempo, 1) : p.base_tempo;
    p.grid = song_grid(song);
    p.beats = std::max(1, std::min(song.settings.beats, 64));
    p.beat_type = beat_type_or_quarter(song.settings.beat_type);
    ColumnNotes notes = p.notes;
    if (!notes && p.staff) {
        notes = [&song](int c) { return staff_midi_notes(song, c); };
    } else if (!notes) {
        auto sound = std::make_shared<TabSound>(song, p.legend, first, last);
        notes = [sound](int c) { return sound->notes(c); };
    }
    ColumnBar bar = p.bar;
    if (!bar) bar = [&song, staff = p.staff](int c) { return view_column_is_bar(song, staff, c); };
    p.plan = note_plan(song, first, last, notes, bar);
    p.sounding.clear();
    p.step = 0;
    p.next_event = 0;
    p.column = first;
    p.column_start = now;
    p.column_end = now;
    p.bar_tick = 0;
    p.later.clear();
    p.finished = p.plan.steps.empty();
    p.counting_in = p.count_in && !p.finished;
    if (p.counting_in) {
        const double beat = beat_seconds(p);
        for (int b = 0; b < p.beats; b++) click_at(p, now + b * beat, b == 0, now, out);
        p.column_end = now + p.beats * beat;
        return;
    }
    if (!p.finished) begin_step(p, now, out);
}

double plan_next_time(const PlayPlan &p) {
    return p.later.empty() ? p.column_end : std::min(p.column_end, p.later.front().time);
}

void plan_advance(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    while (!p.finished) {
        // A click within the step sounding comes before the step's end.
        if (!p.later.empty() && p.later.front().time < p.column_end) {
            if (p.later.front().time > now) break;
            out.push_back(p.later.front());
            ended_early(p, p.later.front());
            p.later.erase(p.later.begin());
            continue;
        }
        if (now < p.column_end) break;
        double at = p.column_end;
        p.later.clear();
        if (p.counting_in) {
            p.counting_in = false;
            begin_step(p, at, out);
            continue;
        }
        p.step++;
        if (p.step >= p.plan.steps.size()) {
            notes_off(p, at, out);
            if (!p.loop) {
                p.finished = true;
                break;
            }
            p.step = 0;
            p.next_event = 0;
            p.bar_tick = 0;
            p.pass++;
            if (p.trainer.passes > 0) p.tempo = trainer_tempo(p.trainer, p.base_tempo, p.pass);
        }
        begin_step(p, at, out);
    }
}

void plan_stop(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    notes_off(p, now, out);
    p.later.clear();
    p.counting_in = false;
    p.finished = true;
}

double plan_seconds(const Song &song, bool staff, int first, int last, int tempo) {
    PlayPlan p;
    p.staff = staff;
    std::vector<NoteEvent> ignored;
    plan_start(p, song, first, last, false, tempo, 0.0, ignored);
    return tick_seconds(p, p.plan.step_tick.back());
}
