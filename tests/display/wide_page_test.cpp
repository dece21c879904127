// A page wider than 80 columns: longer lines of the views (48 song columns
// at 160, 62 at 200), the frame to the window's width, and every key,
// press, resize and view through the same mapping of song columns.
#include "support/harness.h"

#include "display/fretboard.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/selection.h"
#include "play/playback.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/practice.h"

#include <string>
#include <vector>

namespace {

struct Size {
    int cols, rows;
};
// The page of today and the two wide windows every key must work in.
constexpr Size SIZES[] = {{80, 25}, {160, 50}, {200, 60}};

std::string size_name(const Size &s) {
    return std::to_string(s.cols) + "x" + std::to_string(s.rows);
}

class WidePageTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    void TearDown() override { practice = PracticeSettings(); }
    // The window is `cols` x `rows` and the page laid out for it.
    static void window(Size s) {
        console_set_window_cols(s.cols);
        console_set_window_rows(s.rows);
        run_loop(Script());
    }
    // The cursor on song column `col`, string `string`, its line on screen.
    static void go(int col, int string) {
        session().cursor = SongPos{0, col, Row::String, string, 2};
        fit_cursor_to_page();
    }
    // A blank song, nothing to undo.
    static void blank_song() {
        session().view.tab_line = 0;
        Init_TAB();
        Init_test_chords();
        history_reset();
    }
    static int column() { return session().cursor.column; }
    static int string() { return session().cursor.string; }
};

// The fret digit drawn in a song column's cell on string s of the line
// shown, or "" when the column is not on screen.
std::string fret_shown(int col, int s) {
    ScreenCell c = screen_cell(SongPos{0, col, Row::String, s, 2}, session().view);
    if (c.y < 0 || c.y >= screen.rows) return "";
    return screen_text(c.x, c.y, 1);
}

} // namespace

TEST_F(WidePageTest, WidthsGiveLinesOfWholeSongColumns) {
    struct Case {
        int window, page, columns, lines;
    } cases[] = {
        {80, 80, 22, 20},
        {82, 80, 22, 20},
        {83, 83, 23, 19},
        {160, 158, 48, 9},
        {200, 200, 62, 7},
        {120, 119, 35, 13},
        {MAX_SCREEN_COLS + 40, MAX_SCREEN_COLS, 102, 5},
    };
    for (const Case &c : cases) {
        window({c.window, 25});
        const std::string at = std::to_string(c.window) + " columns";
        EXPECT_EQ(screen.cols, c.page) << at;
        EXPECT_EQ(line_columns(), c.columns) << at;
        EXPECT_EQ(line_chars(), 3 * c.columns) << at;
        EXPECT_EQ(view_lines(), c.lines) << at;
        EXPECT_EQ(page_lines(), 20) << at << ": the song's own lines stay";
        // The frame to the page's edge, the menu bar across it, the last
        // cell and the closing bar's column inside the frame.
        EXPECT_EQ(screen_text(c.page - 5, 2, 1), "╗") << at;
        EXPECT_EQ(screen_text(c.page - 5, bottom_row(23), 1), "╝") << at;
        EXPECT_EQ(screen_attr(c.page - 1, 0), ATTR_MENU_BAR) << at;
        EXPECT_EQ(screen_text(c.page - 1, 5, 1), "▒") << at;
        EXPECT_EQ(last_cell_col(), 9 + 3 * (c.columns - 1)) << at;
        EXPECT_EQ(line_end_col(), c.page - 7) << at;
        EXPECT_EQ(text_last_col(), line_end_col() - 1) << at;
    }
}

