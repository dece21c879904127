// Start-up, the key loop and the editing operations.
#pragma once

#include "session/session.h"

#include <string>

// The program: start-up, main loop, end. Returns only in tests (the
// headless backend ends a run by throwing ProgramExit).
// With `start_file`, the song of the command line is opened first.
void fretpad_main(Session &s, const char *start_file = nullptr);
// The same on the session that tests and tools edit (session()).
void fretpad_main(const char *start_file = nullptr);
// The main loop alone, for tests that set up the tables themselves; the
// tables it starts from are the unmodified song with no undo steps.
void main_loop();

// Waits for a key (asking the mouse between polls) and does what it means
// on the page: types text, enters a fret or a note, moves the cursor, opens
// or closes columns, marks a bar. Returns the menu to open for Alt+F 1,
// Alt+D 2, Alt+T 3, Alt+P 4 (Ctrl+A to Ctrl+D come as those codes); 6 for
// Alt+Q and Ctrl+F; 0 for a cursor move, typed text and a typed fret; any
// other key as it came. On a text row the control keys are text entry's.
short Get_Opt(Session &s);
// The same on the session that tests edit.
short Get_Opt();
// The next Get_Opt takes k as the key pressed.
void unget_key(short k);
// Ends the selection, redrawing the page when one was shown.
void drop_selection(Session &s);
// Selection, clipboard, key read ahead and remembered rows as at start.
void reset_editing_state();

// Enters the digit `note` (and a second one after 1 or 2) as the fret of
// the cursor's cell and echoes it; a no-op off the tab's string rows or in
// the staff view. It returns nothing: the key is used up, and no value
// could be mistaken by the key loop for another key.
void add_note(Session &s, short note);
// The rhythm keys, off the text rows: D and a plain value (1 2 4 8 16 32 64),
// < halves and > doubles the value, . cycles the dots, / the tuplet (on
// the selection, else the cursor's column), L ties the cursor's string to
// its note of the column before, R makes the column a rest.
bool is_rhythm_key(short k);
// Those that act on the selection keep it.
bool rhythm_key_keeps_selection(short k);
void rhythm_key(const Session &s, short k);
// Column col without a duration of its own takes the one carried from the
// columns around it (song/rhythm.h), when the song has any.
void carry_duration(int col);

// Clears the fret under the cursor, or closes up its column when the cell
// is empty; redraws the tab.
void remove_tab();

// Enters the natural of the cursor's staff row (sharp 0) or its sharp (any
// other value) into the column's chord, or says why it cannot; in the tab
// view it is remove_tab. Always returns 0. Without a session, on the one
// tests edit.
short add_stff_note(Session &s, short sharp);
short add_stff_note(short sharp);
// Takes the staff note under the cursor (natural or sharp by its colour)
// out of its chord, or closes up an empty column; redraws the staff.
void remove_staff(Session &s);
// The staff cursor one row up or down; past the top or the bottom the staff
// scrolls a line and the page is redrawn.
void staff_up();
void staff_down();

// Opens a space column at the cursor in the view shown and redraws it.
void PutSpace();
// Acts on a waiting mouse press: a menu title opens its menu, the top and
// bottom frame rows scroll, a press in the music moves the cursor there.
// Always returns 0.
short FindMouse(Session &s);
// A move with the button held since a press in the music selects the
// columns from the press to the pointer.
void FollowDrag(Session &s);

// The names of the chord song column col sounds in the view shown, the
// likeliest first ("Chord: Am7, C6/A, ..."), or why there is none; the A
// key shows them on the bottom border for the cursor's column.
std::string chord_names_note(int col);
// A: the names on the border. A again on the same column keeps the first
// as the column's chord name, each further A the next spelling.
void name_cursor_chord(bool again = false);
// C: types the cursor column's chord name in a prompt on the bottom border
// (Enter keeps it, an empty one takes it away, Esc leaves it).
void type_cursor_chord();
// The chord name over the cursor's column, else the structure of its bar,
// on the bottom border right of the mode (the border where there is none).
void show_cursor_marks();
// The structure of a mark as the border words it (":|x2 1. Verse").
std::string marks_label(const ColumnMarks &m);
