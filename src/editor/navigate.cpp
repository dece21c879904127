// Keyboard moves beyond the arrows, and the selection they and the mouse
// make. Every move keeps the geometry of the views: cell columns on note
// rows, single characters on text rows.
#include "editor/navigate.h"

#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/selection.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"

#include <algorithm>
#include <cstdlib>

namespace {

int last_column() {
    return page_columns() - 1;
}
constexpr int STAFF_LOW_OFF = STAFF_LYRIC_OFF - 1;

// The row the cursor last left a tab line's strings (or the staff) from by
// Tab, as an offset from the line's top string (or the staff line's top
// row); where Tab brings it back.
int string_offset = 0;
int staff_offset = 0;

// The song column a selection grows from: by Shift with the arrows, and
// by a drag from its press (-1 when no drag may follow).
int anchor = -1;
int drag_anchor = -1;

int cell_of(short x) {
    int k = (x - TEXT_FIRST_COL) / 3;
    return std::clamp(k, 0, line_columns() - 1);
}

// The cursor's row as an offset in its tab line: 0 the 7th line, 1..6 the
// strings top to bottom, 7 the lyric.
int row_in_line(short row) {
    return row_in_tab_line(row);
}

int clamp_column(int col) {
    return std::clamp(col, 0, last_column());
}

void redraw() {
    Setup_Page();
}

void set_selection(Selection &sel, int lo, int hi) {
    sel = lo > hi ? Selection{} : Selection{lo, hi};
}

} // namespace

void reset_navigation() {
    string_offset = 0;
    staff_offset = 0;
    anchor = drag_anchor = -1;
}

int column_under_cursor() {
    if (!is_text_row(y_cor)) return cursor_song_column();
    return line_columns() * cursor_line() + cell_of(x_cor);
}

void goto_song_column(int col) {
    col = clamp_column(col);
    int line = col / line_columns();
    int k = col % line_columns();
    bool scrolled = false;
    if (display == DISPLAY_TAB) {
        int off = row_in_line(y_cor);
        short top = tab_top_line_showing(line);
        scrolled = top != cur_Tab_line;
        cur_Tab_line = top;
        y_cor = (short)(tab_7th_row(line - cur_Tab_line) + off);
    } else if (display == DISPLAY_STAFF) {
        int off = row_in_staff_line(y_cor);
        short top = staff_top_line_showing(line);
        scrolled = top != cur_Sta_line;
        cur_Sta_line = top;
        y_cor = (short)(staff_top_row(line - cur_Sta_line) + off);
    }
    x_cor = (short)cell_cursor_col(k);
    if (scrolled) redraw();
}

void next_row_kind(int step) {
    if (display == DISPLAY_STAFF) {
        int top = staff_top_row(shown_staff_index(y_cor));
        if (y_cor == top + STAFF_LYRIC_OFF) {
            y_cor = (short)(top + staff_offset);
            x_cor = (short)cell_cursor_col(cell_of(x_cor));
        } else {
            staff_offset = std::clamp(y_cor - top, 0, STAFF_LOW_OFF);
            y_cor = (short)(top + STAFF_LYRIC_OFF);
        }
        return;
    }
    if (display != DISPLAY_TAB) return;
    // The three kinds of row in Tab's order: strings, 7th line, lyric.
    int off = row_in_line(y_cor);
    int kind = off == 0 ? 1 : off == off_lyric() ? 2 : 0;
    if (kind == 0) string_offset = off - 1;
    kind = (kind + step + 3) % 3;
    short base = (short)tab_7th_row(shown_tab_index(y_cor));
    if (kind == 0) {
        // A track of fewer strings since: its low string.
        y_cor = (short)(base + 1 + std::min(string_offset, tab_strings() - 1));
        x_cor = (short)cell_cursor_col(cell_of(x_cor));
    } else {
        y_cor = (short)(base + (kind == 1 ? 0 : off_lyric()));
    }
}

