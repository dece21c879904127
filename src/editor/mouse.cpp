// Mouse presses: on the menu titles, the scroll rows, and in the music to move the cursor.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/navigate.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "menus/menus.h"
#include "song/global.h"

short FindMouse(Session &s) {
    constexpr int U = MOUSE_UNITS_PER_CELL;
    ushort y, x;
    if (!MousePos(0, &y, &x)) return 0;
    // A press ends a selection; one in the music may start a drag.
    drop_selection(s);
    forget_drag();
    if (y == 0) {
        if (x > 24 * U)
            Print_Pref();
        else if (x > 16 * U)
            Print_Tools(s);
        else if (x > 5 * U)
            Print_Display();
        else
            Print_File(s);
        return 0;
    }
    if (y == 2 * U) {
        if (display == DISPLAY_TAB) {
            if (cur_Tab_line > 0) cur_Tab_line--;
        } else if (display == DISPLAY_STAFF) {
            if (cur_Sta_line > 0) cur_Sta_line--;
        }
        Setup_Page();
        return 0;
    }
    if (y == bottom_row(23) * U) {
        if (display == DISPLAY_TAB) {
            if (cur_Tab_line < last_tab_line()) cur_Tab_line++;
        } else if (display == DISPLAY_STAFF) {
            if (cur_Sta_line < last_staff_line() - 2) cur_Sta_line++; // 17 on a page of 432
        }
        Setup_Page();
        return 0;
    }
    // The rows of the tab lines shown, from the top 7th line to the last
    // lyric, but the gaps between the lines.
    int row = y / U, off = row_in_tab_line(row);
    bool in_tab = display == DISPLAY_TAB && row > 3 && off >= OFF_7TH && off <= off_lyric() &&
                  x > TEXT_FIRST_COL * U && x < line_end_col() * U;
    bool in_staff = display == DISPLAY_STAFF && is_staff_row(row) && x > TEXT_FIRST_COL * U &&
                    x < line_end_col() * U;
    if (in_tab || in_staff) {
        x_cor = (short)(x / U);
        y_cor = (short)(y / U);
        if (x_cor % 3 == 1) x_cor--;
        if (x_cor % 3 == 2) x_cor++;
        SetCursorPos(x_cor, y_cor, 0);
        start_drag();
    }
    return 0;
}

void FollowDrag(Session &s) {
    ushort y, x;
    if (!MouseDrag(&y, &x)) return;
    Selection before = s.selection;
    drag_to(s, x / MOUSE_UNITS_PER_CELL, y / MOUSE_UNITS_PER_CELL);
    if (s.selection.first == before.first && s.selection.last == before.last) return;
    if (before.active()) Setup_Page(); // a drag drawn back shows no more than it holds
    show_selection(s);
    SetCursorPos(x_cor, y_cor, 0);
}