TEST_F(WidePageTest, ALineAt160ShowsFortyEightColumnsAndItsText) {
    TAB[0][5] = 1;
    TAB[47][5] = 4;  // the first line's last column
    TAB[48][5] = 8;  // the second line's first
    TAB[431][0] = 9; // the page's last column: line 8, cell 47
    Lyric.put(3 * 47, "end");
    _7th.put(3 * 48, "new");
    mark_bar(20, false);
    window({160, 50});
    ASSERT_EQ(line_columns(), 48);
    const int top = tab_7th_row(0) + OFF_TOP_STRING, second = tab_7th_row(1) + OFF_TOP_STRING;
    EXPECT_EQ(screen_text(cell_cursor_col(0), top, 1), "1");
    EXPECT_EQ(screen_text(cell_cursor_col(47), top, 1), "4");
    EXPECT_EQ(screen_text(cell_cursor_col(0), second, 1), "8");
    EXPECT_EQ(screen_text(cell_start_col(47), tab_7th_row(0) + OFF_LYRIC, 3), "end");
    EXPECT_EQ(screen_text(cell_start_col(0), tab_7th_row(1) + OFF_7TH, 3), "new");
    EXPECT_EQ(screen_text(cell_cursor_col(20), top, 1), "┬") << "the bar in its cell";
    // The strings run to the line's end; the closing bar beyond it.
    // The strings run to the line's end, the bar aside.
    std::string strings;
    for (int i = 0; i < 3 * (48 - 21); i++) strings += "─";
    EXPECT_EQ(screen_text(cell_start_col(21), top + 1, 3 * (48 - 21)), strings);
    EXPECT_EQ(screen_text(line_end_col(), top + 1, 1), " ");
    // The last line of the page holds 48 too: the page of 432 is 9 lines.
    go(431, 0);
    EXPECT_EQ(tab_lines_shown(), 4);
    run_loop(Script());
    EXPECT_EQ(fret_shown(431, 0), "9");
    EXPECT_EQ(cur_Tab_line, 5);
    EXPECT_EQ(screen_text(9, bottom_row(23), 7), "Line: 6");
}

TEST_F(WidePageTest, TheCursorKeepsItsColumnAcrossResizes) {
    // A string row and a lyric character, each kept through 80 -> 160 ->
    // 200 -> 80 and a shorter page, and the view shows the cursor's line.
    struct Start {
        const char *what;
        SongPos pos;
        short tab_line;
    } starts[] = {
        {"string 1 of column 200", {0, 200, Row::String, 1, 2}, 8},
        {"the lyric's second character of column 101", {0, 101, Row::Lyric, 0, 1}, 4},
        {"the 7th line of the page's last column", {0, 431, Row::Seventh, 0, 2}, 18},
        {"column 0", {0, 0, Row::String, 5, 2}, 0},
    };
    const Size steps[] = {{160, 50}, {200, 60}, {80, 25}, {160, 25}, {80, 43}, {200, 25}, {80, 25}};
    for (const Start &s : starts) {
        window({80, 25});
        session().cursor = s.pos;
        session().view.tab_line = s.tab_line;
        fit_cursor_to_page();
        for (const Size &z : steps) {
            run_loop(Script().resize(z.cols, z.rows));
            const std::string at = std::string(s.what) + " at " + size_name(z);
            EXPECT_EQ(screen.cols, z.cols - (z.cols - 80) % 3) << at;
            EXPECT_EQ(session().cursor, s.pos) << at;
            int line = s.pos.column / line_columns();
            EXPECT_GE(line, cur_Tab_line) << at;
            EXPECT_LT(line, cur_Tab_line + tab_lines_shown()) << at;
            EXPECT_LE(cur_Tab_line, last_tab_line()) << at;
            EXPECT_EQ(screen.cur_col, x_cor) << at << ": the text cursor on it";
            EXPECT_EQ(screen.cur_row, y_cor) << at;
        }
    }
    // The first line shown stays near the columns shown before.
    window({80, 25});
    go(220, 3); // line 10 at 80
    EXPECT_EQ(cur_Tab_line, 9);
    run_loop(Script().resize(160, 25));
    EXPECT_EQ(cur_Tab_line, 4) << "line 4 holds columns 192..239";
}

