// The MIDI notes of the tab's and the staff's columns, and the tempo.
#include "formats/notes.h"

#include "formats/textwords.h"
#include "song/global.h"

#include <algorithm>

int tempo_or_song(int tempo) {
    if (tempo <= 0) tempo = edited_song().settings.tempo;
    return tempo >= TEMPO_MIN && tempo <= TEMPO_MAX ? tempo : DEFAULT_TEMPO;
}

int song_grid() {
    int g = edited_song().settings.grid;
    return g == 4 || g == 8 || g == 16 || g == 32 ? g : 8;
}

int fret_midi_note(int s, int fret) {
    return MIDI_PITCH_BASE + open_pitch(s) + fret;
}

std::vector<int> column_midi_notes(int col) {
    std::vector<int> notes;
    if (col < 0 || col >= song_columns()) return notes;
    const short *tab = edited_song().at(col).tab;
    for (int s = 0; s < 6; s++)
        if (is_fret(tab[s])) notes.push_back(fret_midi_note(s, tab[s]));
    return notes;
}

std::vector<int> staff_midi_notes(int col) {
    std::vector<int> notes;
    if (col < 0 || col >= song_columns()) return notes;
    // The marks lie far above any pitch; a pitch below E2 sounds when a
    // string can be tuned to it.
    for (short p : edited_song().at(col).pitch)
        if (p >= LOWEST_OPEN_NOTE - MIDI_PITCH_BASE && p < BAR_REMOVED)
            notes.push_back(MIDI_PITCH_BASE + p);
    return notes;
}

double step_seconds(int tempo, int grid) {
    // A beat is a quarter: a whole note is four beats.
    return 240.0 / ((double)tempo_or_song(tempo) * grid);
}

double column_seconds(int tempo) {
    return step_seconds(tempo, song_grid());
}

NotePlan note_plan(int first, int last, ColumnNotes notes, ColumnBar bar) {
    if (!notes) notes = column_midi_notes;
    if (!bar) bar = column_is_bar;
    NotePlan plan;
    int open = -1; // the event still sounding, if any
    auto close = [&] {
        if (open >= 0) plan.events[open].length = (int)plan.steps.size() - plan.events[open].start;
        open = -1;
    };
    bool barred = false;
    for (int c = std::max(first, 0); c <= last && c < song_columns(); c++) {
        std::vector<int> n = notes(c);
        bool is_bar = bar(c);
        if (is_bar) {
            close();
            barred = true;
        }
        if (is_bar && n.empty()) continue;
        if (!n.empty()) {
            close();
            open = (int)plan.events.size();
            plan.events.push_back({c, (int)plan.steps.size(), 1, std::move(n)});
        }
        plan.bar_before.push_back(barred);
        barred = false;
        plan.steps.push_back(c);
    }
    close();
    return plan;
}

bool column_is_bar(int col) {
    return col >= 0 && col < song_columns() && edited_song().at(col).tab[0] == BAR_MARK;
}

bool column_has_note(int col) {
    if (col < 0 || col >= song_columns()) return false;
    for (short f : edited_song().at(col).tab)
        if (is_fret(f)) return true;
    return false;
}

bool column_takes_time(int col) {
    return !column_is_bar(col) || column_has_note(col);
}

int last_note_column(int first, int last) {
    for (int c = std::min(last, song_columns() - 1); c >= std::max(first, 0); c--)
        if (column_has_note(c)) return c;
    return -1;
}

int last_tab_column() {
    int last = -1;
    const Song &song = edited_song();
    for (int c = song.size() - 1; c >= 0 && last < 0; c--)
        for (int s = 0; s < 6; s++)
            if (song.at(c).tab[s] != NO_NOTE) last = c;
    // A word of the text rows counts for the column it belongs to, the one
    // nearest its first character, however far it runs on.
    for (const TextRow *row : {&Lyric, &_7th}) {
        int i = COLUMN_TEXT * song.size() - 1;
        while (i >= 0 && text_blank((unsigned char)row->get(i))) i--;
        if (i < 0) continue;
        while (i % LINE_CHARS != 0 && !text_blank((unsigned char)row->get(i - 1))) i--;
        last = std::max(last, std::max(0, column_nearest_index(i)));
    }
    return last;
}
