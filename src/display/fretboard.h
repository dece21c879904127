// The fretboard view: the neck of the cursor's track in its tuning and
// capo, a row for each of its strings (4 to 8) named by their open notes,
// under the tab lines in the rows the page can spare (on a page of 25 rows,
// those of the second tab line). The notes of the column that sounds are
// marked on it by name, those of the next column to sound dimmed. The
// Display menu's "Frets" (practice.fretboard) has it off, shown while
// playback plays in the tab view, or shown all the time, at the cursor's
// column when nothing plays. A percussion track has no neck: the rows say
// "drums".
#pragma once

// Frets of the neck drawn: 24, a file's highest fret, on a page of 89
// columns or more; on a narrower page the 21 a key can type, as three
// cells a fret (a name of two and its wire) leave no room for more inside
// the frame of 80. A note the capo or a narrow page puts higher shows as a
// mark at the neck's end.
constexpr int FRETBOARD_FRETS = 21, FRETBOARD_WIDE_FRETS = 24;
int fretboard_frets();

// Rows it asks for: a gap, a row a string of the cursor's track, the fret
// numbers. Where fewer are left the gap gives way, then the fret numbers
// (eight strings on 25 rows have their strings only); the strings always
// fit.
int fretboard_rows();

// Playback sets it while it plays.
void set_fretboard_playing(bool on);
bool fretboard_playing();
// Whether the page has the fretboard now.
bool fretboard_shown();
// The first row it takes (the gap, when it has one), when shown.
int fretboard_top_row();
// The row of string s (0 the low string) and of the fret numbers (-1 when
// they gave way), as the page is now.
int fretboard_string_row(int s);
int fretboard_numbers_row();

// Draws the neck with the notes of song column `col` marked (the tab's
// frets; -1 for none) and those of `next` dimmed (-1 for none). Draws
// nothing when the page does not show it.
void draw_fretboard(int col, int next);
// The fretboard of the cursor's column, outside playback: the cursor's
// column and the next after it that holds a fret.
void draw_cursor_fretboard();
// Draws it again as it was last drawn (the page drawn anew).
void redraw_fretboard();
