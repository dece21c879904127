// The console primitives on the in-memory screen.
#include "support/harness.h"

#include "console/asm.h"
#include "console/term_input.h"

#include <utility>
#include <vector>

namespace {

// The helpers work as a pair: a test fills the screen with one character and colour, runs a
// primitive, and asks which cells differ. That also catches writes outside the expected area.
class ConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh_state(); }
    void TearDown() override { set_backend(nullptr); }

    void fill(uint8_t ch, uint8_t attr) {
        for (int r = 0; r < SCREEN_ROWS; r++)
            for (int c = 0; c < SCREEN_COLS; c++) {
                screen.ch[r][c] = ch;
                screen.attr[r][c] = attr;
            }
    }
    // Cells that are no longer (ch, attr).
    std::vector<std::pair<int, int>> changed(uint8_t ch, uint8_t attr) {
        // Pairs are (column, row), collected row by row, so an expected list must follow that
        // order. A cell rewritten with its old character and colour does not appear.
        std::vector<std::pair<int, int>> cells;
        for (int r = 0; r < SCREEN_ROWS; r++)
            for (int c = 0; c < SCREEN_COLS; c++)
                if (screen.ch[r][c] != ch || screen.attr[r][c] != attr) cells.push_back({c, r});
        return cells;
    }
};

TEST_F(ConsoleTest, WriteCharAttRunsAcrossRowsAndLeavesTheCursor) {
    SetCursorPos(0, 0, 0);
    // 2000 is 80 columns times 25 rows: the run must reach the last cell, yet leave the cursor at
    // its start.
    WriteCharAtt('#', 0x1f, 2000, 0);
    EXPECT_TRUE(changed('#', 0x1f).empty());
    EXPECT_EQ(GetCursorCol(0), 0);
    EXPECT_EQ(GetCursorRow(0), 0);

    // From mid-row it continues at the start of the next one.
    fill('.', 7);
    SetCursorPos(78, 3, 0);
    WriteCharAtt('x', 4, 4, 0);
    EXPECT_EQ(changed('.', 7),
              (std::vector<std::pair<int, int>>{{78, 3}, {79, 3}, {0, 4}, {1, 4}}));
}

TEST_F(ConsoleTest, BoxandBorderDrawsThePageFrame) {
    fill('.', 7);
    // The arguments are left, right, top, bottom: columns 4 to 75 and rows 2 to 23, in colour 15.
    BoxandBorder(4, 75, 2, 23, 15, 0);
    EXPECT_EQ(screen_char(4, 2), 201);
    EXPECT_EQ(screen_char(75, 2), 187);
    EXPECT_EQ(screen_char(4, 23), 200);
    EXPECT_EQ(screen_char(75, 23), 188);
    int horizontal = 0, vertical = 0, inside = 0;
    // The corners were checked above, so the edges are counted without them: 70 columns and 20
    // rows, each on two sides.
    for (int c = 5; c <= 74; c++)
        horizontal += (screen_char(c, 2) == 205) + (screen_char(c, 23) == 205);
    for (int r = 3; r <= 22; r++)
        vertical += (screen_char(4, r) == 186) + (screen_char(75, r) == 186);
    for (int r = 3; r <= 22; r++)
        for (int c = 5; c <= 74; c++) inside += screen_char(c, r) == ' ';
    EXPECT_EQ(horizontal, 2 * 70);
    EXPECT_EQ(vertical, 2 * 20);
    EXPECT_EQ(inside, 70 * 20);
    // Every cell of the box, border and inside, is in the box's colour;
    // nothing outside it is touched.
    EXPECT_EQ(changed('.', 7).size(), 72u * 22u);
    for (auto [c, r] : changed('.', 7)) EXPECT_EQ(screen_attr(c, r), 15) << c << "," << r;
    EXPECT_EQ(GetCursorCol(0), 75);
    EXPECT_EQ(GetCursorRow(0), 23);
}

