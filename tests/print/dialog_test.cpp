// The print dialog: its fields, its keys and its messages.
#include "session/session.h"
#include "support/harness.h"

#include "print/print_support.h"

#include <string>

namespace {

// Drives the print dialog with scripted keys and clicks and checks what it leaves on the screen
// and in the working folder. Each test starts from an empty song named SONG.gtr. run() hands the
// script to print_it_well: script_ran_out is true when the dialog still wanted input at the
// script's end, so the screen can be read as it stood, and false when the dialog returned by
// itself. An accepted Enter writes a .pnt file, which printout() splits into lines and
// any_printout() looks for.
class PrintDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        empty_song();
        strcpy(session().fil_name, "SONG.gtr");
        MakeMouse();
    }
    RunResult run(const Script &script) {
        return run_with(script, [] { print_it_well(); });
    }
    // The .pnt files in the working folder.
    bool any_printout() {
        // grep -c prints a count even when nothing matches, so a folder without printouts gives
        // "0\n". If the command cannot be run, the text stays empty and the answer is true, which
        // fails the tests that expect no printout.
        std::string out;
        FILE *p = popen(("ls '" + dir.path() + "' | grep -c '\\.pnt$'").c_str(), "r");
        char buf[16] = {};
        if (p) {
            if (fgets(buf, sizeof buf, p)) out = buf;
            pclose(p);
        }
        return out != "0\n";
    }
    std::vector<std::string> printout(const char *name) {
        return crlf_lines(read_file(dir.file(name)));
    }
};

TEST_F(PrintDialogTest, DrawsTheFormWithTheStartingValues) {
    // The Z stands on row 24 before the dialog opens. Cells around the form must turn blank with
    // attribute 31, down to row 23, while this one must survive.
    SetCursorPos(3, 24, 0);
    WriteCharAtt('Z', 7, 1, 0);
    RunResult r = run(Script());
    EXPECT_TRUE(r.script_ran_out);
    expect_cell(5, 5, 201, 4);
    expect_cell(75, 5, 187, 4);
    expect_cell(5, 17, 200, 4);
    expect_cell(75, 17, 188, 4);
    expect_cell(5, 10, 186, 4);
    expect_cell(4, 10, ' ', 31);
    expect_cell(76, 0, ' ', 31);
    expect_cell(79, 23, ' ', 31);
    expect_cell(3, 24, 'Z', 7);
    expect_text(35, 6, "Print File", 79);
    for (int c = 6; c < 75; c++) expect_cell(c, 7, 205, 4);
    const char *labels[] = {
        "Title:",    "Artist:", "Tabbed by:", "Include 7th line:", "Include 7th line prefs:",
        "File Name:"};
    for (int i = 0; i < 6; i++) expect_text(10, 8 + i, labels[i], 79);
    expect_text(10, 16, "Return will create ASCII file", 14);
    // Field i has its label on row 8 + i, so rows 11 and 12 are the two options and row 13 is the
    // file name, taken from SONG.gtr without its ending.
    expect_text(40, 11, "yes", 4);
    expect_text(40, 12, "yes", 4);
    expect_text(40, 13, "SONG", 4);
    expect_cell(40, 8, ' ', 4);
    expect_cell(37, 8, '>', 4);
    EXPECT_EQ(marker_row(37, 8, 13), 8);
    EXPECT_EQ(screen.mouse_counter, 0) << "pointer shown";
}

TEST_F(PrintDialogTest, FileNameStartsFromTheSongName) {
    struct Case {
        const char *song, *shown, *printout;
    } cases[] = {
        {"SONG.gtr", "SONG", "SONG.pnt"},
        {"LONGNAME.gtr", "LONGN", "LONGNAME.pnt"},
        {"ABCDEFGHIJ", "ABCDE", "ABCDEFGH.pnt"},
        {"A.B.gtr", "A", "A.pnt"},
    };
    // The field shows at most five characters of the song name, the printout's name takes up to
    // eight, and both stop at the first dot. LONGNAME.gtr shows LONGN but prints to LONGNAME.pnt,
    // so an untouched field must not be read back as the file name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.song);
        strcpy(session().fil_name, c.song);
        run(Script());
        expect_text(40, 13, c.shown, 4);
        EXPECT_EQ(screen_char(40 + (int)strlen(c.shown), 13), ' ');
        strcpy(session().fil_name, c.song);
        run(Script().key(13));
        EXPECT_TRUE(file_exists(dir.file(c.printout)));
        remove(dir.file(c.printout).c_str());
    }
}

// The whole road: Alt+F and Enter open the File menu, "print" is its fourth
// item, Enter at once in the dialog.
TEST_F(PrintDialogTest, EnterFromTheFileMenuPrintsWithBothOptions) {
    fresh_state();
    start_editor();
    strcpy(session().fil_name, "SONG.gtr");
    RunResult r = run_loop(Script().key(KEY_ALT_F).key(13).repeat(KEY_DOWN, 3).key(13).key(13));
    EXPECT_TRUE(r.script_ran_out);
    std::vector<std::string> lines = printout("SONG.pnt");
    // One block with its 7th line takes 9 lines and 4 empty ones close the song, which makes 13;
    // the legend adds another 13.
    ASSERT_EQ(lines.size(), 13u + 13u);
    EXPECT_EQ(lines[0], std::string(66, ' ')) << "7th line, no title block";
    EXPECT_EQ(lines[1], cp437("┌──"));
    EXPECT_EQ(lines.back(), "Percussive Tone            x   ");
    EXPECT_NE(screen_text(35, 6, 10), "Print File") << "the menu redrew the page";
}