TEST_F(WidePageTest, APressEditsTheSongColumnUnderIt) {
    struct Case {
        Size size;
        int line_shown, cell, string;
    } cases[] = {
        {{160, 50}, 0, 47, 5}, {{160, 50}, 3, 30, 0}, {{200, 60}, 4, 61, 2},
        {{200, 60}, 1, 0, 3},  {{80, 25}, 1, 21, 4},
    };
    for (const Case &c : cases) {
        Init_TAB();
        window(c.size);
        session().view.tab_line = 0;
        const int row = tab_7th_row(c.line_shown) + OFF_LOW_STRING - c.string;
        run_loop(Script().click(cell_cursor_col(c.cell), row));
        const int col = c.line_shown * line_columns() + c.cell;
        EXPECT_EQ(column(), col) << size_name(c.size);
        EXPECT_EQ(string(), c.string) << size_name(c.size);
        run_loop(Script().key('7')); // chord mode: then a string down
        EXPECT_EQ(TAB[col][c.string], 7) << size_name(c.size);
        EXPECT_EQ(fret_shown(col, c.string), "7") << size_name(c.size);
    }
    // A press on the last cell's middle character takes that cell; one on
    // the closing bar's column does nothing.
    window({160, 50});
    go(5, 0);
    run_loop(Script().click(cell_start_col(47) + 1, TAB_UPPER_TOP_ROW));
    EXPECT_EQ(column(), 47);
    run_loop(Script().click(line_end_col(), tab_7th_row(1) + OFF_TOP_STRING));
    EXPECT_EQ(column(), 47);
    // A drag along the second line selects its columns 40 to 46, drawn
    // reversed there.
    const int row = tab_7th_row(1) + OFF_TOP_STRING;
    run_loop(Script().click(cell_cursor_col(40), row).drag(cell_cursor_col(46), row));
    EXPECT_EQ(session().selection.first, 48 + 40);
    EXPECT_EQ(session().selection.last, 48 + 46);
    EXPECT_EQ(screen_attr(cell_cursor_col(46), row) & 0x70, 0x70);
    EXPECT_EQ(screen_attr(cell_cursor_col(47), row) & 0x70, 0);
}

