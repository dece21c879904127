// The ASCII printout: its layout byte for byte, its failures and its round trip.
#include "session/session.h"
#include "support/harness.h"

#include "display/graph.h"
#include "files/files.h"
#include "print/print_support.h"

#include <csignal>
#include <dirent.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Prints songs laid directly into TAB, Lyric and _7th through print_tab_pretty, then checks the
// file's bytes or lines, the folder and the screen. A block covers 22 columns at 3 characters
// each, hence the 66 blanks here. It is made of the 7th line when asked for, six string lines with
// string 5 on top, the lyric and an empty line. Four empty lines follow the last block, then 13
// legend lines if chosen. Without a title, n blocks give 8n + 4 lines, or 9n + 4 with the 7th
// line, before the legend.
const std::string BLANK_ROW(66, ' ');

class PrintoutTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        empty_song();
    }
    // Prints with `fields` to OUT.pnt and returns its lines.
    std::vector<std::string> print(Fields fields = Fields()) {
        print_tab_pretty("OUT.pnt", fields.sets);
        return crlf_lines(read_file(dir.file("OUT.pnt")));
    }
    // The file names in the working folder.
    std::set<std::string> folder() {
        std::set<std::string> names;
        DIR *d = opendir(dir.path().c_str());
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
        return names;
    }
};

// The eight-column example: G, C, bar, Am, D, Em, bar, fret 12.
void example_song() {
    // Frets are given from string 0 up, while the printout has string 5 on top: the first 3 here
    // lands on the bottom line, the last on the top line.
    set_column(0, {3, 2, 0, 0, 0, 3});
    set_column(1, {-1, 3, 2, 0, 1, 0});
    set_bar(2);
    set_column(3, {-1, 0, 2, 2, 1, 0});
    set_column(4, {-1, -1, 0, 2, 3, 2});
    set_column(5, {0, 2, 2, 0, 0, 0});
    set_bar(6);
    set_column(7, {-1, -1, -1, -1, -1, 12});
}

TEST_F(PrintoutTest, EightColumnExampleByteForByte) {
    example_song();
    // Cleared first, so the 8 checked at the end must have been counted by the printing: column 7
    // is the last in use.
    session().num_chords = 0;
    print_tab_pretty("OUT.pnt", Fields().sets);
    const char *rows[] = {
        "┌─3──0──┬──0──2──0──┬─12", "│─0──1──│──1──3──0──│───", "│─0──0──│──2──2──0──│───",
        "│─0──2──│──2──0──2──│───", "│─2──3──│──0─────2──│───", "└─3─────┴────────0──┴───",
    };
    std::string expected;
    for (const char *r : rows) expected += cp437(r) + "\r\n";
    expected += BLANK_ROW + "\r\n\r\n" + "\r\n\r\n\r\n\r\n";
    EXPECT_EQ(read_file(dir.file("OUT.pnt")), expected);
    EXPECT_EQ(session().num_chords, 8);
}

TEST_F(PrintoutTest, EmptyTabWithSeventhLineAndTheShippedLegend) {
    std::vector<std::string> lines = print(Fields("", "", "", "yes", "yes"));
    std::vector<std::string> expected = {
        BLANK_ROW,
        cp437("┌──"),
        cp437("│──"),
        cp437("│──"),
        cp437("│──"),
        cp437("│──"),
        cp437("└──"),
        BLANK_ROW,
        "",
        "",
        "",
        "",
        "",
        "Bend(half step)            b1/2",
        "Bend(whole step)           b   ",
        "Pre-Bend                   pb  ",
        "Unison-Bend                ub  ",
        "Release                    r   ",
        "Vibrato                    ~   ",
        "Slide                      /   ",
        "Hammer-on                  h   ",
        "Palm Muting                pm  ",
        "Trill                      tr  ",
        "Natural Harmonic           <>  ",
        "Artificial Harmonic        ah  ",
        "Percussive Tone            x   ",
    };
    EXPECT_EQ(lines, expected);
    // The opening bar in column 0 counts as a used column, so even an empty song prints one block
    // of one cell.
    EXPECT_EQ(session().num_chords, 1);
}

