// Tab note entry (a digit, or two for frets 10..21) and its removal.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"

void add_note(Session &session, short note) {
    short d = (short)(note - '0');
    int i = cursor_song_column();
    int s = cursor_string();
    if (display != DISPLAY_TAB || i < 0 || i >= page_columns() || s < 0) return;
    SetCursorPos(x_cor, y_cor, 0);
    con_printf("%d", d);
    set_tab_cell(i, s, d);
    if (d == 1 || d == 2) {
        // A second digit makes frets 10 to 21. Any other key, or a digit
        // that would give a fret past 21, is the next key of its own.
        ushort k = GetKey();
        short e = (short)(k - '0');
        if (k < '0' || k > '9' || 10 * d + e > KEY_LAST_FRET) {
            unget_key((short)k);
        } else {
            SetCursorPos(x_cor - 1, y_cor, 0);
            con_printf("%d%d", d, e);
            set_tab_cell(i, s, (short)(10 * d + e));
        }
    }
    carry_duration(i);
    if (i > session.num_chords) session.num_chords = i;
}

void remove_tab() {
    int s = cursor_string();
    if (s < 0) return; // a text row: nothing of the song's strings is meant
    int i = cursor_song_column();
    if (valid_column(i)) {
        // An empty cell closes the column up; a fret is cleared.
        short cell = read_column(i).fret(s);
        if (cell == NO_NOTE || cell == SPACE_MARK)
            delete_tab_column(i);
        else
            clear_tab_cell(i, s);
    }
    Print_Tab();
}
