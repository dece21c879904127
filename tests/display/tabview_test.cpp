// The tab view: frets, stray cells, bars, the line number and the start-up page.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"

#include "display/graph.h"
#include "editor/tool.h"

#include <cstring>
#include <string>

namespace {

// Drives the editor with scripted keys and compares the song arrays, the cursor and the drawn
// characters and attributes with fixed expectations. Tests place the cursor in screen coordinates,
// feed a Script through run_loop, then read TAB, Lyric or _7th and the screen. Direct writes to
// TAB or cur_Tab_line show only after Print_Tab or Setup_Page. A cell is three characters wide
// from column 7, with its cursor column at 9 + 3 * cell, and a full line holds 22 cells. String 5
// is on a line's top row and string 0 six rows down counting both.
class TabViewTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    // The line argument is the upper of the two tab lines shown, so a position on rows 13 to 20
    // belongs to song line line + 1.
    void at(short x, short y, short line = 0) {
        x_cor = x;
        y_cor = y;
        cur_Tab_line = line;
    }
    // The glyphs of one screen column over rows top..top+5.
    std::string column_glyphs(int col, int top) {
        // Six rows span the strings of one tab line, so top is 5 for the upper line and 14 for the
        // lower.
        std::string s;
        for (int r = top; r < top + 6; r++) s += screen_text(col, r, 1);
        return s;
    }
};

} // namespace

TEST_F(TabViewTest, StartUpPageWithAGChordTypedInChordMode) {
    fresh_state();
    // 2 waits for a second digit: 3 would make 23, so it is the next string's.
    run_program(Script().keys("300023"));
    const short want[6] = {3, 2, 0, 0, 0, 3};
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[0][s], want[s]);
    // The digits go from string 5 down to string 0 on row 10. The step after the sixth lands on
    // the lower line's top string, row 14.
    EXPECT_EQ(y_cor, 14);
    SetCursorPos(x_cor, y_cor, 0);
    expect_golden_screen("display/golden/startup_g_chord.txt");
}

TEST_F(TabViewTest, CellsShowFretsAndClearNonFrets) {
    struct Case {
        short value;
        const char *drawn;
        short after;
    } cases[] = {
        {7, "──7", 7},
        {0, "──0", 0},
        {12, "─12", 12},
        {21, "─21", 21},
        {25, "───", NO_NOTE},
        {39, "───", NO_NOTE},
        {45, "───", 45},
        {NO_NOTE, "───", NO_NOTE},
        {SPACE_MARK, "───", SPACE_MARK},
    };
    // Cell 5 covers columns 22 to 24 (7 + 3 * 5) and string 2 is on row 8. Print_Tab changes the
    // song too: 25 and 39 become NO_NOTE, while 45 and SPACE_MARK draw as empty but keep their
    // values.
    for (const Case &c : cases) {
        TAB[5][2] = c.value;
        Print_Tab();
        EXPECT_EQ(screen_text(22, 8, 3), c.drawn) << c.value;
        EXPECT_EQ(TAB[5][2], c.after) << c.value;
        EXPECT_EQ(screen_attr(24, 8), 15);
    }
}

TEST_F(TabViewTest, TwoDigitFretsAndTheirRedraw) {
    at(9, 6);
    run_loop(Script().keys("15"));
    EXPECT_EQ(TAB[0][4], 15);
    EXPECT_EQ(screen_text(7, 6, 3), "─15");
    at(12, 6);
    run_loop(Script().keys("25"));
    EXPECT_EQ(TAB[1][4], 2) << "25 is no fret: the 5 is the next string's";
    EXPECT_EQ(TAB[1][3], 5);
    EXPECT_EQ(screen_text(10, 6, 3), "──2");
    at(15, 6);
    // Right cannot be a second digit, so the 1 is stored alone, the cursor steps down to row 7,
    // and only then does Right move it from 15 to 18.
    run_loop(Script().key('1').key(KEY_RIGHT));
    EXPECT_EQ(TAB[2][4], 1);
    EXPECT_EQ(x_cor, 18) << "the key after 1 is acted on";
    EXPECT_EQ(y_cor, 7);
}

