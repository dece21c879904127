// Entering and taking out staff notes, and the staff cursor's scrolling.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"

#include "display/graph.h"
#include "editor/tool.h"

#include <array>
#include <initializer_list>
#include <string>

namespace {

using Column = std::array<short, 5>;

constexpr uint8_t RED = 4;
// Both messages must match the screen letter for letter, as the tests compare a cut of the same
// length.
const std::string FULL = "Can't have more then 5 notes per chord!";
const std::string NO_SHARP = "Can't have a sharp for that note!";

// Tests write the staff table directly, run keys through the real loop, then read table and screen
// back. The cursor and the line shown are globals, so a test sets them before its keys.
class StaffEditTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        display = DISPLAY_STAFF;
    }
    // Replaces the whole column: slots not given become empty, so put(2, {}) clears it. It takes
    // at most five values and does not sort them, so callers give pitches in rising order.
    static void put(int column, std::initializer_list<short> pitches) {
        int i = 0;
        for (short p : pitches) test_chords[column][i++] = p;
        while (i < 5) test_chords[column][i++] = NO_NOTE;
    }
    static Column col(int column) {
        Column c;
        for (int i = 0; i < 5; i++) c[i] = test_chords[column][i];
        return c;
    }
    static Column notes(std::initializer_list<short> pitches) {
        Column c;
        c.fill(NO_NOTE);
        int i = 0;
        for (short p : pitches) c[i++] = p;
        return c;
    }
    // Keys with the cursor on song column `column` of the line shown, row `row`.
    static RunResult keys_at(int column, int row, const Script &script) {
        x_cor = (short)(9 + 3 * (column - 22 * cur_Sta_line));
        y_cor = (short)row;
        return run_loop(script);
    }
};

TEST_F(StaffEditTest, EachRowEntersItsNaturalAndItsSharp) {
    const short natural[] = {34, 32, 31, 29, 27, 25, 24, 22, 20, 19, 17, 15, 13, 12, 10, 8, 7, 5};
    // Indexed by row - 3 like the naturals. Each sharp is its natural plus one; 0 marks a row
    // where the key is refused.
    const short sharp[] = {0, 33, 0, 30, 28, 26, 0, 23, 21, 0, 18, 16, 14, 0, 11, 9, 0, 6};
    for (int row = 3; row <= 20; row++) {
        SCOPED_TRACE(row);
        put(2, {});
        keys_at(2, row, Script().key(' '));
        EXPECT_EQ(col(2), notes({natural[row - 3]}));
        put(2, {});
        // The second key answers the message that a row without a sharp puts up.
        keys_at(2, row, Script().key('3').key('x'));
        if (sharp[row - 3])
            EXPECT_EQ(col(2), notes({sharp[row - 3]}));
        else
            EXPECT_EQ(col(2), notes({})) << "no sharp on this row";
        EXPECT_EQ(y_cor, row);
    }
}

TEST_F(StaffEditTest, NaturalThenSharpMakeASortedChordWithARedG) {
    keys_at(2, 16, Script().key(' '));
    EXPECT_EQ(col(2), notes({12}));
    // Two rows up from E is the G row, where '3' enters 16, the natural 15 plus one.
    keys_at(2, 16, Script().key(KEY_UP).key(KEY_UP).key('3'));
    EXPECT_EQ(col(2), notes({12, 16}));
    EXPECT_EQ(screen_text(13, 14, 3), "--G");
    // A sharp has the same letter and row as its natural; only the colour tells them apart. The
    // letter is the last of the column's three cells, x 15 for column 2.
    EXPECT_EQ(screen_attr(15, 14), RED);
    EXPECT_EQ(screen_text(13, 16, 3), "--E");

    // Insertion keeps the order and lets a pitch in twice.
    keys_at(2, 19, Script().key(' ').key(KEY_UP).key(KEY_UP).key(KEY_UP).key(' '));
    EXPECT_EQ(col(2), notes({7, 12, 12, 16}));
}

TEST_F(StaffEditTest, SharpOnRowNineIsRefusedWithAMessage) {
    put(2, {24});
    // The script ends while the message is up, so its text is still on the screen to be read.
    RunResult r = keys_at(2, 9, Script().key('3'));
    EXPECT_TRUE(r.script_ran_out) << "the message waits for a key";
    EXPECT_EQ(screen_text(6, 22, (int)NO_SHARP.size()), NO_SHARP);
    EXPECT_EQ(col(2), notes({24}));

    // A key dismisses it and the page is whole again.
    keys_at(2, 9, Script().key('3').key('x').key(KEY_DOWN).key(' '));
    EXPECT_EQ(screen_text(6, 22, (int)NO_SHARP.size()), std::string(NO_SHARP.size(), ' '));
    EXPECT_EQ(col(2), notes({22, 24})) << "the loop goes on after the message";
}

