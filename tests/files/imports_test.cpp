// Importing numeric tab and staff lists and ASCII tab.
#include "display/geometry.h"
#include "support/harness.h"

#include "files/files.h"
#include "print/print.h"

#include <cstring>

#include <array>
#include <string>
#include <vector>

namespace {

using Column = std::array<short, 6>; // strings 0 (low E) to 5 (high E)
// Short name for an empty cell, so the expected tables below stay readable.
constexpr short X = NO_NOTE;

// Copies one column of TAB into a value that compares with == as a whole, index 0 being the low E
// string.
Column tab_column(int c) {
    Column col;
    for (int s = 0; s < 6; s++) col[s] = TAB[c][s];
    return col;
}

// The range is half open: `to` is not included. Tests ask for one column more than the import
// returned, to show that the cell after the song's end is empty.
std::vector<Column> tab_columns(int from, int to) {
    std::vector<Column> cols;
    for (int c = from; c < to; c++) cols.push_back(tab_column(c));
    return cols;
}

// Readers take a pointer and a length. What comes back is the number of columns imported, 0 when
// the text held none.
int import_text(int (*reader)(const char *, size_t), const std::string &text) {
    return reader(text.data(), text.size());
}

// Six string lines, high E first, each line's characters as given.
std::string block(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines) out += l + "\n";
    return out;
}

// Copies the string whole, so a character of several bytes such as '─' is repeated as a character
// and not byte by byte.
std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

class ImportTest : public EditorTest {
  protected:
    // The base set-up goes first, then the editor is started, so each test begins with the
    // editor's starting song and not with what the test before it left.
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
};

// --- Numeric lists -------------------------------------------------------------

TEST_F(ImportTest, TabListFillsColumnsInStringOrder) {
    // Column 2 lies just past the two columns imported below, so a 9 left there would show that
    // the old song had not been cleared.
    for (auto v : TAB[2]) v = 9; // the old song's: an import is a new song
    display = DISPLAY_STAFF;
    // Twelve numbers make two columns of six, the first number of each going to the low E string.
    // A 75 reads back as an empty cell, and the list also switches the view from staff to tab.
    EXPECT_EQ(import_text(import_tab_list, "3 2 0 0 0 75\r\n75 3 2 0 1 0\r\n"), 2);
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(tab_columns(0, 3),
              (std::vector<Column>{{3, 2, 0, 0, 0, X}, {X, 3, 2, 0, 1, 0}, {X, X, X, X, X, X}}));
}

TEST_F(ImportTest, StaffListFillsPitchColumns) {
    // A staff column takes five numbers where a tab column takes six, so this one line is exactly
    // one column.
    EXPECT_EQ(import_text(import_staff_list, "3 7 10 15 19\n"), 1);
    EXPECT_EQ(display, DISPLAY_STAFF);
    EXPECT_EQ(test_chords[0].values(), (std::vector<short>{3, 7, 10, 15, 19}));
    EXPECT_EQ(test_chords[1][0], NO_NOTE);
}

TEST_F(ImportTest, NumericListsEndAtTheirLastNumber) {
    // The last group may be short: its other cells stay empty, whatever the
    // old song held there. A word ends the import where it stands; a list
    // with no number leaves the old song as it was.
    struct Case {
        const char *text;
        // Columns counted with a short last group included: eight numbers give 2. A word right
        // after a full group adds none, so six numbers and then "x" give 1.
        short result;
        std::vector<Column> first_three;
    } cases[] = {
        {"1 2 3 4 5 6 7 8", 2, {{1, 2, 3, 4, 5, 6}, {7, 8, X, X, X, X}, {X, X, X, X, X, X}}},
        {"1 2 3 4 5 6\n7 8 word 1 1 1\n5 5 5 5 5 5\n",
         2,
         {{1, 2, 3, 4, 5, 6}, {7, 8, X, X, X, X}, {X, X, X, X, X, X}}},
        {"1 2 3 4 5 6 x 5 5 5 5 5 5",
         1,
         {{1, 2, 3, 4, 5, 6}, {X, X, X, X, X, X}, {X, X, X, X, X, X}}},
        {"title\n1 2 3 4 5 6", 0, {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}}},
        {"-1 +2 3 4- 5 6", 1, {{-1, 2, 3, 4, X, X}, {X, X, X, X, X, X}, {X, X, X, X, X, X}}},
        {"70000 80 80 80 80 80",
         1,
         {{4464, 80, 80, 80, 80, 80}, {X, X, X, X, X, X}, {X, X, X, X, X, X}}},
        {"", 0, {{9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9}}},
    };
    // Two cases need working out. In "-1 +2 3 4- 5 6" the signs before a number are read, but the
    // '-' after 4 ends the list, so 5 and 6 are lost and two cells stay empty. 70000 does not fit
    // a short and wraps to 70000 - 65536 = 4464.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Every cell gets a 9, so the cases without a leading number can show that the old song is
        // untouched, and the others that nothing of it remains.
        for (auto col : TAB)
            for (auto v : col) v = 9;
        // -1 is no column count, so a reader that never returned cannot pass for one that imported
        // nothing.
        int result = -1;
        RunResult r = run_with(Script(), [&] { result = import_text(import_tab_list, c.text); });
        EXPECT_FALSE(r.script_ran_out) << "no message";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(tab_columns(0, 3), c.first_three);
    }
}

