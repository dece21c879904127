// The transpose and 7th-line preference dialogs.
#include "support/harness.h"

#include "menus/menus.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Values = std::array<short, 5>;

// Values in the order of the dialog's rows 8 to 12, which is also their order in search.prf. The
// same five numbers are what the reset row must store.
const Values DEFAULTS = {8, 0, 4, 2, 4};

// Builds the expected bytes of search.prf: one leading byte, five 16-bit values with the low byte
// first, then any tail. 15 becomes 0F 00 and -5 becomes FB FF, so the file is 11 bytes long
// without a tail.
std::string search_prf(const Values &v, char sync = 0, const std::string &tail = "") {
    std::string s(1, sync);
    for (short x : v) {
        s += (char)(x & 0xFF);
        s += (char)((unsigned short)x >> 8);
    }
    return s + tail;
}

// 12, 1, 3, 0 and 5 typed on the five value rows, then Enter.
Script one_value_per_row() {
    // No Down follows the 5, so Enter falls on row 12. One row further it would land on the reset
    // row and store DEFAULTS in place of the typed values.
    return Script()
        .keys("12")
        .key(KEY_DOWN)
        .keys("1")
        .key(KEY_DOWN)
        .keys("3")
        .key(KEY_DOWN)
        .keys("0")
        .key(KEY_DOWN)
        .keys("5")
        .key(13);
}

// A frame of the dialogs: border, blank inside, backdrop around, row 24 kept.
void expect_dialog_frame(int left, int right, int top, int bottom) {
    // 201, 187, 200 and 188 are the double-line corners of code page 437, with 205 and 186 as its
    // edges. Attribute 4 is red on black.
    expect_cell(left, top, 201, 4);
    expect_cell(right, top, 187, 4);
    expect_cell(left, bottom, 200, 4);
    expect_cell(right, bottom, 188, 4);
    for (int c = left + 1; c < right; c++) {
        expect_cell(c, top, 205, 4);
        expect_cell(c, bottom, 205, 4);
    }
    for (int r = top + 1; r < bottom; r++) {
        expect_cell(left, r, 186, 4);
        expect_cell(right, r, 186, 4);
    }
    // Stops at row 23 because row 24 is outside the dialog's backdrop. Attribute 31 is bright
    // white on blue; cells inside the box are left to the calling test.
    for (int r = 0; r <= 23; r++)
        for (int c = 0; c < SCREEN_COLS; c++)
            if (c < left || c > right || r < top || r > bottom) expect_cell(c, r, ' ', 31);
    // Holds only if mark_row_24() ran before the dialog was opened.
    expect_cell(3, 24, 'Z', 7);
}

// A mark on row 24, which the dialogs must leave alone.
void mark_row_24() {
    // The write takes no coordinates, so the cursor has to be placed first.
    SetCursorPos(3, 24, 0);
    WriteCharAtt('Z', 7, 1, 0);
}

// ---------------------------------------------------------------------------
// Transpose preferences

class TransposeDialogTest : public EditorTest {
  protected:
    // Runs the dialog over a search.prf holding `file`, as the menu opens it:
    // the preferences loaded, the pointer shown.
    RunResult run(const Script &script, const Values &file = DEFAULTS) {
        // Kept so that a case ending in Esc can compare the file byte for byte with what it held
        // before.
        original = search_prf(file);
        write_file(dir.file("search.prf"), original);
        // Has to follow the write: the values in SEARCH must be those of this case's file, not of
        // an earlier one.
        Get_Pref();
        MakeMouse();
        return run_with(script, [] { Transpose_Pref(); });
    }
    // Checks the values in memory. A save must change them together with the file, and Esc must
    // leave both as they were.
    void expect_search(const Values &v, const std::string &what) {
        for (int i = 0; i < 5; i++) EXPECT_EQ(SEARCH[i], v[i]) << what << ": SEARCH[" << i << "]";
    }
    std::string original;
};

