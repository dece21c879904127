// Pasting from the terminal (bracketed paste) through the real main loop: a
// web tab opens its columns at the cursor as one undo step, text types on
// a text row as far as it has room, anything else is refused with the song
// unchanged; Alt+C puts the selection on the system clipboard (OSC 52).
#include "session/session.h"
#include "support/harness.h"

#include "console/paste.h"
#include "console/term_input.h"
#include "console/term_render.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/cursor_pos.h"
#include "editor/selection.h"
#include "files/files.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/webtab.h"
#include "song/columns.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class PasteTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    static bool row_shows(int row, const std::string &text) {
        return screen_text(row).find(text) != std::string::npos;
    }
};

// A web tab of `n` columns, each a fret on one string, as the editor's own
// writer gives it; the song is left as it was.
std::string web_tab_of(int n) {
    const Song kept = edited_song();
    edited_song().clear();
    for (int c = 0; c < n; c++) TAB[c][c % 6] = (short)(c % 13);
    std::vector<unsigned char> image = web_tab_image(0, n - 1);
    edited_song() = kept;
    return std::string(image.begin(), image.end());
}

std::string base64_decode(const std::string &in) {
    std::string out;
    int bits = 0, value = 0;
    for (char ch : in) {
        const char *digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char *at = ch ? strchr(digits, ch) : nullptr;
        if (!at) break; // '=' padding ends it
        value = value << 6 | (int)(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back((char)(value >> bits & 0xff));
        }
    }
    return out;
}

} // namespace

TEST_F(PasteTest, AWebTabOpensItsColumnsAtTheCursorAsOneUndoStep) {
    const std::string tab = web_tab_of(40);
    LEGEND legend[16];
    read_top_symbols(legend);
    const std::vector<Column> cols = read_web_tab(tab.data(), tab.size(), legend).cols;
    ASSERT_EQ(cols.size(), 40u) << "the fixture reads as 40 columns";
    for (int c = 0; c < 5; c++) TAB[c][0] = (short)(c + 1);
    const Song before = edited_song();

    put_cursor({15, 7, 0}); // song column 2
    run_loop(Script().paste(tab));
    EXPECT_EQ(read_columns(2, 40), cols) << "exactly its columns, at the cursor's column";
    EXPECT_EQ(TAB[1][0], 2) << "the columns before stay";
    EXPECT_EQ(TAB[42][0], 3) << "the cursor's column moved on past them";
    EXPECT_EQ(TAB[44][0], 5);
    EXPECT_EQ(cursor_at(), (Pos{15, 7, 0}));

    edited_song() = before;
    run_loop(Script().paste(tab).key(KEY_CTRL_Z));
    EXPECT_TRUE(edited_song() == before) << "one Ctrl+Z takes the whole paste back";

    // Terminals paste line breaks as CR, CR LF, or a file's CR LF as CR CR:
    // the same tab.
    for (const char *br : {"\r", "\r\n", "\r\r"}) {
        std::string pasted;
        for (char ch : tab) ch == '\n' ? pasted.append(br) : pasted.append(1, ch);
        edited_song() = before;
        run_loop(Script().paste(pasted));
        EXPECT_EQ(read_columns(2, 40), cols) << (br[1] == '\n' ? "CR LF" : br[1] ? "CR CR" : "CR");
    }
}

