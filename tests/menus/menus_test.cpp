// The menu bar and the pull-down menus, by key and by mouse.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"

#include "display/graph.h"
#include "editor/tool.h"
#include "menus/menus.h"

namespace {

// Plays scripts of keys and clicks through run_loop, then checks what they left behind: characters
// and colour attributes on the screen, and the globals a menu choice changes, such as the view,
// the cursor, the run mode and the scroll line. A title key such as Alt+F only picks a title on
// the bar. Enter (13) drops its menu, arrows move in it and another Enter chooses. The globals
// carry over from one run_loop to the next, so a test that runs several scripts puts back what it
// depends on in between.
class MenusTest : public EditorTest {
  protected:
    // The base set-up has to come first: start_editor works on the state it prepares.
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    // The attribute of the first character of the item on `row` at `col`.
    int item_attr(int col, int row) { return screen_attr(col, row); }
};

} // namespace

TEST_F(MenusTest, PullDownsWrapExceptDisplay) {
    struct Case {
        int title_key;
        int moves_key;
        int col, row; // the item that ends selected
    } cases[] = {
        {KEY_ALT_F, KEY_UP, 5, 6},  // new -> exit
        {KEY_ALT_T, KEY_UP, 21, 6}, // Staff-->Tab -> Finger
        {KEY_ALT_P, KEY_UP, 29, 3}, // Transpose -> 7th Line
        {KEY_ALT_D, KEY_UP, 11, 2}, // Tab stays
    };
    for (const Case &c : cases) {
        run_loop(Script().key(c.title_key).key(13).key(c.moves_key));
        // Attribute 36 marks the selected item and 112 one that is not, so the colour alone tells
        // where the selection ended.
        EXPECT_EQ(item_attr(c.col, c.row), 36) << c.title_key;
    }
    run_loop(Script().key(KEY_ALT_F).key(13).key(KEY_UP).key(KEY_DOWN));
    EXPECT_EQ(item_attr(5, 2), 36) << "Down on exit wraps to new";
    EXPECT_EQ(item_attr(5, 6), 112);
    // Display's items are on rows 2 to 5. Three Downs from Tab reach Rhythm and the fourth has to
    // stay there; with wrapping it would be back on row 2.
    run_loop(Script().key(KEY_ALT_D).key(13).repeat(KEY_DOWN, 4));
    EXPECT_EQ(item_attr(11, 5), 36) << "Down on Rhythm stays";
    EXPECT_EQ(item_attr(11, 4), 112);
    EXPECT_EQ(screen_text(10, 1, 9), "╔═══════╗");
    EXPECT_EQ(screen_text(11, 3, 5), "Staff");
    EXPECT_EQ(screen_text(11, 4, 5), "Frets");
    EXPECT_EQ(screen_text(11, 5, 6), "Rhythm");
}

TEST_F(MenusTest, ClicksOutsideTheItemAreaChooseNothing) {
    // Border of the File and Tools boxes, the blank row of Display.
    struct Case {
        // box_left is the column of the open box's left edge, used below to find its corner.
        int key, col, row, box_left;
    } cases[] = {{KEY_ALT_F, 4, 3, 4},
                 {KEY_ALT_F, 14, 3, 4},
                 {KEY_ALT_F, 8, 7, 4},
                 {KEY_ALT_D, 12, 6, 10},
                 {KEY_ALT_T, 25, 7, 20}};
    for (const Case &c : cases) {
        // The round before ended with a menu still open, so each press gets a freshly started
        // editor.
        start_editor();
        RunResult r = run_loop(Script().key(c.key).key(13).click(c.col, c.row));
        EXPECT_TRUE(r.script_ran_out);
        EXPECT_EQ(display, DISPLAY_TAB);
        EXPECT_EQ(session().run_mode, CHORD_MODE);
        // 201 is the double-line top left corner in the PC character set, drawn on row 1 of an
        // open box.
        EXPECT_EQ(screen_char(c.box_left, 1), 201) << "the menu is still open";
    }
}

TEST_F(MenusTest, APressMadeOnTheBarChoosesAtTheFirstPoll) {
    // The click comes before the Enter that drops the menu, yet lands where the third Tools item
    // will be. The menu takes it as its choice, with no arrow or second Enter.
    run_loop(Script().key(KEY_ALT_T).click(22, 4).key(13));
    EXPECT_EQ(session().run_mode, SOLO_MODE);
    EXPECT_EQ(screen_text(49, 23, 11), "Mode: Solo ");
}