// The keys of the editor at 80x25 and in the two wide windows, each from a
// song position, checked in song terms: the same keys do the same thing to
// the song, whatever the length of the lines.
TEST_F(WidePageTest, EveryKeyWorksAtEachSize) {
    for (const Size &z : SIZES) {
        window(z);
        const int w = line_columns(), shown = tab_lines_shown();
        const int paged = std::min(1 + shown, (int)last_tab_line());
        const std::string at = size_name(z);
        struct Case {
            const char *what;
            int from_col, from_string, from_line;
            Script keys;
            int to_col, to_string, to_line;
        } cases[] = {
            {"Home", w + 5, 3, 1, Script().key(KEY_HOME), w, 3, 1},
            {"End", w + 5, 3, 1, Script().key(KEY_END), 2 * w - 1, 3, 1},
            {"Left wraps on its line", w, 2, 1, Script().key(KEY_LEFT), 2 * w - 1, 2, 1},
            {"Right wraps on its line", 2 * w - 1, 2, 1, Script().key(KEY_RIGHT), w, 2, 1},
            {"Right", w + 5, 2, 1, Script().key(KEY_RIGHT), w + 6, 2, 1},
            {"PgDn", w + 5, 3, 1, Script().key(KEY_PGDN), w * paged + 5, 3, paged},
            {"PgUp stops at the start", w + 5, 3, 1, Script().key(KEY_PGUP), 5, 3, 0},
            {"Ctrl+Home", 3 * w + 7, 1, 2, Script().key(KEY_CTRL_HOME), 0, 1, 0},
            {"Down scrolls from the last line shown", w * shown + 4, 0, 1, Script().key(KEY_DOWN),
             w * (shown + 1) + 4, 5, 2},
            {"Up scrolls from the first line shown", w + 4, 5, 1, Script().key(KEY_UP), 4, 0, 0},
            {"Down to the next string", w + 4, 3, 1, Script().key(KEY_DOWN), w + 4, 2, 1},
        };
        for (const Case &c : cases) {
            session().view.tab_line = (short)c.from_line;
            session().cursor = SongPos{0, c.from_col, Row::String, c.from_string, 2};
            run_loop(c.keys);
            EXPECT_EQ(column(), c.to_col) << c.what << " at " << at;
            EXPECT_EQ(string(), c.to_string) << c.what << " at " << at;
            EXPECT_EQ(cur_Tab_line, c.to_line) << c.what << " at " << at;
        }
        // Page Down again and again stops where the last lines show.
        go(0, 0);
        run_loop(Script().repeat(KEY_PGDN, 30));
        EXPECT_EQ(cur_Tab_line, last_tab_line()) << at;
        EXPECT_EQ(last_tab_line(), std::max(view_lines() - shown, 0)) << at;

        // Ctrl+End: the song's last column that holds anything.
        blank_song();
        TAB[300][2] = 5;
        go(3, 0);
        run_loop(Script().key(KEY_CTRL_END));
        EXPECT_EQ(column(), 300) << at;
        EXPECT_EQ(fret_shown(300, 2), "5") << at;

        // Typed frets land in the cursor's song column; two digits make one.
        blank_song();
        go(2 * w - 1, 4);
        run_loop(Script().keys("12"));
        EXPECT_EQ(TAB[2 * w - 1][4], 12) << at;
        EXPECT_EQ(fret_shown(2 * w - 1, 4), "2") << at;
        // Delete clears it, Alt+M puts a bar there, Backspace takes it out.
        run_loop(Script().key(KEY_DELETE));
        EXPECT_EQ(TAB[2 * w - 1][4], NO_NOTE) << at;
        run_loop(Script().key(KEY_ALT_M));
        EXPECT_EQ(TAB[2 * w - 1][0], BAR_MARK) << at;
        run_loop(Script().key(KEY_BACKSPACE));
        EXPECT_NE(TAB[2 * w - 1][0], BAR_MARK) << at;

        // Solo mode goes on from a line's last column to the next line's
        // first.
        blank_song();
        session().run_mode = SOLO_MODE;
        go(w - 1, 3);
        run_loop(Script().keys("35"));
        EXPECT_EQ(TAB[w - 1][3], 3) << at;
        EXPECT_EQ(TAB[w][3], 5) << at;
        EXPECT_EQ(column(), w + 1) << at;
        session().run_mode = CHORD_MODE;

        // S inserts a column at the cursor: the line's last fret moves to
        // the next line's first cell, drawn there.
        blank_song();
        TAB[w - 1][5] = 6;
        go(w - 3, 0);
        run_loop(Script().key('S'));
        EXPECT_EQ(TAB[w][5], 6) << at;
        EXPECT_EQ(fret_shown(w, 5), "6") << at;

        // Tab to the 7th line, Shift+Tab to the lyric: text typed lands in
        // the cursor's column's characters, on the screen where it is.
        blank_song();
        go(w + 9, 2);
        run_loop(Script().key(KEY_TAB).key('x'));
        EXPECT_EQ(_7th.get(3 * (w + 9) + 2), 'x') << at;
        go(w + 9, 2);
        run_loop(Script().key(KEY_SHIFT_TAB).key(KEY_HOME).keys("ab"));
        EXPECT_EQ(Lyric.run(3 * w, 2), "ab") << at;
        EXPECT_EQ(screen_text(TEXT_FIRST_COL, y_cor, 2), "ab") << at;
        // A lyric typed to its line's end stops at the last character.
        session().cursor = SongPos{0, 2 * w - 1, Row::Lyric, 0, 2};
        run_loop(Script().keys("yz"));
        EXPECT_EQ(Lyric.get(3 * (2 * w) - 1), 'y') << at;
        EXPECT_EQ(Lyric.get(3 * (2 * w)), ' ') << at << ": not the next line's";

        // Shift+Right selects columns, drawn reversed in their cells; Alt+C
        // and Alt+V paste them before the cursor's column.
        blank_song();
        TAB[w + 18][1] = 4;
        go(w + 18, 1);
        run_loop(Script().key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_RIGHT));
        EXPECT_EQ(session().selection.first, w + 18) << at;
        EXPECT_EQ(session().selection.last, w + 18 + 1) << at;
        ScreenCell sel = screen_cell(SongPos{0, w + 18, Row::String, 1, 2}, session().view);
        EXPECT_EQ(screen_attr(sel.x, sel.y) & 0x70, 0x70) << at;
        run_loop(Script().key(KEY_ALT_C).key(KEY_HOME).key(KEY_ALT_V));
        EXPECT_EQ(TAB[w][1], 4) << at;
        EXPECT_EQ(TAB[w + 20][1], 4) << at << ": the copied column moved on";
        // Undo and redo of the paste.
        run_loop(Script().key(KEY_HOME).key(KEY_ALT_V).key(KEY_CTRL_Z));
        EXPECT_EQ(TAB[w + 22][1], NO_NOTE) << at;
        run_loop(Script().key(KEY_HOME).key(KEY_ALT_V).key(KEY_CTRL_Z).key(KEY_CTRL_Y));
        EXPECT_EQ(TAB[w + 22][1], 4) << at;
        clear_selection();
    }
}

