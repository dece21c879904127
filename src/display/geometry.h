// Where things stand on the editing screen, and which song column, string or
// text character lies under the cursor. Every editing operation maps the
// cursor through these functions.
#pragma once

#include "song/global.h"
#include "song/pos.h"

// Screen rows of the tab view: its first two lines, as a page of 25 rows
// shows them. A taller page shows more lines below, TAB_LINE_ROWS apart.
constexpr int TAB_UPPER_7TH_ROW = 4;
constexpr int TAB_UPPER_TOP_ROW = 5;  // string 5 of the upper tab line
constexpr int TAB_UPPER_LOW_ROW = 10; // string 0
constexpr int TAB_UPPER_LYRIC_ROW = 11;
constexpr int TAB_LOWER_7TH_ROW = 13;
constexpr int TAB_LOWER_TOP_ROW = 14;
constexpr int TAB_LOWER_LOW_ROW = 19;
constexpr int TAB_LOWER_LYRIC_ROW = 20;
constexpr int TAB_LINE_ROWS = TAB_LOWER_7TH_ROW - TAB_UPPER_7TH_ROW;

// Rows of a six-string tab line by their offset from its 7th-line row.
constexpr int OFF_7TH = 0, OFF_TOP_STRING = 1, OFF_LOW_STRING = 6, OFF_LYRIC = 7;

// The tab line of the track shown (the cursor's), by its strings: the top
// string under the 7th line, the low string `strings` rows down, the lyric
// under it. A line of six strings or fewer is TAB_LINE_ROWS apart from the
// next (a four-string line leaves its last rows blank); a seven- or
// eight-string line takes one or two rows more, so fewer lines fit a page.
int tab_strings();
int off_low_string(); // OFF_LOW_STRING for six strings
int off_lyric();      // OFF_LYRIC for six strings
int tab_line_rows();  // TAB_LINE_ROWS for six strings or fewer

// Tab lines the page shows at once: 2 on 25 rows, one more for every
// TAB_LINE_ROWS rows beyond.
int tab_lines_shown();
// Row of the 7th line of the i-th tab line shown (0 the top one).
int tab_7th_row(int i);
// Which tab line shown (0..tab_lines_shown()-1) a row belongs to: the gap
// row below a line goes with the line after it.
int shown_tab_index(int row);
// A row's offset from the 7th-line row of its tab line (OFF_7TH..OFF_LYRIC;
// -1 on the gap row above a line, which goes with that line; more past the
// last line shown).
int row_in_tab_line(int row);

// Staff view rows: its first line, as a page of 25 rows shows it. A
// taller page shows more lines below, STAFF_LINE_ROWS apart.
constexpr int STAFF_TOP_ROW = 3;
constexpr int STAFF_LYRIC_ROW = 21;
constexpr int STAFF_LYRIC_OFF = STAFF_LYRIC_ROW - STAFF_TOP_ROW;
constexpr int STAFF_LINE_ROWS = STAFF_LYRIC_OFF + 2; // with a gap row

// Staff lines the page shows at once: 1 on 25 rows, one more for every
// STAFF_LINE_ROWS rows beyond.
int staff_lines_shown();
// Top row of the i-th staff line shown.
constexpr int staff_top_row(int i) {
    return STAFF_TOP_ROW + STAFF_LINE_ROWS * i;
}
// Which staff line shown a row belongs to, and the row's offset from that
// line's top row (STAFF_LYRIC_OFF its lyric; more in the gap below).
int shown_staff_index(int row);
int row_in_staff_line(int row);
// A row of a staff line shown, its lyric row included.
bool is_staff_row(int row);
// The cur_Sta_line that shows staff line `line` with the least scrolling.
short staff_top_line_showing(int line);

// Song columns a line of the views holds: LINE_COLUMNS (22) on a page 80
// wide, one more for every PAGE_COL_STEP columns wider (48 at 158). The
// views' lines are the page's alone: the song's own lines (a .gtr page of
// 432 columns as lines of 22, the printout's) keep LINE_COLUMNS. View line
// k shows song columns k * line_columns() on, its text rows the characters
// COLUMN_TEXT times as far on.
int line_columns();
// Text characters a line of the views holds: 66 on a page 80 wide.
int line_chars();
// The lines of the views the page's columns make: page_lines() on a page
// 80 wide, fewer on a wider one.
int view_lines();

