// The staff view: pitches on their rows, sharps in red, bars, the last line and the lyric.
#include "display/geometry.h"
#include "support/harness.h"

#include "display/graph.h"
#include "editor/tool.h"

#include <initializer_list>
#include <string>

namespace {

constexpr uint8_t RED = 4;
constexpr uint8_t VERTICAL = 179;

// What an empty cell shows on each staff row 3..20.
std::string empty_pattern(int row) {
    // By the pitch table below, the even rows 8 to 16 are the five staff lines, F, D, B, G and E
    // from the top. Row 20 is drawn full width like them, while rows 4, 6 and 18 carry only a
    // short dash in the middle of the cell.
    if (row == 4 || row == 6 || row == 18) return " - ";
    if (row == 8 || row == 10 || row == 12 || row == 14 || row == 16 || row == 20) return "---";
    return "   ";
}

class StaffViewTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        display = DISPLAY_STAFF;
        // The cursor stands on the third character of column 0's cell, cell(0) + 2 = 9, where note
        // letters and bars are also drawn.
        x_cor = 9;
        y_cor = 3;
    }
    // Replaces the whole chord: the pitches go in from slot 0 and the rest of the five slots
    // become NO_NOTE, so a test can reuse a column without leftovers. Pass at most five pitches,
    // since the copy loop has no bound of its own.
    static void put(int column, std::initializer_list<short> pitches) {
        int i = 0;
        for (short p : pitches) test_chords[column][i++] = p;
        while (i < 5) test_chords[column][i++] = NO_NOTE;
    }
    // The page as the main loop first draws it.
    static void draw() { run_loop(Script()); }
    // First screen column of song column `column` on the line shown.
    static int cell(int column) { return 7 + 3 * (column - 22 * cur_Sta_line); }
};

TEST_F(StaffViewTest, EveryPitchSitsOnItsRowWithSharpsInRed) {
    struct Case {
        short pitch;
        int row;
        char letter;
        bool red;
    } cases[] = {
        {35, 3, 'D', true},   {34, 3, 'D', false},  {33, 4, 'C', true},   {32, 4, 'C', false},
        {31, 5, 'B', false},  {30, 6, 'A', true},   {29, 6, 'A', false},  {28, 7, 'G', true},
        {27, 7, 'G', false},  {26, 8, 'F', true},   {25, 8, 'F', false},  {24, 9, 'E', false},
        {23, 10, 'D', true},  {22, 10, 'D', false}, {21, 11, 'C', true},  {20, 11, 'C', false},
        {19, 12, 'B', false}, {18, 13, 'A', true},  {17, 13, 'A', false}, {16, 14, 'G', true},
        {15, 14, 'G', false}, {14, 15, 'F', true},  {13, 15, 'F', false}, {12, 16, 'E', false},
        {11, 17, 'D', true},  {10, 17, 'D', false}, {9, 18, 'C', true},   {8, 18, 'C', false},
        {7, 19, 'B', false},  {6, 20, 'A', true},   {5, 20, 'A', false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pitch);
        put(3, {c.pitch});
        draw();
        int x = cell(3);
        // A line row's note fills its cell; elsewhere only the letter is
        // written, over the row's pattern, or over the fresh frame's blanks
        // when the note is drawn in the row's first pass (a sharp).
        std::string expected = c.red ? "   " : empty_pattern(c.row);
        // The letter takes the cell's third character. On row 4, natural C (32) gives " -C" and C
        // sharp (33) gives "  C"; on a line row both kinds end up as two dashes and the letter,
        // which the next line sets.
        expected[2] = c.letter;
        if (empty_pattern(c.row) == "---") expected = std::string("--") + c.letter;
        for (int row = 3; row <= 20; row++)
            EXPECT_EQ(screen_text(x, row, 3), row == c.row ? expected : empty_pattern(row))
                << "row " << row;
        EXPECT_EQ(screen_attr(x + 2, c.row) == RED, c.red);
    }
}

TEST_F(StaffViewTest, ValuesWithoutARowLeaveTheEmptyStaff) {
    // 4 and 36 lie just outside the drawn range of 5 to 35, so they pin both of its ends; the last
    // three are marks, not pitches.
    const short values[] = {4, 0, -3, 36, 49, BAR_REMOVED, SPACE_MARK, NO_NOTE};
    for (int i = 0; i < 8; i++) put(1 + i, {values[i]});
    draw();
    for (int i = 0; i < 8; i++)
        for (int row = 3; row <= 20; row++) {
            EXPECT_EQ(screen_text(cell(1 + i), row, 3), empty_pattern(row))
                << "value " << values[i] << " row " << row;
            EXPECT_EQ(screen_attr(cell(1 + i) + 2, row), 15);
        }
}