TEST_F(TabViewTest, FretEntryRaisesTheSongLength) {
    at(9, 5, 13); // song column 286 on the upper line
    run_loop(Script().key('4'));
    EXPECT_EQ(session().num_chords, 286);
    // This is song column 4, below the 286 already recorded, so the length must not drop.
    at(21, 5, 0);
    run_loop(Script().key('4'));
    EXPECT_EQ(session().num_chords, 286);
}

TEST_F(TabViewTest, NothingPastTheLastSongColumn) {
    at(51, 14, 18); // lower tab line 19, song column 432
    run_loop(Script().key('7').key('1'));
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[431][s], NO_NOTE);
    EXPECT_EQ(session().num_chords, 10);
    // Line 19 shows 14 cells; its text rows stop at 42 characters.
    EXPECT_EQ(screen_text(7, 14, 42), [] {
        std::string s;
        for (int i = 0; i < 42; i++) s += "─";
        return s;
    }());
    // Fourteen cells end at column 48; the other 24 characters of the 66-character row stay blank.
    EXPECT_EQ(screen_text(49, 14, 24), std::string(24, ' '));
}

TEST_F(TabViewTest, LineNumberRepairsTheBorder) {
    cur_Tab_line = 9;
    Setup_Page();
    EXPECT_EQ(screen_text(9, 23, 8), "Line: 10");
    cur_Tab_line = 8;
    Print_Tab();
    // The new text is one character shorter, so column 16 must get back both the border glyph and
    // its attribute.
    EXPECT_EQ(screen_text(9, 23, 8), "Line: 9═");
    EXPECT_EQ(screen_attr(16, 23), 15);
    EXPECT_EQ(screen_attr(9, 23), 14);
    EXPECT_EQ(screen_text(49, 23, 11), "Mode: Chord");
    EXPECT_EQ(screen_attr(49, 23), 5);
}

TEST_F(TabViewTest, MeasureBarsByPosition) {
    struct Case {
        short x, y, line;
        int column;    // song column recorded
        int glyph_col; // screen column of the glyph drawn at once, or -1
        int glyph_top; // its top row
        const char *glyph;
    } cases[] = {
        {30, 7, 2, 51, 30, 5, "┬││││┴"}, {9, 16, 0, 22, 6, 14, "┌││││└"},
        {72, 5, 0, 21, 73, 5, "┐││││┘"}, {72, 11, 0, 21, 73, 14, "┐││││┘"},
        {30, 11, 0, 7, -1, 0, ""},       {30, 4, 0, 7, -1, 0, ""},
    };
    for (const Case &c : cases) {
        start_editor();
        at(c.x, c.y, c.line);
        Print_Tab();
        run_loop(Script().key(KEY_ALT_M));
        for (int s = 0; s < 6; s++) {
            EXPECT_EQ(TAB[c.column][s], BAR_MARK) << c.x << "," << c.y;
        }
        if (c.glyph_col >= 0) {
            EXPECT_EQ(column_glyphs(c.glyph_col, c.glyph_top), c.glyph);
        }
    }
    // A bar recorded from a text row shows at the next redraw.
    Print_Tab();
    EXPECT_EQ(column_glyphs(30, 5), "┬││││┴");
}

TEST_F(TabViewTest, OpeningBarOnlyOnTheFirstLine) {
    EXPECT_EQ(column_glyphs(6, 5), "┌││││└");
    cur_Tab_line = 1;
    Print_Tab();
    EXPECT_EQ(column_glyphs(6, 5), "      ");
}

TEST_F(TabViewTest, DeleteClearsACellThenTheColumn) {
    TAB[2][3] = 5;
    TAB[2][1] = 7;
    TAB[3][0] = 9;
    at(15, 7);
    run_loop(Script().key(KEY_DELETE));
    EXPECT_EQ(TAB[2][3], NO_NOTE);
    EXPECT_EQ(TAB[2][1], 7);
    // The cell is already empty, so this Delete takes out column 2 whole, including the 7 on
    // string 1, and later columns move one left.
    run_loop(Script().key(KEY_DELETE));
    EXPECT_EQ(TAB[2][0], 9) << "the next column closed up";
    EXPECT_EQ(TAB[2][1], NO_NOTE);
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[431][s], NO_NOTE);
}

