// The key loop: what each key does to the tables and the cursor.
#include "display/geometry.h"
#include "support/harness.h"

#include "console/message.h"
#include "display/graph.h"
#include "editor/cursor_pos.h"
#include "editor/tool.h"
#include "session/session.h"

#include <string>

namespace {

// Checks single keys against the tables, the cursor and the way the program ends. Most cases run
// the main loop from a given position, while a few call the key reader or the whole program
// directly. Positions are screen column, row and first line in view, with song column n of a line
// at x = 9 + 3n. The tables, mode and view are globals, so a test that needs a clean start between
// its steps resets them itself.
class KeyLoopTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    static Pos move(Pos from, const Script &keys) { return move_cursor(from, keys); }
};

} // namespace

// Right and Left stay on their line and wrap at its ends, while Up and Down pass over the text
// rows from one line's strings to the next. Off the last row in view they scroll by one line, so
// {12, 19, 3} becomes {12, 14, 4}. At the first and last lines the view stays.
TEST_F(KeyLoopTest, CursorKeysMoveWrapAndScrollTheTabView) {
    expect_moves({
        {"Right wraps on the line", {72, 7, 0}, KEY_RIGHT, {9, 7, 0}},
        {"Left wraps on the line", {9, 7, 3}, KEY_LEFT, {72, 7, 3}},
        {"Right moves a cell", {30, 7, 0}, KEY_RIGHT, {33, 7, 0}},
        {"Down from the low string to the lower line", {9, 10, 0}, KEY_DOWN, {9, 14, 0}},
        {"Up from the lower line's top string", {9, 14, 0}, KEY_UP, {9, 10, 0}},
        {"Down on row 19 scrolls", {12, 19, 3}, KEY_DOWN, {12, 14, 4}},
        {"Down on row 19 of the last lines", {12, 19, 18}, KEY_DOWN, {12, 14, 18}},
        {"Up on row 5 of line 0 stays", {9, 5, 0}, KEY_UP, {9, 5, 0}},
        {"Up on row 5 scrolls back", {9, 5, 3}, KEY_UP, {9, 10, 2}},
        {"Down from the lyric row 11", {9, 11, 0}, KEY_DOWN, {9, 14, 0}},
        {"Up from the 7th-line row 13", {9, 13, 0}, KEY_UP, {9, 10, 0}},
        {"Up on row 4 as on row 5", {9, 4, 3}, KEY_UP, {9, 10, 2}},
        {"Down from the lyric row 20 scrolls", {9, 20, 1}, KEY_DOWN, {9, 14, 2}},
    });
}

TEST_F(KeyLoopTest, ColumnSnapsBackToACellAfterTextRows) {
    // A lyric cursor at column 7 stands on column 9 after the next key on a string row.
    EXPECT_EQ(move({7, 11, 0}, Script().key(KEY_UP).key(KEY_UP)), (Pos{9, 9, 0}));
    EXPECT_EQ(move({8, 14, 0}, Script().key(KEY_DOWN)), (Pos{9, 15, 0}));
    // Up and Down go to the nearest string cell, here 39 for x 40 and 42 for x 41. This is not the
    // text cell rule that Tab follows, by which x 40 would lead to 42.
    EXPECT_EQ(move({40, 14, 0}, Script().key(KEY_DOWN)), (Pos{39, 15, 0}));
    EXPECT_EQ(move({41, 14, 0}, Script().key(KEY_DOWN)), (Pos{42, 15, 0}));
}

TEST_F(KeyLoopTest, FretEntryAdvancesByMode) {
    EXPECT_EQ(move({9, 8, 0}, Script().key('5')), (Pos{9, 9, 0}));
    EXPECT_EQ(TAB[0][2], 5);
    EXPECT_EQ(move({12, 10, 0}, Script().key('5')), (Pos{12, 14, 0}));
    EXPECT_EQ(move({12, 19, 0}, Script().key('7')), (Pos{12, 14, 1}));
    EXPECT_EQ(TAB[23][0], 7);
    session().run_mode = SOLO_MODE;
    EXPECT_EQ(move({72, 7, 0}, Script().key('5')), (Pos{9, 16, 0})) << "on to the next line";
    EXPECT_EQ(TAB[21][3], 5);
}

