// The song's strings: the named tunings, note names, and the one map from a
// fret on a string to the pitch it sounds. Everything that turns frets into
// pitches or pitches into frets (the voicing search, + and -, the exports,
// playback) asks this, with the song's tuning and capo.
#pragma once

#include "song/song.h"

#include <string>
#include <string_view>

// The staff's pitch 0 is MIDI note 40 (E2): staff pitches are what sounds,
// whatever the tuning and capo.
constexpr int PITCH_ZERO_MIDI = 40;
// What a tuning and a capo may be (the .fret file's limits).
constexpr int LOWEST_OPEN_NOTE = 23;  // B0
constexpr int HIGHEST_OPEN_NOTE = 76; // E5
constexpr int CAPO_MAX = 12;
// The rhythm grids a song may have: a column lasts 1/grid of a whole note.
bool valid_grid(int grid);

struct TuningPreset {
    const char *name; // as a tab names it: "Drop D"
    const char *key;  // on the command line: "drop-d"
    short notes[6];   // MIDI notes of the open strings, low string first
};
constexpr int TUNING_PRESET_COUNT = 10;
extern const TuningPreset TUNING_PRESETS[TUNING_PRESET_COUNT];

// The preset of a name: its key, or its name in any case with spaces,
// hyphens or underscores between the words ("drop-d", "Drop D", "DROP_D").
// nullptr for none.
const TuningPreset *tuning_preset(std::string_view name);
// The preset these six notes are, or nullptr.
const TuningPreset *preset_of(const short *notes);
bool is_standard_tuning(const short *notes);

// Tunings of other string counts than six, and the instrument they make:
// basses of four and five strings, guitars of seven and eight.
struct StringsPreset {
    const char *name, *key;
    int strings;
    short notes[MAX_STRINGS]; // low string first
    int program;              // General MIDI
};
constexpr int STRINGS_PRESET_COUNT = 4;
extern const StringsPreset STRINGS_PRESETS[STRINGS_PRESET_COUNT];
const StringsPreset *strings_preset(std::string_view name);
// The standard tuning of a track of `strings` strings (4..8).
Tuning standard_tuning(int strings);
// A track's strings and tuning from a preset's name (of any string count)
// or six notes; false (and `out` untouched) for none.
bool parse_track_tuning(std::string_view text, Tuning &out);
// A tuning of any string count as notes with octaves, low string first
// ("B1 E2 A2 D3 G3 B3 E4"); a six-string one as tuning_text has it.
std::string track_tuning_text(const Tuning &t);
// Whether a tuning can be a track's: 4..8 strings from B0 to E5.
bool valid_tuning(const Tuning &t);

// "E2", "C#3": the name of a MIDI note, sharps for the black keys.
std::string note_name(int midi);
// A note's letter and accidental without octave ("D", "C#", "Eb", any
// case): its pitch class 0..11 (C = 0), or -1.
int note_class(std::string_view name);
// A note with its octave ("D2", "Eb3", "c#4"): the MIDI note, or -1.
int note_number(std::string_view name);
// Six notes from the lowest string up, as a person writes them: "E,A,D,G,B,E",
// "D A D G B E", "DADGAD", "D2 A2 D3 G3 B3 E4", "Eb Ab Db Gb Bb Eb". A note
// without octave lies nearest the standard string it replaces. False (and
// `out` untouched) unless it is six notes from B0 to E5.
bool parse_tuning_notes(std::string_view text, short *out);
// A preset's name or six notes.
bool parse_tuning(std::string_view text, short *out);
// The tuning as letters ("D A D G B E") when parse_tuning_notes gives it
// back so, else with octaves ("D2 A2 D3 G3 B3 E4").
std::string tuning_text(const short *notes);

// The staff pitch (semitones above E2) string s sounds played open, the
// capo counted: fret f on it sounds open_string_pitch + f.
constexpr int open_string_pitch(const Instrument &s, int string) {
    return s.tuning[string] - PITCH_ZERO_MIDI + s.capo;
}
// The MIDI note fret f of string s sounds.
constexpr int sounding_note(const Instrument &s, int string, int fret) {
    return s.tuning[string] + s.capo + fret;
}