TEST_F(StaffViewTest, ChordsShareRowsAndKeepTheSharpsRed) {
    put(1, {12, 16, 19});
    // D and D sharp share row 10, so this column and column 5 (A and A sharp on row 20) test two
    // notes landing in one cell.
    put(2, {22, 23});
    put(3, {24});
    put(4, {5});
    put(5, {5, 6});
    draw();

    EXPECT_EQ(screen_text(cell(1), 16, 3), "--E");
    EXPECT_EQ(screen_text(cell(1), 14, 3), "--G");
    EXPECT_EQ(screen_attr(cell(1) + 2, 14), RED);
    EXPECT_EQ(screen_text(cell(1), 12, 3), "--B");
    EXPECT_NE(screen_attr(cell(1) + 2, 12), RED);
    EXPECT_NE(screen_attr(cell(1) + 2, 16), RED);

    // The sharp's pass marks the cell; the natural written after stays red.
    EXPECT_EQ(screen_text(cell(2), 10, 3), "--D");
    EXPECT_EQ(screen_attr(cell(2) + 2, 10), RED);

    EXPECT_EQ(screen_text(cell(3), 9, 3), "  E");

    // Pitch 5, the natural typed on row 20, is drawn there too.
    EXPECT_EQ(screen_text(cell(4), 20, 3), "--A");
    EXPECT_EQ(screen_attr(cell(4) + 2, 20), 15);
    EXPECT_EQ(screen_text(cell(5), 20, 3), "--A");
    EXPECT_EQ(screen_attr(cell(5) + 2, 20), RED);

    EXPECT_EQ(screen_text(9, 23, 7), "Line: 1");
    EXPECT_EQ(screen_attr(9, 23), 14);
}

TEST_F(StaffViewTest, BarsStandOnTheirColumnsCursorColumn) {
    cur_Sta_line = 2;
    put(44, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    put(65, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    // Four bar marks remain here, but BAR_REMOVED in the first slot is enough to keep the bar from
    // being drawn.
    put(50, {BAR_REMOVED, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    draw();
    for (int x : {9, 72}) {
        for (int row = 4; row <= 19; row++) {
            EXPECT_EQ(screen_char(x, row), VERTICAL) << x << "," << row;
            EXPECT_EQ(screen_attr(x, row), 15);
        }
        EXPECT_NE(screen_char(x, 3), VERTICAL);
        EXPECT_NE(screen_char(x, 20), VERTICAL);
    }
    for (int row = 4; row <= 19; row++) EXPECT_NE(screen_char(cell(50) + 2, row), VERTICAL);
}

TEST_F(StaffViewTest, LastLineShowsOnlyTheSongsColumns) {
    for (int i = 0; i < TEXT_CHARS; i++) Lyric[i] = 'a' + i % 26;
    cur_Sta_line = 19;
    put(431, {15});
    draw();
    EXPECT_EQ(screen_text(9, 23, 8), "Line: 20");
    EXPECT_EQ(screen_text(cell(431), 14, 3), "--G");
    EXPECT_EQ(screen_text(7, 8, 42), std::string(42, '-'));
    EXPECT_EQ(screen_text(49, 8, 24), std::string(24, ' '));
    EXPECT_EQ(screen_char(48, 21), Lyric[1295]);
    EXPECT_EQ(screen_text(49, 21, 24), std::string(24, ' '));
}

TEST_F(StaffViewTest, LyricRowIsTheSameAsTheTabLines) {
    const std::string words = "la la";
    for (size_t i = 0; i < words.size(); i++) Lyric[66 * 3 + 10 + i] = words[i];
    cur_Sta_line = 3;
    draw();
    EXPECT_EQ(screen_text(17, 21, 5), words);
    EXPECT_EQ(screen_attr(17, 21), 14);

    display = DISPLAY_TAB;
    cur_Tab_line = 3;
    y_cor = 5;
    draw();
    EXPECT_EQ(screen_text(17, 11, 5), words) << "tab line 3 shows the same lyric";
}

TEST_F(StaffViewTest, FindSharpClassifiesForTheRowSteps) {
    // Indexed by pitch modulo 12, with 0 an E: 1 marks a sharp, 2 marks F and C, and 0 the other
    // naturals. F and C stand apart because the semitone below them is a natural on another row,
    // not a sharp: 12 is E on row 16 and 13 is already F on row 15.
    const short expected[12] = {0, 2, 1, 0, 1, 0, 1, 0, 2, 1, 0, 1};
    for (short p = 0; p < 36; p++) EXPECT_EQ(Find_Sharp(p), expected[p % 12]) << p;
}

} // namespace