TEST_F(PasteTest, WhatIsNoTabOrDoesNotFitIsRefusedWithTheSongUnchanged) {
    struct Case {
        const char *what;
        Pos at;
        short view;
        std::string text;
        const char *message;
    } cases[] = {
        {"text that is no tab",
         {15, 7, 0},
         DISPLAY_TAB,
         "hello\nthere",
         "The pasted text is no tab!"},
        {"keys inside are no commands", {15, 7, 0}, DISPLAY_TAB, "\x1bq\x1a\x03 3", "is no tab"},
        {"longer than is kept",
         {15, 7, 0},
         DISPLAY_TAB,
         std::string(InputDecoder::PASTE_MAX + 1, '-'),
         "The pasted text is too long!"},
        {"a tab in the staff view",
         {12, 10, 0},
         DISPLAY_STAFF,
         web_tab_of(3),
         "Paste a tab in the tab view!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        display = c.view;
        Setup_Page();
        put_cursor(c.at);
        const SongSnapshot before;
        RunResult r = run_loop(Script().paste(c.text));
        EXPECT_TRUE(r.script_ran_out) << "still running";
        EXPECT_TRUE(row_shows(23, c.message)) << screen_text(23);
        EXPECT_TRUE(SongSnapshot() == before);
    }

    // A paste that only dismisses the message is passed over: the next one
    // pastes its own columns.
    display = DISPLAY_TAB;
    Setup_Page();
    put_cursor({15, 7, 0});
    const std::string three = web_tab_of(3);
    LEGEND legend[16];
    read_top_symbols(legend);
    const std::vector<Column> cols = read_web_tab(three.data(), three.size(), legend).cols;
    const Column was = read_column(2);
    run_loop(Script().paste("no tab").paste(web_tab_of(5)).paste(three));
    EXPECT_EQ(read_columns(2, 3), cols);
    EXPECT_EQ(read_column(5), was);

    // Past the longest song, as Alt+V is.
    Setup_Page();
    TAB[MAX_COLUMNS - 1][0] = 1;
    put_cursor({15, 7, 0});
    const SongSnapshot before;
    run_loop(Script().paste(web_tab_of(3)));
    EXPECT_TRUE(row_shows(23, "Not enough room to paste!"));
    EXPECT_TRUE(SongSnapshot() == before);
}

TEST_F(PasteTest, OnATextRowThePasteTypesWhatFits) {
    // The lyric row of the upper line, then the 7th line of the lower one.
    put_cursor({TEXT_FIRST_COL, TAB_UPPER_LYRIC_ROW, 0});
    run_loop(Script().paste("la\tla\r\nl\xc3\xa4\x1b[A").key('!'));
    // The Esc is dropped, the rest of the arrow's bytes are text.
    EXPECT_EQ(Lyric.run(0, 12), "la la l\x84[A! ") << "then typing goes on after it";
    EXPECT_EQ(cursor_at(), (Pos{TEXT_FIRST_COL + 11, TAB_UPPER_LYRIC_ROW, 0}));

    put_cursor({(short)(text_last_col() - 1), TAB_LOWER_7TH_ROW, 0});
    run_loop(Script().paste("~~~~"));
    EXPECT_EQ(_7th.run(LINE_CHARS * 2 - 4, 5), "  ~~ ") << "two cells of room, on its own line";

    // A megabyte: all of it read, what fits typed, nothing more.
    const SongSnapshot before;
    put_cursor({TEXT_FIRST_COL, TAB_UPPER_LYRIC_ROW, 1});
    std::string big;
    for (int k = 0; big.size() < (1u << 20); k++) big += "word" + std::to_string(k) + " ";
    RunResult r = run_loop(Script().paste(big));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(Lyric.run(LINE_CHARS, LINE_CHARS), big.substr(0, LINE_CHARS));
    EXPECT_EQ(Lyric.get(LINE_CHARS * 2), ' ') << "the next line untouched";
    EXPECT_EQ(x_cor, text_last_col() + 1);
}

TEST_F(PasteTest, AltCPutsTheSelectionOnTheSystemClipboardAsWebTab) {
    for (int c = 0; c < 6; c++) TAB[c][c] = (short)(c + 3);
    Lyric.put(3, "yes");
    headless_clipboard().clear();
    put_cursor({12, 7, 0});
    run_loop(Script().repeat(KEY_SHIFT_RIGHT, 3).key(KEY_ALT_C));
    ASSERT_EQ(headless_clipboard().size(), 1u);
    const std::string &osc = headless_clipboard()[0];
    ASSERT_EQ(osc.rfind("\x1b]52;c;", 0), 0u);
    ASSERT_EQ(osc.back(), '\a');
    std::vector<unsigned char> image = web_tab_image(1, 3);
    EXPECT_EQ(base64_decode(osc.substr(7, osc.size() - 8)),
              std::string(image.begin(), image.end()));

    // Too long for a terminal to take: copied for Alt+V alone, and said.
    headless_clipboard().clear();
    for (int c = 0; c < 20000; c++) TAB[c][0] = 12;
    session().selection.first = 0;
    session().selection.last = 19999;
    run_loop(Script().key(KEY_ALT_C));
    EXPECT_TRUE(headless_clipboard().empty());
    bool said = false;
    for (int r = 0; r < SCREEN_ROWS; r++) said |= row_shows(r, "Too long for the system clipboard");
    EXPECT_TRUE(said);
}

TEST_F(PasteTest, AOneLineFieldTypesThePastesFirstLine) {
    // The file-name prompt: as if the name were typed, then Enter.
    TAB[0][0] = 5;
    std::vector<unsigned char> image = song_file_image();
    write_file(dir.file("riff.gtr"), std::string(image.begin(), image.end()));
    TAB[0][0] = NO_NOTE;
    run_loop(join(menu_pick(KEY_ALT_F, 1), Script().paste("riff\r\nrm -rf /\r").key(KEY_ENTER)));
    EXPECT_STREQ(session().fil_name, "riff.gtr");
    EXPECT_EQ(TAB[0][0], 5) << "the pasted name opened the song";
    // The song dialog's title: the first line, its control characters
    // dropped, UTF-8 kept; Enter saves it.
    run_loop(Script().key(KEY_F2).paste("Caf\xc3\xa9\x01 Blues\nsecond line").key(KEY_ENTER));
    EXPECT_EQ(edited_song().settings.title, "Caf\xc3\xa9 Blues");
}

TEST_F(PasteTest, AtTheSongsStartTheOpeningBarStaysAndNoEmptyMeasureIsMade) {
    ASSERT_EQ(TAB[0][0], BAR_MARK) << "a new song opens with a bar";
    const std::string tab = "e|--3--5--|--7--|\n"
                            "B|--------|-----|\n"
                            "G|--------|-----|\n"
                            "D|--------|-----|\n"
                            "A|--------|-----|\n"
                            "E|--------|-----|\n";
    put_cursor({9, 5, 0});
    run_loop(Script().paste(tab));
    EXPECT_EQ(TAB[0][0], BAR_MARK) << "still the song's opening bar";
    EXPECT_EQ(TAB[1][5], 3);
    EXPECT_EQ(TAB[2][5], 5);
    EXPECT_EQ(TAB[3][0], BAR_MARK);
    EXPECT_EQ(TAB[4][5], 7);
    EXPECT_EQ(TAB[5][0], BAR_MARK) << "the tab's closing bar";
    EXPECT_NE(TAB[6][0], BAR_MARK) << "no second bar beside it";
}

// Marks with no 7th-line symbol are counted on the screen while the paste
// waits for its key, one in the singular.
TEST_F(PasteTest, MarksWithoutASymbolAreCountedInTheSingularToo) {
    struct Case {
        const char *high, *said;
    } cases[] = {
        {"-5t7-|", "1 mark dropped: no 7th-line symbol for it"},
        {"-5t7t5-|", "2 marks dropped: no 7th-line symbol for them"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.high);
        start_editor();
        std::string tab = std::string("e|") + c.high + "\n";
        for (const char *s : {"B", "G", "D", "A", "E"})
            tab += std::string(s) + "|" + std::string(strlen(c.high) - 1, '-') + "|\n";
        put_cursor({15, 7, 0});
        RunResult r = run_loop(Script().paste(tab));
        EXPECT_TRUE(r.script_ran_out) << "the message waits for its key";
        EXPECT_TRUE(row_shows(22, c.said)) << screen_text(22);
    }
}

namespace {
constexpr short X = NO_NOTE;
} // namespace

// A MusicXML score pasted on the tab opens its track's columns at the cursor:
// a tab of this song's strings as written, a part without tab (or a tab of
// other strings) fingered to sound its notes on this song's strings.
TEST_F(PasteTest, AMusicXmlScoreOpensAtTheCursorOnTheSongsStrings) {
    Song riff;
    const short frets[][6] = {{3, X, X, X, X, X}, {X, X, 2, 2, X, X}, {X, X, X, X, X, 5}};
    for (int c = 0; c < 3; c++) std::copy(frets[c], frets[c] + 6, riff.edit(c)->tab);
    LEGEND legend[16];
    read_top_symbols(legend);
    std::vector<unsigned char> x = musicxml_image(riff, legend, 120, 0, 2);
    const std::string tab(x.begin(), x.end());
    const std::string piano =
        "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\">"
        "<part-name>Piano</part-name></score-part></part-list><part id=\"P1\"><measure "
        "number=\"1\"><attributes><divisions>1</divisions></attributes>"
        "<note><pitch><step>G</step><octave>2</octave></pitch><duration>2</duration></note>"
        "<note><pitch><step>C</step><octave>4</octave></pitch><duration>2</duration></note>"
        "</measure></part></score-partwise>\n";
    auto sounds = [](int from, int to) {
        std::vector<std::vector<int>> out;
        for (int c = from; c < to; c++) {
            std::vector<int> notes = column_midi_notes(edited_song(), c);
            std::sort(notes.begin(), notes.end());
            if (!notes.empty()) out.push_back(notes);
        }
        return out;
    };
    struct Case {
        const char *what;
        const std::string &text;
        short low_string;
        std::vector<std::vector<int>> notes;
    } cases[] = {
        {"a tab of the same strings", tab, 40, {{43}, {52, 57}, {69}}},
        {"the same tab on drop-D strings", tab, 38, {{43}, {52, 57}, {69}}},
        {"a piano part", piano, 38, {{43}, {60}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_state();
        start_editor();
        edited_song().track().tuning[0] = c.low_string;
        TAB[0][0] = 7;
        put_cursor({15, 7, 0}); // song column 2
        run_loop(Script().paste(c.text));
        EXPECT_EQ(TAB[0][0], 7) << "the columns before stay";
        EXPECT_EQ(sounds(2, 40), c.notes);
        if (c.low_string == 40 && c.text == tab) {
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(TAB[2 + k].values(), std::vector<short>(frets[k], frets[k] + 6));
        }
        EXPECT_NE(screen_text(24).find("Pasted MusicXML"), std::string::npos) << screen_text(24);
    }
}
