// The fretboard view in the real binary on a real terminal emulator: the
// strings and frets of a drop-D song, a song with a capo and a seven-string
// track read from their files, and playback (on the silent, real-time
// device) marking the columns one after another as they sound.
#include "support/harness.h"
#include "support/tmux.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// The screen column of a fret's cell (0: behind the nut).
int cell(int fret) {
    return fret == 0 ? 8 : 11 + 3 * (fret - 1);
}

// A string's row of the board as text: its open name, then each note on
// it as "FRET:NAME", dimmed ones (the next column's) in brackets, and a
// capo's fret as "capo@N".
std::string board_row(const PaneCells &cells, int row) {
    if ((int)cells.size() <= row || cells[row].size() < 80) return "?";
    const std::vector<PaneCell> &r = cells[row];
    std::string out = r[6].ch + (r[7].ch == " " ? "" : r[7].ch);
    for (int f = 0; f <= 21; f++) {
        const PaneCell &c = r[cell(f)];
        if (c.ch == "\u2588") out += " capo@" + std::to_string(f);
        if (c.ch.size() != 1 || c.ch[0] < 'A' || c.ch[0] > 'G') continue;
        std::string name = c.ch + (r[cell(f) + 1].ch == "#" ? "#" : "");
        std::string mark = std::to_string(f) + ":" + name;
        out += " " + (c.fg == 8 ? "(" + mark + ")" : mark);
    }
    return out;
}

// The board's string rows, the high string first, from row `top` down.
std::vector<std::string> board(const Tmux &t, int top, int strings) {
    PaneCells cells = t.cells();
    std::vector<std::string> rows;
    for (int i = 0; i < strings; i++) rows.push_back(board_row(cells, top + i));
    return rows;
}

// The page above its bottom border (where the setting's note comes and
// goes).
std::string above_border(const std::string &screen) {
    size_t end = 0;
    for (int row = 0; row < 23 && end != std::string::npos; row++) end = screen.find('\n', end + 1);
    return screen.substr(0, end);
}

class FretboardE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Display/Frets picked `times` times (off, while playing, always).
    static void frets_setting(Tmux &t, int times, const char *said) {
        for (int i = 0; i < times; i++) t.keys({"M-d", "Enter", "Down", "Down", "Enter"});
        ASSERT_TRUE(t.wait_for_text(said)) << t.capture();
    }
    Workdir dir;
};

// Column 0 of each: the low string open and a note or two above it.
const char *DROP_D = "fretpad song 1\n"
                     "tuning D2 A2 D3 G3 B3 E4\n"
                     "columns 1\n"
                     "0 5 - - - 2 : - - - - -\n"
                     "end\n";
const char *CAPO = "fretpad song 1\n"
                   "capo 3\n"
                   "columns 2\n"
                   "0 - - 2 - - : - - - - -\n"
                   "- - - - 1 - : - - - - -\n"
                   "end\n";
// Seven strings, a column an eighth at 60: half a second each, the high
// string climbing 3, 5, 7, 8, 10.
const char *SEVEN = "fretpad song 2\n"
                    "tempo 60\n"
                    "tracks 1\n"
                    "track \"Seven\"\n"
                    "tuning B1 E2 A2 D3 G3 B3 E4\n"
                    "columns 5\n"
                    "0 - - - - - 3 : - - - - -\n"
                    "- - - - - - 5 : - - - - -\n"
                    "- - - - - - 7 : - - - - -\n"
                    "- - - - - - 8 : - - - - -\n"
                    "- - - - - - 10 : - - - - -\n"
                    "end\n";

} // namespace

TEST_F(FretboardE2E, DropDCapoAndSevenStringsShowTheirStringsAndFrets) {
    struct Case {
        const char *name, *file;
        int top; // the high string's row at 80x25: under the one line left
        std::vector<std::string> rows;
    } cases[] = {
        // Drop D: the low string open is D, the A string's 5th D, the high
        // string's 2nd F#.
        {"dropd", DROP_D, 13, {"E 2:F#", "B", "G", "D", "A 5:D", "D 0:D"}},
        // A capo at 3: fret 0 sounds at the capo's fret, G on the low E,
        // the G string's 2nd at fret 5 (C); the next column's B string 1
        // dimmed, at fret 4 (D#).
        {"capo",
         CAPO,
         13,
         {"E capo@3", "B capo@3 (4:D#)", "G capo@3 5:C", "D capo@3", "A capo@3", "E 3:G"}},
        // Seven strings under their line of seven: the B below the E.
        {"seven", SEVEN, 14, {"E 3:G (5:A)", "B", "G", "D", "A", "E", "B 0:B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string(c.name) + ".fret";
        write_file(dir.file(file), c.file);
        Tmux t(dir.path(), shell_quote(FRETPAD_BINARY) + " " + file);
        ASSERT_TRUE(wait_for_page(t)) << t.capture();
        frets_setting(t, 2, "Fretboard: always");
        std::vector<std::string> want = c.rows;
        EXPECT_TRUE(t.wait_for([&](const std::string &) {
            return board(t, c.top, (int)want.size()) == want;
        })) << t.capture();
        if (std::string(c.name) == "capo") {
            EXPECT_TRUE(t.shows("capo 3")) << t.capture();
        }
        // Put back for the next case (the setting is remembered).
        frets_setting(t, 1, "Fretboard: off");
        EXPECT_EQ(quit_editor(t), 0) << t.capture();
    }
}

TEST_F(FretboardE2E, PlaybackMarksEachColumnOfASevenStringTrackAsItSounds) {
#ifndef HAVE_FLUIDSYNTH
    GTEST_SKIP() << "built without FluidSynth";
#endif
    if (!file_exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
        !file_exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << "no General MIDI soundfont installed";
    write_file(dir.file("seven.fret"), SEVEN);
    Tmux t(dir.path(),
           std::string("FRETPAD_AUDIO_DRIVER=null ") + shell_quote(FRETPAD_BINARY) + " seven.fret");
    ASSERT_TRUE(wait_for_page(t)) << t.capture();
    frets_setting(t, 1, "Fretboard: while playing");
    const std::string page = above_border(t.capture());
    t.keys({"F5"});
    // The high string's row, as often as the screen can be read, until
    // playback is over and the page is back.
    std::vector<std::string> seen;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        // Read twice: a row the terminal was midway through drawing is
        // not what the board showed.
        std::string row = board(t, 14, 1)[0];
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bool steady = board(t, 14, 1)[0] == row;
        if (steady && row[0] == 'E' && (seen.empty() || seen.back() != row)) seen.push_back(row);
        if (!seen.empty() && above_border(t.capture()) == page) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::vector<std::string> want = {"E 3:G (5:A)", "E 5:A (7:B)", "E 7:B (8:C)",
                                           "E 8:C (10:D)", "E 10:D"};
    EXPECT_EQ(seen, want) << t.capture();
    EXPECT_EQ(above_border(t.capture()), page) << "the page as before, the board gone";
    EXPECT_EQ(quit_editor(t), 0) << t.capture();
}
