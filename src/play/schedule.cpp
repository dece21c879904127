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
    for (int n : p.sounding) out.push_back({at, n, false, p.sounding_column});
    p.sounding.clear();
}

void click_at(PlayPlan &p, double at, bool accent, double now, std::vector<NoteEvent> &out) {
    NoteEvent e{at, 0, true, p.column, accent ? Sound::ACCENT : Sound::CLICK};
    if (at <= now)
        out.push_back(e);
    else
        p.later.push_back(e);
}

// The beats of the time signature that fall in the step starting at `at`
// (a beat lasts grid/beat_type steps, which may be more or less than one).
void step_clicks(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    if (p.step < p.plan.bar_before.size() && p.plan.bar_before[p.step]) p.bar_steps = 0;
    const int g = p.grid, bt = p.beat_type, pos = p.bar_steps++;
    if (!p.click) return;
    const double step = step_seconds(p.tempo, g);
    // Beat b starts at step b*g/bt of the bar.
    for (long b = ((long)pos * bt + g - 1) / g; b * g < (long)(pos + 1) * bt; b++)
        click_at(p, at + ((double)b * g / bt - pos) * step, b % p.beats == 0, at, out);
}

// Step p.step begins at `at`: what ends there stops, what starts sounds.
void begin_step(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    if (!p.sounding.empty() && p.sounding_until <= p.step) notes_off(p, at, out);
    p.column = p.plan.steps[p.step];
    // A tempo mark of the song takes over from its step (the trainer's
    // passes keep their own).
    const std::vector<TempoChange> &tempos = p.plan.tempos;
    auto t = std::lower_bound(tempos.begin(), tempos.end(), (int)p.step,
                              [](const TempoChange &c, int s) { return c.step < s; });
    if (t != tempos.end() && t->step == (int)p.step && p.trainer.passes == 0)
        p.tempo = std::clamp(t->tempo, TEMPO_MIN, TEMPO_MAX);
    step_clicks(p, at, out);
    p.column_end = at + step_seconds(p.tempo, p.grid);
    if (p.next_event < p.plan.events.size() &&
        (size_t)p.plan.events[p.next_event].start == p.step) {
        const PlannedNotes &e = p.plan.events[p.next_event++];
        notes_off(p, at, out);
        p.sounding = e.notes;
        p.sounding_column = e.column;
        p.sounding_until = (size_t)(e.start + e.length);
        for (int n : p.sounding) out.push_back({at, n, true, e.column});
    }
}

// A beat of a signature's lower number; else a quarter.
int beat_type_or_quarter(int t) {
    return t == 1 || t == 2 || t == 4 || t == 8 || t == 16 || t == 32 ? t : 4;
}

double beat_seconds(const PlayPlan &p) {
    return step_seconds(p.tempo, p.grid) * p.grid / p.beat_type;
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
    // A loop plays its columns as they stand; the song from the cursor on
    // is played out, its repeats and endings taken.
    p.plan = loop ? note_plan(song, first, last, notes, bar)
                  : played_plan(song, first, last, notes, bar);
    p.sounding.clear();
    p.step = 0;
    p.next_event = 0;
    p.column = first;
    p.column_end = now;
    p.bar_steps = 0;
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
            p.bar_steps = 0;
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
    return (double)p.plan.steps.size() * column_seconds(song, tempo);
}
