// The real binary in windows of other sizes than 80x25: more tab lines in a
// taller one, longer lines in a wider one, resizes while it runs.
#include "support/harness.h"
#include "support/tmux.h"

#include <string>

namespace {

class WindowE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    Workdir dir;
};

// What the cell under the text cursor shows, once the window is `cols` wide.
std::string under_cursor(const Tmux &t, int cols) {
    eventually([&] { return t.display("#{window_width}") == std::to_string(cols); });
    std::string at = t.cursor();
    int col = std::stoi(at), row = std::stoi(at.substr(at.find(',') + 1));
    PaneCells cells = t.cells();
    if (row >= (int)cells.size() || col >= (int)cells[row].size()) return "";
    return cells[row][col].ch;
}

} // namespace

TEST_F(WindowE2E, FortyThreeRowsShowFourLinesAndAPressOnTheThirdEditsIt) {
    Tmux t(dir.path(), FRETPAD_BINARY, 80, 43);
    ASSERT_TRUE(wait_for_page(t));
    // The border is at the bottom, the line number in it.
    ASSERT_TRUE(cell_shows(t, 4, 41, "╚")) << t.capture();
    EXPECT_NE(t.capture().find("Line: 1"), std::string::npos);
    // Line 3 shown: its strings are rows 23..28; string 3 of its cell 2.
    t.click(15, 25);
    t.keys({"7"});
    ASSERT_TRUE(cell_shows(t, 15, 25, "7")) << t.capture();
    // Down to the last line's low string and one more: a line's scroll, so
    // the fret moves up a line (9 rows).
    t.click(15, 37);
    t.keys({"Down"});
    ASSERT_TRUE(cell_shows(t, 15, 16, "7")) << t.capture();
    EXPECT_NE(t.capture().find("Line: 2"), std::string::npos);
}

TEST_F(WindowE2E, AWideWindowHoldsALongerLine) {
    Tmux t(dir.path(), FRETPAD_BINARY, 160, 50);
    ASSERT_TRUE(wait_for_page(t));
    // The page is 158 wide (whole song columns), a column in: the menu
    // bar's File, the first cell's cursor.
    ASSERT_TRUE(cell_shows(t, 2, 0, "F")) << t.capture();
    EXPECT_TRUE(eventually([&] { return t.cursor() == "10,5"; })) << t.cursor();
    // End: the line's 48th song column, where a typed fret lands.
    t.keys({"End", "5"});
    ASSERT_TRUE(cell_shows(t, 1 + 9 + 3 * 47, 5, "5")) << t.capture();
    PaneCells cells = t.cells();
    // The backdrop and the menu bar run on to the window's edges.
    EXPECT_EQ(cells[5][0].ch, "▒");
    EXPECT_EQ(cells[5][159].ch, "▒");
    EXPECT_EQ(cells[0][0].bg, 7) << "the menu bar's grey";
    // Four tab lines on 50 rows, the frame from column 5 to 154, the border
    // on row 48.
    EXPECT_EQ(cells[48][5].ch, "╚");
    EXPECT_EQ(cells[48][154].ch, "╝");
    EXPECT_EQ(cells[32][8].ch, "─") << "the fourth line's top string";
    EXPECT_EQ(cells[32][150].ch, "─") << "across the wider line";
}

TEST_F(WindowE2E, AtTwoHundredColumnsAPressOnALinesLastCellEditsIt) {
    Tmux t(dir.path(), FRETPAD_BINARY, 200, 60);
    ASSERT_TRUE(wait_for_page(t));
    // The page fills the window: the second line's top string is row 14,
    // its 62nd cell's cursor column 9 + 3 * 61.
    t.click(192, 14);
    t.keys({"8"});
    ASSERT_TRUE(cell_shows(t, 192, 14, "8")) << t.capture();
    // Back at 80 columns the fret is song column 123: line 6, cell 13,
    // shown as the lower line under line 5.
    t.resize(80, 25);
    t.keys({"Up"}); // onto the fret's string again
    EXPECT_TRUE(eventually([&] { return under_cursor(t, 80) == "8"; })) << t.capture();
    EXPECT_NE(t.capture().find("Line: 5"), std::string::npos) << t.capture();
}

TEST_F(WindowE2E, AResizeAndBackKeepsTheCursorOnItsSongColumn) {
    Tmux t(dir.path(), FRETPAD_BINARY, 80, 25);
    ASSERT_TRUE(wait_for_page(t));
    // A fret on line 3 (the lower line once the page scrolls), cursor on it.
    t.keys({"PageDown"});
    t.click(21, 16);
    t.keys({"4"});
    t.click(21, 16);
    ASSERT_TRUE(cell_shows(t, 21, 16, "4"));
    t.resize(120, 60);
    EXPECT_TRUE(eventually([&] { return under_cursor(t, 120) == "4"; })) << t.capture();
    t.resize(80, 25);
    EXPECT_TRUE(eventually([&] { return under_cursor(t, 80) == "4"; })) << t.capture();
}