TEST_F(ConsoleTest, BlankColBlanksInclusiveRowsAndNothingWhenReversed) {
    fill('x', 7);
    // Column 6, rows 5 to 20 with both ends included, which makes the 16 cells expected below.
    BlankCol(6, 5, 20, 15);
    auto cells = changed('x', 7);
    ASSERT_EQ(cells.size(), 16u);
    for (auto [c, r] : cells) {
        EXPECT_EQ(c, 6);
        EXPECT_TRUE(r >= 5 && r <= 20);
        EXPECT_EQ(screen_char(c, r), ' ');
        EXPECT_EQ(screen_attr(c, r), 15);
    }
    // Painted afresh, since the first call left 16 changed cells that would hide what the reversed
    // range does.
    fill('x', 7);
    BlankCol(6, 20, 5, 15);
    EXPECT_TRUE(changed('x', 7).empty());
}

TEST_F(ConsoleTest, WriteStringAttLeavesTheCursorAfterTheText) {
    SetCursorPos(9, 23, 0);
    WriteStringAtt("Mode: 7", 14, 0);
    EXPECT_EQ(screen_text(9, 23, 7), "Mode: 7");
    for (int c = 9; c < 16; c++) EXPECT_EQ(screen_attr(c, 23), 14);
    // Seven characters from column 9 end in column 15, so the cursor stands at 16.
    EXPECT_EQ(GetCursorCol(0), 16);
    EXPECT_EQ(GetCursorRow(0), 23);
}

TEST_F(ConsoleTest, CheckKeyFoldsTheByteStream) {
    EXPECT_EQ(CheckKey(), 0); // nothing typed: no wait, no key
    ushort keys[4] = {};
    RunResult r = run_with(Script().key(KEY_UP).key('a').key(3).key(KEY_ALT_Q), [&] {
        for (ushort &k : keys) k = CheckKey();
    });
    EXPECT_FALSE(r.script_ran_out);
    // Compared with plain numbers rather than the KEY_ names, which pins the values of the codes
    // themselves.
    EXPECT_EQ(keys[0], 272);
    EXPECT_EQ(keys[1], 97);
    EXPECT_EQ(keys[2], 3);
    EXPECT_EQ(keys[3], 216);
}

TEST_F(ConsoleTest, TerminalKeysReachCheckKeyAsKeyCodes) {
    // What a terminal sends, through the decoder, into the console.
    InputDecoder d;
    // One literal for each key. An escape before q must arrive as Alt-Q, and the byte 0x7f as 8.
    d.feed("\x1b[A"
           "a"
           "\x03"
           "\x1bq"
           "\x7f"
           "\x1b[3~",
           0);
    for (const TermEvent &e : d.take()) console_push_bytes(e.bytes.data(), (int)e.bytes.size());
    // Reading until CheckKey returns 0 empties the queue, so a surplus key would lengthen the list
    // and fail the comparison.
    std::vector<ushort> keys;
    while (ushort k = CheckKey()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<ushort>{KEY_UP, 'a', 3, KEY_ALT_Q, 8, KEY_DELETE}));
}

TEST_F(ConsoleTest, MousePosReportsThePressesSinceTheLastQuestionAsOne) {
    console_push_click(3, 4);
    console_push_click(10, 2);
    console_push_click(33, 7);
    // 999 is a value no click here produces, so it shows whether MousePos wrote to its outputs.
    ushort row = 999, col = 999;
    EXPECT_EQ(MousePos(0, &row, &col), 1);
    // Clicks are pushed in cells and reported times 8: the last one, column 33 and row 7, reads
    // 264 and 56. The two earlier clicks are dropped.
    EXPECT_EQ(col, 33 * 8);
    EXPECT_EQ(row, 7 * 8);
    row = col = 999;
    // The first call used up the clicks, so this one returns 0 and leaves both outputs alone.
    EXPECT_EQ(MousePos(0, &row, &col), 0);
    EXPECT_EQ(row, 999);
    EXPECT_EQ(col, 999);
}

TEST_F(ConsoleTest, PointerVisibilityNests) {
    EXPECT_EQ(screen.mouse_counter, -1); // hidden at start
    MakeMouse();
    EXPECT_EQ(screen.mouse_counter, 0);
    // A surplus show must not be stored, or the next hide would only cancel it and leave the
    // pointer visible.
    MakeMouse(); // never above 0
    EXPECT_EQ(screen.mouse_counter, 0);
    HideMouse(); // outer hide
    HideMouse(); // inner hide
    MakeMouse(); // inner show
    // Two hides need two shows: after the inner one the pointer must still be hidden.
    EXPECT_NE(screen.mouse_counter, 0);
    MakeMouse(); // outer show
    EXPECT_EQ(screen.mouse_counter, 0);
}