TEST_F(WidePageTest, MenusDialogsAndTheKeyGuideGiveTheWidePageBack) {
    for (const Size &z : SIZES) {
        window(z);
        go(line_columns() + 3, 2);
        std::vector<std::string> before;
        for (int r = 0; r < screen.rows; r++) before.push_back(screen_text(r));
        struct Case {
            const char *what;
            Script keys;
        } cases[] = {
            {"F1", Script().key(KEY_F1).key('x')},
            {"Alt+F, Esc", Script().key(KEY_ALT_F).key(KEY_ESC)},
            {"Alt+D, Esc", Script().key(KEY_ALT_D).key(KEY_ESC)},
            {"F2, Esc", Script().key(KEY_F2).key(KEY_ESC)},
            {"Esc", Script().key(KEY_ESC)},
        };
        for (const Case &c : cases) {
            run_loop(c.keys);
            for (int r = 0; r < screen.rows; r++)
                EXPECT_EQ(screen_text(r), before[(size_t)r])
                    << c.what << " at " << size_name(z) << ", row " << r;
            EXPECT_EQ(column(), line_columns() + 3) << c.what;
        }
    }
}

TEST_F(WidePageTest, TheStaffViewLaysItsNotesAcrossTheWiderLine) {
    window({160, 50});
    display = DISPLAY_STAFF;
    run_loop(Script());
    const int w = line_columns();
    // Space puts a natural on the cursor's row in the line's last column,
    // drawn at that cell; a lyric typed under it is that column's.
    session().view.sta_line = 0;
    session().cursor = SongPos{0, w - 1, Row::Staff, 5, 2};
    run_loop(Script().key(' '));
    EXPECT_EQ(test_chords[w - 1][0], 25);
    EXPECT_EQ(screen_text(cell_start_col(w - 1) + 2, STAFF_TOP_ROW + 5, 1), "F");
    session().cursor = SongPos{0, w, Row::Staff, 5, 2};
    run_loop(Script().key(' '));
    EXPECT_EQ(test_chords[w][0], 25) << "the second line's first column";
    EXPECT_EQ(screen_text(cell_start_col(0) + 2, staff_top_row(1) + 5, 1), "F");
    run_loop(Script().key(KEY_TAB).keys("la"));
    EXPECT_EQ(Lyric.run(3 * w + 2, 2), "la");
    // Home and End of the staff line, PgDn by the lines shown.
    session().cursor = SongPos{0, 5, Row::Staff, 3, 2};
    run_loop(Script().key(KEY_END));
    EXPECT_EQ(column(), w - 1);
    run_loop(Script().key(KEY_HOME));
    EXPECT_EQ(column(), 0);
    run_loop(Script().key(KEY_PGDN));
    EXPECT_EQ(cur_Sta_line, staff_lines_shown());
    EXPECT_EQ(column(), staff_lines_shown() * w);
    // A resize back to 80 keeps the staff cursor on its column.
    session().cursor = SongPos{0, 3 * w + 4, Row::Staff, 3, 2};
    fit_cursor_to_page();
    run_loop(Script().resize(80, 25));
    EXPECT_EQ(column(), 3 * w + 4);
    EXPECT_EQ(cur_Sta_line, (3 * w + 4) / LINE_COLUMNS);
}

TEST_F(WidePageTest, PlaybackFollowsAndTheFretboardShowsOnTheWidePage) {
    window({200, 60});
    const int w = line_columns();
    // Playback brings the cursor to a column on a later line.
    go(0, 2);
    follow_column(5 * w + 17);
    EXPECT_EQ(cursor_song_column(), 5 * w + 17);
    EXPECT_EQ(cursor_string(), 2);
    EXPECT_GE(5, (int)cur_Tab_line);
    EXPECT_LT(5, cur_Tab_line + tab_lines_shown());
    // The fretboard under the last line shows the cursor's column's notes.
    practice.fretboard = FRETBOARD_ALWAYS;
    TAB[2 * w + 1][0] = 3; // G on the low string
    go(2 * w + 1, 0);
    run_loop(Script());
    ASSERT_TRUE(fretboard_shown());
    const int low_row = fretboard_top_row() + 1 + 5;
    EXPECT_EQ(screen_text(11 + 3 * 2, low_row, 2), "G─");
    EXPECT_LT(tab_7th_row(tab_lines_shown() - 1) + OFF_LYRIC, fretboard_top_row());
    run_loop(Script().key(KEY_RIGHT));
    EXPECT_EQ(column(), 2 * w + 2);
    EXPECT_NE(screen_text(11 + 3 * 2, low_row, 2), "G─") << "the next column has no note";
}