// The last lines the views scroll to: the tab view shows tab_lines_shown()
// lines from cur_Tab_line on, the staff view staff_lines_shown() from
// cur_Sta_line on (a page of 432 columns makes lines 0..19 on 80 columns; a
// longer song or a narrower page more).
short last_tab_line();
short last_staff_line();
// Song columns of line `line` the page shows: line_columns(), fewer on the
// last line of the page (line 19 of a page of 432 on 80 columns holds 14),
// none past the page.
int cells_in_line(int line);

constexpr int FIRST_CELL_COL = 9; // cursor column of a line's first song column
constexpr int TEXT_FIRST_COL = 7;

// First screen column of cell k (0..line_columns()-1) of a line.
constexpr int cell_start_col(int k) {
    return 7 + 3 * k;
}
// The cursor's column on cell k of a note row.
constexpr int cell_cursor_col(int k) {
    return FIRST_CELL_COL + 3 * k;
}
// The cursor's column on a line's last cell (72 on a page 80 wide), and
// the last text column (72 too).
int last_cell_col();
int text_last_col();
// The column right of a line's last cell: its closing bar (73 on 80).
int line_end_col();

// The tab line a tab-view row belongs to: cur_Tab_line on rows up to 11,
// cur_Tab_line + 1 from row 12 on, and so on down a taller page.
int tab_line_of_row(int row);

// The cur_Tab_line that shows tab line `line` with the least scrolling: as
// it is when `line` is already on screen.
short tab_top_line_showing(int line);

// The line (tab or staff, by the view shown) of the cursor row.
int cursor_line();

// Song column under the cursor (may be page_columns() or more: outside the song).
int cursor_song_column();

// String under the cursor in the tab view, or -1 off the string rows.
int cursor_string();

// Lyric or 7th-line index under the cursor (may be COLUMN_TEXT *
// page_columns() or more).
int cursor_text_index();

bool is_tab_string_row(int row);
bool is_tab_lyric_row(int row);
bool is_tab_7th_row(int row);
// A text row of the view shown (7th line and lyric in the tab view, lyric
// in the staff view).
bool is_text_row(int row);

// The page's lines changed under the cursor (a resize, an undo back to a
// place taken on a page of another size, the fretboard taking a line's
// rows): the cursor keeps its song line and its row in that line, and the
// line is brought on screen.
void fit_cursor_to_page();

// The screen cell under a song position in a view, and the song position
// under a screen cell: each undoes the other, whatever the cell (a move may
// pass through a cell off the music on its way to another).
struct ScreenCell {
    short x, y;
    bool operator==(const ScreenCell &) const = default;
};
ScreenCell screen_cell(const SongPos &pos, const View &view);
SongPos song_pos(ScreenCell cell, const View &view);

// The names the editor's code has always read and set the cursor and the
// view by, as accessors of the session edited: x_cor and y_cor are the
// screen cell worked out from its cursor, and setting one moves the cursor
// to the cell; setting the view shown or a view's first line keeps the
// cursor's cell, as the page moves under it.
enum class ViewName { X, Y, TAB_LINE, STA_LINE, DISPLAY };
short view_value(ViewName name);
void set_view_value(ViewName name, short value);
template <ViewName N> struct ViewValue {
    operator short() const { return view_value(N); }
    const ViewValue &operator=(short v) const {
        set_view_value(N, v);
        return *this;
    }
    const ViewValue &operator=(const ViewValue &o) const { return *this = (short)o; }
    const ViewValue &operator+=(int d) const { return *this = (short)(view_value(N) + d); }
    const ViewValue &operator-=(int d) const { return *this = (short)(view_value(N) - d); }
    const ViewValue &operator++() const { return *this += 1; }
    const ViewValue &operator--() const { return *this -= 1; }
    short operator++(int) const {
        short was = view_value(N);
        *this = (short)(was + 1);
        return was;
    }
    short operator--(int) const {
        short was = view_value(N);
        *this = (short)(was - 1);
        return was;
    }
};
inline constexpr ViewValue<ViewName::X> x_cor{};
inline constexpr ViewValue<ViewName::Y> y_cor{};
inline constexpr ViewValue<ViewName::TAB_LINE> cur_Tab_line{};
inline constexpr ViewValue<ViewName::STA_LINE> cur_Sta_line{};
// DISPLAY_TAB or DISPLAY_STAFF; also picks the table a .gtr keeps.
inline constexpr ViewValue<ViewName::DISPLAY> display{};

// A new song's tables (with Init_TAB): the pitches and the text blank, the
// cursor on the first cell of the line in view, and the opening bar there.
void Init_test_chords();
