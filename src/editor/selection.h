// The selected song columns (Shift+Left/Right, a mouse drag): cut, copy,
// paste, transposition and looped playback act on them.
#pragma once

#include "session/session.h"

// The session's selection (Session::selection) ended; the same on the
// session tests edit.
void clear_selection(Session &s);
void clear_selection();

// Shows the selected columns of the lines on screen in reverse video. A
// redraw of the view takes it away again; it is shown before every key.
void show_selection(const Session &s);
