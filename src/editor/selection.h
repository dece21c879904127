// The selected song columns (Shift+Left/Right, a mouse drag): cut, copy,
// paste, transposition and looped playback act on them.
#pragma once

struct Selection {
    int first = -1; // song columns first..last, inclusive; -1 when none
    int last = -1;
    bool active() const { return first >= 0 && last >= first; }
};

extern Selection selection;
void clear_selection();

// Shows the selected columns of the lines on screen in reverse video. A
// redraw of the view takes it away again; it is shown before every key.
void show_selection();