// A column is full when no slot is empty, so five bar marks count like five notes. Each script
// stops at the message, and the column must be as it was.
TEST_F(StaffEditTest, FullColumnsAnswerBothKeysWithTheFullMessage) {
    struct Case {
        const char *what;
        Column before;
        int key;
    } cases[] = {
        {"five notes, natural", notes({5, 7, 8, 10, 12}), ' '},
        {"five notes, sharp", notes({5, 7, 8, 10, 12}), '3'},
        {"a bar column", {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK}, ' '},
        // The full test comes first: row 9 takes no sharp, yet the full message shows.
        {"five notes, sharp on row 9", notes({5, 7, 8, 10, 12}), '3'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 5; i++) test_chords[4][i] = c.before[i];
        keys_at(4, 9, Script().key(c.key));
        EXPECT_EQ(screen_text(6, 23, (int)FULL.size()), FULL);
        EXPECT_EQ(col(4), c.before);
    }
}

TEST_F(StaffEditTest, OpenedSpaceTakesNoNote) {
    put(4, {12});
    // 'S' pushes the note on to column 5 and fills the new column with space marks, which leave
    // Space no empty slot.
    keys_at(4, 14, Script().key('S').key(' '));
    EXPECT_EQ(col(4), (Column{SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK}));
    EXPECT_EQ(col(5), notes({12}));
    EXPECT_EQ(screen_text(6, 23, (int)FULL.size()), FULL);

    // Delete takes the space out again.
    keys_at(4, 14, Script().key(KEY_DELETE));
    EXPECT_EQ(col(4), notes({12}));
}

// A natural and its sharp share a row, so Delete goes by the colour of the letter under the
// cursor: on a red one it takes the sharp, elsewhere the natural.
TEST_F(StaffEditTest, DeleteTakesTheSharpOnARedLetterAndTheNaturalElsewhere) {
    put(3, {15, 16});
    keys_at(3, 14, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({15}));
    EXPECT_NE(screen_attr(18, 14), RED) << "the red mark goes with the sharp";
    EXPECT_EQ(screen_text(16, 14, 3), "--G");

    keys_at(3, 14, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({}));

    // A white cell means the natural; a column without it keeps its notes.
    put(3, {16});
    // Row 15 is the row of 13 and 14, so its cell is not red and the G# one row up must stay.
    keys_at(3, 15, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({16}));
    put(3, {10, 14});
    keys_at(3, 17, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({14}));

    // The lyric row stands for the pitches 3 and 4.
    put(3, {3, 4, 10});
    // One Delete takes the 3 and leaves the 4, as the natural goes on a cell that is not red.
    keys_at(3, 21, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({4, 10}));
}

TEST_F(StaffEditTest, PitchFiveOnRowTwentyCanBeSeenAndRemoved) {
    keys_at(3, 20, Script().key(' ').key('3'));
    EXPECT_EQ(col(3), notes({5, 6}));
    EXPECT_EQ(screen_text(16, 20, 3), "--A");
    // With both pitches in the column the sharp's red wins, so the first Delete takes 6 and the
    // second 5.
    EXPECT_EQ(screen_attr(18, 20), RED);

    keys_at(3, 20, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({5}));
    EXPECT_EQ(screen_text(16, 20, 3), "--A");
    EXPECT_NE(screen_attr(18, 20), RED);

    keys_at(3, 20, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({}));
    EXPECT_EQ(screen_text(16, 20, 3), "---");
}

TEST_F(StaffEditTest, PitchEnteredTwiceGoesWholeAndTheRestStaysInOrder) {
    put(3, {12, 12, 16});
    // One Delete takes out both 12s, and the 16 moves to the front slot.
    keys_at(3, 16, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({16}));
    // A second Delete must find the G#, not an empty column to delete.
    put(4, {20});
    keys_at(3, 14, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({}));
    // Had column 3 looked empty, Delete would have closed up and brought the 20 into it.
    EXPECT_EQ(col(4), notes({20}));
}

// The top row shows 34 and 35, though '3' enters no sharp there. The 33 belongs to the row below,
// so neither Delete may touch it.
TEST_F(StaffEditTest, RedDSharpOnTheTopRowIsTheOneRemoved) {
    put(3, {33, 34, 35});
    keys_at(3, 3, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({33, 34}));
    keys_at(3, 3, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({33}));
}