// A typed fret leaves nothing for the loop to act on: the value Get_Opt
// gives back can never be taken for a key (25 was Ctrl+Y, redo). A key
// that makes no fret after 1 or 2 is still a key of its own.
TEST_F(KeyLoopTest, ATypedFretGivesTheLoopNoKey) {
    struct Case {
        const char *what;
        Script keys;
        short fret;
    } cases[] = {
        {"one digit", Script().key('5'), 5},
        {"two digits", Script().keys("15"), 15},
        {"1 before a letter", Script().keys("1x"), 1},
        {"2 before Ctrl+Y", Script().key('2').key(KEY_CTRL_Y), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Init_TAB();
        history_reset();
        reset_editing_state(); // no key left over from the case before
        x_cor = 9;
        y_cor = 8; // string 2 of song column 0
        // Starts at -1, so that the 0 expected below shows Get_Opt really returned it.
        short first = -1;
        run_with(c.keys, [&] { first = Get_Opt(); });
        EXPECT_EQ(first, 0);
        EXPECT_EQ(TAB[0][2], c.fret);
    }
    // The key after 1 is taken next, as itself: Ctrl+Y with nothing to redo.
    Init_TAB();
    history_reset();
    put_cursor({9, 8, 0});
    // The 5 moves the cursor to row 9 and the undo brings it back to row 8, so Up leads to row 7
    // and the 1 goes to string 3. That new fret leaves nothing to redo.
    run_loop(Script().key('5').key(KEY_CTRL_Z).key(KEY_UP).key('1').key(KEY_CTRL_Y));
    EXPECT_EQ(TAB[0][2], NO_NOTE) << "the 5 stays undone";
    EXPECT_EQ(TAB[0][3], 1);
}

TEST_F(KeyLoopTest, DigitThreeInTheTabViewIsOnlyAFret) {
    move({15, 7, 0}, Script().key('3'));
    EXPECT_EQ(TAB[2][3], 3);
    // The staff table has to stay empty: in this view the digit must not enter a note there as
    // well.
    for (int i = 0; i < 5; i++) EXPECT_EQ(test_chords[2][i], NO_NOTE);
}

TEST_F(KeyLoopTest, SpaceInTheTabViewDeletesLikeDelete) {
    TAB[3][2] = 4;
    move({18, 8, 0}, Script().key(' '));
    EXPECT_EQ(TAB[3][2], NO_NOTE);
}

TEST_F(KeyLoopTest, BackspaceTakesTheBarOutThenDeletes) {
    for (auto c : TAB[4]) c = BAR_MARK;
    move({21, 7, 0}, Script().key(8));
    EXPECT_EQ(TAB[4][0], BAR_REMOVED);
    EXPECT_EQ(TAB[4][3], NO_NOTE);
    for (int s : {1, 2, 4, 5}) EXPECT_EQ(TAB[4][s], BAR_MARK);
    EXPECT_NE(screen_char(21, 7), 179) << "no bar is drawn";
}

TEST_F(KeyLoopTest, BackspaceInTheStaffViewMarksBothTables) {
    display = DISPLAY_STAFF;
    x_cor = 21;
    y_cor = 10;
    // Sets the bar at the cursor, so x_cor must be on column 4 (x 21) and the staff view chosen
    // before the call.
    RecordMeasure();
    move({21, 10, 0}, Script().key(8));
    EXPECT_EQ(TAB[4][0], BAR_REMOVED);
    EXPECT_NE(test_chords[4][0], BAR_MARK);
}

// Ctrl+F on a note row is Alt+Q: it ends the program, asking first about
// unsaved changes; on a text row it is a control character text ignores.
TEST_F(KeyLoopTest, CtrlFQuitsAsAltQDoesOnNoteRows) {
    for (int quit : {KEY_CTRL_F, KEY_ALT_Q}) {
        SCOPED_TRACE(quit);
        Init_TAB();
        put_cursor({12, 7, 0});
        RunResult r = run_loop(Script().key(quit).key(KEY_RIGHT));
        EXPECT_TRUE(r.killed);
        EXPECT_EQ(x_cor, 12) << "nothing after the quit";
        // Unsaved work: the question first; Esc goes back to the song.
        put_cursor({12, 7, 0});
        r = run_loop(Script().key('5').key(KEY_UP).key(quit));
        EXPECT_TRUE(r.script_ran_out);
        bool asked = false;
        for (int row = 0; row < SCREEN_ROWS; row++)
            asked = asked || screen_text(row).find("Save changes?(y/n)") != std::string::npos;
        EXPECT_TRUE(asked);
        put_cursor({12, 7, 0});
        r = run_loop(Script().key('6').key(KEY_UP).key(quit).key(27).key(KEY_RIGHT));
        EXPECT_TRUE(r.script_ran_out);
        EXPECT_EQ(x_cor, 15);
        EXPECT_EQ(TAB[1][3], 6);
    }
    // On the lyric row it neither quits nor types.
    Init_TAB();
    put_cursor({9, 11, 0});
    RunResult r = run_loop(Script().key(KEY_CTRL_F).key(KEY_RIGHT));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(x_cor, 12);
    for (int i = 0; i < 6; i++) EXPECT_EQ(Lyric[i], ' ') << i;
}

TEST_F(KeyLoopTest, ControlKeysOnNoteRowsOpenTheMenuBar) {
    // Ctrl+B opens the bar on Display; Esc leaves it with the page redrawn.
    run_loop(Script().key(2).key(27).key(KEY_RIGHT));
    EXPECT_EQ(x_cor, 12);
    EXPECT_EQ(screen_attr(8, 0), 113);
}

TEST_F(KeyLoopTest, SKeysAreTextOnLyricRowsAndInsertOnNoteRows) {
    TAB[0][5] = 3;
    move({9, 11, 0}, Script().keys("Ss"));
    EXPECT_EQ(Lyric[2], 'S');
    EXPECT_EQ(Lyric[3], 's');
    EXPECT_EQ(TAB[0][5], 3);
    // On a string row the key opens a new column at the cursor: the 3 moves from column 0 to
    // column 1 and the gap is marked with SPACE_MARK.
    move({9, 5, 0}, Script().key('s'));
    EXPECT_EQ(TAB[0][5], SPACE_MARK);
    EXPECT_EQ(TAB[1][5], 3);
}

TEST_F(KeyLoopTest, DismissingAMessageWithAnArrowTakesTheWholeKey) {
    x_cor = 9;
    y_cor = 11;
    // The cursor waits on the lyric row, where a leftover half of the arrow key would show up as a
    // typed character. The x then has to be the first and only one, at index 9 - 7 = 2.
    run_with(Script().key(KEY_UP).key('x'), [] {
        wait_in();
        main_loop();
    });
    EXPECT_EQ(Lyric[2], 'x') << "the Up arrow's scan code must not be typed as H";
    EXPECT_EQ(x_cor, 10);
}

TEST_F(KeyLoopTest, ProgramStartsOnTheTabViewAndQuits) {
    fresh_state();
    // The end position also gives the starting one: a Right and a Down that end at x 12, row 6
    // must have begun at x 9, row 5.
    RunResult r = run_program(Script().key(KEY_RIGHT).key(KEY_DOWN).key(KEY_ALT_Q));
    EXPECT_TRUE(r.killed);
    EXPECT_EQ(x_cor, 12);
    EXPECT_EQ(y_cor, 6);
}

TEST_F(KeyLoopTest, WithoutSearchPrefTheProgramEndsAtStartUp) {
    fresh_state();
    // Has to stay in scope until the program has run, since the start-up is meant to take place in
    // this directory.
    Workdir empty(false);
    RunResult r = run_program(Script().key(KEY_RIGHT));
    EXPECT_TRUE(r.killed);
    EXPECT_NE(r.status, 0);
    std::string text = ExitMessage();
    // Only the first line of the message is compared; whatever follows it may change freely.
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "Fatal error opening file!!!!  Terminating program!");
}

