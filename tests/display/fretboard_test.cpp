// The fretboard view on the page: the strings in the song's tuning, the
// capo, the sounding column's notes by name and the next column's dimmed,
// the rows it takes at 25 and at 50 rows, and playback following it.
#include "support/harness.h"

#include "display/fretboard.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "formats/notes.h"
#include "play/playback.h"
#include "song/practice.h"

#include <memory>
#include <string>

namespace {

constexpr int F5 = 263;

bool screen_shows(const std::string &text) {
    for (int row = 0; row < screen.rows; row++)
        if (screen_text(row).find(text) != std::string::npos) return true;
    return false;
}
constexpr uint8_t LINE = 196, CAPO = 219, NUT = 186;

// The screen column of a fret's cell (0: behind the nut).
int cell(int fret) {
    return fret == 0 ? 8 : 11 + 3 * (fret - 1);
}

class FretboardTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        practice = PracticeSettings();
    }
    void TearDown() override {
        practice = PracticeSettings();
        set_play_output_maker(nullptr);
        console_set_window_rows(SCREEN_ROWS);
    }
    // Row of string s (0 the low string) on the fretboard shown.
    static int string_row(int s) { return fretboard_top_row() + 1 + (5 - s); }
};

} // namespace

TEST_F(FretboardTest, DropDWithACapoShowsItsStringsTheCapoAndTheNotesByName) {
    Instrument &set = edited_song().track();
    const short drop_d[6] = {38, 45, 50, 55, 59, 64};
    std::copy(drop_d, drop_d + 6, set.tuning.notes);
    set.capo = 2;
    practice.fretboard = FRETBOARD_ALWAYS;
    // Column 0: the low string open (the capo's E), the A string's third
    // fret (D); column 1, the next: the high string's first (G).
    TAB[0][0] = 0;
    TAB[0][1] = 3;
    TAB[1][5] = 1;
    run_loop(Script());
    ASSERT_TRUE(fretboard_shown());
    EXPECT_EQ(tab_lines_shown(), 1) << "at 25 rows it takes the second line's place";
    EXPECT_EQ(fretboard_top_row(), 12);
    const char *names[6] = {"D", "A", "D", "G", "B", "E"};
    for (int s = 0; s < 6; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(screen_text(6, string_row(s), 1), names[s]) << "the open string's name";
        expect_cell(10, string_row(s), NUT, 7);
        expect_cell(cell(1) + 2, string_row(s), 197, 7); // fret wire 1
        if (s >= 2) expect_cell(cell(2), string_row(s), CAPO, 6);
    }
    // Sounding, in yellow: the low D string stopped at the capo is E.
    expect_text(cell(2), string_row(0), "E", 14);
    expect_cell(cell(2) + 1, string_row(0), LINE, 14);
    expect_text(cell(5), string_row(1), "D", 14); // fret 3 from the capo
    expect_text(cell(3), string_row(5), "G", 8);  // next, dimmed
    const int numbers = string_row(0) + 1;
    EXPECT_EQ(screen_text(6, numbers, 6), "capo 2");
    EXPECT_EQ(screen_text(cell(12), numbers, 2), "12");
    EXPECT_EQ(screen_text(cell(21), numbers, 2), "21");

    // The cursor on column 1: its note sounds, nothing is next.
    run_loop(Script().key(KEY_RIGHT));
    expect_text(cell(3), string_row(5), "G", 14);
    expect_cell(cell(2), string_row(0), CAPO, 6);
    // A note the capo takes past the neck: a mark at its end.
    set.capo = 5;
    TAB[1][5] = 20;
    run_loop(Script());
    expect_cell(11 + 3 * 21, string_row(5), 175, 14);
}

TEST_F(FretboardTest, ATallPageKeepsItsLinesAndTheStaffViewHasNone) {
    practice.fretboard = FRETBOARD_ALWAYS;
    console_set_window_rows(50);
    run_loop(Script());
    EXPECT_EQ(tab_lines_shown(), 4);
    EXPECT_EQ(fretboard_top_row(), tab_7th_row(3) + OFF_LYRIC + 1);
    EXPECT_LT(string_row(0) + 1, bottom_row(22)) << "over the file name's row";
    EXPECT_EQ(screen_text(6, string_row(0), 1), "E");
    display = DISPLAY_STAFF;
    EXPECT_FALSE(fretboard_shown());
}

