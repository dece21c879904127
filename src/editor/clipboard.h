// Copy, cut and paste of whole song columns (Alt+C, Alt+X, Alt+V), and
// their shift by semitones (+ and -).
#pragma once

#include "session/session.h"

void copy_selection(const Session &s);
void cut_selection(Session &s);
void paste_columns();
void empty_clipboard();

// Shifts the notes of the selection (the whole song when nothing is
// selected) by `step` semitones in both tables and fingers the tab anew.
// Refuses with a message, changing nothing, when a note would leave the
// guitar or a column has no playable fingering. True when it shifted.
bool shift_semitones(const Session &s, int step);
