// Keyboard moves beyond the arrows: the text rows, whole lines and pages,
// the ends of the song, and the selection by Shift with Left and Right.
#pragma once

#include "session/session.h"

// The song column the cursor stands on: on a text row the one its
// character belongs to (may be 432 or more: outside the song).
int column_under_cursor();

// Puts the cursor on song column col (kept inside the song), on the same
// kind of row of its line, scrolling the view when the line is not shown.
void goto_song_column(int col);

// Tab / Shift+Tab: string rows, 7th line, lyric (tab view); staff and
// lyric (staff view).
void next_row_kind(int step);
// Home / End: first and last cell of the cursor's line.
void line_start();
void line_end();
// PgUp / PgDn: a screen of lines back or forward.
void page(int step);
// Ctrl+Home / Ctrl+End.
void song_start();
void song_end();
// The cursor to track `to` of the song (from 0), or on by `step` tracks
// (Alt+Down and Ctrl+PgDn 1, Alt+Up and Ctrl+PgUp -1): the same song
// column and kind of row, on a string row the string nearest in pitch;
// the page is drawn anew. False (and nothing done) past the first or the
// last track.
bool go_to_track(Session &s, int to);
bool step_track(Session &s, int step);
// Solo mode after a fret: the next cell, on the next line after the last.
void solo_advance();

// Remembered rows and anchors as at program start.
void reset_navigation();

// Shift+Left / Shift+Right: the columns the cursor passes over are selected.
void extend_selection(Session &s, int step);
// Where a mouse press put the cursor: the fixed end of a drag.
void start_drag();
// A press elsewhere: no drag follows.
void forget_drag();
// The pointer dragged to a screen cell: the columns from the press to it.
void drag_to(Session &s, int col, int row);
