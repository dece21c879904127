// The real binary in tmux: what a user sees on a real terminal emulator.
#include "support/harness.h"
#include "support/tmux.h"

namespace {

class EditorE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    Workdir dir;
};

// Terminal colour numbers of the attribute colours as the program sends them
// to a 16-colour terminal.
constexpr int TERM_WHITE = 15, TERM_BLACK = 0, TERM_RED = 1;

} // namespace

TEST_F(EditorE2E, FretsAndABarAreDrawnWithTheirGlyphsAndColours) {
    Tmux t(dir.path(), FRETPAD_BINARY);
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    t.keys({"5", "Right", "7", "Right", "1", "2", "Right", "M-m"});
    ASSERT_TRUE(t.wait_for_text("─12"));
    PaneCells cells = t.cells();
    // Row 5: the opening bracket, fret 5 on column 0's cursor column.
    EXPECT_EQ(cells[5][6].ch, "┌");
    EXPECT_EQ(cells[5][9].ch, "5");
    EXPECT_EQ(cells[5][9].fg, TERM_WHITE);
    EXPECT_EQ(cells[5][9].bg, TERM_BLACK);
    EXPECT_EQ(cells[6][12].ch, "7");
    EXPECT_EQ(cells[7][14].ch, "1");
    EXPECT_EQ(cells[7][15].ch, "2");
    // Alt+M on (18, 8): an inner bar down the column's cursor column.
    ASSERT_TRUE(t.wait_for_text("┬"));
    cells = t.cells();
    const char *bar[6] = {"┬", "│", "│", "│", "│", "┴"};
    for (int r = 0; r < 6; r++) EXPECT_EQ(cells[5 + r][18].ch, bar[r]) << "row " << 5 + r;
    EXPECT_EQ(cells[5][18].fg, TERM_WHITE);
    EXPECT_EQ(cells[0][1].ch, "F");
    EXPECT_EQ(cells[0][1].fg, 4) << "blue on light grey menu bar";
    EXPECT_EQ(cells[0][1].bg, 7);
}

TEST_F(EditorE2E, TheStaffViewShowsASharpInRed) {
    Tmux t(dir.path(), FRETPAD_BINARY);
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    t.keys({"M-d", "Enter", "Down", "Enter"}); // Display / Staff
    ASSERT_TRUE(t.wait_for(
        [](const std::string &s) { return s.find("Mode: Chord") == std::string::npos; }));
    for (int i = 0; i < 9; i++) t.keys({"Down"}); // row 5 to row 14: G and G#
    t.keys({"3"});
    PaneCells cells;
    ASSERT_TRUE(t.wait_for(
        [&](const std::string &s) {
            cells = parse_capture(s);
            return cells.size() > 14 && cells[14].size() > 9 && cells[14][9].ch == "G";
        },
        5000, true));
    EXPECT_EQ(cells[14][9].ch, "G");
    EXPECT_EQ(cells[14][9].fg, TERM_RED);
    EXPECT_EQ(cells[14][8].fg, TERM_WHITE);
}