TEST_F(PrintoutTest, LegendSlotsEndAtTheirFirstZeroOrAfterFiveBytes) {
    // In top.prf slot 0 takes bytes 5 to 9 and slot 1 bytes 10 to 14. Slot 0 loses its zero and
    // must stop after E instead of running into Q; slot 1 ends at its first zero, so R and S must
    // not appear.
    std::string top = read_file(dir.file("top.prf"));
    top.replace(5, 5, "ABCDE"); // slot 0 without its zero
    top.replace(10, 5, std::string("Q\0RS\0", 5));
    write_file(dir.file("top.prf"), top);
    std::vector<std::string> lines = print(Fields("", "", "", "no", "Y"));
    ASSERT_GE(lines.size(), 13u);
    std::vector<std::string> legend(lines.end() - 13, lines.end());
    EXPECT_EQ(legend[0], "Bend(half step)            ABCDE");
    EXPECT_EQ(legend[1], "Bend(whole step)           Q");
}

// `cat song.pnt` must not retitle, clear or drive the terminal: control
// characters from the lyric, the 7th line, the title fields or top.prf
// print as blanks; only the printout's own CR LF ends its lines.
TEST_F(PrintoutTest, ControlCharactersPrintAsBlanks) {
    const std::string osc = "\x1b]0;owned\x07", clear = "\x1b[2J";
    Lyric.put(0, osc);
    _7th.put(0, clear);
    _7th[10] = '\r';
    _7th[11] = '\n';
    _7th[12] = 127;
    std::string top = read_file(dir.file("top.prf"));
    top.replace(5, 5, std::string("\x1b[K\0\0", 5));
    write_file(dir.file("top.prf"), top);
    Fields fields("\x1b[31mred", "", "Me\x08\x08", "yes", "yes");
    print_tab_pretty("OUT.pnt", fields.sets);
    std::string bytes = read_file(dir.file("OUT.pnt"));
    std::vector<std::string> lines = crlf_lines(bytes);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "<broken>") << "no stray line end";
    for (char c : bytes) {
        auto u = (unsigned char)c;
        EXPECT_TRUE((u >= 32 && u != 127) || c == '\r' || c == '\n') << (int)u;
    }
    // Each control byte gives one blank, so the text keeps its length: ESC and BEL become the
    // blanks on either side of ]0;owned.
    EXPECT_NE(bytes.find(" ]0;owned "), std::string::npos);
    EXPECT_NE(bytes.find(" [31mred"), std::string::npos);
}

TEST_F(PrintoutTest, OptionsAreJudgedByTheirFirstLetter) {
    _7th[0] = '~';
    struct Case {
        const char *seventh, *legend;
        bool with_7th, with_legend;
    } cases[] = {
        {"yes", "yes", true, true}, {"Yup", "no", true, false},     {"n", "Y", false, true},
        {"", "", false, false},     {" yes", "xyes", false, false},
    };
    // The first character decides, y or Y: " yes" starts with a blank and "xyes" with x, so both
    // count as no.
    for (const Case &c : cases) {
        std::vector<std::string> lines = print(Fields("", "", "", c.seventh, c.legend));
        SCOPED_TRACE(std::string(c.seventh) + " / " + c.legend);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0][0] == '~', c.with_7th);
        EXPECT_EQ(lines.back() == "Percussive Tone            x   ", c.with_legend);
        EXPECT_EQ(lines.size(), (c.with_7th ? 13u : 12u) + (c.with_legend ? 13u : 0u));
    }
}

TEST_F(PrintoutTest, TitleBlockSkipsEmptyFieldsAndCutsAt27) {
    Fields f("A title that is far longer than twenty-seven", "", "Me");
    // With no zero in the field, the cut at 27 characters is what has to end the reading.
    memset(f.sets[1].aid, 'x', sizeof f.sets[1].aid); // no terminator at all
    std::vector<std::string> lines = print(f);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(29, ' ') + "A title that is far longer ");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], std::string(39, ' ') + std::string(27, 'x'));
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], std::string(22, ' ') + "Tab by Me");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], cp437("┌──"));

    Fields only_tabber("", "", "Someone");
    lines = print(only_tabber);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(22, ' ') + "Tab by Someone");
    EXPECT_EQ(lines[2], cp437("┌──"));
}

// Block b's line of string s, without title and 7th line.
std::string string_line(const std::vector<std::string> &lines, int b, int s) {
    size_t at = 8 * b + (5 - s);
    return at < lines.size() ? lines[at] : "<missing>";
}

