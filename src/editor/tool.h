// Start-up, the key loop and the editing operations.
#pragma once

// The program: start-up, main loop, end. Returns only in tests (the
// headless backend ends a run by throwing ProgramExit).
void fretpad_main();
// The main loop alone, for tests that set up the tables themselves.
void main_loop();

short Get_Opt();

short add_note(short note);
void remove_tab();

short add_stff_note(short sharp);
void remove_staff();
void staff_up();
void staff_down();

void PutSpace();
short FindMouse();