TEST_F(FretboardTest, DisplayFretsTurnsItRoundAndThePageComesBackAsItWas) {
    const std::string page = screen_dump();
    const char *said[] = {"Fretboard: while playing", "Fretboard: always (tab view)",
                          "Fretboard: off"};
    const int modes[] = {FRETBOARD_PLAYING, FRETBOARD_ALWAYS, FRETBOARD_OFF};
    for (int i = 0; i < 3; i++) {
        run_loop(menu_pick(KEY_ALT_D, 2));
        EXPECT_EQ(practice.fretboard, modes[i]);
        EXPECT_TRUE(screen_shows(said[i])) << said[i];
        EXPECT_EQ(tab_lines_shown(), modes[i] == FRETBOARD_ALWAYS ? 1 : 2);
    }
    run_loop(Script().key(KEY_DOWN)); // the note gone
    EXPECT_EQ(screen_dump(), page);
    // Kept for the next session.
    EXPECT_EQ(read_practice().settings.fretboard, FRETBOARD_OFF);
}

namespace {

// Playback on a clock of the test's: at each look, which frets of the high
// string the fretboard marks sounding and next ("s1 n2": F sounds, F# next).
struct Seen {
    double t = 0;
    std::vector<std::string> marks; // as they changed
    int lines_while_playing = -1;
} seen;

class BoardOutput : public PlayOutput {
  public:
    double now() override { return seen.t; }
    void send(const NoteEvent &) override {}
    bool wait(int ms) override {
        seen.lines_while_playing = tab_lines_shown();
        int row = fretboard_top_row() + 1; // the high string
        std::string marks;
        for (int f = 1; f <= 21; f++) {
            int attr = screen_attr(cell(f), row);
            if (attr == 14) marks += "s" + std::to_string(f) + " ";
            if (attr == 8) marks += "n" + std::to_string(f) + " ";
        }
        if (seen.marks.empty() || seen.marks.back() != marks) seen.marks.push_back(marks);
        seen.t += std::max(ms, 1) / 1000.0;
        return false;
    }
    std::string trouble() override { return ""; }
};

std::unique_ptr<PlayOutput> make_board_output(std::string &) {
    return std::make_unique<BoardOutput>();
}

} // namespace

TEST_F(FretboardTest, WhilePlayingItFollowsTheSoundingColumnThenThePageIsAsBefore) {
    practice.fretboard = FRETBOARD_PLAYING;
    // F, F#, G, G# on the high string of the second line's first columns,
    // a rest between the second and the third.
    const short frets[] = {1, 2, NO_NOTE, 3, 4};
    for (int c = 0; c < 5; c++) TAB[22 + c][5] = frets[c];
    for (bool count_in : {false, true}) {
        SCOPED_TRACE(count_in ? "with the count-in" : "at once");
        practice.count_in = count_in;
        cur_Tab_line = 0;
        x_cor = FIRST_CELL_COL;
        y_cor = 14; // on the second line: playback brings it up
        run_loop(Script());
        EXPECT_FALSE(fretboard_shown());
        seen = Seen();
        set_play_output_maker(make_board_output);
        run_loop(Script().key(F5));
        EXPECT_EQ(seen.lines_while_playing, 1);
        // The rest holds the note before it, as the sound does; during the
        // count-in only the first note shows, dimmed.
        std::vector<std::string> marks = {"s1 n2 ", "s2 n3 ", "s3 n4 ", "s4 "};
        if (count_in) marks.insert(marks.begin(), "n1 ");
        EXPECT_EQ(seen.marks, marks);
        EXPECT_EQ(cursor_song_column(), 26);
        EXPECT_FALSE(fretboard_shown()) << "only while playing";
        EXPECT_EQ(tab_lines_shown(), 2);
        expect_cell(cell_start_col(0), 14, LINE, 15); // the second tab line is back
    }
}
