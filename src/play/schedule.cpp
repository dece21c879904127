// The playback plan: step by step at the tempo, the notes starting and
// ending as the song's note plan has them.
#include "play/schedule.h"

#include "formats/notes.h"
#include "song/global.h"

#include <memory>

namespace {

void notes_off(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    for (int n : p.sounding) out.push_back({at, n, false, p.sounding_column});
    p.sounding.clear();
}

// Step p.step begins at `at`: what ends there stops, what starts sounds.
void begin_step(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    if (!p.sounding.empty() && p.sounding_until <= p.step) notes_off(p, at, out);
    p.column = p.plan.steps[p.step];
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

} // namespace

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
    p.tempo = tempo_or_song(song, tempo);
    p.grid = song_grid(song);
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
    p.column_end = now;
    p.finished = p.plan.steps.empty();
    if (!p.finished) begin_step(p, now, out);
}

void plan_advance(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    while (!p.finished && now >= p.column_end) {
        double at = p.column_end;
        p.step++;
        if (p.step >= p.plan.steps.size()) {
            notes_off(p, at, out);
            if (!p.loop) {
                p.finished = true;
                break;
            }
            p.step = 0;
            p.next_event = 0;
        }
        begin_step(p, at, out);
    }
}

void plan_stop(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    notes_off(p, now, out);
    p.finished = true;
}

double plan_seconds(const Song &song, bool staff, int first, int last, int tempo) {
    PlayPlan p;
    p.staff = staff;
    std::vector<NoteEvent> ignored;
    plan_start(p, song, first, last, false, tempo, 0.0, ignored);
    return (double)p.plan.steps.size() * column_seconds(song, tempo);
}
