// The playback plan: column by column, each an eighth note at the tempo.
#include "play/schedule.h"

#include "formats/notes.h"
#include "song/global.h"

namespace {

void begin_column(PlayPlan &p, int col, double at, std::vector<NoteEvent> &out) {
    p.column = col;
    p.column_end = at + column_seconds(p.tempo);
    p.sounding = p.notes ? p.notes(col) : view_column_notes(col);
    for (int n : p.sounding) out.push_back({at, n, true, col});
}

void end_column(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    for (int n : p.sounding) out.push_back({at, n, false, p.column});
    p.sounding.clear();
}

} // namespace

std::vector<int> view_column_notes(int col) {
    return display == DISPLAY_STAFF ? staff_midi_notes(col) : column_midi_notes(col);
}

void plan_start(PlayPlan &p, int first, int last, bool loop, int tempo, double now,
                std::vector<NoteEvent> &out) {
    p.first = first;
    p.last = last;
    p.loop = loop;
    p.tempo = tempo_or_default(tempo);
    p.sounding.clear();
    p.finished = last < first;
    p.column = first;
    p.column_end = now;
    if (!p.finished) begin_column(p, first, now, out);
}

void plan_advance(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    while (!p.finished && now >= p.column_end) {
        double at = p.column_end;
        end_column(p, at, out);
        if (p.column < p.last)
            begin_column(p, p.column + 1, at, out);
        else if (p.loop)
            begin_column(p, p.first, at, out);
        else
            p.finished = true;
    }
}

void plan_stop(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    end_column(p, now, out);
    p.finished = true;
}

int plan_columns(int first, int last) {
    return last >= first ? last - first + 1 : 0;
}

double plan_seconds(int first, int last, int tempo) {
    return plan_columns(first, last) * column_seconds(tempo);
}
