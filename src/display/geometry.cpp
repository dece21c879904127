// Mapping the cursor to song columns, strings, lines and text characters.
#include "display/geometry.h"

#include "console/asm.h"
#include "display/fretboard.h"
#include "display/rhythm.h"
#include "display/structure_rows.h"
#include "session/session.h"
#include "song/global.h"

#include <algorithm>

// The session global, as for the view accessors below: the page's layout
// asks it of every drawing call.
int tab_strings() {
    return std::clamp(session().song.track().strings(), MIN_STRINGS, MAX_STRINGS);
}
int off_low_string() {
    return OFF_TOP_STRING + tab_strings() - 1;
}
int off_lyric() {
    return off_low_string() + 1;
}
int tab_line_rows() {
    return std::max(TAB_LINE_ROWS, off_lyric() + 2) + structure_rows();
}

int tab_7th_row(int i) {
    // The rows over each line take the row over the first that is always
    // free, then push the lines down.
    return TAB_UPPER_7TH_ROW + std::max(structure_rows() - 1, 0) + tab_line_rows() * i;
}

namespace {

int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int tab_lines_shown() {
    // Room below the last line's lyric: its gap row, the file name's row
    // and the bottom border, then the screen's last row.
    int last_lyric = screen.rows - 5;
    int lines = std::max((last_lyric - tab_7th_row(0) - off_lyric()) / tab_line_rows() + 1, 1);
    // The fretboard takes the rows under the last line, a line's when
    // those are too few.
    if (fretboard_shown() && lines > 1) {
        int spare = bottom_row(22) - (tab_7th_row(lines - 1) + off_lyric()) - 1 - rhythm_rows();
        if (spare < fretboard_rows()) lines--;
    }
    return lines;
}

int shown_tab_index(int row) {
    return std::clamp((row - (TAB_UPPER_7TH_ROW - 1)) / tab_line_rows(), 0, tab_lines_shown() - 1);
}

int row_in_tab_line(int row) {
    return row - tab_7th_row(shown_tab_index(row));
}

int line_columns() {
    return LINE_COLUMNS + (screen.cols - SCREEN_COLS) / PAGE_COL_STEP;
}
int line_chars() {
    return COLUMN_TEXT * line_columns();
}
int view_lines() {
    return (page_columns() + line_columns() - 1) / line_columns();
}
int last_cell_col() {
    return cell_cursor_col(line_columns() - 1);
}
int text_last_col() {
    return TEXT_FIRST_COL + line_chars() - 1;
}
int line_end_col() {
    return cell_start_col(line_columns());
}

short last_tab_line() {
    return (short)std::max(view_lines() - tab_lines_shown(), 0);
}
short last_staff_line() {
    return (short)std::max(view_lines() - staff_lines_shown(), 0);
}

int staff_lines_shown() {
    return 1 + std::max(screen.rows - SCREEN_ROWS, 0) / STAFF_LINE_ROWS;
}

int shown_staff_index(int row) {
    // Row 22 gives 19 / 20 = 0, so the gap row stays with the line above it, unlike in the tab
    // view.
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
    int w = line_columns();
    return std::clamp(page_columns() - w * line, 0, w);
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
    return (x_cor - FIRST_CELL_COL) / 3 + line_columns() * cursor_line();
}

int cursor_string() {
    if (!is_tab_string_row(y_cor)) return -1;
    return off_low_string() - row_in_tab_line(y_cor);
}

int cursor_text_index() {
    return line_chars() * cursor_line() + (x_cor - TEXT_FIRST_COL);
}

bool is_tab_string_row(int row) {
    int off = row_in_tab_line(row);
    return row >= TAB_UPPER_TOP_ROW && off >= OFF_TOP_STRING && off <= off_low_string();
}

bool is_tab_lyric_row(int row) {
    return row >= TAB_UPPER_TOP_ROW && row_in_tab_line(row) == off_lyric();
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
    // The cursor's line is its song column's, whatever the lines shown and
    // their width; its row keeps its offset from that line's first row.
    int line = floor_div(session().cursor.column, line_columns());
    if (display == DISPLAY_TAB) {
        int off = y_cor - tab_7th_row(line - cur_Tab_line);
        cur_Tab_line = std::min(tab_top_line_showing(line), last_tab_line());
        y_cor = (short)(tab_7th_row(line - cur_Tab_line) + off);
    } else if (display == DISPLAY_STAFF) {
        int off = y_cor - staff_top_row(line - cur_Sta_line);
        cur_Sta_line = std::min(staff_top_line_showing(line), last_staff_line());
        y_cor = (short)(staff_top_row(line - cur_Sta_line) + off);
    }
}

ScreenCell screen_cell(const SongPos &pos, const View &view) {
    const int w = line_columns();
    int line = floor_div(pos.column, w), cell = pos.column - w * line;
    int x = TEXT_FIRST_COL + 3 * cell + pos.text, y;
    if (view.display == DISPLAY_STAFF) {
        int off = pos.row == Row::Lyric ? STAFF_LYRIC_OFF : pos.string;
        y = staff_top_row(line - view.sta_line) + off;
    } else {
        int off = pos.row == Row::Seventh  ? OFF_7TH
                  : pos.row == Row::Lyric  ? off_lyric()
                  : pos.row == Row::String ? off_low_string() - pos.string
                                           : pos.string;
        y = tab_7th_row(line - view.tab_line) + off;
    }
    return {(short)x, (short)y};
}

SongPos song_pos(ScreenCell c, const View &view) {
    SongPos pos;
    int line, off;
    if (view.display == DISPLAY_STAFF) {
        int index = shown_staff_index(c.y);
        line = view.sta_line + index;
        off = c.y - staff_top_row(index);
        pos.row = off == STAFF_LYRIC_OFF              ? Row::Lyric
                  : off >= 0 && off < STAFF_LYRIC_OFF ? Row::Staff
                                                      : Row::Outside;
        pos.string = pos.row == Row::Lyric ? 0 : off;
    } else {
        int index = shown_tab_index(c.y);
        line = view.tab_line + index;
        off = c.y - tab_7th_row(index);
        const int low = off_low_string();
        pos.row = off == OFF_7TH                        ? Row::Seventh
                  : off == low + 1                      ? Row::Lyric
                  : off >= OFF_TOP_STRING && off <= low ? Row::String
                                                        : Row::Outside;
        pos.string = pos.row == Row::String ? low - off : pos.row == Row::Outside ? off : 0;
    }
    // The cell of the line under x (the first or the last beside the line),
    // and the character of its three.
    const int w = line_columns();
    int k = c.x - TEXT_FIRST_COL;
    int cell = std::clamp(floor_div(k, 3), 0, w - 1);
    pos.column = w * line + cell;
    pos.text = k - 3 * cell;
    return pos;
}

// The session global: x_cor, y_cor and the line accessors are read by name
// all over the editor, as the program always named them.
short view_value(ViewName name) {
    const Session &s = session();
    switch (name) {
    case ViewName::X:
        return screen_cell(s.cursor, s.view).x;
    case ViewName::Y:
        return screen_cell(s.cursor, s.view).y;
    case ViewName::TAB_LINE:
        return s.view.tab_line;
    case ViewName::STA_LINE:
        return s.view.sta_line;
    case ViewName::DISPLAY:
        return s.view.display;
    }
    return 0;
}

void set_view_value(ViewName name, short value) {
    Session &s = session();
    ScreenCell c = screen_cell(s.cursor, s.view);
    switch (name) {
    case ViewName::X:
        c.x = value;
        break;
    case ViewName::Y:
        c.y = value;
        break;
    case ViewName::TAB_LINE:
        s.view.tab_line = value;
        break;
    case ViewName::STA_LINE:
        s.view.sta_line = value;
        break;
    case ViewName::DISPLAY:
        s.view.display = value;
        break;
    }
    int track = s.cursor.track;
    s.cursor = song_pos(c, s.view);
    s.cursor.track = track;
}

void Init_test_chords() {
    // A line in view past the new song's page (a long song's) is not the
    // new song's: it starts at its top.
    if (line_columns() * (display == DISPLAY_TAB ? cur_Tab_line : cur_Sta_line) >= NUM_COLUMNS)
        cur_Tab_line = cur_Sta_line = (short)0;
    x_cor = 9;
    y_cor = 5;
    // The opening bar, in the first column of the line in view: where the
    // cursor now stands.
    short line = display == DISPLAY_TAB ? cur_Tab_line : cur_Sta_line;
    clear_song_tables(line_columns() * line, display != DISPLAY_TAB);
}
