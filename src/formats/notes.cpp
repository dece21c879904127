// The MIDI notes of the tab's and the staff's columns, and the tempo.
#include "formats/notes.h"

#include "song/global.h"

int session_tempo = DEFAULT_TEMPO;

int fret_midi_note(int s, int fret) {
    return MIDI_PITCH_BASE + open_pitch(s) + fret;
}

std::vector<int> column_midi_notes(int col) {
    std::vector<int> notes;
    if (col < 0 || col >= song_columns()) return notes;
    for (int s = 0; s < 6; s++)
        if (is_fret(TAB[col][s])) notes.push_back(fret_midi_note(s, TAB[col][s]));
    return notes;
}

std::vector<int> staff_midi_notes(int col) {
    std::vector<int> notes;
    if (col < 0 || col >= song_columns()) return notes;
    // The marks lie far above any pitch.
    for (short p : test_chords[col])
        if (p >= 0 && p < BAR_REMOVED) notes.push_back(MIDI_PITCH_BASE + p);
    return notes;
}

double column_seconds(int tempo) {
    return 30.0 / tempo_or_default(tempo);
}

int last_tab_column() {
    for (int c = song_columns() - 1; c >= 0; c--) {
        for (int s = 0; s < 6; s++)
            if (TAB[c][s] != NO_NOTE) return c;
        for (int k = 0; k < 3; k++)
            if (Lyric[3 * c + k] != ' ' || _7th[3 * c + k] != ' ') return c;
    }
    return -1;
}