// Closing up moves every later staff column one to the left, up to the last, 431, which becomes
// empty. The tab stays where it is.
TEST_F(StaffEditTest, DeleteOnAnEmptyColumnClosesUp) {
    put(4, {20});
    put(5, {22, 23});
    put(431, {30});
    TAB[4][0] = 5;
    // The lyric has three characters to a column: index 12 starts column 4, and 9 starts column 3.
    Lyric[12] = 'q';
    session().num_chords = 10;
    keys_at(3, 10, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({20}));
    EXPECT_EQ(col(4), notes({22, 23}));
    EXPECT_EQ(col(430), notes({30}));
    EXPECT_EQ(col(431), notes({}));
    EXPECT_EQ(TAB[4][0], 5);
    EXPECT_EQ(Lyric[9], 'q') << "the lyric moves with its notes";
    EXPECT_EQ(session().num_chords, 10);
    EXPECT_EQ(screen_text(16, 11, 3), "  C") << "redrawn";
}

TEST_F(StaffEditTest, RedMarksFollowTheNotesWhenColumnsMove) {
    put(4, {16});
    put(5, {15});
    // Column 3 is empty: Delete closes up, the G# moves to 3 and the G into
    // the G#'s old cell, where Delete must now find the natural.
    keys_at(3, 14, Script().key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({16}));
    EXPECT_EQ(screen_attr(18, 14), RED);
    EXPECT_NE(screen_attr(21, 14), RED);
    put(3, {});
    put(4, {16});
    put(5, {15});
    // All in one loop, so the second Delete meets the cell that was red a moment ago. A stale mark
    // there would send it after a G# and leave the G.
    keys_at(3, 14, Script().key(KEY_DELETE).key(KEY_RIGHT).key(KEY_DELETE));
    EXPECT_EQ(col(3), notes({16}));
    EXPECT_EQ(col(4), notes({}));

    // Space insertion moves them the other way.
    put(6, {16});
    // The G# goes from column 6 to 7, so its red must go from x 27 to x 30.
    keys_at(6, 14, Script().key('s'));
    EXPECT_NE(screen_attr(27, 14), RED);
    EXPECT_EQ(screen_attr(30, 14), RED);
}