TEST_F(ConsoleTest, ConPrintfIsATeletypeKeepingTheCellsColours) {
    // Each row gets its own colour, so the checks below can tell that the text took over the
    // colour already in its cell.
    for (int c = 0; c < SCREEN_COLS; c++) {
        screen.attr[3][c] = 0x71;
        screen.attr[4][c] = 0x0f;
        screen.attr[5][c] = 0x0e;
    }
    SetCursorPos(76, 3, 0);
    // "abcd" fills columns 76 to 79 of row 3, which pushes "42" to the start of row 4.
    con_printf("%s%d\n%s", "abcd", 42, "xy");
    EXPECT_EQ(screen_text(76, 3, 4), "abcd");
    EXPECT_EQ(screen_text(0, 4, 2), "42"); // wrapped after column 79
    EXPECT_EQ(screen_text(0, 5, 2), "xy"); // the line feed went to the next row's start
    EXPECT_EQ(screen_attr(77, 3), 0x71);
    EXPECT_EQ(screen_attr(1, 4), 0x0f);
    EXPECT_EQ(screen_attr(0, 5), 0x0e);
    EXPECT_EQ(GetCursorCol(0), 2);
    EXPECT_EQ(GetCursorRow(0), 5);
}

// The record of rows written since the terminal last drew the screen: every
// primitive that writes cells marks exactly the rows it touched.
TEST_F(ConsoleTest, WritesMarkTheRowsTheyTouch) {
    // Bit r stands for row r: rows({3, 4}) is 8 + 16 = 24.
    auto rows = [](std::initializer_list<int> list) {
        uint32_t m = 0;
        for (int r : list) m |= 1u << r;
        return m;
    };
    // In the cases, 100 cells from column 70 of row 3 take 10 cells there, 80 in row 4 and 10 in
    // row 5. ScrollBox takes top and bottom before left and right, unlike BoxandBorder, so rows 23
    // to 40 are clipped to 23 and 24.
    struct Case {
        const char *what;
        int col, row; // the cursor before the write
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*write)();
        uint32_t want;
    } cases[] = {
        {"one cell", 5, 3, [] { WriteCharAtt('x', 7, 1, 0); }, rows({3})},
        {"a run across rows", 70, 3, [] { WriteCharAtt('x', 7, 100, 0); }, rows({3, 4, 5})},
        {"a run past the end", 0, 24, [] { WriteCharAtt('x', 7, 500, 0); }, rows({24})},
        {"nothing written", 0, 3, [] { WriteCharAtt('x', 7, 0, 0); }, 0},
        {"off the screen", 80, 3, [] { WriteCharAtt('x', 7, 5, 0); }, 0},
        {"a string", 2, 9, [] { WriteStringAtt("abc", 7, 0); }, rows({9})},
        {"a box", 0, 0, [] { ScrollBox(2, 4, 10, 20, 7); }, rows({2, 3, 4})},
        {"a box clipped", 0, 0, [] { ScrollBox(23, 40, 0, 90, 7); }, rows({23, 24})},
        {"a framed box", 0, 0, [] { BoxandBorder(1, 30, 6, 8, 7, 0); }, rows({6, 7, 8})},
        {"a column", 0, 0, [] { BlankCol(4, 10, 12, 7); }, rows({10, 11, 12})},
        {"teletype text", 78, 1, [] { con_puts("abc"); }, rows({1, 2})},
        {"teletype scroll", 0, 24, [] { con_puts("\n"); }, ALL_ROWS},
        {"cursor only", 9, 9, [] { SetCursorShape(0, 7); }, 0},
        {"video mode", 0, 0, [] { SetVideoMode(3); }, ALL_ROWS},
    };
    for (const Case &c : cases) {
        SetCursorPos(c.col, c.row, 0);
        // Cleared after the cursor is placed, so that only the write under test counts and marks
        // from the case before do not carry over.
        screen.dirty_rows = 0;
        c.write();
        // The whole mask is compared: a row marked needlessly fails just as a missed one does.
        EXPECT_EQ(screen.dirty_rows, c.want) << c.what;
    }
}

} // namespace