// Both sides of the limit: 68 lines too many bring up the message, while exactly MAX_COLUMNS lines
// must load without one.
TEST_F(ImportTest, NumericListsStopAtTheLongestSong) {
    struct Case {
        int (*reader)(const char *, size_t);
        const char *line;
        int lines;
        bool message;
    } cases[] = {
        {import_tab_list, "1 2 3 4 5 6\n", MAX_COLUMNS + 68, true},
        {import_staff_list, "1 2 3 4 5\n", MAX_COLUMNS + 68, true},
        {import_tab_list, "1 2 3 4 5 6\n", MAX_COLUMNS, false},
        {import_staff_list, "1 2 3 4 5\n", MAX_COLUMNS, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " x " << c.lines);
        start_editor();
        // The message is written where the cursor stands, so the check below reads the screen at
        // the same row and column.
        SetCursorPos(3, 12, 0);
        int result = -1;
        std::string text = repeat(c.line, c.lines);
        RunResult r = run_with(Script(), [&] { result = import_text(c.reader, text); });
        EXPECT_EQ(r.script_ran_out, c.message) << "waits for a key after the message";
        if (c.message) {
            EXPECT_EQ(screen_text(3, 12, 36), "Maximum amount of memory reached!!!!");
            start_editor();
            // The first run stops at the wait for a key and gives no result to check. The import
            // is run again from a fresh editor, with a key to get past the message.
            r = run_with(Script().key(' '), [&] { result = import_text(c.reader, text); });
        }
        EXPECT_EQ(result, MAX_COLUMNS);
        // The reader decides which table was filled. The last column must be complete, not cut off
        // within its group.
        if (c.reader == import_tab_list)
            EXPECT_EQ(tab_column(MAX_COLUMNS - 1), (Column{1, 2, 3, 4, 5, 6}));
        else
            EXPECT_EQ(test_chords[MAX_COLUMNS - 1][4], 5);
    }
}

// --- ASCII tab -------------------------------------------------------------------

TEST_F(ImportTest, AsciiBlocksKeepOnlyFretColumnsInOrder) {
    std::string text =
        "My Song\nby Someone\n\n"
        "  C        G\n" +
        block({"e|---0---|--3--|", "B|---1---|--0--|", "G|---0---|--0--|", "D|---2---|--0--|",
               "A|---3---|--2--|", "E|-------|--3--|"}) +
        "la la lyric\n----\n" + // four dashes: not a string line
        block({"e|--2---|", "B|--3---|", "G|--2---|", "D|--0---|", "A|------|", "E|------|"});
    // Two fret columns in the first block and one in the second. Columns of only dashes or '|' are
    // dropped, so the bar between the two chords leaves nothing here.
    EXPECT_EQ(import_text(import_ascii, text), 3);
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(tab_columns(0, 4),
              (std::vector<Column>{
                  {X, 3, 2, 0, 1, 0}, {3, 2, 0, 0, 0, 3}, {X, X, 0, 2, 3, 2}, {X, X, X, X, X, X}}));
}