// The empty script leaves the dialog waiting for input, so the screen is examined while it is
// still open. The file mixes a two-digit value with one-digit ones to show that both start at
// column 56.
TEST_F(TransposeDialogTest, DrawsTheLayoutWithTheCurrentValues) {
    mark_row_24();
    RunResult r = run(Script(), {12, 0, 4, 2, 5});
    EXPECT_TRUE(r.script_ran_out);
    expect_dialog_frame(20, 60, 5, 17);
    expect_text(30, 6, "Transpose Preferences", 79);
    // The rule under the title joins the side borders at columns 20 and 60, so it covers just the
    // columns between them.
    for (int c = 21; c <= 59; c++) expect_cell(c, 7, 205, 4);
    const char *labels[] = {"Starting Fret (0-20)", "Open String (0-5)",       "Chord Size (2-?)",
                            "Skipped String (0-5)", "Size vs. Position (0-5)", "Reset to Default"};
    for (int i = 0; i < 6; i++) expect_text(23, 8 + i, labels[i], 79);
    expect_text(56, 13, "Yes", 14);
    expect_text(30, 16, "Return Saves Values", 14);
    const char *values[] = {"12", "0", "4", "2", "5"};
    for (int i = 0; i < 5; i++) expect_text(56, 8 + i, values[i], 14);
    // The value on row 9 is the single digit 0, and the cell after it keeps the box's own blank.
    // Cells blanked by typing look different: they hold character 60 with attribute 0.
    expect_cell(57, 9, ' ', 4);
    expect_cell(54, 8, '>', 4);
    EXPECT_EQ(marker_row(54, 8, 13), 8);
    EXPECT_EQ(screen.mouse_counter, 0) << "pointer shown";
}

// Each script starts on row 8 and ends with Enter or Esc. A value takes two digits and a third
// starts it again, so 1 5 3 stores 3. Rows run from 8 to 13 and wrap: six Downs from row 8 come
// back to row 8. Enter on row 13 stores DEFAULTS whatever was typed before.
TEST_F(TransposeDialogTest, KeysAndClicksSaveTheValuesOrLeaveThemAlone) {
    // Differs from DEFAULTS in all five places, so a reset cannot be mistaken for values that were
    // merely kept.
    const Values mine = {1, 2, 3, 4, 5};
    struct Case {
        const char *what;
        Script script;
        // What search.prf holds when the dialog opens. After Esc, SEARCH must still equal it.
        Values file;
        bool saves;
        Values saved; // when it saves
        int marker;   // row at the end
    } cases[] = {
        {"1 5 stores 15", Script().keys("15").key(13), DEFAULTS, true, {15, 0, 4, 2, 4}, 8},
        {"1 5 3 stores 3", Script().keys("153").key(13), DEFAULTS, true, {3, 0, 4, 2, 4}, 8},
        {"7 Down stores 7 and moves",
         Script().keys("7").key(KEY_DOWN).key(13),
         DEFAULTS,
         true,
         {7, 0, 4, 2, 4},
         9},
        {"7 Enter saves at once", Script().keys("7").key(13), DEFAULTS, true, {7, 0, 4, 2, 4}, 8},
        {"25 on the starting fret is kept",
         Script().keys("25").key(13),
         DEFAULTS,
         true,
         {25, 0, 4, 2, 4},
         8},
        {"a value on each row", one_value_per_row(), DEFAULTS, true, {12, 1, 3, 0, 5}, 12},
        {"Enter alone saves what was read", Script().key(13), mine, true, mine, 8},
        {"digits on the reset row do nothing",
         Script().key(KEY_UP).keys("57").key(KEY_DOWN).key(13), mine, true, mine, 8},
        {"reset replaces typed values", Script().keys("9").key(KEY_UP).key(13), mine, true,
         DEFAULTS, 13},
        {"Down five times reaches the reset row", Script().repeat(KEY_DOWN, 5).key(13), mine, true,
         DEFAULTS, 13},
        {"Down on the reset row wraps to row 8",
         Script().repeat(KEY_DOWN, 6).keys("6").key(13),
         mine,
         true,
         {6, 2, 3, 4, 5},
         8},
        {"Up on row 8 wraps to the reset row, Down comes back",
         Script().key(KEY_UP).key(KEY_DOWN).keys("6").key(13),
         mine,
         true,
         {6, 2, 3, 4, 5},
         8},
        {"a click at column 0 of row 10",
         Script().click(0, 10).keys("6").key(13),
         DEFAULTS,
         true,
         {8, 0, 6, 2, 4},
         10},
        {"a click right of the box on the reset row", Script().click(79, 13).key(13), mine, true,
         DEFAULTS, 13},
        {"a click on row 14 does nothing",
         Script().click(30, 14).keys("6").key(13),
         DEFAULTS,
         true,
         {6, 0, 4, 2, 4},
         8},
        {"a click on row 7 does nothing",
         Script().click(30, 7).keys("6").key(13),
         DEFAULTS,
         true,
         {6, 0, 4, 2, 4},
         8},
        {"Esc saves nothing", Script().keys("7").key(27), mine, false, {}, 8},
        {"Esc after two digits", Script().keys("79").key(KEY_DOWN).key(27), mine, false, {}, 9},
        {"Esc ending an entry", Script().keys("4").key(27), DEFAULTS, false, {}, 8},
    };
    for (Case &c : cases) {
        // Cases share one test body, so state has to be renewed here or the values and marker of
        // the last case could decide this one.
        fresh_state();
        RunResult r = run(c.script, c.file);
        // Running out of script would mean that the dialog was still asking for input after the
        // final Enter or Esc.
        EXPECT_FALSE(r.script_ran_out) << c.what << ": the dialog did not close";
        if (c.saves) {
            // Compares the whole file, so a wrong length or a changed first byte fails as well as
            // a wrong value.
            EXPECT_EQ(read_file(dir.file("search.prf")), search_prf(c.saved)) << c.what;
            expect_search(c.saved, c.what);
        } else {
            EXPECT_EQ(read_file(dir.file("search.prf")), original) << c.what;
            expect_search(c.file, c.what);
        }
        // The dialog has returned by now, but called directly it leaves its picture on the screen,
        // so the marker's last row can still be read.
        EXPECT_EQ(marker_row(54, 8, 13), c.marker) << c.what;
    }
}

