// Where in a song the editing cursor stands, and how the song is viewed:
// plain values in song coordinates. The screen cell under the cursor is the
// display's business (display/geometry.h), worked out from these.
#pragma once

constexpr short DISPLAY_TAB = 5;
constexpr short DISPLAY_STAFF = 10;

// The kind of row the cursor is on.
enum class Row : signed char {
    Seventh, // the 7th line above a tab line
    String,  // a string of the tab
    Lyric,   // the lyric under a tab or staff line
    Staff,   // a pitch row of the staff
    Outside, // a row between or past the lines (only on the way to another)
};

struct SongPos {
    int track = 0;
    int column = 0; // song column
    Row row = Row::String;
    // Row::String: the string, 0 the low one. Row::Staff: the pitch row from
    // the staff line's top. Row::Outside: the row's offset from its line.
    int string = 0;
    // The character of the column's three the cursor stands on (2 on a note
    // row); past 0..2 only beside the first or last column of a line.
    int text = 0;
    bool operator==(const SongPos &) const = default;
};

// What the page shows: the view (DISPLAY_TAB or DISPLAY_STAFF) and the first
// line each view shows.
struct View {
    short display = DISPLAY_TAB;
    short tab_line = 0, sta_line = 0;
    bool operator==(const View &) const = default;
};
