// What the tab sounds: the MIDI notes of each song column, shared by the
// MIDI and MusicXML exports and by playback so all three agree. Every
// function here reads the song it is given and never grows it.
#pragma once

#include "song/global.h"
#include "song/song.h"
#include "song/tuning.h"

#include <functional>
#include <vector>

struct LEGEND;

constexpr int MIDI_PITCH_BASE = PITCH_ZERO_MIDI; // staff pitch 0 is MIDI note 40, E2
constexpr int MIDI_STEEL_GUITAR = 25;            // General MIDI program 26, numbered from 0
constexpr int DEFAULT_TEMPO = 120;               // beats per minute, as a new song has it
constexpr int TEMPO_MIN = 20;                    // the tempos a song, playback and --tempo allow
constexpr int TEMPO_MAX = 400;

// A tempo given as 0 (or less) means the song's (and a song's out of range
// the default).
int tempo_or_song(const Song &song, int tempo);
// The song's grid: a column lasts 1/grid of a whole note (4, 8, 16 or 32;
// anything else reads as the default eighth).
int song_grid(const Song &song);

// A drum track keeps each drum's General MIDI note in a cell, as Guitar Pro
// files do (song.h drum_cell); whether a cell sounds is cell_sounds's.
constexpr bool is_drum_note(short cell) {
    return cell_drum(cell) >= 0;
}

// The tracks a song sounds in playback, the WAV and the MIDI file: every
// one not muted, and when any track is solo, the solo ones alone.
bool track_sounds(const Song &song, int t);
std::vector<int> sounding_tracks(const Song &song);
// Every track of the song, in order.
std::vector<int> all_tracks(const Song &song);
// Track t alone with the song's settings: a one-track song, what the
// writers of a single track (and every function here) read. A copy of
// that track's columns.
Song track_song(const Song &song, int t);
// The MIDI channel (0..15) of each of `tracks` when they sound together:
// a drum track on channel 10 (9 from 0), the others on the rest in turn,
// shared again past fifteen.
std::vector<int> track_channels(const Song &song, const std::vector<int> &tracks);
constexpr int DRUM_CHANNEL = 9;
// The last column any of `tracks` writes (last_tab_column), -1 for none.
int last_tracks_column(const Song &song, const std::vector<int> &tracks);

// How a note is played: fretted, or as a harmonic.
enum class Harmonic { NONE, NATURAL, ARTIFICIAL };

// The MIDI note `fret` on string s (0 = the low string) sounds with the
// song's tuning and capo. A natural harmonic sounds over the open string
// (as the capo leaves it): at fret 12 an octave up, at 7 and 19 an octave
// and a fifth, at 5 and 24 two octaves, at 4, 9 and 16 two octaves and a
// major third, at 3 two octaves and a fifth; at a fret with no harmonic of
// its own it sounds the fretted note. An artificial harmonic sounds an
// octave above the fretted note.
int fret_midi_note(const Instrument &settings, int s, int fret, Harmonic harmonic = Harmonic::NONE);

// MIDI notes of song column col, low string first: each fret 0..24 of the tab
// as fret_midi_note, played as `harmonic`, on as many strings as the active
// track has; on a drum track each drum's note. Bars, spaces and empty cells
// sound nothing.
std::vector<int> column_midi_notes(const Song &song, int col, Harmonic harmonic = Harmonic::NONE);

// What the tab's columns first..last sound with their 7th lines read:
// each column's effects (effects.h, the symbols of `legend`; nullptr reads
// none), and so its notes, a harmonic marked over it sounding as one. The
// MIDI and MusicXML exports, playback and the WAV render all ask this.
class TabSound {
  public:
    TabSound(const Song &song, const LEGEND *legend, int first, int last);
    // The notes column col sounds (column_midi_notes with its harmonic).
    std::vector<int> notes(int col) const;
    // The effects of column col's 7th-line words, each once.
    const std::vector<int> &effects(int col) const;
    Harmonic harmonic(int col) const;
    // 7th-line words of the range that stand for no symbol of the legend or
    // have no note to carry them.
    int unwritten() const { return unwritten_; }

  private:
    const Song &song_;
    int first_, last_;
    std::vector<std::vector<int>> effects_; // column first_ + i
    int unwritten_ = 0;
};

// MIDI notes of the staff's pitch column col: each pitch (semitones above
// E2, what sounds) as MIDI_PITCH_BASE + pitch. The marks
// (bars, spaces, empty slots) sound nothing.
std::vector<int> staff_midi_notes(const Song &song, int col);

// Seconds one grid step (a column that takes time) lasts at `tempo` beats
// per minute, a quarter a beat, at the song's grid (0: its tempo), and at a
// tempo of TEMPO_MIN..TEMPO_MAX and a grid.
double column_seconds(const Song &song, int tempo);
double step_seconds(int tempo, int grid);

// A song column that shows a measure bar in the tab. It may also hold frets
// typed into it: those sound, with the bar standing before them.
bool column_is_bar(const Song &song, int col);
// A song column whose tab holds a fret.
bool column_has_note(const Song &song, int col);
// Whether a song column takes time when played or exported: a bar alone
// takes none.
bool column_takes_time(const Song &song, int col);
// The last column of first..last whose tab holds a fret, or -1 for none:
// where the timed exports end.
int last_note_column(const Song &song, int first, int last);

