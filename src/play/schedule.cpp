// The playback plan: column by column, each an eighth note at the tempo.
#include "play/schedule.h"

#include "formats/notes.h"
#include "song/global.h"

namespace {

std::vector<int> notes_of(const PlayPlan &p, int col) {
    return p.notes ? p.notes(col) : view_column_notes(col);
}

bool takes_time(const PlayPlan &p, int col) {
    bool bar = p.bar ? p.bar(col) : view_column_is_bar(col);
    return !bar || !notes_of(p, col).empty();
}

// The first column from `from` on (to p.last) that takes time, or -1.
int next_timed(const PlayPlan &p, int from) {
    for (int c = from; c <= p.last; c++)
        if (takes_time(p, c)) return c;
    return -1;
}

void begin_column(PlayPlan &p, int col, double at, std::vector<NoteEvent> &out) {
    p.column = col;
    p.column_end = at + column_seconds(p.tempo);
    p.sounding = notes_of(p, col);
    for (int n : p.sounding) out.push_back({at, n, true, col});
}

void end_column(PlayPlan &p, double at, std::vector<NoteEvent> &out) {
    for (int n : p.sounding) out.push_back({at, n, false, p.column});
    p.sounding.clear();
}

} // namespace

bool view_column_is_bar(int col) {
    if (col < 0 || col >= song_columns()) return false;
    const Column &c = edited_song().at(col);
    return (display == DISPLAY_STAFF ? c.pitch[0] : c.tab[0]) == BAR_MARK;
}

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
    p.column = first;
    p.column_end = now;
    int c = next_timed(p, first);
    p.finished = c < 0;
    if (!p.finished) begin_column(p, c, now, out);
}

void plan_advance(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    while (!p.finished && now >= p.column_end) {
        double at = p.column_end;
        end_column(p, at, out);
        int next = next_timed(p, p.column + 1);
        if (next < 0 && p.loop) next = next_timed(p, p.first);
        if (next >= 0)
            begin_column(p, next, at, out);
        else
            p.finished = true;
    }
}

void plan_stop(PlayPlan &p, double now, std::vector<NoteEvent> &out) {
    end_column(p, now, out);
    p.finished = true;
}

double plan_seconds(int first, int last, int tempo) {
    PlayPlan p;
    p.last = last;
    int timed = 0;
    for (int c = first; c <= last; c++) timed += takes_time(p, c);
    return timed * column_seconds(tempo);
}
