#include "editor/tool.h"

#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/selection.h"
#include "menus/menus.h"
#include "play/playback.h"
#include "song/columns.h"
#include "song/global.h"
#include "title/view.h"

#include <algorithm>

namespace {

constexpr short PLAY_KEY = 263; // F5

// F5: the selection in a loop, else from the cursor to the song's end.
void play_from_cursor() {
    if (selection.active()) {
        play_columns(selection.first, std::min(selection.last, NUM_COLUMNS - 1), true);
        return;
    }
    int from = cursor_song_column();
    int to = last_used_column();
    if (from < NUM_COLUMNS && to >= from) play_columns(from, to, false);
}

void tab_cursor_up() {
    if (y_cor > TAB_UPPER_TOP_ROW) {
        y_cor--;
        if (y_cor == 13 || y_cor == 12) y_cor = TAB_UPPER_LOW_ROW;
        return;
    }
    y_cor = TAB_UPPER_TOP_ROW;
    if (cur_Tab_line > 0) {
        cur_Tab_line--;
        y_cor = TAB_UPPER_LOW_ROW;
    }
    Print_Tab();
}

void tab_cursor_down() {
    if (y_cor < TAB_LOWER_LOW_ROW) {
        y_cor++;
        if (y_cor == 11 || y_cor == 12) y_cor = TAB_LOWER_TOP_ROW;
        return;
    }
    y_cor = TAB_LOWER_TOP_ROW;
    if (cur_Tab_line < 18) cur_Tab_line++;
    Print_Tab();
}

// Note rows keep the cursor on a cell's cursor column; text editing may
// have left it between.
void snap_cursor_column() {
    if (is_text_row(y_cor)) return;
    short x = x_cor;
    if (x % 3 == 1) x--;
    if (x % 3 == 2) x++;
    if (x < FIRST_CELL_COL) x = FIRST_CELL_COL;
    if (x != x_cor) {
        x_cor = x;
        SetCursorPos(x_cor, y_cor, 0);
    }
}

// Backspace first takes a measure bar out of the cursor's column.
void take_out_bar() {
    int col = cursor_song_column();
    if (col < 0 || col >= NUM_COLUMNS || TAB[col][0] != BAR_MARK) return;
    TAB[col][0] = BAR_REMOVED;
    if (display != DISPLAY_TAB) test_chords[col][0] = BAR_REMOVED;
}

void remove_at_cursor() {
    if (display == DISPLAY_TAB)
        remove_tab();
    else
        remove_staff();
}

short wait_for_key() {
    short k;
    do {
        k = (short)CheckKey();
        FindMouse();
    } while (k == 0);
    return k;
}

} // namespace

void wait_in() {
    // The whole key: an arrow's scan code must not linger to be typed later.
    if (ReadConsoleByte() == 0) ReadConsoleByte();
}

short Get_Opt() {
    short k = wait_for_key();
    snap_cursor_column();

    if (k < KEY_EXT_BASE && is_text_row(y_cor)) {
        if (display == DISPLAY_TAB && is_tab_7th_row(y_cor))
            Input_7th(k);
        else
            InputLyric(k, display);
        k = 0;
    }

    if (display == DISPLAY_TAB && k >= '0' && k <= '9') {
        k = add_note(k);
        if (run_mode == SOLO_MODE) {
            x_cor += 3;
            if (x_cor > LAST_CELL_COL) x_cor = FIRST_CELL_COL;
        } else {
            tab_cursor_down();
        }
        Print_Tab();
    }

    if (k == '3') add_stff_note(10);

    if (k == KEY_ALT_M) {
        RecordMeasure();
        CalMeasure(x_cor, y_cor);
    }

    cursor(0);
    short result = k;
    switch (k) {
    case 8:
        take_out_bar();
        remove_at_cursor();
        break;
    case ' ':
        add_stff_note(0);
        break;
    case 'S':
    case 's':
        PutSpace();
        break;
    case KEY_ALT_Q:
        result = 6;
        break;
    case KEY_ALT_T:
        result = 3;
        break;
    case KEY_ALT_P:
        result = 4;
        break;
    case KEY_ALT_D:
        result = 2;
        break;
    case KEY_ALT_F:
        result = 1;
        break;
    case KEY_UP:
        if (display == DISPLAY_TAB)
            tab_cursor_up();
        else
            staff_up();
        result = 0;
        break;
    case KEY_LEFT:
        x_cor = x_cor <= FIRST_CELL_COL ? LAST_CELL_COL : x_cor - 3;
        result = 0;
        break;
    case KEY_RIGHT:
        x_cor = x_cor >= LAST_CELL_COL ? FIRST_CELL_COL : x_cor + 3;
        result = 0;
        break;
    case KEY_DOWN:
        if (display == DISPLAY_TAB)
            tab_cursor_down();
        else
            staff_down();
        result = 0;
        break;
    case KEY_DELETE:
        remove_at_cursor();
        break;
    case PLAY_KEY:
        play_from_cursor();
        result = 0;
        break;
    case 6:
        result = 0;
        break; // Ctrl+F: a slip of the hand must not drop unsaved work
    default:
        break;
    }
    cursor(1);
    return result;
}

void main_loop() {
    while (true) {
        SetCursorPos(x_cor, y_cor, 0);
        cursor(1);
        short r = Get_Opt();
        if (r >= 1 && r <= 4) menu(r);
        if (r == 6) return;
    }
}

void fretpad_main() {
    num_chords = 10;
    Init_TAB();
    Init_test_chords();
    Get_Pref();
    Get_Title();
    SetVideoMode(3);
    Setup_Page();
    MakeMouse();
    main_loop();
    Kill();
}
