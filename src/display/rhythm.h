// The rhythm on the page, for a song with durations: the cursor column's
// duration (and how far its bar is from full) on the bottom border, and a
// rhythm row under each tab line. A song without durations shows neither:
// its page is as it always was.
#pragma once

// Whether the tab view shows its rhythm rows: practice.rhythm_row allows
// them (a window taller than 25 rows, or always) and the song has
// durations, as the last Print_Tab found it.
bool rhythm_row_shown();
// Rows it takes under each tab line: 1 when shown, else 0 (the fretboard
// goes that much lower).
int rhythm_rows();
// Works out rhythm_row_shown() from the song and the window as they are
// now; Print_Tab asks it first. True when it changed.
bool update_rhythm_row();
// Draws the rhythm row of each tab line shown, or blanks the rows where
// the last draw put one when it is no longer shown. In each column with a
// duration: its tuplet's number, its letter (W H Q E S T X, whole to
// 64th; lower case for a rest) under the fret, and a dot (`:` two) after.
void draw_rhythm_rows();
// A new page was drawn over every row: nothing of the last rows is left.
void forget_rhythm_rows();

// The bottom border's words for the cursor's column: its duration ("1/8.",
// "(1/8)" for one grid step of a column without one) and, when its bar does
// not add up to its time signature, how far ("Bar: 1/8 short"), in the
// first place of the border that has room for it: the track label's place
// on a one-track song, the tuning's in standard tuning, the border right of
// that on a page wider than 80. Nothing for a song without durations.
void show_cursor_rhythm();
