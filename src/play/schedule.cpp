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
    for (const PlayPlan::Sounding &n : p.sounding)
        out.push_back({at, n.note, false, n.column, Sound::NOTE, n.channel});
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

// The events of one channel that start at step p.step.
void start_events(PlayPlan &p, const std::vector<PlannedNotes> &events, size_t &next, int channel,
                  double at, std::vector<NoteEvent> &out) {
    while (next < events.size() && (size_t)events[next].start == p.step) {
        const PlannedNotes &e = events[next++];
        for (int n : e.notes) {
            // A note struck again stops first.
            for (size_t i = 0; i < p.sounding.size(); i++)
                if (p.sounding[i].note == n && p.sounding[i].channel == channel) {
                    out.push_back({at, n, false, p.sounding[i].column, Sound::NOTE, channel});
                    p.sounding.erase(p.sounding.begin() + (long)i);
                    break;
                }
            out.push_back({at, n, true, e.column, Sound::NOTE, channel});
            p.sounding.push_back({n, e.column, channel, e.tick + e.ticks});
        }
    }
}

// Step p.step begins at `at`: what ends there stops, what starts sounds,
// and what ends within it is set to stop on time.
void begin_step(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    const Tick now = p.plan.step_tick[p.step], end = p.plan.step_tick[p.step + 1];
    auto ended = [&](const PlayPlan::Sounding &n) { return n.until <= now; };
    for (const PlayPlan::Sounding &n : p.sounding)
        if (ended(n)) out.push_back({at, n.note, false, n.column, Sound::NOTE, n.channel});
    p.sounding.erase(std::remove_if(p.sounding.begin(), p.sounding.end(), ended), p.sounding.end());
    p.column = p.plan.steps[p.step];
    // A tempo mark of the song takes over from its step (the trainer's
    // passes keep their own).
    const std::vector<TempoChange> &tempos = p.plan.tempos;
    auto t = std::lower_bound(tempos.begin(), tempos.end(), (int)p.step,
                              [](const TempoChange &c, int s) { return c.step < s; });
    if (t != tempos.end() && t->step == (int)p.step && p.trainer.passes == 0)
        p.tempo = std::clamp(t->tempo, TEMPO_MIN, TEMPO_MAX);
    step_clicks(p, at, out);
    p.column_start = at;
    p.column_end = at + tick_seconds(p, end - now);
    start_events(p, p.plan.events, p.next_event, p.channel, at, out);
    for (PlayVoice &v : p.voices) start_events(p, v.events, v.next_event, v.channel, at, out);
    for (const PlayPlan::Sounding &n : p.sounding)
        if (n.until < end)
            later_add(p, {at + tick_seconds(p, n.until - now), n.note, false, n.column, Sound::NOTE,
                          n.channel});
}

// A note's end that came due within its step: it no longer sounds.
void ended_early(PlayPlan &p, const NoteEvent &e) {
    if (e.sound != Sound::NOTE || e.on) return;
    for (size_t i = 0; i < p.sounding.size(); i++)
        if (p.sounding[i].note == e.note && p.sounding[i].column == e.column &&
            p.sounding[i].channel == e.channel) {
            p.sounding.erase(p.sounding.begin() + (long)i);
            return;
        }
}

// A beat of a signature's lower number; else a quarter.
int beat_type_or_quarter(int t) {
    return t == 1 || t == 2 || t == 4 || t == 8 || t == 16 || t == 32 ? t : 4;
}

double beat_seconds(const PlayPlan &p) {
    return step_seconds(p.tempo, p.grid) * p.grid / p.beat_type;
}

// The plan of every track that sounds, the cursor's (the active one)
// first: its steps are all of theirs, and each track keeps its channel.
void plan_tracks(PlayPlan &p, const Song &song, int first, int last, bool loop) {
    std::vector<int> order = {song.active()};
    std::vector<int> sounding = sounding_tracks(song);
    const bool lead_sounds =
        std::find(sounding.begin(), sounding.end(), song.active()) != sounding.end();
    for (int t : sounding)
        if (t != song.active()) order.push_back(t);
    // A loop plays its columns as they stand; the song from the cursor on
    // is played out, its repeats and endings taken.
    std::vector<int> columns;
    if (loop)
        for (int c = std::max(first, 0); c <= last && c < song.size(); c++) columns.push_back(c);
    else
        columns = played_columns(song, first, last);
    std::vector<NotePlan> plans;
    for (int t : order) {
        Song one = track_song(song, t);
        TabSound sound(one, p.legend, first, last);
        plans.push_back(note_plan(one, loop ? columns : track_order(one, columns, first, last),
                                  [&](int c) { return sound.notes(c); }));
    }
    SharedPlan shared = share_plans(plans, columns);
    std::vector<int> channels = track_channels(song, order);
    p.plan.steps = std::move(shared.steps.steps);
    p.plan.bar_before = std::move(shared.steps.bar_before);
    p.plan.tempos = std::move(shared.steps.tempos);
    p.plan.step_tick = std::move(shared.steps.step_tick);
    p.plan.grid_ticks = shared.steps.grid_ticks;
    p.plan.timed = shared.steps.timed;
    p.plan.events = lead_sounds ? std::move(shared.events[0]) : std::vector<PlannedNotes>();
    p.channel = channels[0];
    p.voices.clear();
    p.sounds.clear();
    for (size_t k = 0; k < order.size(); k++) {
        const Track &t = song.track(order[k]);
        if (k > 0) {
            PlayVoice v;
            v.channel = channels[k];
            v.events = std::move(shared.events[k]);
            p.voices.push_back(std::move(v));
        }
        if (k > 0 || lead_sounds) p.sounds.push_back({channels[k], t.program, t.percussion});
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
    return staff ? c.is_staff_bar() : c.is_bar();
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
    p.voices.clear();
    p.channel = 0;
    // The staff, and notes given, are the cursor's track alone, on the
    // first channel with its program.
    p.sounds = {{0, song.track().program, false}};
    if (!notes && !p.staff) {
        plan_tracks(p, song, first, last, loop);
    } else {
        if (!notes) notes = [&song](int c) { return staff_midi_notes(song, c); };
        ColumnBar bar = p.bar;
        if (!bar)
            bar = [&song, staff = p.staff](int c) { return view_column_is_bar(song, staff, c); };
        p.plan = loop ? note_plan(song, first, last, notes, bar)
                      : played_plan(song, first, last, notes, bar);
    }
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
            for (PlayVoice &v : p.voices) v.next_event = 0;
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
    if (p.plan.step_tick.empty()) return 0.0;
    return (double)p.plan.step_tick.back() / grid_ticks(p) * column_seconds(song, tempo);
}