TEST_F(ImportTest, AsciiDigitRules) {
    // 12 is one fret and leaves an empty cell; 1 before '-' is fret 1; 3 4
    // are two frets.
    std::string text = block({"-12-1-34-----", "-5555555-----", "-------------", "-------------",
                              "-------------", "-------------"});
    EXPECT_EQ(import_text(import_ascii, text), 7);
    std::vector<Column> expected;
    // The seven 5s on the second line keep all of these columns from closing up, which makes the
    // empty cells on the high string visible: the one after 12 and those for the dashes.
    for (short high : {12, (int)X, (int)X, 1, (int)X, 3, 4})
        expected.push_back({X, X, X, X, 5, high});
    EXPECT_EQ(tab_columns(0, 7), expected);
    EXPECT_EQ(tab_column(7), (Column{X, X, X, X, X, X}));
}

TEST_F(ImportTest, AsciiPrintoutsReadAlikeInCp437AndUtf8) {
    // A printout: corner, bar and line characters around the frets.
    const std::vector<std::string> lines = {"┌─3──0──┬──0──2──0──┬─12", "│─0──1──│──1──3──0──│───",
                                            "│─0──0──│──2──2──0──│───", "│─0──2──│──2──0──2──│───",
                                            "│─2──3──│──0─────2──│───", "└─3─────┴────────0──┴───"};
    // Turns the UTF-8 lines into one byte per character. It handles only ASCII and whole
    // three-byte characters, which is all that the lines above contain.
    auto cp437 = [](const std::string &utf8) {
        std::string out;
        for (size_t i = 0; i < utf8.size(); i++) {
            unsigned char b = utf8[i];
            if (b < 0x80) {
                out += (char)b;
                continue;
            }
            // Joins 4, 6 and 6 bits: '─' is E2 94 80, so 0x2000 + 0x500 + 0 = 0x2500, which
            // becomes 196 below.
            char32_t cp = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            // Skips the two continuation bytes; the loop's own step passes the lead byte.
            i += 2;
            out += (char)(cp == 0x2500   ? 196
                          : cp == 0x250C ? 218
                          : cp == 0x2502 ? 179
                          : cp == 0x2514 ? 192
                          : cp == 0x252C ? 194
                          : cp == 0x2534 ? 193
                                         : 0);
        }
        return out;
    };
    std::string utf8, dos, utf8_crlf = "\xEF\xBB\xBF"; // with a byte-order mark
    for (const std::string &l : lines) {
        utf8 += l + "\n";
        dos += cp437(l) + "\r\n";
        utf8_crlf += l + "\r\n";
    }
    // Text after the block must add no column to the count.
    const std::string lyric = "Here comes the song\n\n\n";
    // The two bars come back as bars; the bracket that opens the line before
    // a column of frets is the printout's frame, no column.
    const Column B{BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK};
    // Six fret columns and two bars make the 8 expected below. The second digit of the closing 12
    // adds no column, and the last entry here is the empty one after the song.
    const std::vector<Column> expected = {
        {3, 2, 0, 0, 0, 3}, {X, 3, 2, 0, 1, 0}, B, {X, 0, 2, 2, 1, 0},
        {X, X, 0, 2, 3, 2}, {0, 2, 2, 0, 0, 0}, B, {X, X, X, X, X, 12},
        {X, X, X, X, X, X}};
    for (const std::string &tab : {dos, utf8, utf8_crlf}) {
        start_editor();
        EXPECT_EQ(import_text(import_ascii, tab + lyric), 8);
        EXPECT_EQ(tab_columns(0, 9), expected);
    }
}

// A printout made here reads back as the song it shows: as many columns,
// the bars where it drew them, an opening bar kept.
TEST_F(ImportTest, APrintoutReadsBackAsItsColumns) {
    const Column B{BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK};
    // No song here has a wholly empty column, since the import closes those up and the counts
    // would then differ.
    const std::vector<std::vector<Column>> songs = {
        {{0, 1, 2, 3, 4, 5},
         B,
         {5, 5, 5, 5, 5, 5},
         {7, X, X, X, X, X},
         B,
         {3, 3, 3, 3, 3, 3},
         {12, 12, 12, 12, 12, 12},
         {X, X, X, X, X, 1}},
        {B, {0, 1, 2, 3, 4, 5}, B, {X, X, X, 10, X, X}},
        // 22 columns a line: the second line opens with a bar, then one with frets.
        [&] {
            std::vector<Column> cols(47, Column{X, X, X, X, X, 2});
            cols[22] = B;
            return cols;
        }(),
    };
    for (const std::vector<Column> &song : songs) {
        SCOPED_TRACE(song.size());
        start_editor();
        // Writes the whole page and not just the song's columns, so nothing of the editor's
        // starting song gets into the printout.
        for (int c = 0; c < NUM_COLUMNS; c++)
            for (int s = 0; s < 6; s++)
                TAB[c][s] = c < (int)song.size() ? song[(size_t)c][(size_t)s] : NO_NOTE;
        LEGEND1 sets[6] = {};
        LEGEND slots[16] = {};
        std::vector<unsigned char> pnt = printout_image(edited_song(), sets, slots);
        // The image must be made before this restart, which replaces the song it is drawn from.
        // After it, the columns checked can only come from the import.
        start_editor();
        std::string text(pnt.begin(), pnt.end());
        EXPECT_EQ(import_text(import_ascii, text), (int)song.size());
        EXPECT_EQ(tab_columns(0, (int)song.size()), song);
    }
}

