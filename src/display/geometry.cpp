// Mapping the cursor to song columns, strings, lines and text characters.
#include "display/geometry.h"

#include "song/global.h"

#include <algorithm>

short last_tab_line() {
    return (short)(page_lines() - 2);
}
short last_staff_line() {
    return (short)(page_lines() - 1);
}

int cells_in_line(int line) {
    return std::clamp(page_columns() - LINE_COLUMNS * line, 0, LINE_COLUMNS);
}

int tab_line_of_row(int row) {
    return row < 12 ? cur_Tab_line : cur_Tab_line + 1;
}

short tab_top_line_showing(int line) {
    if (line < cur_Tab_line) return (short)line;
    if (line > cur_Tab_line + 1) return (short)std::min(line - 1, (int)last_tab_line());
    return cur_Tab_line;
}

int cursor_line() {
    return display == DISPLAY_TAB ? tab_line_of_row(y_cor) : cur_Sta_line;
}

int cursor_song_column() {
    return (x_cor - 9) / 3 + LINE_COLUMNS * cursor_line();
}

int cursor_string() {
    if (y_cor >= TAB_UPPER_TOP_ROW && y_cor <= TAB_UPPER_LOW_ROW) return TAB_UPPER_LOW_ROW - y_cor;
    if (y_cor >= TAB_LOWER_TOP_ROW && y_cor <= TAB_LOWER_LOW_ROW) return TAB_LOWER_LOW_ROW - y_cor;
    return -1;
}

int cursor_text_index() {
    return LINE_CHARS * cursor_line() + (x_cor - TEXT_FIRST_COL);
}

bool is_tab_string_row(int row) {
    return (row >= TAB_UPPER_TOP_ROW && row <= TAB_UPPER_LOW_ROW) ||
           (row >= TAB_LOWER_TOP_ROW && row <= TAB_LOWER_LOW_ROW);
}

bool is_tab_lyric_row(int row) {
    return row == TAB_UPPER_LYRIC_ROW || row == TAB_LOWER_LYRIC_ROW;
}
bool is_tab_7th_row(int row) {
    return row == TAB_UPPER_7TH_ROW || row == TAB_LOWER_7TH_ROW;
}

bool is_text_row(int row) {
    if (display == DISPLAY_TAB) return is_tab_lyric_row(row) || is_tab_7th_row(row);
    if (display == DISPLAY_STAFF) return row == STAFF_LYRIC_ROW;
    return false;
}
