// Mapping the cursor to song columns, strings, lines and text characters.
#include "display/geometry.h"

#include "console/asm.h"
#include "display/fretboard.h"
#include "song/global.h"

#include <algorithm>

int tab_lines_shown() {
    // Room below the last line: its gap row, the file name's row and the
    // bottom border, then the screen's last row.
    int lines = std::max((screen.rows - TAB_UPPER_7TH_ROW - 4 + 1) / TAB_LINE_ROWS, 2);
    // The fretboard takes the rows under the last line, a line's when
    // those are too few.
    if (fretboard_shown()) {
        int spare = bottom_row(22) - (tab_7th_row(lines - 1) + OFF_LYRIC) - 1;
        if (spare < FRETBOARD_ROWS) lines--;
    }
    return lines;
}

int shown_tab_index(int row) {
    return std::clamp((row - (TAB_UPPER_7TH_ROW - 1)) / TAB_LINE_ROWS, 0, tab_lines_shown() - 1);
}

int row_in_tab_line(int row) {
    return row - tab_7th_row(shown_tab_index(row));
}

short last_tab_line() {
    return (short)std::max(page_lines() - tab_lines_shown(), 0);
}
short last_staff_line() {
    return (short)std::max(page_lines() - staff_lines_shown(), 0);
}

int staff_lines_shown() {
    return 1 + std::max(screen.rows - SCREEN_ROWS, 0) / STAFF_LINE_ROWS;
}

int shown_staff_index(int row) {
    return std::clamp((row - STAFF_TOP_ROW) / STAFF_LINE_ROWS, 0, staff_lines_shown() - 1);
}

int row_in_staff_line(int row) {
    return row - staff_top_row(shown_staff_index(row));
}

bool is_staff_row(int row) {
    int off = row_in_staff_line(row);
    return row >= STAFF_TOP_ROW && off >= 0 && off <= STAFF_LYRIC_OFF;
}

short staff_top_line_showing(int line) {
    int shown = staff_lines_shown();
    if (line < cur_Sta_line) return (short)line;
    if (line > cur_Sta_line + shown - 1)
        return (short)std::min(line - (shown - 1), (int)last_staff_line());
    return cur_Sta_line;
}

int cells_in_line(int line) {
    return std::clamp(page_columns() - LINE_COLUMNS * line, 0, LINE_COLUMNS);
}

int tab_line_of_row(int row) {
    return cur_Tab_line + shown_tab_index(row);
}

short tab_top_line_showing(int line) {
    int shown = tab_lines_shown();
    if (line < cur_Tab_line) return (short)line;
    if (line > cur_Tab_line + shown - 1)
        return (short)std::min(line - (shown - 1), (int)last_tab_line());
    return cur_Tab_line;
}

int cursor_line() {
    return display == DISPLAY_TAB ? tab_line_of_row(y_cor)
                                  : cur_Sta_line + shown_staff_index(y_cor);
}

int cursor_song_column() {
    return (x_cor - 9) / 3 + LINE_COLUMNS * cursor_line();
}

int cursor_string() {
    if (!is_tab_string_row(y_cor)) return -1;
    return OFF_LOW_STRING - row_in_tab_line(y_cor);
}

int cursor_text_index() {
    return LINE_CHARS * cursor_line() + (x_cor - TEXT_FIRST_COL);
}

bool is_tab_string_row(int row) {
    int off = row_in_tab_line(row);
    return row >= TAB_UPPER_TOP_ROW && off >= OFF_TOP_STRING && off <= OFF_LOW_STRING;
}

bool is_tab_lyric_row(int row) {
    return row >= TAB_UPPER_TOP_ROW && row_in_tab_line(row) == OFF_LYRIC;
}
bool is_tab_7th_row(int row) {
    return row >= TAB_UPPER_7TH_ROW && row_in_tab_line(row) == OFF_7TH;
}

bool is_text_row(int row) {
    if (display == DISPLAY_TAB) return is_tab_lyric_row(row) || is_tab_7th_row(row);
    if (display == DISPLAY_STAFF)
        return row >= STAFF_TOP_ROW && row_in_staff_line(row) == STAFF_LYRIC_OFF;
    return false;
}

void fit_cursor_to_page() {
    // A row's line and offset as the layout counts them, whatever the number
    // of lines shown: the rows of a line do not depend on it.
    if (display == DISPLAY_TAB) {
        int index = std::max((y_cor - (TAB_UPPER_7TH_ROW - 1)) / TAB_LINE_ROWS, 0);
        int off = y_cor - tab_7th_row(index), line = cur_Tab_line + index;
        cur_Tab_line = std::min(tab_top_line_showing(line), last_tab_line());
        y_cor = (short)(tab_7th_row(line - cur_Tab_line) + off);
    } else if (display == DISPLAY_STAFF) {
        int index = std::max((y_cor - STAFF_TOP_ROW) / STAFF_LINE_ROWS, 0);
        int off = y_cor - staff_top_row(index), line = cur_Sta_line + index;
        cur_Sta_line = std::min(staff_top_line_showing(line), last_staff_line());
        y_cor = (short)(staff_top_row(line - cur_Sta_line) + off);
    }
}