std::string cell(const std::vector<std::string> &lines, int b, int s, int p) {
    // CP437 has one byte per character, so place p starts at byte 3p. substr throws if the line
    // ends before that.
    return string_line(lines, b, s).substr(3 * p, 3);
}

TEST_F(PrintoutTest, CellsAtLineStartsBarsAndLineEnds) {
    // Dividing by 22 gives block and place: column 21 is the last place of block 0, 22 opens block
    // 1, 44 opens block 2, and 50 and 51 are its places 6 and 7. Column 0 loses its opening bar
    // here, yet the song's start still gets its bracket, while column 44, also without a bar, gets
    // plain dashes.
    set_column(0, {3, -1, -1, -1, -1, 12}); // two digits at the song's start
    set_column(5, {-1, -1, 24, 9, 40, 25}); // 40 and 25 are no frets
    set_bar(21);                            // a bar closing a line
    for (int s = 0; s < 5; s++) TAB[22][s] = BAR_MARK;
    TAB[22][5] = 15;                          // a fret typed onto a bar opening a line
    set_column(44, {-1, -1, -1, 10, -1, -1}); // a line start without a bar
    set_bar(50);
    set_column(51, {7, -1, -1, -1, -1, -1});
    std::vector<std::string> lines = print();
    EXPECT_EQ(session().num_chords, 52);
    ASSERT_EQ(lines.size(), 3u * 8 + 4);

    struct Case {
        int b, s, p;
        const char *text;
    } cases[] = {
        {0, 5, 0, "┌12"},  {0, 0, 0, "└─3"},  {0, 3, 0, "│──"},  {0, 2, 5, "─24"},
        {0, 3, 5, "──9"},  {0, 1, 5, "───"},  {0, 4, 5, "───"},  {0, 5, 5, "───"},
        {0, 5, 21, "──┐"}, {0, 2, 21, "──│"}, {0, 0, 21, "──┘"}, {0, 5, 20, "───"},
        {1, 5, 0, "┌15"},  {1, 4, 0, "│──"},  {1, 0, 0, "└──"},  {2, 3, 0, "─10"},
        {2, 5, 0, "───"},  {2, 5, 6, "──┬"},  {2, 4, 6, "──│"},  {2, 0, 6, "──┴"},
        {2, 0, 7, "──7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cell(lines, c.b, c.s, c.p), cp437(c.text))
            << "block " << c.b << " string " << c.s << " place " << c.p;
    for (int s = 0; s < 6; s++) {
        EXPECT_EQ(string_line(lines, 0, s).size(), 66u);
        EXPECT_EQ(string_line(lines, 2, s).size(), 24u);
    }
}

TEST_F(PrintoutTest, TwentyTwoColumnsGiveASecondEmptyBlock) {
    // Column 21 ends block 0 exactly. The block count is 22 / 22 + 1 = 2, so a second block
    // follows whose string lines are empty, but whose 7th line and lyric, from character 66 on,
    // are still printed at full width.
    set_column(21, {5, -1, -1, -1, -1, -1});
    _7th.put(66, std::string("second seventh", 14));
    Lyric.put(66, std::string("second lyric", 12));
    std::vector<std::string> lines = print(Fields("", "", "", "yes", "no"));
    EXPECT_EQ(session().num_chords, 22);
    ASSERT_EQ(lines.size(), 2u * 9 + 4);
    EXPECT_EQ(lines[6].substr(63), cp437("──5"));
    EXPECT_EQ(lines[9], "second seventh" + std::string(52, ' '));
    for (int s = 0; s < 6; s++) EXPECT_EQ(lines[10 + s], "") << "string " << s;
    EXPECT_EQ(lines[16], "second lyric" + std::string(54, ' '));
    EXPECT_EQ(lines[17], "");
}

// The last block of a full song reaches 24 characters past the text tables.
TEST_F(PrintoutTest, FullSongReadsNothingPastTheTextTables) {
    // 432 columns make 432 / 22 + 1 = 20 blocks. The last starts at column 19 * 22 = 418 and has
    // 14 columns, so 42 of its 66 text characters come from the tables and 24 must be blanks.
    // Column 431 is its place 13, at character 39, and holds fret 431 % 10 = 1.
    for (int c = 0; c < NUM_COLUMNS; c++) set_column(c, {c % 10, -1, -1, -1, -1, -1});
    Lyric.put(0, std::string(TEXT_CHARS, 'L'));
    _7th.put(0, std::string(TEXT_CHARS, 'S'));
    std::vector<std::string> lines = print(Fields("", "", "", "yes", "no"));
    EXPECT_EQ(session().num_chords, 432);
    ASSERT_EQ(lines.size(), 20u * 9 + 4);
    const std::string tail = std::string(42, 'S') + std::string(24, ' ');
    EXPECT_EQ(lines[19 * 9], tail);
    EXPECT_EQ(lines[19 * 9 + 7], std::string(42, 'L') + std::string(24, ' '));
    EXPECT_EQ(lines[19 * 9 + 6].size(), 14u * 3);
    EXPECT_EQ(lines[19 * 9 + 6].substr(39), cp437("──1")); // column 431
    EXPECT_EQ(lines[18 * 9], std::string(66, 'S'));
}

TEST_F(PrintoutTest, SuccessReplacesAnOlderPrintoutAndLeavesNoTemporaryFile) {
    // Far longer than the new printout, so a remainder of it would show as an extra "<broken>"
    // line.
    write_file(dir.file("OUT.pnt"), std::string(50000, '?'));
    std::set<std::string> before = folder();
    std::vector<std::string> lines = print();
    EXPECT_EQ(lines.size(), 12u);
    EXPECT_EQ(folder(), before);
    struct stat st;
    ASSERT_EQ(stat(dir.file("OUT.pnt").c_str(), &st), 0);
    // umask can only be read by setting it, hence the second call that puts it back. The printout
    // must have the mode of a file created with 0666, not the tighter one a temporary file may
    // have.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Every failure reads as an open failure: the message, a key, the page
// redrawn with the song's name; no printout half-written, an older one kept.
TEST_F(PrintoutTest, FailuresLeaveNoPrintoutBehind) {
    // A full song makes the write case fail midway: a whole block is 7 rows of 68 bytes and a bare
    // line end, 478 bytes, so the 19 whole ones alone take 9082, past the limit of 3000.
    for (int c = 0; c < NUM_COLUMNS; c++) set_column(c, {c % 22, -1, -1, -1, -1, -1});
    write_file(dir.file("OLD.pnt"), "an older printout");
    mkdir(dir.file("DIR.pnt").c_str(), 0755);
    struct Case {
        const char *what;
        const char *name;
        rlim_t size_limit; // 0: none
    } cases[] = {
        {"folder missing", "nofolder/X.pnt", 0},
        {"target is a folder", "DIR.pnt", 0},
        {"write fails", "OLD.pnt", 3000},
    };
    for (const Case &c : cases) {
        // Without a key the script runs out at the message, which can then be read; with one the
        // call returns and the redrawn page can be checked.
        for (bool with_key : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (with_key ? ", key pressed" : ""));
            std::set<std::string> before = folder();
            strcpy(session().fil_name, "SONG.gtr");
            Fields f;
            struct rlimit old_limit;
            getrlimit(RLIMIT_FSIZE, &old_limit);
            // Going over the size limit raises SIGXFSZ, whose default ends the process; with the
            // signal ignored, the write fails with an error instead.
            auto old_handler = signal(SIGXFSZ, SIG_IGN);
            Script script;
            if (with_key) script.key('x');
            RunResult r = run_with(script, [&] {
                if (c.size_limit) {
                    struct rlimit small = old_limit;
                    // Just the soft limit is lowered: a lowered hard limit could not be raised
                    // again without privilege.
                    small.rlim_cur = c.size_limit;
                    setrlimit(RLIMIT_FSIZE, &small);
                }
                print_tab_pretty(c.name, f.sets);
            });
            // Restored outside the lambda, because a call left waiting for a key does not come
            // back to the lambda's end.
            setrlimit(RLIMIT_FSIZE, &old_limit);
            signal(SIGXFSZ, old_handler);

            EXPECT_STREQ(session().fil_name, "SONG.gtr") << "the song keeps its name";
            EXPECT_EQ(folder(), before);
            EXPECT_EQ(read_file(dir.file("OLD.pnt")), "an older printout");
            if (!with_key) {
                EXPECT_TRUE(r.script_ran_out) << "waits for a key";
                EXPECT_EQ(screen_text(5, 23, 15 + (int)strlen(c.name)),
                          "Error opening " + std::string(c.name) + " ");
            } else {
                EXPECT_FALSE(r.script_ran_out);
                std::string after = screen_dump();
                Setup_Page();
                EXPECT_EQ(after, screen_dump()) << "the page is redrawn";
                EXPECT_EQ(screen_text(50, 22, 8), "SONG.gtr");
            }
        }
    }
}

TEST_F(PrintoutTest, MissingTopPrfEndsTheProgramBeforeAnythingIsWritten) {
    remove(dir.file("top.prf").c_str());
    std::set<std::string> before = folder();
    RunResult r =
        run_with(Script(), [] { print_tab_pretty("OUT.pnt", Fields("", "", "", "y", "y").sets); });
    EXPECT_TRUE(r.killed);
    EXPECT_EQ(folder(), before);
}

TEST_F(PrintoutTest, FilePrintPrefsWritesTheLegendToAnOpenFile) {
    FILE *f = fopen(dir.file("legend.txt").c_str(), "wb");
    ASSERT_TRUE(f);
    File_Print_Prefs(f);
    fclose(f);
    std::vector<std::string> lines = crlf_lines(read_file(dir.file("legend.txt")));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Bend(half step)            b1/2");
    EXPECT_EQ(lines[8], "Palm Muting                pm  ");
}

// A printout read back as an ASCII tab gives the song's frets and bars in
// their order, whatever title, 7th lines, lyric and legend stand around the
// blocks; empty columns draw nothing, so the import closes them up, and the
// bracket that opens the song reads as a bar of its own.
TEST_F(PrintoutTest, PrintoutImportsBackAsTheSameFretsAndBars) {
    const std::vector<int> bar(6, BAR_MARK);
    std::vector<std::vector<int>> fret_columns = {bar}; // column 0 keeps the opening bar
    int col = 1;
    // The loop sets 30 fret columns, 7 bars (i = 3, 7 and so on to 27) and skips 4 columns (i = 6,
    // 13, 20, 27). The song reaches column 41 and so prints in two blocks, while 38 columns are
    // expected back, the opening bar included.
    for (int i = 0; i < 30; i++) {
        if (i % 4 == 3) {
            set_bar(col++);
            fret_columns.push_back(bar);
        }
        if (i % 7 == 6) col++; // an empty column
        std::vector<int> frets(6, -1);
        // One width per column: a digit's place in its cell depends on it.
        int base = i % 3 == 0 ? 10 + i % 12 : i % 10;
        // For i = 6 this gives 16 on string 0 and 12 on string 3, both two digits; for i = 2 it
        // gives 2 on string 2 and 0 on string 5, both one.
        frets[i % 6] = base;
        if (i % 2 == 0) frets[(i + 3) % 6] = i % 3 == 0 ? 12 : 0;
        set_column(col++, frets);
        fret_columns.push_back(frets);
    }
    // (A 7th line with a run of five dashes would read as a string line.)
    _7th.put(0, "~~~    b  ~~~~~~~ -/-");
    Lyric.put(0, "la  la  laa");
    LEGEND1 sets[6] = {};
    strcpy(sets[0].aid, "Round trip");
    strcpy(sets[1].aid, "Someone");
    strcpy(sets[2].aid, "Me");
    strcpy(sets[3].aid, "yes");
    strcpy(sets[4].aid, "yes");
    print_tab_pretty("TRIP.pnt", sets);
    ASSERT_TRUE(file_exists(dir.file("TRIP.pnt")));
    // The import is given the bare name TRIP, so the printout's bytes are written again under the
    // .asc ending.
    write_file(dir.file("TRIP.asc"), read_file(dir.file("TRIP.pnt")));

    Init_TAB();
    short n = 0;
    RunResult r = run_with(Script(), [&] { n = Load_Input_File("TRIP"); });
    EXPECT_FALSE(r.script_ran_out) << "the import asked for a key";
    ASSERT_EQ(n, (short)fret_columns.size());
    for (int c = 0; c < n; c++)
        for (int s = 0; s < 6; s++) {
            short want = fret_columns[c][s] < 0 ? NO_NOTE : (short)fret_columns[c][s];
            EXPECT_EQ(TAB[c][s], want) << "column " << c << " string " << s;
        }
    // The column behind the last must be empty: nothing of the legend or the closing lines came in
    // as notes.
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[n][s], NO_NOTE);
}

} // namespace