// S and Delete move a column's lyric word and 7th-line mark with its frets,
// so a pull-off stays over the note it was written for.
TEST_F(KeyLoopTest, SAndDeleteCarryTheColumnsTextWithIt) {
    TAB[3][0] = 5;
    Lyric.put(9, "la");
    _7th.put(9, "p");
    move({12, 10, 0}, Script().key('S')); // song column 1, the low string
    EXPECT_EQ(TAB[4][0], 5);
    EXPECT_EQ(Lyric.run(12, 3), "la ");
    EXPECT_EQ(_7th.run(12, 3), "p  ");
    EXPECT_EQ(Lyric.run(9, 3), "   ") << "nothing is left behind";
    EXPECT_EQ(_7th.run(9, 3), "   ");
    EXPECT_EQ(TAB[1][0], SPACE_MARK);
    move({12, 10, 0}, Script().key(KEY_DELETE)); // the opened column closes up again
    EXPECT_EQ(TAB[3][0], 5);
    EXPECT_EQ(Lyric.run(9, 3), "la ");
    EXPECT_EQ(_7th.run(9, 3), "p  ");
}

// A names the chord of the cursor's column on the bottom border, from the
// tab's frets in the song's tuning or from the staff's pitches.
TEST_F(KeyLoopTest, ANamesTheCursorsChord) {
    const short c_major[6] = {NO_NOTE, 3, 2, 0, 1, 0}; // x32010, low string first
    for (int s = 0; s < 6; s++) TAB[2][s] = c_major[s];
    move({15, 9, 0}, Script().key('a'));
    EXPECT_NE(screen_text(23).find("Chord: C "), std::string::npos) << screen_text(23);
    edited_song().track().tuning[0] = 38; // drop D: a D on the low string
    TAB[2][0] = 0;
    move({15, 9, 0}, Script().key('A'));
    EXPECT_NE(screen_text(23).find("Chord: C/D"), std::string::npos) << screen_text(23);
    move({18, 9, 0}, Script().key('a')); // an empty column
    EXPECT_NE(screen_text(23).find("No chord to name in this column"), std::string::npos);
    EXPECT_EQ(TAB[2][1], 3) << "naming changes nothing";
}