// Writes its own file instead of using run(), which gives the file a zero first byte and no tail.
// With both present, the test shows that saving replaces the ten value bytes and keeps what
// surrounds them.
TEST_F(TransposeDialogTest, EnterReloadsTheSearchWeights) {
    write_file(dir.file("search.prf"), search_prf(DEFAULTS, 0x5A, "tail"));
    Get_Pref();
    run_with(one_value_per_row(), [] { Transpose_Pref(); });
    EXPECT_EQ(read_file(dir.file("search.prf")), search_prf({12, 1, 3, 0, 5}, 0x5A, "tail"));
    // The weights do not follow the order of the rows: SEARCH1 takes the fifth value, SEARCH2 the
    // fourth, SEARCH3 the second, SEARCH5 the first and SEARCH6 the third. SEARCH4 is 2 although
    // none of the typed values is.
    EXPECT_EQ(SEARCH1, 5);
    EXPECT_EQ(SEARCH2, 0);
    EXPECT_EQ(SEARCH3, 1);
    EXPECT_EQ(SEARCH4, 2);
    EXPECT_EQ(SEARCH5, 12);
    EXPECT_EQ(SEARCH6, 3);
}

TEST_F(TransposeDialogTest, ValueCellsShowWhatWasTyped) {
    // Two digits, then a third that starts over with the old cells blanked.
    run(Script().keys("15"));
    expect_text(56, 8, "15", 14);
    // Character 60 in attribute 0 is black on black, so the cell looks empty although it does not
    // hold a space.
    expect_cell(58, 8, 60, 0);
    run(Script().keys("153"));
    expect_text(56, 8, "3", 14);
    // The 5 of the earlier 15 stood here. Without the blanking, the new entry would read as 35.
    expect_cell(57, 8, 60, 0);
    expect_cell(58, 8, 60, 0);
    // A digit on the reset row leaves "Yes" standing.
    run(Script().key(KEY_UP).keys("5"));
    expect_text(56, 13, "Yes", 14);
    // The marker leaves black cells behind it.
    run(Script().key(KEY_DOWN));
    expect_cell(54, 8, 60, 0);
    expect_cell(54, 9, '>', 4);
}

TEST_F(TransposeDialogTest, OutOfRangeFileValuesShowWholeInsideTheBox) {
    // The value field has four columns, 56 to 59, before the border at 60. Longer numbers are cut
    // to fit: -32768 shows as -327 and 32767 as 3276.
    run(Script(), {1234, -5, 100, -32768, 32767});
    const char *shown[] = {"1234", "-5", "100", "-327", "3276"};
    for (int i = 0; i < 5; i++) {
        expect_text(56, 8 + i, shown[i], 14);
        // A fifth character would overwrite the border here, and a sixth would spill onto the
        // backdrop at column 61.
        expect_cell(60, 8 + i, 186, 4);
        expect_cell(61, 8 + i, ' ', 31);
    }
    // Typing over the widest one leaves nothing of it behind.
    fresh_state();
    run(Script().keys("5"), {1234, -5, 100, -32768, 32767});
    expect_text(56, 8, "5", 14);
    // 1234 filled columns 56 to 59. Typing 5 turns 57 and 58 into black cells, while 59, beyond
    // the reach of a two-digit entry, becomes an ordinary blank of the box.
    expect_cell(57, 8, 60, 0);
    expect_cell(58, 8, 60, 0);
    expect_cell(59, 8, ' ', 4);
    expect_cell(60, 8, 186, 4);
}

