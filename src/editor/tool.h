// Start-up, the key loop and the editing operations.
#pragma once

// The program: start-up, main loop, end. Returns only in tests (the
// headless backend ends a run by throwing ProgramExit).
void fretpad_main();
// The main loop alone, for tests that set up the tables themselves.
void main_loop();

short Get_Opt();
void wait_in();
// The next Get_Opt takes k as the key pressed.
void unget_key(short k);
// Ends the selection, redrawing the page when one was shown.
void drop_selection();
// Selection, clipboard, key read ahead and remembered rows as at start.
void reset_editing_state();

short add_note(short note);
void remove_tab();

short add_stff_note(short sharp);
void remove_staff();
void staff_up();
void staff_down();

void PutSpace();
short FindMouse();
// A move with the button held since a press in the music selects the
// columns from the press to the pointer.
void FollowDrag();
