// What the tab sounds: the MIDI notes of each song column, shared by the
// MIDI and MusicXML exports and by playback so all three agree.
#pragma once

#include "song/tuning.h"

#include <vector>

constexpr int MIDI_PITCH_BASE = PITCH_ZERO_MIDI; // staff pitch 0 is MIDI note 40, E2
constexpr int MIDI_STEEL_GUITAR = 25;            // General MIDI program 26, numbered from 0
constexpr int DEFAULT_TEMPO = 120; // beats per minute; a song column is an eighth note
constexpr int TEMPO_MIN = 20;      // the tempos playback and --tempo allow
constexpr int TEMPO_MAX = 400;

// A tempo given as 0 (or less) means the default.
constexpr int tempo_or_default(int tempo) {
    return tempo > 0 ? tempo : DEFAULT_TEMPO;
}

// The tempo of this session: playback starts at it, `[` and `]` change it,
// and the exports use it when given no other.
extern int session_tempo;

// The MIDI note `fret` on string s (0 = the low string) sounds: the edited
// song's tuning and capo.
int fret_midi_note(int s, int fret);

// MIDI notes of song column col, low string first: each fret 0..21 of the tab
// as fret_midi_note. Bars, spaces and empty cells sound nothing.
std::vector<int> column_midi_notes(int col);

// MIDI notes of the staff's pitch column col: each pitch (semitones above
// E2, what sounds) as MIDI_PITCH_BASE + pitch. The marks
// (bars, spaces, empty slots) sound nothing.
std::vector<int> staff_midi_notes(int col);

// Seconds one song column lasts at `tempo` beats per minute (an eighth note).
double column_seconds(int tempo);

// A song column that shows a measure bar in the tab. It may also hold frets
// typed into it: those sound, with the bar standing before them.
bool column_is_bar(int col);
// A song column whose tab holds a fret.
bool column_has_note(int col);
// Whether a song column takes time when played or exported: a bar alone
// takes none.
bool column_takes_time(int col);
// The last column of first..last whose tab holds a fret, or -1 for none:
// where the timed exports end.
int last_note_column(int first, int last);

// Last song column that holds anything the exports write (a tab cell other
// than NO_NOTE, or a lyric or 7th-line word beginning nearest its fret), or
// -1 for none. Unlike
// last_used_column the pitch table does not count: the exports play the tab.
int last_tab_column();
