// The fretboard view on the page: the strings of the cursor's track in its
// tuning, the capo, the sounding column's notes by name and the next
// column's dimmed, the rows it takes at 25 and at 50 rows and for four to
// eight strings, the frets a wide page gives room for, a drum track's
// word, and playback following it.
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
        console_set_window_cols(SCREEN_COLS);
    }
    // Row of string s (0 the low string) on the fretboard shown.
    static int string_row(int s) { return fretboard_string_row(s); }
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
    EXPECT_EQ(string_row(5), 13) << "under its gap row";
    EXPECT_EQ(fretboard_frets(), 21) << "no room for more at 80 columns";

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

// A song of a six-string guitar and a track of `strings` strings in its
// standard tuning, the cursor on the guitar.
void guitar_and(int strings, bool percussion = false) {
    Track other;
    other.name = "Other";
    other.tuning = standard_tuning(strings);
    other.percussion = percussion;
    Song song;
    song.set_tracks({Track(), other});
    session().song = song;
    session().cursor = START_CURSOR;
    history_reset();
}

} // namespace

TEST_F(FretboardTest, EachTrackShowsItsOwnStringsAndTheBoardFollowsTheTrackKeys) {
    struct Case {
        int strings;
        const char *names; // low string first
        int room;          // the rows a page of 25 leaves it
        bool numbers;
    } cases[] = {
        {4, "E A D G", 12, true},
        {5, "B E A D G", 11, true},
        {7, "B E A D G B E", 9, true},
        // Eight strings under a line of eight on 25 rows: the gap and the
        // numbers give way.
        {8, "F# B E A D G B E", 8, false},
    };
    practice.fretboard = FRETBOARD_ALWAYS;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.strings);
        guitar_and(c.strings);
        // On the other track: its low string open, its high string's 3rd
        // fret.
        Track &other = session().song.track(1);
        other.edit(0)->set_fret(0, 0);
        other.edit(0)->set_fret(c.strings - 1, 3);
        run_loop(Script().key(KEY_ALT_DOWN));
        ASSERT_EQ(session().song.active(), 1);
        ASSERT_EQ(tab_strings(), c.strings);
        std::string names;
        for (int s = 0; s < c.strings; s++) {
            std::string n = screen_text(6, string_row(s), 2);
            if (n[1] == ' ') n.resize(1);
            names += (s ? " " : "") + n;
            expect_cell(10, string_row(s), NUT, 7);
            if (s) {
                EXPECT_EQ(string_row(s), string_row(s - 1) - 1);
            }
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(bottom_row(22) - fretboard_top_row(), c.room);
        EXPECT_GT(string_row(c.strings - 1), tab_7th_row(0) + off_lyric()) << "under the line";
        EXPECT_EQ(fretboard_numbers_row() >= 0, c.numbers);
        EXPECT_LT(string_row(0) + (c.numbers ? 1 : 0), bottom_row(22));
        const std::string low = c.names, high = c.strings < 6 ? "A#" : "G"; // G or E, +3
        expect_text(cell(0), string_row(0), low.substr(0, low.find(' ')), 14);
        expect_text(cell(3), string_row(c.strings - 1), high, 14);
        // Back on the guitar: its six strings, nothing sounding.
        run_loop(Script().key(KEY_ALT_UP));
        ASSERT_EQ(tab_strings(), 6);
        for (int s = 0; s < 6; s++)
            EXPECT_EQ(screen_text(6, string_row(s), 2), std::string(1, "EADGBE"[s]) + " ");
        expect_cell(cell(3), string_row(5), LINE, 7);
    }
}

TEST_F(FretboardTest, APageWideEnoughHasTwentyFourFretsANarrowerOneMarksTheHighOnes) {
    practice.fretboard = FRETBOARD_ALWAYS;
    TAB[0][5] = 24; // a file's highest fret
    TAB[0][4] = 22;
    struct Case {
        int cols, frets;
    } cases[] = {{80, 21}, {86, 21}, {89, 24}, {110, 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cols);
        console_set_window_cols(c.cols);
        run_loop(Script());
        ASSERT_EQ(screen.cols, c.cols);
        EXPECT_EQ(fretboard_frets(), c.frets);
        const int numbers = fretboard_numbers_row();
        const int end = cell(c.frets) + 2; // the last fret's wire
        expect_cell(end, string_row(0), 197, 7);
        EXPECT_EQ(screen_text(end + 1, string_row(0), 1), " ") << "no wire past it";
        EXPECT_LE(end + 1, c.cols - 6) << "inside the frame";
        EXPECT_EQ(screen_text(cell(c.frets), numbers, 2), std::to_string(c.frets));
        if (c.frets == 24) {
            expect_text(cell(24), string_row(5), "E", 14);
            expect_text(cell(22), string_row(4), "A", 14);
        } else {
            expect_cell(end + 1, string_row(5), 175, 14);
            expect_cell(end + 1, string_row(4), 175, 14);
        }
    }
}

TEST_F(FretboardTest, ADrumTrackSaysDrumsInItsRows) {
    practice.fretboard = FRETBOARD_ALWAYS;
    guitar_and(6, true);
    run_loop(Script().key(KEY_ALT_DOWN));
    ASSERT_TRUE(fretboard_shown());
    EXPECT_EQ(tab_lines_shown(), 1) << "its rows kept: the page does not jump";
    EXPECT_EQ(screen_text(6, string_row(5), 5), "drums");
    for (int row = fretboard_top_row(); row < bottom_row(22); row++)
        if (row != string_row(5)) {
            EXPECT_EQ(screen_text(5, row, 70), std::string(70, ' ')) << row;
        }
    run_loop(Script().key(KEY_ALT_UP));
    expect_cell(10, string_row(5), NUT, 7);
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
