// The rhythm a song writes per column as the editor changes and shows it:
// the steps of the rhythm keys (value, dots, tuplet), the duration a typed
// column takes, the words the border and the rhythm row show, and whether
// a bar's columns fill its time signature.
#pragma once

#include "song/song.h"

#include <string>

// Whether any column of any track has a duration of its own. A song
// without stays a plain tab: each column one step of the grid.
bool song_has_durations(const Song &song);
// The same for one track.
bool track_has_durations(const Track &track);

// The song's grid as a written value (an eighth on a grid of 8): what a
// column without a duration lasts.
Duration grid_duration(const Song &song);

// The duration a column of the active track without one takes when a fret
// is typed into it: the nearest column before it that has one (as a tab
// editor carries the duration last entered), else the nearest after it,
// else that of another track; not set when no column of the song has one.
Duration carried_duration(const Song &song, int col);

// What a rhythm key starts from on column col: its own duration, else the
// carried one, else the grid's.
Duration base_duration(const Song &song, int col);

// The value halved (an eighth to a sixteenth) or doubled, dots and tuplet
// kept; not set past the 64th or the whole.
Duration halved(Duration d);
Duration doubled(Duration d);
// Dots none, one, two and round again; the tuplet 3:2, 5:4, 6:4, 7:4, none
// and round again (a tuplet outside that round goes to none).
Duration next_dots(Duration d);
Duration next_tuplet(Duration d);
// The plain value (1, 2, 4 ... 64): no dots, no tuplet, as D and a value
// sets it; the typed columns after it carry it on.
Duration plain_value(int value);

// "1/4.", "1/8 3:2", "1/1": the border's words for a duration.
std::string duration_label(const Duration &d);
// The rhythm row's letter of a value: W H Q E S T X (whole to 64th).
char duration_letter(int value);

// The bar column col stands in: the columns after the bar line at or
// before col up to the next bar line (or the track's last used column),
// what they last together and what the time signature in force there
// asks. `counted` is false for a bar that holds no column.
struct BarLength {
    int first = 0, end = 0; // columns first..end-1
    TickSpan have, want;
    bool counted = false;
    // Exactly full (fractions compared exactly).
    bool full() const { return have.num * want.den == want.num * have.den; }
};
BarLength bar_length(const Song &song, int col);
// "Bar: 1/8 short", "Bar: 1/12 over": how far a bar is from full, as a
// fraction of a whole note; "" for a full bar or one not counted.
std::string bar_length_label(const BarLength &b);