// ---------------------------------------------------------------------------
// 7th-line preferences

class SeventhDialogTest : public EditorTest {
  protected:
    // The base set-up must come first, since it provides the directory and the top.prf read here.
    // The length is asserted because with() replaces records at fixed offsets: 5 header bytes and
    // 16 records of 5 make 85.
    void SetUp() override {
        EditorTest::SetUp();
        original = read_file(dir.file("top.prf"));
        ASSERT_EQ(original.size(), 85u);
    }
    // Unlike the transpose fixture, this writes no file. A test that needs special contents must
    // write top.prf before calling it.
    RunResult run(const Script &script) {
        MakeMouse();
        return run_with(script, [] { Set_7thLine(); });
    }
    // The original file with typed symbols in their records.
    std::string with(const std::vector<std::pair<int, std::string>> &slots) const {
        // Record n starts at byte 5 + 5n, so slot 14 covers bytes 75 to 79. Symbols must be given
        // padded to four characters; the added NUL makes five, and any other length would shift
        // the records behind it.
        std::string s = original;
        for (const auto &[slot, symbol] : slots) s.replace(5 + 5 * slot, 5, symbol + '\0');
        return s;
    }
    std::string original;
};

// In row order: entry i is drawn on row 5 + i and belongs to record i of top.prf. The sixteenth
// record has no label and no row.
const char *const EFFECTS[15] = {
    "Bend(half step)",
    "Bend(whole step)",
    "Pre-Bend",
    "Unison-Bend",
    "Release",
    "Vibrato",
    "Slide",
    "Hammer-on",
    "Pull-off",
    "Ghost Note",
    "Palm Muting",
    "Trill",
    "Natural Harmonic",
    "Artificial Harmonic",
    "Percussive Tone",
};

TEST_F(SeventhDialogTest, DrawsTheLayoutWithTheSymbolsOfTheFile) {
    // Placed before the dialog is drawn, so that expect_dialog_frame() can tell whether row 24
    // survived.
    mark_row_24();
    RunResult r = run(Script());
    EXPECT_TRUE(r.script_ran_out);
    expect_dialog_frame(17, 63, 2, 22);
    expect_text(30, 3, "7th Line Preferences", 79);
    for (int c = 18; c <= 62; c++) expect_cell(c, 4, 205, 4);
    for (int i = 0; i < 15; i++) expect_text(20, 5 + i, EFFECTS[i], 79);
    expect_text(30, 21, "Return Saves Values", 14);
    // Symbols as drawn, filled with blanks to four columns. Red, attribute 4, marks those not
    // typed during this visit to the dialog.
    const char *symbols[15] = {"b1/2", "b   ", "pb  ", "ub  ", "r   ", "~   ", "/   ", "h   ",
                               "p   ", "()  ", "pm  ", "tr  ", "<>  ", "ah  ", "x   "};
    for (int i = 0; i < 15; i++) expect_text(52, 5 + i, symbols[i], 4);
    expect_cell(50, 5, '>', 4);
    EXPECT_EQ(marker_row(50, 5, 19), 5);
    EXPECT_EQ(screen.mouse_counter, 0) << "pointer shown";
}