namespace {

// A again on the same chord keeps its names one by one as the column's
// chord name; C types one; B opens the Bar dialog on the bar under the
// cursor. Each is drawn over the page's top border for the cursor's column.
TEST_F(KeyLoopTest, ChordNamesAndBarsAreKeptOnTheirColumns) {
    const short c_major[6] = {NO_NOTE, 3, 2, 0, 1, 0};
    for (int s = 0; s < 6; s++) TAB[2][s] = c_major[s];
    move({15, 9, 0}, Script().key('a').key('a'));
    EXPECT_EQ(edited_song().at(2).marks().chord, "C");
    EXPECT_NE(screen_text(2).find(" C "), std::string::npos) << screen_text(2);
    const short f_sharp[6] = {2, 4, 4, 3, 2, 2};
    for (int s = 0; s < 6; s++) TAB[2][s] = f_sharp[s];
    move({15, 9, 0}, Script().key('a').key('a').key('a'));
    EXPECT_EQ(edited_song().at(2).marks().chord, "Gb") << "the other spelling, offered next";

    move({18, 9, 0}, Script().key('c').keys("G/B").key(KEY_ENTER));
    EXPECT_EQ(edited_song().at(3).marks().chord, "G/B");
    move({18, 9, 0}, Script().key('c').keys("x").key(KEY_ESC));
    EXPECT_EQ(edited_song().at(3).marks().chord, "G/B") << "Esc leaves it";
    move({18, 9, 0},
         Script().key('c').key(KEY_BACKSPACE).key(KEY_BACKSPACE).key(KEY_BACKSPACE).key(KEY_ENTER));
    EXPECT_EQ(edited_song().at(3).mark, 0) << "an empty name takes it away";

    // Column 4 a bar; the dialog on it from column 6: open yes, close x3.
    for (auto v : TAB[4]) v = BAR_MARK;
    move({27, 9, 0}, Script().key('b').key(KEY_RIGHT).key(KEY_DOWN).key('3').key(KEY_ENTER));
    EXPECT_TRUE(edited_song().at(4).marks().repeat_open);
    EXPECT_EQ(edited_song().at(4).marks().repeat_close, 3);
    EXPECT_NE(screen_text(2).find(":|x3 |:"), std::string::npos) << screen_text(2);
    for (int row : {7, 8})
        EXPECT_NE(screen_text(row).find(":\u2502:"), std::string::npos) << screen_text(row);
    EXPECT_EQ(screen_text(6).find(":"), std::string::npos) << "the dots on the middle strings";
    // Esc leaves the bar as it was.
    move({27, 9, 0}, Script().key('b').key(KEY_RIGHT).key(KEY_ESC));
    EXPECT_TRUE(edited_song().at(4).marks().repeat_open);
}

// A track laid by its own durations has its bars at columns of its own:
// the Bar dialog marks the bar of the same number there.
TEST_F(KeyLoopTest, TheBarDialogMarksEachTracksOwnBar) {
    Track eighths;
    for (int c = 0; c < 8; c++) eighths.edit(c)->tab[0] = 3;
    for (short &v : eighths.edit(8)->tab) v = BAR_MARK;
    for (short &v : eighths.edit(17)->tab) v = BAR_MARK;
    for (int c : {8, 17}) eighths.edit(c)->set_kind(ColumnKind::Bar);
    ASSERT_TRUE(edited_song().add_track(eighths));
    for (auto v : TAB[4]) v = BAR_MARK;
    for (auto v : TAB[9]) v = BAR_MARK;
    // The second bar of the first track (column 9), from column 10.
    move({39, 9, 0}, Script().key('b').key(KEY_DOWN).key('2').key(KEY_ENTER));
    EXPECT_EQ(edited_song().at(9).marks().repeat_close, 2);
    EXPECT_EQ(edited_song().track(1).at(17).marks().repeat_close, 2) << "its own second bar";
    EXPECT_EQ(edited_song().track(1).at(9).mark, 0);
}

} // namespace