TEST_F(TabViewTest, DeleteOnTextRowsChangesNothing) {
    TAB[2][5] = 5;
    Lyric[14] = 'a';
    _7th[14] = 'b';
    // Rows 4 and 13 are the 7th rows of the two lines, 11 and 20 their lyric rows.
    for (short y : {4, 11, 13, 20}) {
        at(15, y);
        run_loop(Script().key(KEY_DELETE));
    }
    EXPECT_EQ(TAB[2][5], 5);
    EXPECT_EQ(TAB[3][0], NO_NOTE);
    EXPECT_EQ(Lyric[14], 'a');
    EXPECT_EQ(_7th[14], 'b');
}

TEST_F(TabViewTest, SpaceThenDeleteRestoresTheSong) {
    for (int c = 0; c < NUM_COLUMNS; c++) TAB[c][c % 6] = (short)(c % 20);
    // S pushes the last column off the end, so the round trip below needs column 431 empty.
    for (auto cell : TAB[431]) cell = NO_NOTE;
    const Song before = edited_song();
    at(30, 8, 3);
    run_loop(Script().key('S'));
    EXPECT_EQ(TAB[73][0], SPACE_MARK);
    // The old column 73 held fret 13 (73 % 20) on string 1 (73 % 6).
    EXPECT_EQ(TAB[74][73 % 6], 73 % 20);
    // One Delete is enough here: a space column goes at once, without a first press to clear the
    // cell.
    run_loop(Script().key(KEY_DELETE));
    EXPECT_TRUE(edited_song() == before);
}

TEST_F(TabViewTest, SpaceOnTheLastColumnOnlyMarksIt) {
    TAB[430][2] = 4;
    at(48, 14, 18); // song column 431
    // No column follows 431, so nothing is shifted and the mark replaces what was there.
    run_loop(Script().key('s'));
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[431][s], SPACE_MARK);
    EXPECT_EQ(TAB[430][2], 4);
}

TEST_F(TabViewTest, LyricAnd7thTyping) {
    at(7, 11, 2);
    run_loop(Script().keys("ab"));
    EXPECT_EQ(Lyric[132], 'a');
    EXPECT_EQ(Lyric[133], 'b');
    EXPECT_EQ(x_cor, 9);
    EXPECT_EQ(screen_attr(7, 11), 14);
    at(20, 13, 2);
    run_loop(Script().key('~'));
    EXPECT_EQ(_7th[66 * 3 + 13], '~');
    // Backspace moves back; the character stays until typed over.
    at(7, 20, 0);
    // The cursor goes 7, 8, 9, back to 8, where z replaces y, then 9, 8, 7; the last Backspace
    // finds it at the row's first character and leaves it there.
    run_loop(Script().keys("xy").key(8).key('z').key(8).key(8).key(8));
    EXPECT_EQ(Lyric[66], 'x');
    EXPECT_EQ(Lyric[67], 'z');
    EXPECT_EQ(x_cor, 7);
}

TEST_F(TabViewTest, TheEndOfATextRow) {
    at(72, 11);
    run_loop(Script().key('q'));
    EXPECT_EQ(Lyric[65], 'q');
    EXPECT_EQ(x_cor, 73);
    // From 73, just past the last character, Backspace goes to the first cell of the top string,
    // not back to 72.
    run_loop(Script().key(8));
    EXPECT_EQ(x_cor, 9);
    EXPECT_EQ(y_cor, 5);
    EXPECT_EQ(Lyric[64], ' ');
}

TEST_F(TabViewTest, TextPastTheSongIsIgnored) {
    at(48, 20, 18); // lower line 19: index 1254 + 41 = 1295
    // 432 columns of three characters make 1296, so k takes the last index, 1295. The l has no
    // place to go and the cursor stays at 49.
    run_loop(Script().key('k').key('l'));
    EXPECT_EQ(Lyric[1295], 'k');
    EXPECT_EQ(x_cor, 49);
}