using ColumnNotes = std::function<std::vector<int>(int col)>;
using ColumnBar = std::function<bool(int col)>;

// The rhythm of a stretch of the song. A column with a duration of its own
// lasts that long and its notes as long (an empty one is a rest); any other
// column that takes time is one grid step, read from its spacing as a
// guitarist reads a tab: its notes last until the next column that sounds
// or has a duration, the next bar or the stretch's end, so the empty
// columns after a note continue it. A bar alone takes no time. A tied
// string goes on sounding the note it is tied to; a held string (the
// second voice) lasts its column's `hold`; a ringing one until its string
// is played again; and a string stops when it is played again. The MIDI
// and MusicXML exports, playback and the WAV render all play this one
// plan, so they agree on every note's start and length.
struct PlannedNotes {
    int column;               // the song column that sounds
    int start, length;        // in steps from the stretch's first: the steps it sounds into
    std::vector<int> notes;   // MIDI notes, as `notes` gave them
    Tick tick = 0, ticks = 0; // its start and length at 960 a quarter
    int voice = 1;            // 2: the column's held strings
    std::vector<int> strings; // the string of each note (-1 unknown)
};
struct TempoChange {
    int step, tempo; // from step on, beats per minute
    bool operator==(const TempoChange &) const = default;
};
struct NotePlan {
    std::vector<int> steps; // the song column of each step, in order
    // Where each step starts, at 960 a quarter, and one more: where the
    // plan ends. Positions add up exactly (a triplet's thirds make its
    // whole) and are rounded to the tick only here.
    std::vector<Tick> step_tick;
    // By start, then voice: several may sound at once (a tie, a held note).
    std::vector<PlannedNotes> events;
    // Whether a bar stands before step k (the plan's measure lines).
    std::vector<bool> bar_before;
    // Whether some column of it has a rhythm of its own (a duration, tie,
    // held or ringing string); without, every step is one grid step.
    bool timed = false;
    Tick grid_ticks = 480; // a plain column: one step of the song's grid
    Tick step_ticks(size_t k) const { return step_tick[k + 1] - step_tick[k]; }
    // The tempo changes the song's marks make, in order of step.
    std::vector<TempoChange> tempos;
};
// Columns first..last of the song as written, their notes from `notes` and
// bars from `bar` (empty: the tab's, column_midi_notes and column_is_bar).
NotePlan note_plan(const Song &song, int first, int last, const ColumnNotes &notes = nullptr,
                   const ColumnBar &bar = nullptr);
// The same over the columns in the order given (a column may come more
// than once).
NotePlan note_plan(const Song &song, const std::vector<int> &order,
                   const ColumnNotes &notes = nullptr, const ColumnBar &bar = nullptr);

// The order columns first..last are played in: the repeats played out
// (a repeat's close goes back to its open, or to the stretch's start or
// the last repeat left), each alternate ending on its pass (an ending runs
// on over the measures after it up to the repeat's close, one that another
// ending follows goes back as a close would, and one outside any repeat is
// played as it stands), and the jumps
// taken once each (D.C. to the stretch's start, D.S. to the segno; after a
// jump no repeat is taken again, each repeat's last ending is played, al
// Fine stops at Fine and al Coda leaves at To Coda for the coda). A
// stretch without marks is its columns in order.
std::vector<int> played_columns(const Song &song, int first, int last);
// The played order of one track (a one-track song, track_song) in a song
// played in `order`: the song's order where the track's columns stand with
// the others' (tracks on one grid), its own where it is laid by durations
// of its own and marks its own bars, so its repeats fall on its own bars.
// `last` as the caller was asked for, before played_end.
std::vector<int> track_order(const Song &one, const std::vector<int> &order, int first, int last);
// Where playing out columns up to `last` ends when the last that sounds is
// `end`: there, or at the bar after it (up to `last`) when that bar closes
// a repeat or jumps, so that the repeat is still taken.
int played_end(const Song &song, int end, int last);
// note_plan over played_columns: what the MIDI export, the WAV render and
// playback play.
NotePlan played_plan(const Song &song, int first, int last, const ColumnNotes &notes = nullptr,
                     const ColumnBar &bar = nullptr);

// Several tracks played together on one timeline: the steps of all their
// plans (a column takes time when it does in any of them), each plan's
// events moved onto those steps by their columns. A note still lasts until
// its own track's next note, bar or end. One plan comes back as it was.
struct SharedPlan {
    NotePlan steps;                                // the steps and bars of all; its events unused
    std::vector<std::vector<PlannedNotes>> events; // of each plan given, in order
};
// Plans built over one `order` of columns (played_columns: a column may
// come more than once) are shared by their places in it; with no order,
// each plan is of its columns as written.
SharedPlan share_plans(const std::vector<NotePlan> &plans, const std::vector<int> &order = {});
// What a column lasts: its own duration, or one step of the song's grid.
TickSpan column_span(const Song &song, int col);

// Last song column that holds anything the exports write (a tab cell other
// than NO_NOTE, or a lyric or 7th-line word beginning nearest its fret), or
// -1 for none. Unlike
// last_used_column the pitch table does not count: the exports play the tab.
int last_tab_column(const Song &song);