// A symbol takes four keys, and the fifth starts a new one: b e n d x stores x and three blanks.
// Backspace and Delete end an entry without removing anything. Codes 31 and 127 are taken inside
// an entry, but 127 cannot begin one. A click picks the row at any column, so row 12 edits slot 12
// - 5 = 7.
TEST_F(SeventhDialogTest, KeysAndClicksSaveTheSymbolsOrLeaveTheFileAlone) {
    struct Case {
        const char *what;
        Script script;
        // True with an empty slot list means that saving must reproduce the original bytes, which
        // is how Enter alone is checked.
        bool saves;
        std::vector<std::pair<int, std::string>> slots; // when it saves
        int marker;
    } cases[] = {
        {"b e n d", Script().keys("bend").key(13), true, {{0, "bend"}}, 5},
        {"a fifth key starts a new symbol", Script().keys("bendx").key(13), true, {{0, "x   "}}, 5},
        {"~ then Enter", Script().keys("~").key(13), true, {{0, "~   "}}, 5},
        {"h then Up", Script().keys("h").key(KEY_UP).key(13), true, {{0, "h   "}}, 19},
        {"h then Esc", Script().keys("h").key(27), false, {}, 5},
        {"Esc alone", Script().key(27), false, {}, 5},
        {"Backspace ends an entry", Script().keys("ab").key(8).key(13), true, {{0, "ab  "}}, 5},
        {"Delete ends an entry",
         Script().keys("ab").key(KEY_DELETE).key(13),
         true,
         {{0, "ab  "}},
         5},
        {"a blank first", Script().keys(" ").key(13), true, {{0, "    "}}, 5},
        {"Enter alone", Script().key(13), true, {}, 5},
        {"31 and 127 go on a symbol",
         Script().keys("a").key(31).key(127).keys("b").key(13),
         true,
         {{0, "a\x1f\x7f"
              "b"}},
         5},
        {"127 starts nothing", Script().key(127).key(13), true, {}, 5},
        {"two rows",
         Script().keys("bend").key(KEY_DOWN).keys("pb").key(13),
         true,
         {{0, "bend"}, {1, "pb  "}},
         6},
        {"Up on row 5 wraps to row 19",
         Script().key(KEY_UP).keys("w").key(13),
         true,
         {{14, "w   "}},
         19},
        {"Down on row 19 wraps to row 5",
         Script().repeat(KEY_DOWN, 15).keys("w").key(13),
         true,
         {{0, "w   "}},
         5},
        {"a click on row 12", Script().click(0, 12).keys("c").key(13), true, {{7, "c   "}}, 12},
        {"a click at the far right of row 19",
         Script().click(79, 19).keys("c").key(13),
         true,
         {{14, "c   "}},
         19},
        {"a click on row 4 does nothing",
         Script().click(40, 4).keys("c").key(13),
         true,
         {{0, "c   "}},
         5},
        {"a click on row 20 does nothing",
         Script().click(40, 20).keys("c").key(13),
         true,
         {{0, "c   "}},
         5},
    };
    for (Case &c : cases) {
        fresh_state();
        // The case before may have saved its symbols, and the expected file is built from the
        // original.
        write_file(dir.file("top.prf"), original);
        RunResult r = run(c.script);
        EXPECT_FALSE(r.script_ran_out) << c.what << ": the dialog did not close";
        EXPECT_EQ(read_file(dir.file("top.prf")), c.saves ? with(c.slots) : original) << c.what;
        EXPECT_EQ(marker_row(50, 5, 19), c.marker) << c.what;
    }
}

TEST_F(SeventhDialogTest, RecordsWithoutTheirNulComeBackByteForByte) {
    // Header, a five-character record and a full slot 15 must all survive.
    std::string file = "HDR!!" + std::string(80, '\0');
    // Fills all five bytes, leaving no room for a terminator. Adding one on saving would lose the
    // E.
    file.replace(5, 5, "ABCDE");
    // The explicit length keeps the embedded NUL and the two bytes after it, which are not part of
    // the symbol but must still come back.
    file.replace(10, 5, "fg\0Q!", 5);
    // Slot 15 cannot be edited in the dialog, so its bytes have to be carried through the save
    // untouched.
    file.replace(80, 5, "ZZZZZ");
    write_file(dir.file("top.prf"), file);
    run(Script().key(13));
    EXPECT_EQ(read_file(dir.file("top.prf")), file);

    // Typing on the short record's row changes that record alone.
    fresh_state();
    write_file(dir.file("top.prf"), file);
    run(Script().key(KEY_DOWN).keys("q").key(13));
    // The typed record is rebuilt whole: q, three blanks and a NUL. The bytes that followed the
    // old NUL disappear, while the neighbours keep theirs.
    EXPECT_EQ(read_file(dir.file("top.prf")), std::string(file).replace(10, 5, "q   \0", 5));
}

// Yellow stays on row 5 after the marker has moved on, and row 6 is already yellow and padded
// while its entry is still open.
TEST_F(SeventhDialogTest, TypedSymbolsShowYellowTheOthersRed) {
    run(Script().keys("x").key(KEY_DOWN).keys("ab"));
    expect_text(52, 5, "x   ", 14);
    expect_text(52, 6, "ab  ", 14);
    expect_text(52, 7, "pb  ", 4);
    EXPECT_EQ(marker_row(50, 5, 19), 6);
    expect_cell(50, 5, 60, 0);
}

