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
    ASSERT_TRUE(wait_for_page(t));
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
    ASSERT_TRUE(wait_for_page(t));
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

// The road a user takes: staff view from the menu (by a click), a C major
// chord, Staff-->Tab, save, new, open the saved song, print.
TEST_F(EditorE2E, StaffToTabSaveNewOpenAndPrint) {
    Tmux t(dir.path(), FRETPAD_BINARY);
    ASSERT_TRUE(wait_for_page(t));
    auto cell_is = [&](int col, int row, const std::string &ch) {
        return cell_shows(t, col, row, ch);
    };

    t.click(10, 0); // "Display" on the menu bar, as an xterm mouse report
    ASSERT_TRUE(t.wait_for_text("Staff"));
    t.keys({"Down", "Enter"});
    ASSERT_TRUE(
        t.wait_for([](const std::string &s) { return s.find("Mode:") == std::string::npos; }));
    // G on row 14, E on row 16, C on row 18 of the first column.
    for (int i = 0; i < 9; i++) t.keys({"Down"});
    t.keys({"Space", "Down", "Down", "Space", "Down", "Down", "Space"});
    ASSERT_TRUE(cell_is(9, 18, "C"));
    EXPECT_TRUE(cell_is(9, 16, "E"));
    EXPECT_TRUE(cell_is(9, 14, "G"));

    t.keys({"M-t", "Enter", "Enter"}); // Tools / Staff-->Tab
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    EXPECT_TRUE(cell_is(9, 9, "3")) << t.capture();
    EXPECT_TRUE(cell_is(9, 8, "2"));
    EXPECT_TRUE(cell_is(9, 7, "0"));

    t.keys({"M-f", "Enter", "Down", "Down", "Enter"}); // File / save
    ASSERT_TRUE(t.wait_for_text("filename:"));
    t.text("SONG");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("SONG.gtr"));
    std::string song = read_file(dir.file("SONG.gtr"));
    ASSERT_EQ(song.size(), 7777u);
    EXPECT_EQ(song.substr(0, 3), "tab");

    t.keys({"M-f", "Enter", "Enter"}); // File / new
    ASSERT_TRUE(t.wait_for_text("filename:"));
    t.text("OTHER");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("OTHER.gtr"));
    EXPECT_TRUE(cell_is(9, 9, "─"));

    t.keys({"M-f", "Enter", "Down", "Enter"}); // File / open
    ASSERT_TRUE(t.wait_for_text("filename:"));
    t.text("SONG");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("SONG.gtr"));
    EXPECT_TRUE(cell_is(9, 9, "3"));

    t.keys({"M-f", "Enter", "Down", "Down", "Down", "Enter"}); // File / print
    ASSERT_TRUE(t.wait_for_text("Return will create ASCII file"));
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    ASSERT_TRUE(t.wait_for([&](const std::string &) { return file_exists(dir.file("SONG.pnt")); }));
    std::string printout = read_file(dir.file("SONG.pnt"));
    EXPECT_NE(printout.find("\xDA\xC4\xC4\r\n"), std::string::npos) << "top string: ┌──";
    EXPECT_NE(printout.find("\xB3\xC4\x33\r\n"), std::string::npos) << "string 1: │─3";
    EXPECT_NE(printout.find("Bend(half step)"), std::string::npos) << "the legend";

    EXPECT_EQ(quit_editor(t), 0);
}

// Keyboard only: two columns selected with Shift+Right, copied, pasted
// further on; then the key guide and back.
TEST_F(EditorE2E, ShiftRightCopyPasteAndTheKeyGuide) {
    Tmux t(dir.path(), FRETPAD_BINARY);
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    t.keys({"Right", "5", "Up", "Right", "7", "Up", "Left", "S-Right", "S-Right"});
    PaneCells cells;
    auto wait_cells = [&](const std::function<bool()> &pred) {
        return t.wait_for(
            [&](const std::string &s) {
                cells = parse_capture(s);
                return cells.size() > 5 && cells[5].size() > 30 && pred();
            },
            5000, true);
    };
    ASSERT_TRUE(wait_cells([&] { return cells[5][15].ch == "7" && cells[5][13].bg == 7; }))
        << "the two columns in reverse video";
    EXPECT_EQ(cells[5][12].fg, TERM_BLACK);
    EXPECT_EQ(cells[5][16].bg, TERM_BLACK) << "the third column is not selected";

    t.keys({"M-c", "Right", "Right", "M-v"});
    ASSERT_TRUE(wait_cells([&] { return cells[5][24].ch == "5" && cells[5][27].ch == "7"; }));
    EXPECT_EQ(cells[5][12].ch, "5") << "the copied columns stay";
    EXPECT_EQ(cells[5][15].ch, "7");
    EXPECT_EQ(cells[5][13].bg, TERM_BLACK) << "the move ended the selection";
    const std::string page = t.capture();

    t.keys({"F1"});
    ASSERT_TRUE(t.wait_for_text("Any key returns"));
    EXPECT_NE(t.capture().find("Shift+Left/Right"), std::string::npos);
    EXPECT_NE(t.capture().find("Alt+Q"), std::string::npos);
    t.keys({"x"});
    ASSERT_TRUE(t.wait_for([&](const std::string &s) { return s == page; }))
        << "the page as it was";

    // A drag along the line, as an xterm reports it: press, moves, release.
    t.raw("\x1b[<0;13;6M\x1b[<32;16;6M\x1b[<32;25;6M\x1b[<0;25;6m");
    ASSERT_TRUE(wait_cells([&] { return cells[5][24].bg == 7; })) << "columns 1 to 5 selected";
    EXPECT_EQ(cells[5][9].bg, TERM_BLACK);
    EXPECT_EQ(cells[5][27].bg, TERM_BLACK);
}
