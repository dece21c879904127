// A page taller than 25 rows: more tab lines, the border at the bottom,
// moves, presses and resizes through the same layout.
#include "support/harness.h"

#include "display/geometry.h"
#include "display/graph.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "files/files.h"
#include "session/session.h"

#include <string>

namespace {

class TallPageTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        // A fret on the top string of every line's first column: 1, 2, 3...
        for (int line = 0; line < 20; line++) TAB[LINE_COLUMNS * line][5] = (short)(line % 10);
    }
    // The window is `rows` tall from the start of the run.
    RunResult run_at(int rows, Script s) {
        console_set_window_rows(rows);
        return run_loop(s);
    }
};

// The fret digit drawn in the first cell of the top string of the i-th tab
// line shown.
std::string first_fret_shown(int i) {
    return screen_text(cell_cursor_col(0), tab_7th_row(i) + OFF_TOP_STRING, 1);
}

} // namespace

TEST_F(TallPageTest, FortyThreeRowsShowFourLinesAndTheBorderAtTheBottom) {
    run_at(43, Script());
    ASSERT_EQ(screen.rows, 43);
    EXPECT_EQ(tab_lines_shown(), 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(first_fret_shown(i), std::to_string(i)) << "line " << i;
    // The frame runs down to row 41 and the line number sits in it.
    EXPECT_EQ(screen_text(4, 41, 1), "╚");
    EXPECT_EQ(screen_text(9, 41, 7), "Line: 1");
    EXPECT_EQ(screen_text(49, 41, 11), "Mode: Chord");
    EXPECT_EQ(screen_text(4, 23, 1), "║") << "row 23 is inside the frame now";
    // Below the last line's lyric (row 38), the frame's inside is empty.
    EXPECT_EQ(screen_text(5, 39, 70), std::string(70, ' '));
}

TEST_F(TallPageTest, HeightsGiveWholeLines) {
    struct Case {
        int rows, lines;
    } cases[] = {{25, 2}, {33, 2}, {34, 3}, {43, 4}, {60, 5}, {61, 6}, {MAX_SCREEN_ROWS, 27}};
    for (const Case &c : cases) {
        console_set_rows(c.rows);
        EXPECT_EQ(tab_lines_shown(), c.lines) << c.rows << " rows";
        // The last line's lyric leaves its gap row, the file name's row and
        // the border free.
        EXPECT_LE(tab_7th_row(c.lines - 1) + OFF_LYRIC, bottom_row(21)) << c.rows << " rows";
    }
}

TEST_F(TallPageTest, MovesScrollByTheTallerPage) {
    // Down through every string of the four lines shown: 24 rows, no scroll.
    run_at(43, Script().repeat(KEY_DOWN, 23));
    EXPECT_EQ(y_cor, tab_7th_row(3) + OFF_LOW_STRING);
    EXPECT_EQ(cur_Tab_line, 0);
    // One more scrolls by a line, onto the top string of the last line.
    run_at(43, Script().key(KEY_DOWN));
    EXPECT_EQ(cur_Tab_line, 1);
    EXPECT_EQ(y_cor, tab_7th_row(3) + OFF_TOP_STRING);
    EXPECT_EQ(first_fret_shown(0), "1");
    // Up from the first line's top string scrolls back.
    y_cor = TAB_UPPER_TOP_ROW;
    run_at(43, Script().key(KEY_UP));
    EXPECT_EQ(cur_Tab_line, 0);
    EXPECT_EQ(y_cor, TAB_UPPER_LOW_ROW);
    // Page Down moves by the four lines shown, and stops where the last
    // four lines show.
    run_at(43, Script().key(KEY_PGDN));
    EXPECT_EQ(cur_Tab_line, 4);
    EXPECT_EQ(screen_text(9, 41, 7), "Line: 5");
    run_at(43, Script().repeat(KEY_PGDN, 6));
    EXPECT_EQ(cur_Tab_line, page_lines() - 4);
    EXPECT_EQ(first_fret_shown(3), std::to_string((page_lines() - 1) % 10));
}

TEST_F(TallPageTest, APressOnTheThirdLineEditsThatSongColumn) {
    // Line 3 shown, string 3 (the fourth row of its strings), cell 2.
    const int row = tab_7th_row(2) + OFF_TOP_STRING + 2, col = cell_cursor_col(2);
    run_at(43, Script().click(col, row).key('7'));
    EXPECT_EQ(cursor_song_column(), 2 * LINE_COLUMNS + 2);
    EXPECT_EQ(TAB[2 * LINE_COLUMNS + 2][3], 7);
}

TEST_F(TallPageTest, AResizeKeepsTheCursorOnItsSongColumn) {
    // The cursor on song line 3, string 1, cell 5, at 25 rows (lines 2 and
    // 3 shown).
    cur_Tab_line = 2;
    x_cor = (short)cell_cursor_col(5);
    y_cor = (short)(TAB_LOWER_7TH_ROW + OFF_LOW_STRING - 1);
    const int col = cursor_song_column(), string = cursor_string();
    struct Step {
        int rows;
    } steps[] = {{60}, {25}, {43}, {MAX_SCREEN_ROWS + 50}, {30}};
    for (const Step &s : steps) {
        run_loop(Script().resize(s.rows));
        EXPECT_EQ(screen.rows, std::min(s.rows, MAX_SCREEN_ROWS));
        EXPECT_EQ(cursor_song_column(), col) << s.rows << " rows";
        EXPECT_EQ(cursor_string(), string) << s.rows << " rows";
        EXPECT_GE(cur_Tab_line, 0);
        EXPECT_LE(cur_Tab_line, last_tab_line());
    }
    // Near the song's end a taller page shows more of what is before.
    cur_Tab_line = last_tab_line();
    y_cor = TAB_LOWER_TOP_ROW;
    int end_col = cursor_song_column();
    run_loop(Script().resize(43));
    EXPECT_EQ(cur_Tab_line, page_lines() - 4);
    EXPECT_EQ(cursor_song_column(), end_col);
}

TEST_F(TallPageTest, BottomMessagesAndTheSelectionFollowTheLayout) {
    // A selection over lines shown below the second is drawn reversed too.
    console_set_window_rows(43);
    run_loop(Script()
                 .click(cell_cursor_col(0), tab_7th_row(3) + OFF_TOP_STRING)
                 .key(KEY_SHIFT_RIGHT)
                 .key(KEY_SHIFT_RIGHT));
    EXPECT_EQ(screen_attr(cell_cursor_col(0), tab_7th_row(3) + OFF_TOP_STRING) & 0x70, 0x70)
        << "the selected cell on the fourth line shows reversed";
    // A message of the bottom border shows on the taller page's border.
    clear_selection();
    run_loop(Script().paste("no tab here"));
    EXPECT_EQ(screen_text(6, 41, 26), "The pasted text is no tab!");
}

TEST_F(TallPageTest, FortyFiveRowsShowTwoStaffLinesThatTakeNotesAlike) {
    display = DISPLAY_STAFF;
    x_cor = (short)cell_cursor_col(3);
    y_cor = STAFF_TOP_ROW + 5;
    console_set_window_rows(45);
    // The same row of each staff line, Space (a natural) on each.
    run_loop(Script().key(' '));
    ASSERT_EQ(staff_lines_shown(), 2);
    y_cor = (short)(staff_top_row(1) + 5);
    run_loop(Script().key(' '));
    EXPECT_EQ(test_chords[3][0], 25);
    EXPECT_EQ(test_chords[LINE_COLUMNS + 3][0], 25) << "the second line is song line 2";
    const int x = cell_start_col(3) + 2;
    EXPECT_EQ(screen_text(x, STAFF_TOP_ROW + 5, 1), screen_text(x, staff_top_row(1) + 5, 1));
    const std::string note = screen_text(x, staff_top_row(1) + 5, 1);
    EXPECT_EQ(note, "F");
    // Down from the first line's lyric steps over the gap to the second
    // line's top row; from the last row shown it scrolls by a line.
    y_cor = STAFF_LYRIC_ROW;
    run_loop(Script().key(KEY_DOWN));
    EXPECT_EQ(y_cor, staff_top_row(1));
    y_cor = (short)(staff_top_row(1) + STAFF_LYRIC_OFF);
    run_loop(Script().key(KEY_DOWN));
    EXPECT_EQ(cur_Sta_line, 1);
    EXPECT_EQ(y_cor, staff_top_row(1));
    test_chords[3][0] = NO_NOTE;
    Print_Staff();
    EXPECT_EQ(screen_text(x, STAFF_TOP_ROW + 5, 1), note) << "song line 2 now shows on top";
}

TEST_F(TallPageTest, TheBorderNoteOutlivesAResizeAndIsCutAtAnItem) {
    set_border_note("Read 20 systems, skipped 2 (lines 4-9)");
    run_loop(Script().resize(43));
    EXPECT_EQ(screen_text(7, 41, 38), "Read 20 systems, skipped 2 (lines 4-9)")
        << "the note stands until the next key";
    // Too long for the border left of the mode: the row under the frame,
    // and too long for that as well, no item shows half.
    set_border_note("Track 1 \"Lead guitar\" of 3, grid 1/32, 6 beats rounded, 27 marks dropped, "
                    "3 measures longer than its time");
    run_loop(Script().resize(45));
    EXPECT_EQ(screen_text(1, 44, 78),
              "Track 1 \"Lead guitar\" of 3, grid 1/32, 6 beats rounded, 27 marks dropped, ... ");
    EXPECT_EQ(screen_text(49, 43, 11), "Mode: Chord");
}

TEST_F(TallPageTest, TheSecondLinesLyricUndoAfterAShrinkAndAPastedName) {
    // A lyric typed on the second staff line shown is that song line's.
    display = DISPLAY_STAFF;
    console_set_window_rows(45);
    x_cor = (short)TEXT_FIRST_COL;
    y_cor = (short)(staff_top_row(1) + STAFF_LYRIC_OFF);
    run_loop(Script().key('Q'));
    EXPECT_EQ(Lyric.get(LINE_CHARS * 1), 'Q') << "song line 2's lyric";
    EXPECT_NE(Lyric.get(0), 'Q') << "not song line 1's";

    // An undo back to a place taken on a taller page puts the cursor on
    // this page's rows.
    display = DISPLAY_TAB;
    y_cor = TAB_UPPER_TOP_ROW;
    history_reset();
    console_set_window_rows(43);
    const int row = tab_7th_row(3) + OFF_TOP_STRING, col = cell_cursor_col(2);
    run_loop(Script().click(col, row).key('7').resize(25).key(KEY_CTRL_Z));
    EXPECT_EQ(TAB[3 * LINE_COLUMNS + 2][5], NO_NOTE) << "undone";
    EXPECT_EQ(screen.rows, 25);
    EXPECT_EQ(cursor_string(), 5) << "y_cor " << y_cor;
    EXPECT_EQ(cursor_song_column(), 3 * LINE_COLUMNS + 2);

    // A pasted name types its first line; the rest never comes out as keys.
    char name[15] = {};
    int next = -1;
    run_with(Script().paste("ab.mid\ncd").key(13).key('z'), [&] {
        read_name(name);
        next = GetKey();
    });
    EXPECT_STREQ(name, "ab");
    EXPECT_EQ(next, 'z');
}

namespace {

// Columns 0-2 | 4-6 | 8-10 | 12-14 |, the bars at 3, 7, 11 and 15:
// |: Verse at 3, the first ending at 7, the close and the second ending
// at 11, D.C. at 15; Am over column 0 and G/B over 4.
void mark_structure() {
    Song &song = edited_song();
    for (int c : {3, 7, 11, 15}) {
        for (short &v : song.edit(c)->tab) v = BAR_MARK;
        song.edit(c)->set_kind(ColumnKind::Bar);
    }
    auto marks = [&](int c, void (*set)(ColumnMarks &)) {
        ColumnMarks m = song.at(c).marks();
        set(m);
        song.edit(c)->set_marks(m);
    };
    marks(3, [](ColumnMarks &m) {
        m.repeat_open = true;
        m.section = "Verse";
    });
    marks(7, [](ColumnMarks &m) { m.endings = 1; });
    marks(11, [](ColumnMarks &m) {
        m.repeat_close = 2;
        m.endings = 2;
    });
    marks(15, [](ColumnMarks &m) { m.jump = Jump::DA_CAPO; });
    marks(0, [](ColumnMarks &m) { m.chord = "Am"; });
    marks(4, [](ColumnMarks &m) { m.chord = "G/B"; });
    song.edit(1)->duration.value = 8; // a rhythm row under each line
    song.take_touched();
}

} // namespace

// A taller page shows the structure over each line: a row of ending
// brackets, sections and jumps at their bars, a row of chord names over
// their columns; the lines make room for them under the rhythm row.
TEST_F(TallPageTest, EndingsSectionsAndChordNamesStandOverTheirLines) {
    mark_structure();
    run_at(43, Script());
    ASSERT_EQ(tab_7th_row(0), 5) << "two rows over the first line";
    ASSERT_EQ(tab_7th_row(1), 16);
    // Bar glyphs of columns 3, 7, 11 and 15 at x 18, 30, 42 and 54.
    EXPECT_EQ(screen_text(7, 3, 48), "           Verse       ┌1.─────────┌2.─────D.C. ");
    EXPECT_EQ(screen_text(7, 4, 17), " Am          G/B ");
    EXPECT_EQ(screen_text(9, 6, 1), "0") << "the top string under the 7th line";
    // The rhythm row under the first line, the second line's rows after it.
    const int rhythm = tab_7th_row(0) + OFF_LYRIC + 1;
    EXPECT_EQ(screen_text(cell_cursor_col(1), rhythm, 1), "e") << "an eighth's rest";
    EXPECT_EQ(rhythm, tab_7th_row(1) - 3);
    EXPECT_EQ(screen_text(5, tab_7th_row(1) - 2, 70), std::string(70, ' '))
        << "nothing marked over the second line";
    // Keys and presses go by the lines where they stand now.
    y_cor = (short)(tab_7th_row(0) + OFF_TOP_STRING);
    x_cor = (short)cell_cursor_col(0);
    run_at(43, Script().key(KEY_UP));
    EXPECT_EQ(cursor_song_column(), 0);
    EXPECT_EQ(cursor_string(), 5) << "Up from the top string stays on it";
    run_at(43, Script().key('7'));
    EXPECT_EQ(TAB[0][5], 7);
    run_at(43, Script().click(cell_cursor_col(2), tab_7th_row(1) + OFF_TOP_STRING).key('4'));
    EXPECT_EQ(TAB[LINE_COLUMNS + 2][5], 4);
}

// At 25 rows, and where the rows would leave one line, the page is as
// without them.
TEST_F(TallPageTest, TheStructureRowsTakeNoRoomThePageLacks) {
    mark_structure();
    struct Case {
        int rows, seventh_row, lines;
    } cases[] = {{25, 4, 2}, {26, 4, 2}, {28, 5, 2}, {34, 5, 2}, {43, 5, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        run_at(c.rows, Script());
        EXPECT_EQ(tab_7th_row(0), c.seventh_row);
        EXPECT_EQ(tab_lines_shown(), c.lines);
        if (c.rows == 25) {
            EXPECT_EQ(screen_text(5, 3, 70), std::string(70, ' '));
        }
    }
}