bool go_to_track(Session &s, int to) {
    Song &song = s.song;
    if (to < 0 || to >= song.track_count() || to == song.active()) return false;
    // What the action did on the track left is its step (none when it
    // changed nothing); the switch itself is none.
    history_end();
    // The string of the new track nearest in pitch to the cursor's open
    // string (the lower of two as near): the bass's E under the guitar's E.
    if (s.cursor.row == Row::String) {
        const Track &from = song.track();
        const Track &into = song.track(to);
        int was = std::clamp(s.cursor.string, 0, from.strings() - 1);
        int pitch = from.tuning[was];
        int best = 0;
        for (int k = 1; k < into.strings(); k++)
            if (std::abs(into.tuning[k] - pitch) < std::abs(into.tuning[best] - pitch)) best = k;
        s.cursor.string = best;
    } else if (s.cursor.row == Row::Outside) {
        s.cursor.row = Row::String;
        s.cursor.string = 0;
    }
    song.set_active(to);
    s.cursor.track = to;
    fit_cursor_to_page(); // a line of more strings may leave fewer lines shown
    history_begin();
    redraw();
    return true;
}

bool step_track(Session &s, int step) {
    return go_to_track(s, s.song.active() + step);
}

void line_start() {
    x_cor = (short)(is_text_row(y_cor) ? TEXT_FIRST_COL : FIRST_CELL_COL);
}

void line_end() {
    int cells = cells_in_line(cursor_line());
    x_cor = (short)cell_cursor_col(cells - 1);
}

void page(int step) {
    if (display == DISPLAY_TAB) {
        int line = std::clamp(cur_Tab_line + tab_lines_shown() * step, 0, (int)last_tab_line());
        cur_Tab_line = (short)line;
    } else if (display == DISPLAY_STAFF) {
        cur_Sta_line =
            (short)std::clamp(cur_Sta_line + staff_lines_shown() * step, 0, (int)last_staff_line());
    }
    // The page's last line is shorter: a cursor past its end comes back to
    // its last cell.
    int cells = cells_in_line(cursor_line());
    int last_x = (is_text_row(y_cor) ? TEXT_FIRST_COL + 3 * cells - 1 : cell_cursor_col(cells - 1));
    if (x_cor > last_x) x_cor = (short)last_x;
    redraw();
}

void song_start() {
    goto_song_column(0);
    line_start();
}

void song_end() {
    goto_song_column(std::max(last_used_column(), 0));
}

void solo_advance() {
    int col = cursor_song_column();
    // At the end of the page the song goes on: a typist writes past it.
    if (col >= last_column() && !edited_song().edit(col + 1)) return;
    if (x_cor < last_cell_col()) {
        x_cor = (short)(x_cor + 3);
        return;
    }
    goto_song_column(col + 1);
}

void extend_selection(Session &s, int step) {
    int cur = clamp_column(column_under_cursor());
    if (!s.selection.active()) anchor = cur;
    int next = clamp_column(cur + step);
    if (next == cur && step > 0) {
        // The song's last column: selected without a column to move on to.
        set_selection(s.selection, std::min(anchor, cur), last_column());
        return;
    }
    goto_song_column(next);
    set_selection(s.selection, std::min(anchor, next), std::max(anchor, next) - 1);
}

void start_drag() {
    drag_anchor = clamp_column(column_under_cursor());
}

void forget_drag() {
    drag_anchor = -1;
}

void drag_to(Session &s, int col, int row) {
    if (drag_anchor < 0 || col < FIRST_CELL_COL - 1 || col > last_cell_col()) return;
    // Along the line of the press only.
    if (display == DISPLAY_TAB) {
        int off = row_in_tab_line(row);
        if (off < OFF_7TH || off > off_lyric() || shown_tab_index(row) != shown_tab_index(y_cor))
            return;
    } else if (!is_staff_row(row) || shown_staff_index(row) != shown_staff_index(y_cor)) {
        return;
    }
    int line = drag_anchor / line_columns();
    int at = std::min(line * line_columns() + cell_of((short)col), last_column());
    set_selection(s.selection, std::min(drag_anchor, at), std::max(drag_anchor, at));
    anchor = drag_anchor; // Shift with an arrow goes on from the press
}