TEST_F(MenusTest, DisplayItemsSetTheViewAndHomeTheCursor) {
    // Start away from the home position 9,5, or a cursor that never moved would pass.
    x_cor = 30;
    y_cor = 16;
    run_loop(Script().key(KEY_ALT_D).key(13).key(13));
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(x_cor, 9);
    EXPECT_EQ(y_cor, 5);
    x_cor = 30;
    run_loop(Script().key(KEY_ALT_D).key(13).key(KEY_DOWN).key(13));
    EXPECT_EQ(display, DISPLAY_STAFF);
    EXPECT_EQ(x_cor, 9);
    x_cor = 30;
    run_loop(Script().key(KEY_ALT_D).key(13).key(27));
    EXPECT_EQ(display, DISPLAY_STAFF);
    EXPECT_EQ(x_cor, 30) << "Esc changes nothing";
}

TEST_F(MenusTest, ToolsMessages) {
    // The count alone does not bring the message: StaffToTabConvertsTheWholeSongAndSwitchesView
    // also sets it to 0, but has notes on the staff and converts them.
    session().num_chords = 0;
    run_loop(Script().key(KEY_ALT_T).key(13).key(13));
    EXPECT_EQ(screen_text(5, 24, 16), "No notes Loaded.");
    EXPECT_EQ(screen_attr(5, 24), 113);
    start_editor();
    display = DISPLAY_STAFF;
    Setup_Page();
    run_loop(Script().key(KEY_ALT_T).key(13).key(KEY_DOWN).key(13));
    EXPECT_EQ(screen_text(6, 23, 35), "Can only transpose from TAB display");
    EXPECT_EQ(display, DISPLAY_STAFF);
}

TEST_F(MenusTest, StaffToTabConvertsTheWholeSongAndSwitchesView) {
    // C major in column 1 and G major in column 12; num_chords as after a load.
    const short c_major[5] = {8, 12, 15, NO_NOTE, NO_NOTE};
    // Pitches count semitones from the open lowest string, so strings 0 to 4 are 0, 5, 10, 15 and
    // 19 when open. Pitch 7 is then string 1 at fret 2 (5 + 2), and the C major's 8 is string 1 at
    // fret 3.
    const short g_major[5] = {3, 7, 10, 15, 19};
    for (int i = 0; i < 5; i++) {
        test_chords[1][i] = c_major[i];
        test_chords[12][i] = g_major[i];
    }
    session().num_chords = 0;
    display = DISPLAY_STAFF;
    x_cor = 30;
    run_loop(Script().key(KEY_ALT_T).key(13).key(13));
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(x_cor, 9);
    EXPECT_EQ(TAB[1][1], 3);
    EXPECT_EQ(TAB[1][2], 2);
    EXPECT_EQ(TAB[1][3], 0);
    // A staff column holds five pitches at most, so one of the six strings stays empty, here the
    // highest.
    const short g_frets[6] = {3, 2, 0, 0, 0, NO_NOTE};
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[12][s], g_frets[s]) << "string " << s;
}

TEST_F(MenusTest, MenuBarPressesOpenTheirMenus) {
    // The columns come in pairs at the edges of each title's stretch of the bar: 5 still opens
    // File and 6 already Display, 16 and 17 part Display from Tools, 24 and 25 Tools from the last
    // menu, which reaches at least to column 60.
    struct Case {
        int col;
        int item_col, item_row;
        const char *first_item;
    } cases[] = {{3, 5, 2, "new"},         {5, 5, 2, "new"},           {6, 11, 2, "Tab"},
                 {16, 11, 2, "Tab"},       {17, 21, 2, "Staff-->Tab"}, {24, 21, 2, "Staff-->Tab"},
                 {25, 29, 2, "Transpose"}, {60, 29, 2, "Transpose"}};
    for (const Case &c : cases) {
        start_editor();
        run_loop(Script().click(c.col, 0));
        EXPECT_EQ(screen_text(c.item_col, c.item_row, (int)strlen(c.first_item)), c.first_item)
            << "press at column " << c.col;
        EXPECT_EQ(screen_attr(c.item_col, c.item_row), 36);
        EXPECT_EQ(screen_attr(1, 0), 113) << "the bar is not highlighted";
    }
}

