// The editor's page, the tab and staff views, measure bars and the typing
// of lyric and 7th-line text.
#pragma once

#include "song/song.h"

#include <string>

// Page and tab view.
// Draws the whole page: backdrop, menu bar, frame, the view shown and the
// file name; leaves the text cursor at the editing cursor.
void Setup_Page();
// Draws the two tab lines from cur_Tab_line on, their text rows and the
// status row; clears stray values (past LAST_FRET, up to 39) out of the cells it shows.
void Print_Tab();
void cursor(short numb); // 0 hides the text cursor, anything else shows it
void Print_File_Name();  // fil_name on row 22, in the colours of its cells
// Room for the file name on row 22, from column 50 up to the frame.
constexpr size_t NAME_CHARS = 24;
// A file name as Print_File_Name shows it: one longer than NAME_CHARS keeps
// its head and its last 8 characters with "..." between.
std::string shown_name(const char *name);

// A note for the bottom border ("Wrote song.mid"): kept until the main loop
// draws it before its next key, and gone with the redraw after that key.
void set_border_note(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Draws a note set since the last call over the bottom border, left of the
// mode (a longer one on the row under the frame); true when it did. A note
// too long for that row too ends with its last whole item and "...".
bool draw_border_note();
// Draws the note the last draw_border_note drew again (after a new layout).
void redraw_border_note();
// The column after the note drawn last when it stands on the border itself
// (not on the row under the frame), where it covers the border until the
// next key; 0 for none.
int border_note_end();

// The bottom border's note of a tuning that is not standard for its string
// count: the string letters from the lowest ("DADGAD"), or nothing.
std::string tuning_note(const Tuning &tuning);
// The bottom border's note of the track shown, when the song has more than
// one: "Track 2/4 Bass".
std::string track_label(const Song &song);

// Measure bars.
// Draws a bar of kind dis at (x, y): 5 a tab bar, 20 a line's opening bar,
// 25 its closing bar (a row for each string of the track shown), 10 a staff
// bar (rows 4..19).
void PutMeasure(short dis, short x, short y);
// A staff bar down column x over the 16 rows from `top` (a staff line's
// from its top row + 1).
void put_staff_bar(short x, int top);
// Draws the bar the cursor at (x, y) stands for in the view shown.
void CalMeasure(short x, short y);
// Marks a bar in the cursor's song column (mark_bar); draws nothing.
void RecordMeasure();

// Text rows.
// Types character numb (Backspace moves back) into the lyric under the
// cursor, of the tab (dis DISPLAY_TAB) or the staff view.
void InputLyric(short numb, short dis);
// The same on the 7th line under the cursor.
void Input_7th(short numb);

// Staff view.
// Draws the staff lines shown from cur_Sta_line on: notes, bars, lyric and
// the line number.
void Print_Staff();
// Makes `line` the staff line shown: the frame, the file name on it and
// the line drawn again.
void scroll_staff_to(short line);
// Draws pitch `note` (100: the empty piece of the row) on staff row
// `line` in the cell at screen column col. `sharp` is Find_Sharp of the
// pitch above: 0 makes this a sharp with its red mark; 1 leaves an empty
// piece to the pass of the sharp that shares the row.
void Print_Note(short note, short line, short sharp, short col);
// 1 when pitch num is a sharp (the natural below shares its row), 2 for F
// and C (no sharp below them), 0 for the other naturals.
short Find_Sharp(short num);
// Writes the red mark (a red blank) at the text cursor.
void setcar();
