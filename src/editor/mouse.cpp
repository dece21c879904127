#include "console/asm.h"
#include "display/graph.h"
#include "editor/navigate.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "menus/menus.h"
#include "song/global.h"

short FindMouse() {
    ushort y, x;
    if (!MousePos(0, &y, &x)) return 0;
    // A press ends a selection; one in the music may start a drag.
    drop_selection();
    forget_drag();
    if (y == 0) {
        if (x > 192)
            Print_Pref();
        else if (x > 128)
            Print_Tools();
        else if (x > 40)
            Print_Display();
        else
            Print_File();
        return 0;
    }
    if (y == 16) {
        if (display == DISPLAY_TAB) {
            if (cur_Tab_line > 0) cur_Tab_line--;
        } else if (display == DISPLAY_STAFF) {
            if (cur_Sta_line > 0) cur_Sta_line--;
        }
        Setup_Page();
        return 0;
    }
    if (y == 184) {
        if (display == DISPLAY_TAB) {
            if (cur_Tab_line < 18) cur_Tab_line++;
        } else if (display == DISPLAY_STAFF) {
            if (cur_Sta_line < 17) cur_Sta_line++;
        }
        Setup_Page();
        return 0;
    }
    bool in_tab = display == DISPLAY_TAB && y > 24 && y < 168 && y != 96 && x > 56 && x < 584;
    bool in_staff = display == DISPLAY_STAFF && y > 16 && y < 176 && x > 56 && x < 584;
    if (in_tab || in_staff) {
        x_cor = (short)(x / 8);
        y_cor = (short)(y / 8);
        if (x_cor % 3 == 1) x_cor--;
        if (x_cor % 3 == 2) x_cor++;
        SetCursorPos(x_cor, y_cor, 0);
        start_drag();
    }
    return 0;
}

void FollowDrag() {
    ushort y, x;
    if (!MouseDrag(&y, &x)) return;
    Selection before = selection;
    drag_to(x / 8, y / 8);
    if (selection.first == before.first && selection.last == before.last) return;
    if (before.active()) Setup_Page(); // a drag drawn back shows no more than it holds
    show_selection();
    SetCursorPos(x_cor, y_cor, 0);
}