TEST_F(PrintDialogTest, TypedFieldsReachThePrintout) {
    struct Case {
        const char *what;
        Script script;
        const char *file;
        // The dialog passes typed text on with blanks behind it: "My Song" is 7 characters and 20
        // blanks, filling the 27 that the title block keeps of a field. An empty list checks just
        // the file's name.
        std::vector<std::string> first_lines;
    } cases[] = {
        {"title, Down keeps it",
         Script().keys("My Song").key(KEY_DOWN).keys("Someone").key(13),
         "SONG.pnt",
         {std::string(29, ' ') + "My Song" + std::string(20, ' '), "",
          std::string(39, ' ') + "Someone" + std::string(20, ' '), "", std::string(66, ' ')}},
        {"7th line off",
         Script().repeat(KEY_DOWN, 3).keys("n").key(13),
         "SONG.pnt",
         {cp437("┌──")}},
        {"Y turns it on",
         Script().repeat(KEY_DOWN, 3).keys("Yo").key(KEY_UP).keys("T").key(13),
         "SONG.pnt",
         {std::string(22, ' ') + "Tab by T" + std::string(26, ' '), "", std::string(66, ' ')}},
        {"name cut at its blank", Script().key(KEY_UP).keys("MY SONG").key(13), "MY.pnt", {}},
        {"long name cut to 8",
         Script().key(KEY_UP).keys("ABCDEFGHIJK").key(13),
         "ABCDEFGH.pnt",
         {}},
        {"Backspace ends the editing",
         Script().key(KEY_UP).keys("AB").key(8).key(13),
         "AB.pnt",
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(c.script);
        ASSERT_TRUE(file_exists(dir.file(c.file)));
        std::vector<std::string> lines = printout(c.file);
        ASSERT_GE(lines.size(), c.first_lines.size());
        for (size_t i = 0; i < c.first_lines.size(); i++)
            EXPECT_EQ(lines[i], c.first_lines[i]) << "line " << i;
        remove(dir.file(c.file).c_str());
    }
}

TEST_F(PrintDialogTest, NoFileNameIsRefused) {
    struct Case {
        const char *what;
        Script script;
    } cases[] = {
        {"blank first", Script().key(KEY_UP).keys(" SONG").key(13).key('x')},
        {"no song name", Script().key(13).key('x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This case stands last, so the cleared song name reaches no other.
        if (std::string(c.what) == "no song name") session().fil_name[0] = '\0';
        Script upto_message = c.script;
        upto_message.items.pop_back(); // stop at the key the message waits for
        RunResult r = run(upto_message);
        EXPECT_TRUE(r.script_ran_out);
        EXPECT_EQ(screen_text(22, 10, 25), "No file name specified!!!");
        r = run(c.script);
        EXPECT_FALSE(r.script_ran_out) << "the key after the message ends the dialog";
        EXPECT_FALSE(any_printout());
    }
}

TEST_F(PrintDialogTest, EscLeavesWithoutPrinting) {
    // The Enter behind Esc is bait: a dialog still open would take it and print SONG.pnt.
    RunResult r = run(Script().keys("Title").key(27).key(13));
    EXPECT_FALSE(r.script_ran_out) << "Enter is left for the caller";
    EXPECT_FALSE(any_printout());
}

TEST_F(PrintDialogTest, TypingReplacesTheFieldUpToThirtyCharacters) {
    struct Case {
        const char *what;
        Script script;
        // The field is 32 cells wide, columns 40 to 71: 30 for typed characters and 2 that stay
        // blank. The thirtieth character ends the entry, so the next key acts as if the field had
        // just been reached: a letter replaces the text and Down moves the marker.
        std::string row8;
        int marker;
    } cases[] = {
        {"one key", Script().keys("x"), "x" + std::string(31, ' '), 8},
        {"29 and one more", Script().repeat('a', 29).keys("b"), std::string(29, 'a') + "b  ", 8},
        {"the 31st key starts anew", Script().repeat('a', 30).keys("b"), "b" + std::string(31, ' '),
         8},
        {"the 31st key moves the marker", Script().repeat('a', 30).key(KEY_DOWN),
         std::string(30, 'a') + "  ", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(c.script);
        expect_text(40, 8, c.row8, 14);
        expect_cell(72, 8, ' ', 4);
        EXPECT_EQ(marker_row(37, 8, 13), c.marker);
    }
}

TEST_F(PrintDialogTest, MarkerMovesWithArrowsAndClicksOnTheMiddleRows) {
    struct Case {
        const char *what;
        Script script;
        // The ignored clicks on rows 8 and 13 come after a Down, so the marker stands on row 9 and
        // a click wrongly taken would show.
        int row;
    } cases[] = {
        {"Up from the top wraps", Script().key(KEY_UP), 13},
        {"Down from the bottom wraps", Script().key(KEY_UP).key(KEY_DOWN), 8},
        {"click on row 10", Script().click(50, 10), 10},
        {"click on row 9, column ignored", Script().click(0, 9), 9},
        {"click on row 12", Script().click(40, 12), 12},
        {"click on row 13 ignored", Script().key(KEY_DOWN).click(50, 13), 9},
        {"click on row 8 ignored", Script().key(KEY_DOWN).click(50, 8), 9},
        {"click outside the form ignored", Script().click(50, 20), 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        run(c.script);
        EXPECT_EQ(marker_row(37, 8, 13), c.row);
        // The marker's old place keeps a '<' in attribute 0, black on black, so it cannot be seen.
        // With the marker on row 8 the cell holds the live '>' instead.
        if (c.row != 8) expect_cell(37, 8, '<', 0);
    }
}

} // namespace
