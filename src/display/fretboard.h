// The fretboard view: the neck in the song's tuning and capo, under the tab
// lines in the rows the page can spare (on a page of 25 rows, those of the
// second tab line). The notes of the column that sounds are marked on it by
// name, those of the next column to sound dimmed. The Display menu's
// "Frets" (practice.fretboard) has it off, shown while playback plays in
// the tab view, or shown all the time, at the cursor's column when nothing
// plays.
#pragma once

// Frets of the neck drawn: a tab's highest fret. A note the capo puts
// higher shows as a mark at the neck's end.
constexpr int FRETBOARD_FRETS = 21;
// Rows it takes: a gap, a row a string, the fret numbers.
constexpr int FRETBOARD_ROWS = 1 + 6 + 1;

// Playback sets it while it plays.
void set_fretboard_playing(bool on);
bool fretboard_playing();
// Whether the page has the fretboard now.
bool fretboard_shown();
// The gap row above it (its first row), when shown.
int fretboard_top_row();

// Draws the neck with the notes of song column `col` marked (the tab's
// frets; -1 for none) and those of `next` dimmed (-1 for none). Draws
// nothing when the page does not show it.
void draw_fretboard(int col, int next);
// The fretboard of the cursor's column, outside playback: the cursor's
// column and the next after it that holds a fret.
void draw_cursor_fretboard();
// Draws it again as it was last drawn (the page drawn anew).
void redraw_fretboard();