TEST_F(SeventhDialogTest, TypingOverAFiveCharacterSymbolLeavesNoneOfItBehind) {
    std::string file = original;
    file.replace(5, 5, "ABCDE");
    write_file(dir.file("top.prf"), file);
    run(Script().keys("q"));
    expect_text(52, 5, "q   ", 14);
    // The old symbol reached column 56, but a typed one covers only 52 to 55. The fifth column
    // needs its own blanking, or the E would remain.
    expect_cell(56, 5, ' ', 4);
}

// Calls the drawing routine without the dialog, so cells it does not write keep the plain blank
// with attribute 7 and show exactly where each symbol stopped.
TEST_F(SeventhDialogTest, Dis7ValStopsAtTheNulOrAfterFiveBytes) {
    LEGEND slots[16];
    // Zeroed slots are empty symbols and must draw nothing, as row 7 shows for slot 2.
    memset(slots, 0, sizeof slots);
    memcpy(slots[0].aid, "ABCDEZ", 6); // no NUL within the record's five bytes
    memcpy(slots[1].aid, "ab\0QRS", 6);
    // Slot 15 would fall on row 20, below the last effect, so this text must not appear.
    memcpy(slots[15].aid, "never", 6);
    Dis7Val(slots);
    expect_text(52, 5, "ABCDE", 4);
    // The Z, sixth byte of the slot, would land here if drawing ran on to the next NUL.
    expect_cell(57, 5, ' ', 7);
    expect_text(52, 6, "ab", 4);
    expect_cell(54, 6, ' ', 7);
    expect_cell(55, 6, ' ', 7);
    expect_cell(52, 7, ' ', 7);
    expect_cell(52, 20, ' ', 7);
}

// ---------------------------------------------------------------------------
// Through the Preferences menu

class PreferenceMenuTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    // The dialog has gone and the editing page is back.
    void expect_page_redrawn() {
        // Corners of the editing page's frame, which is wider than either dialog.
        expect_cell(4, 2, 201, 15);
        expect_cell(75, 23, 188, 15);
        // Column 0 lies outside the page frame, where a backdrop left by the dialog would still
        // show attribute 31.
        EXPECT_NE(screen_attr(0, 12), 31);
        EXPECT_EQ(screen_text(30, 6, 21).find("Transpose"), std::string::npos);
        EXPECT_EQ(screen_text(30, 3, 20).find("7th Line"), std::string::npos);
    }
    // Alt-P selects the menu title, the first Enter drops the menu and the second takes its first
    // item. seventh() needs one Down in between to reach the second.
    Script transpose() { return Script().key(KEY_ALT_P).key(13).key(13); }
    Script seventh() { return Script().key(KEY_ALT_P).key(13).key(KEY_DOWN).key(13); }
};

// Running out of script is the wanted result here: the dialog closed on Enter and the main loop
// went on asking for input. Typing 15 and 1 changes the first two values and keeps 4, 2 and 4.
TEST_F(PreferenceMenuTest, TransposeSavesAndTheMainLoopGoesOn) {
    RunResult r = run_loop(transpose().keys("15").key(KEY_DOWN).keys("1").key(13));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(read_file(dir.file("search.prf")), search_prf({15, 1, 4, 2, 4}));
    EXPECT_EQ(SEARCH[0], 15);
    // The weights must follow the save at once, without the program being restarted.
    EXPECT_EQ(SEARCH5, 15);
    EXPECT_EQ(SEARCH3, 1);
    EXPECT_EQ(SEARCH4, 2);
    expect_page_redrawn();
}

TEST_F(PreferenceMenuTest, TransposeEscKeepsEverything) {
    std::string before = read_file(dir.file("search.prf"));
    run_loop(transpose().keys("77").key(27));
    EXPECT_EQ(read_file(dir.file("search.prf")), before);
    EXPECT_EQ(SEARCH[0], 8);
    EXPECT_EQ(SEARCH5, 8);
    expect_page_redrawn();
}

// Esc is tried first. It leaves the file alone, so the same saved copy serves as the base for the
// run that ends in Enter.
TEST_F(PreferenceMenuTest, SeventhLineSavesAndEscKeepsTheFile) {
    std::string before = read_file(dir.file("top.prf"));
    run_loop(seventh().keys("bend").key(27));
    EXPECT_EQ(read_file(dir.file("top.prf")), before);
    expect_page_redrawn();

    run_loop(seventh().keys("bend").key(13));
    EXPECT_EQ(read_file(dir.file("top.prf")), std::string(before).replace(5, 5, "bend\0", 5));
    expect_page_redrawn();
}

} // namespace