TEST_F(TabViewTest, MenuBarWalk) {
    run_loop(Script().key(KEY_ALT_F).key(KEY_LEFT));
    // Attribute 36 marks the highlighted name and 113 a plain one. Left from the first name wraps
    // to the last, and Right wraps back.
    EXPECT_EQ(screen_attr(26, 0), 36) << "Left on File highlights Preferences";
    EXPECT_EQ(screen_attr(1, 0), 113);
    run_loop(Script().key(KEY_ALT_P).key(KEY_RIGHT));
    EXPECT_EQ(screen_attr(1, 0), 36);
    run_loop(Script().key(KEY_ALT_D).key(KEY_UP));
    EXPECT_EQ(screen_attr(8, 0), 36) << "Up does nothing on the bar";
    run_loop(Script().key(KEY_ALT_T).key(KEY_DOWN));
    EXPECT_EQ(screen_text(21, 2, 11), "Staff-->Tab") << "Down opens the pull-down";
    // Esc leaves the menu, so the Right after it no longer walks the bar, and row 2 shows the
    // frame again.
    run_loop(Script().key(KEY_ALT_T).key(27).key(KEY_RIGHT));
    EXPECT_EQ(screen_attr(18, 0), 113) << "Esc redraws the page";
    EXPECT_EQ(screen_text(21, 2, 11), "═══════════");
}

// The bottom border: a note and the file name keep to their places, so
// "Line:", "Mode:" and the tuning stay readable; short ones look as they
// always did.
TEST_F(TabViewTest, NotesAndNamesFitTheBorder) {
    // Read before a note is drawn, this is the part of the border each note must leave intact.
    const std::string mode = screen_text(49, 23, 26);
    const struct {
        // A 39-character note from column 7 ends at 45, short of the mode at 49. A 70-character
        // one would run over it, so it moves to row 24; one too long even for that is cut after a
        // whole item.
        const char *note;
        int row, col; // where the note's text starts
        const char *shown;
    } notes[] = {
        {"Wrote song.mid", 23, 7, "Wrote song.mid"},
        {"Read 245 systems, skipped 1 (lines 1-6)", 23, 7,
         "Read 245 systems, skipped 1 (lines 1-6)"},
        {"Read 245 systems, 8 numbers in notes not read as frets (lines 245-250)", 24, 1,
         "Read 245 systems, 8 numbers in notes not read as frets (lines 245-250)"},
        {"Read 245 systems, 8 numbers in notes not read as frets, skipped 12 (lines 40-57, "
         "70, 245-250)",
         24, 1, "Read 245 systems, 8 numbers in notes not read as frets, ..."},
    };
    for (const auto &n : notes) {
        SCOPED_TRACE(n.note);
        // Redrawing the page first keeps the previous case's note from showing through.
        Setup_Page();
        set_border_note("%s", n.note);
        draw_border_note();
        EXPECT_EQ(screen_text(n.col, n.row, (int)strlen(n.shown)), n.shown);
        EXPECT_EQ(screen_text(49, 23, 26), mode);
        if (n.row == 23) {
            // " note " from column 6, exactly as it always was.
            EXPECT_EQ(screen_text(n.col - 1, 23, 1), " ");
            EXPECT_EQ(screen_text(n.col + (int)strlen(n.shown), 23, 1), " ");
        }
    }

    const struct {
        // The name has 24 columns, from 50 to 73. The long one loses its directory, then its
        // middle: 13 characters, three dots and the last 8 make 24.
        const char *name, *shown;
    } names[] = {
        {"song.gtr", "song.gtr"},
        {"exactly_twenty_four.gtr", "exactly_twenty_four.gtr"},
        {"../web/tarrega_capricho_arabe.gtr", "tarrega_capri...rabe.gtr"},
    };
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        snprintf(session().fil_name, sizeof session().fil_name, "%s", n.name);
        Setup_Page();
        // The padding with spaces proves that nothing of an earlier, longer name remains.
        EXPECT_EQ(screen_text(50, 22, 24), n.shown + std::string(24 - strlen(n.shown), ' '));
        EXPECT_EQ(screen_char(75, 22), 186) << "the frame";
    }
}
