// The playback plan: step by step at the tempo, the notes starting and
// ending as the song's note plan has them.
#include "play/schedule.h"

#include "formats/notes.h"
#include "song/global.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

void voice_off(PlayVoice &v, double at, std::vector<NoteEvent> &out) {
    for (int n : v.sounding)
        out.push_back({at, n, false, v.sounding_column, Sound::NOTE, v.channel});
    v.sounding.clear();
}

void notes_off(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    for (int n : p.sounding)
        out.push_back({at, n, false, p.sounding_column, Sound::NOTE, p.channel});
    p.sounding.clear();
    for (PlayVoice &v : p.voices) voice_off(v, at, out);
}

// The other tracks' notes that end or start at step p.step.
void voices_step(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    for (PlayVoice &v : p.voices) {
        if (!v.sounding.empty() && v.sounding_until <= p.step) voice_off(v, at, out);
        if (v.next_event >= v.events.size() || (size_t)v.events[v.next_event].start != p.step)
            continue;
        const PlannedNotes &e = v.events[v.next_event++];
        voice_off(v, at, out);
        v.sounding = e.notes;
        v.sounding_column = e.column;
        v.sounding_until = (size_t)(e.start + e.length);
        for (int n : v.sounding) out.push_back({at, n, true, e.column, Sound::NOTE, v.channel});
    }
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
    if (!p.sounding.empty() && p.sounding_until <= p.step) {
        for (int n : p.sounding)
            out.push_back({at, n, false, p.sounding_column, Sound::NOTE, p.channel});
        p.sounding.clear();
    }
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
        for (int n : p.sounding)
            out.push_back({at, n, false, p.sounding_column, Sound::NOTE, p.channel});
        p.sounding = e.notes;
        p.sounding_column = e.column;
        p.sounding_until = (size_t)(e.start + e.length);
        for (int n : p.sounding) out.push_back({at, n, true, e.column, Sound::NOTE, p.channel});
    }
    voices_step(p, at, out);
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
        plans.push_back(note_plan(one, columns, [&](int c) { return sound.notes(c); }));
    }
    SharedPlan shared = share_plans(plans, columns);
    std::vector<int> channels = track_channels(song, order);
    p.plan.steps = std::move(shared.steps.steps);
    p.plan.bar_before = std::move(shared.steps.bar_before);
    p.plan.tempos = std::move(shared.steps.tempos);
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
            for (PlayVoice &v : p.voices) v.next_event = 0;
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