TEST_F(MenusTest, BorderPressesScrollWithinTheirLimits) {
    // Row 2 scrolls one line back and row 23 one line on. The first line is 0; the last is 18 in
    // the tab view but 17 on the staff.
    struct Case {
        short view;
        short line;
        int row;
        short after;
    } cases[] = {
        {DISPLAY_TAB, 5, 2, 4},    {DISPLAY_TAB, 0, 2, 0},      {DISPLAY_TAB, 3, 23, 4},
        {DISPLAY_TAB, 18, 23, 18}, {DISPLAY_STAFF, 16, 23, 17}, {DISPLAY_STAFF, 17, 23, 17},
        {DISPLAY_STAFF, 1, 2, 0},
    };
    for (const Case &c : cases) {
        display = c.view;
        // Both views get the same line, so one table serves either; only the line of the view
        // shown is checked.
        cur_Tab_line = cur_Sta_line = c.line;
        x_cor = 30;
        y_cor = 7;
        run_loop(Script().click(c.view == DISPLAY_TAB ? 40 : 2, c.row));
        EXPECT_EQ(c.view == DISPLAY_TAB ? cur_Tab_line : cur_Sta_line, c.after)
            << "line " << c.line << " row " << c.row;
        EXPECT_EQ(x_cor, 30);
        EXPECT_EQ(y_cor, 7);
    }
    // A press outside the frame on row 23 scrolls as well.
    display = DISPLAY_TAB;
    cur_Tab_line = 2;
    run_loop(Script().click(2, 23));
    EXPECT_EQ(cur_Tab_line, 3);
}

TEST_F(MenusTest, PressesInTheMusicMoveTheCursorSnapped) {
    // Song columns stand three apart on the screen, from 9 to 72, and a press goes to the nearest:
    // 20 to 21, 31 to 30. Columns 7 and 73 are outside, though 73 is next to 72. Rows 3, 12 and 21
    // take the cursor on the staff but not in the tab.
    struct Case {
        short view;
        int col, row;
        short x, y; // -1: the cursor does not move
    } cases[] = {
        {DISPLAY_TAB, 8, 7, 9, 7},       {DISPLAY_TAB, 20, 11, 21, 11},
        {DISPLAY_TAB, 72, 19, 72, 19},   {DISPLAY_TAB, 30, 12, -1, -1},
        {DISPLAY_STAFF, 30, 12, 30, 12}, {DISPLAY_TAB, 7, 7, -1, -1},
        {DISPLAY_TAB, 73, 7, -1, -1},    {DISPLAY_STAFF, 30, 21, 30, 21},
        {DISPLAY_TAB, 30, 21, -1, -1},   {DISPLAY_STAFF, 30, 3, 30, 3},
        {DISPLAY_TAB, 30, 3, -1, -1},    {DISPLAY_TAB, 31, 4, 30, 4},
    };
    for (const Case &c : cases) {
        display = c.view;
        // No case ends at 45,8, so a press that should do nothing can be told from one that moved
        // the cursor.
        x_cor = 45;
        y_cor = 8;
        run_loop(Script().click(c.col, c.row));
        short wx = c.x < 0 ? 45 : c.x, wy = c.y < 0 ? 8 : c.y;
        EXPECT_EQ(x_cor, wx) << "press at " << c.col << "," << c.row << " view " << c.view;
        EXPECT_EQ(y_cor, wy) << "press at " << c.col << "," << c.row << " view " << c.view;
    }
}

TEST_F(MenusTest, ExitEndsTheProgram) {
    TAB[3][3] = 5; // unsaved work does not stop it
    // Up from the first item wraps to exit. The killed flag shows that the program ended by
    // itself, not because the keys ran out.
    RunResult r = run_loop(Script().key(KEY_ALT_F).key(13).key(KEY_UP).key(13));
    EXPECT_TRUE(r.killed);
}

TEST_F(MenusTest, TransposeFromTheTabViewFollowsTheTabAlone) {
    // A note only the staff holds is not the tab's: re-fingering drops it.
    test_chords[3][0] = 30;
    TAB[5][1] = 3;
    TAB[5][2] = 2;
    TAB[5][3] = 0;
    run_loop(Script().key(KEY_ALT_T).key(13).key(KEY_DOWN).key(13));
    // The pitches of the frets set above: 5 + 3 = 8, 10 + 2 = 12 and 15 + 0 = 15. The staff is
    // filled in from the tab, so column 3, with no frets, comes out empty.
    const short c_major[5] = {8, 12, 15, NO_NOTE, NO_NOTE};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(test_chords[3][i], NO_NOTE);
        EXPECT_EQ(test_chords[5][i], c_major[i]);
    }
    EXPECT_EQ(TAB[5][1], 3);
    EXPECT_EQ(TAB[5][2], 2);
    EXPECT_EQ(TAB[5][3], 0);
}