TEST_F(ImportTest, AsciiLooksAtTheFirst99CharactersOfAToken) {
    struct Case {
        const char *what;
        std::string line;
        short result;
    } cases[] = {
        // A fret at character 120 lies past what is looked at.
        {"long ASCII line", repeat("-", 50) + "7" + repeat("-", 69) + "5" + repeat("-", 500), 1},
        // Characters, not bytes: each '─' is three bytes and one column.
        {"long UTF-8 line", repeat("─", 90) + "7" + repeat("─", 7) + "5" + repeat("─", 40), 2},
    };
    // In the first case the 5 is at index 120 and is ignored. In the second it is at index 98, the
    // 99th character and the last one looked at, though it lies 292 bytes into the line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        start_editor();
        std::string text = repeat(c.line + "\n", 6);
        EXPECT_EQ(import_text(import_ascii, text), c.result);
        EXPECT_EQ(tab_column(0), (Column{7, 7, 7, 7, 7, 7}));
        EXPECT_EQ(tab_column(1)[0], c.result == 2 ? 5 : X);
    }
}

TEST_F(ImportTest, AsciiTabLongerThanTheLongestSongStopsAtItsEnd) {
    // Blocks of 94 fret columns; the last one reaches past the longest song.
    constexpr int BLOCKS = MAX_COLUMNS / 94 + 1, FULL = MAX_COLUMNS / 94 * 94;
    // Five dashes and 94 frets make 99 characters, the most that is looked at in a token, so every
    // fret counts.
    std::string line = "-----" + repeat("3", 94);
    std::string text = repeat(block({line, line, line, line, line, line}), BLOCKS);
    SetCursorPos(2, 14, 0);
    int result = -1;
    RunResult r = run_with(Script(), [&] { result = import_text(import_ascii, text); });
    EXPECT_TRUE(r.script_ran_out) << "waits for a key";
    EXPECT_EQ(screen_text(2, 14, 36), "Maximum amount of memory reached!!!!");
    start_editor();
    r = run_with(Script().key(' '), [&] { result = import_text(import_ascii, text); });
    EXPECT_EQ(result, MAX_COLUMNS);
    // String lines are read one after another from the top. The last block's first line runs into
    // the limit and ends the import, so the five strings below it get nothing from that block.
    EXPECT_EQ(TAB[MAX_COLUMNS - 1][5], 3) << "the high string's line reached the end";
    EXPECT_EQ(TAB[FULL - 1][0], 3) << "the last column of the last whole block";
    EXPECT_EQ(TAB[MAX_COLUMNS - 1][4], X) << "the next string line was never read";
}

TEST_F(ImportTest, AnImportIsANewSongWithNothingOfTheOldOne) {
    // Leaves something of the old song in the tab, the staff and the lyrics, each beyond the
    // single column imported, where only clearing the whole song would remove it.
    for (auto v : TAB[20]) v = 5;
    test_chords[3][0] = 12;
    Lyric[9] = 'a';
    std::string text = block({"--0---", "--0---", "--0---", "--0---", "--0---", "--0---"});
    // The five empty columns of the block close up.
    EXPECT_EQ(import_text(import_ascii, text), 1);
    EXPECT_EQ(tab_column(0), (Column{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tab_column(20), (Column{X, X, X, X, X, X}));
    EXPECT_EQ(test_chords[3][0], NO_NOTE);
    EXPECT_EQ(Lyric[9], ' ');
    // The song's length must shrink too: anything left over in a later column would make it longer
    // than 1.
    EXPECT_EQ(edited_song().used(), 1);
}

} // namespace