// Delete neither empties a bar column nor closes it up, so the note after it stays in column 3.
TEST_F(StaffEditTest, BarColumnIsLeftByDelete) {
    put(2, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    put(3, {12});
    keys_at(2, 10, Script().key(KEY_DELETE));
    EXPECT_EQ(col(2), (Column{BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK}));
    EXPECT_EQ(col(3), notes({12}));
    EXPECT_EQ(screen_char(15, 10), 179);
}

TEST_F(StaffEditTest, ABarTakenOutLeavesAColumnThatCanBeDeleted) {
    // RecordMeasure works at the cursor, and x 15 is column 2.
    x_cor = 15;
    y_cor = 10;
    RecordMeasure();
    put(3, {12});
    keys_at(2, 10, Script().key(8));
    EXPECT_EQ(col(2), notes({})) << "Backspace takes the bar out and empties the column";
    EXPECT_NE(screen_char(15, 10), 179);
    // It takes two keys: Backspace leaves an empty column in place, and only then does Delete
    // bring the next one in.
    keys_at(2, 10, Script().key(KEY_DELETE));
    EXPECT_EQ(col(2), notes({12})) << "the emptied column goes like any empty one";
}

TEST_F(StaffEditTest, BackspaceGoesByTheStaffsOwnBar) {
    // Column 0, where the tab holds the opening bar: E, G and B, then
    // Backspace on B works as Delete and the other notes stay.
    ASSERT_EQ(TAB[0][0], BAR_MARK);
    keys_at(0, 16, Script().key(' '));
    keys_at(0, 14, Script().key(' '));
    keys_at(0, 12, Script().key(' '));
    EXPECT_EQ(col(0), notes({12, 15, 19}));
    keys_at(0, 12, Script().key(8));
    EXPECT_EQ(col(0), notes({12, 15}));
    EXPECT_EQ(TAB[0][0], BAR_MARK) << "the staff showed no bar to take out";
    keys_at(0, 14, Script().key(KEY_DELETE));
    EXPECT_EQ(col(0), notes({12}));

    // A bar only the staff holds (an opened staff song): Backspace takes it
    // out and leaves the tab alone.
    put(5, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    TAB[5][0] = 7;
    keys_at(5, 10, Script().key(8));
    EXPECT_EQ(col(5), notes({}));
    EXPECT_EQ(TAB[5][0], 7);

    // What a file may hold: notes beside a taken-out bar close up in order.
    put(6, {BAR_REMOVED, 15, 19, BAR_MARK});
    // Row 10 stands for 22, which the column does not hold, so no note goes; the marks are dropped
    // and the notes move to the front.
    keys_at(6, 10, Script().key(KEY_DELETE));
    EXPECT_EQ(col(6), notes({15, 19}));
}

TEST_F(StaffEditTest, EditingRaisesNumChords) {
    cur_Sta_line = 2;
    keys_at(50, 12, Script().key(' '));
    EXPECT_EQ(col(50), notes({19}));
    EXPECT_EQ(session().num_chords, 50);
    put(60, {12});
    // Row 5 has no note in this column, so Delete removes nothing, yet the count still rises to
    // the column worked on.
    keys_at(60, 5, Script().key(KEY_DELETE));
    EXPECT_EQ(session().num_chords, 60);
}

TEST_F(StaffEditTest, PlacesPastTheSongChangeNothing) {
    cur_Sta_line = 19;
    put(431, {12});
    x_cor = 51; // song column 432
    y_cor = 16;
    RunResult r = run_loop(Script().key(' ').key('3').key(KEY_DELETE).key('s'));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(col(431), notes({12}));
    EXPECT_EQ(session().num_chords, 10);
}

// At either end the line changes and the cursor lands on row 3. On the last line Down still goes
// to row 3, but the line stays.
TEST_F(StaffEditTest, UpAndDownMoveAndScrollAtTheEnds) {
    struct Case {
        const char *what;
        short row, line;
        int key;
        short to_row, to_line;
    } cases[] = {
        {"up a row", 10, 4, KEY_UP, 9, 4},
        {"down to the lyric row", 20, 4, KEY_DOWN, 21, 4},
        {"up on row 3 of line 0 stays", 3, 0, KEY_UP, 3, 0},
        {"up on row 3 scrolls back", 3, 4, KEY_UP, 3, 3},
        {"down from the lyric row scrolls on", 21, 5, KEY_DOWN, 3, 6},
        {"down from the lyric row of line 19", 21, 19, KEY_DOWN, 3, 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cur_Sta_line = c.line;
        x_cor = 12;
        y_cor = c.row;
        run_loop(Script().key(c.key));
        EXPECT_EQ(y_cor, c.to_row);
        EXPECT_EQ(cur_Sta_line, c.to_line);
        EXPECT_EQ(x_cor, 12);
    }
}

TEST_F(StaffEditTest, ScrollingRedrawsTheFrameOnlyWhenTheLineChanges) {
    struct Case {
        const char *what;
        short row, line;
        int key;
        bool redrawn;
    } cases[] = {
        {"up on row 3 of line 0", 3, 0, KEY_UP, false},
        {"down from row 21 of line 19", 21, 19, KEY_DOWN, false},
        {"up on row 3 of line 1", 3, 1, KEY_UP, true},
        {"down from row 21 of line 0", 21, 0, KEY_DOWN, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cur_Sta_line = c.line;
        x_cor = 12;
        y_cor = c.row;
        // The marks must go in after the page is drawn and before the loop takes its key, which
        // run_loop leaves no room for. They survive unless the frame is drawn again. The arrays
        // take the row first, screen_char the x.
        run_with(Script().key(c.key), [] {
            Setup_Page();
            screen.ch[22][30] = 'Z'; // inside the frame, where the staff draws nothing
            screen.attr[20][33] = RED;
            main_loop();
        });
        EXPECT_EQ(screen_char(30, 22) != 'Z', c.redrawn);
        EXPECT_EQ(screen_attr(33, 20) != RED, c.redrawn) << "red marks go with the frame";
        // The status counts lines from one, and it must be right whether or not the frame was
        // redrawn.
        std::string status = "Line: " + std::to_string(cur_Sta_line + 1);
        EXPECT_EQ(screen_text(9, 23, (int)status.size()), status);
    }
}

TEST_F(StaffEditTest, ScrollingKeepsTheFileNameShown) {
    strcpy(session().fil_name, "SONG.gtr");
    cur_Sta_line = 2;
    y_cor = 3;
    run_loop(Script().key(KEY_UP));
    EXPECT_EQ(cur_Sta_line, 1);
    EXPECT_EQ(screen_text(50, 22, 8), "SONG.gtr");
}

TEST_F(StaffEditTest, NoteKeysInTheTabViewDelete) {
    display = DISPLAY_TAB;
    TAB[1][5] = 3;
    x_cor = 12;
    y_cor = 5;
    // Called directly, not through the loop. In the tab view it clears the fret under the cursor,
    // here the top string of column 1, and enters nothing on the staff.
    add_stff_note(0);
    EXPECT_EQ(TAB[1][5], NO_NOTE);
    EXPECT_EQ(col(1), notes({}));
}

} // namespace
