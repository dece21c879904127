// Start-up, the key loop and the editing operations.
#pragma once

// The program: start-up, main loop, end. Returns only in tests (the
// headless backend ends a run by throwing ProgramExit).
// With `start_file`, the song of the command line is opened first.
void fretpad_main(const char *start_file = nullptr);
// The main loop alone, for tests that set up the tables themselves; the
// tables it starts from are the unmodified song with no undo steps.
void main_loop();

short Get_Opt();
void wait_in();

short add_note(short note);
void remove_tab();

short add_stff_note(short sharp);
void remove_staff();
void staff_up();
void staff_down();

void PutSpace();
short FindMouse();
