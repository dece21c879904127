// Songs of several tracks from the keyboard: a seven-string and a
// four-string track drawn with their strings, edited, switched between,
// saved as .fret and opened again; the Track dialog; paste between tracks.
#include "support/harness.h"

#include "console/headless.h"
#include "display/geometry.h"
#include "editor/cursor_pos.h"
#include "editor/tool.h"
#include "formats/fret.h"
#include "session/session.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int ENTER = 13;
constexpr unsigned char STRING_LINE = 196;

Script open_song(const char *name) {
    return join(menu_pick(KEY_ALT_F, 1), Script().keys(name).key(ENTER));
}

// A seven-string guitar and a four-string bass, the guitar under the cursor.
Song seven_and_four() {
    Song song;
    Track guitar;
    guitar.name = "Seven";
    guitar.tuning = standard_tuning(7);
    Track bass;
    bass.name = "Bass";
    bass.program = 33;
    bass.tuning = standard_tuning(4);
    song.set_tracks({guitar, bass});
    return song;
}

class TracksTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        session().song = seven_and_four();
        session().cursor = START_CURSOR;
        history_reset();
    }
    // The cursor on a string of a track's column, its line at the top.
    static void put(int track, int col, int string) {
        session().song.set_active(track);
        session().cursor = {track, col, Row::String, string, 2};
        session().view.tab_line = (short)(col / LINE_COLUMNS);
    }
    // The string rows drawn from the top string down, as many as there are:
    // the rows at the first cell's column that show a string line.
    static int string_rows(int top) {
        int n = 0;
        while (screen_char(7, top + n) == STRING_LINE) n++;
        return n;
    }
};

TEST_F(TracksTest, SevenAndFourStringTracksAreDrawnWithTheirStrings) {
    run_loop(Script());
    // Seven strings: rows 5..11, the lyric on 12; one line fits 25 rows.
    EXPECT_EQ(string_rows(5), 7);
    EXPECT_EQ(tab_lines_shown(), 1);
    EXPECT_EQ(off_lyric(), 8);
    EXPECT_NE(screen_text(23).find("Track 1/2 Seven"), std::string::npos) << screen_text(23);
    EXPECT_NE(screen_text(23).find("Mode: Chord"), std::string::npos) << "the mode stays";

    run_loop(Script().key(KEY_ALT_DOWN));
    EXPECT_EQ(edited_song().active(), 1);
    // Four strings: rows 5..8, the lyric on 9; the lines as far apart as
    // six-string ones, so two fit.
    EXPECT_EQ(string_rows(5), 4);
    EXPECT_EQ(tab_lines_shown(), 2);
    EXPECT_EQ(string_rows(tab_7th_row(1) + 1), 4);
    EXPECT_EQ(tab_7th_row(1), TAB_LOWER_7TH_ROW);
    EXPECT_NE(screen_text(23).find("Track 2/2 Bass"), std::string::npos) << screen_text(23);
    EXPECT_EQ(screen_text(6, 10, 68), std::string(68, ' ')) << "no string rows past the fourth";
}

TEST_F(TracksTest, UpAndDownReachEveryStringAndFretsGoOnStringsSevenAndEight) {
    // From the low string up to the seventh, a fret on each end.
    put(0, 1, 0);
    run_loop(Script().repeat(KEY_UP, 6));
    EXPECT_EQ(session().cursor.string, 6);
    EXPECT_EQ(y_cor, 5);
    run_loop(Script().key('7'));
    EXPECT_EQ(session().cursor.string, 5) << "chord mode: down a string";
    put(0, 1, 0);
    run_loop(Script().key('5'));
    const Track &guitar = edited_song().track(0);
    EXPECT_EQ(guitar.at(1).fret(0), 5);
    EXPECT_EQ(guitar.at(1).fret(6), 7) << "typed on the top string, string 7";
    put(0, 1, 0);
    run_loop(Script());
    EXPECT_EQ(screen_text(10, 5, 3), "──7");
    EXPECT_EQ(screen_text(10, 11, 3), "──5");
    // Delete clears string 7; + and - move it along its string.
    put(0, 1, 6);
    run_loop(Script().key('+'));
    EXPECT_EQ(edited_song().track(0).at(1).fret(6), 8);
    EXPECT_EQ(edited_song().track(0).at(1).fret(0), 6);
    put(0, 1, 6);
    run_loop(Script().key(KEY_DELETE));
    EXPECT_EQ(edited_song().track(0).at(1).fret(6), NO_NOTE);

    // An eight-string track: its top string is string 8.
    Track eight;
    eight.tuning = standard_tuning(8);
    session().song.add_track(eight);
    session().song.set_active(2);
    put(2, 0, 7);
    history_reset();
    run_loop(Script().key('3'));
    EXPECT_EQ(edited_song().track(2).at(0).fret(7), 3);
    EXPECT_EQ(off_lyric(), 9);
    // S opens a column on all eight strings.
    put(2, 0, 7);
    run_loop(Script().key('S'));
    EXPECT_EQ(edited_song().track(2).at(1).fret(7), 3);
    EXPECT_EQ(edited_song().track(2).at(0).fret(7), SPACE_MARK);
}

TEST_F(TracksTest, TheTrackKeysKeepTheColumnAndTakeTheNearestString) {
    // The guitar's high E (string 6 of seven) to the bass: its G, the
    // highest.
    struct Case {
        int from_string;
        int key;
        int want_track, want_string;
    } cases[] = {
        {6, KEY_ALT_DOWN, 1, 3},
        {0, KEY_CTRL_PGDN, 1, 1}, // the guitar's low B: the bass's A
        {1, KEY_ALT_UP, 0, 1},    // already on the first: nothing moves
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from_string);
        session().song.set_active(0);
        put(0, 30, c.from_string);
        run_loop(Script().key(c.key));
        EXPECT_EQ(edited_song().active(), c.want_track);
        EXPECT_EQ(session().cursor.column, 30);
        EXPECT_EQ(session().cursor.string, c.want_string);
    }
    // Ctrl+PgUp back; a switch is no step of its own.
    run_loop(Script().key(KEY_CTRL_PGUP));
    EXPECT_EQ(edited_song().active(), 0);
    EXPECT_EQ(history_undo_count(), 0u);
}

TEST_F(TracksTest, EditedTracksSaveAsFretAndOpenAgain) {
    put(0, 2, 6);
    run_loop(Script().key('9'));
    put(0, 3, 0);
    run_loop(Script().keys("12"));
    put(0, 3, 0);
    run_loop(Script().key(KEY_ALT_DOWN).key('4')); // the bass's A, nearest the low B
    EXPECT_EQ(edited_song().track(1).at(3).fret(1), 4);
    strcpy(session().fil_name, "TRACKS.fret");
    run_loop(join(menu_pick(KEY_ALT_F, 2), Script().key('y')));
    ASSERT_TRUE(file_exists("TRACKS.fret"));
    const Song saved = edited_song();
    std::string bytes = read_file("TRACKS.fret");
    FretRead back = read_fret(bytes.data(), bytes.size());
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(back.song == saved);

    fresh_state();
    start_editor();
    run_loop(open_song("TRACKS"));
    EXPECT_TRUE(edited_song() == saved);
    EXPECT_EQ(edited_song().track(0).at(2).fret(6), 9);
    EXPECT_EQ(edited_song().track(0).at(3).fret(0), 12);
    EXPECT_EQ(edited_song().track(1).strings(), 4);
}

TEST_F(TracksTest, TheTrackDialogAddsRenamesAndTakesOutInOneStepEach) {
    // F3, Ins: a third track after the first, named; Enter.
    session().song.set_active(0);
    edited_song().edit(4)->tab[0] = BAR_MARK; // a bar the new track shares
    for (short &v : edited_song().edit(4)->tab) v = BAR_MARK;
    edited_song().edit(4)->set_kind(ColumnKind::Bar);
    history_reset();
    run_loop(Script()
                 .key(KEY_F3)
                 .key(KEY_INSERT)
                 .key(KEY_DOWN)
                 .repeat(KEY_BACKSPACE, 7)
                 .keys("Lead")
                 .repeat(KEY_DOWN, 3)
                 .repeat(KEY_LEFT, 2) // the tunings before standard: eight-, seven-string
                 .key(ENTER));
    ASSERT_EQ(edited_song().track_count(), 3);
    EXPECT_EQ(edited_song().track(1).name, "Lead");
    EXPECT_EQ(edited_song().track(1).strings(), 7);
    EXPECT_EQ(edited_song().active(), 1) << "the track chosen is the cursor's";
    EXPECT_TRUE(edited_song().track(1).at(4).is_bar());
    EXPECT_EQ(edited_song().track(1).at(4).fret(6), BAR_MARK);
    EXPECT_EQ(edited_song().track(2).name, "Bass");

    // Mute, solo and a program on the bass; Del takes the second out.
    run_loop(Script()
                 .key(KEY_F3)
                 .key(KEY_RIGHT) // track 3
                 .repeat(KEY_DOWN, 2)
                 .keys("34")
                 .repeat(KEY_DOWN, 4)
                 .key(KEY_RIGHT)
                 .key(KEY_DOWN)
                 .key(KEY_RIGHT)
                 .key(ENTER));
    EXPECT_EQ(edited_song().track(2).program, 34);
    EXPECT_TRUE(edited_song().track(2).mute);
    EXPECT_TRUE(edited_song().track(2).solo);
    run_loop(Script().key(KEY_F3).key(KEY_LEFT).key(KEY_DELETE).key(ENTER));
    EXPECT_EQ(edited_song().track_count(), 2);
    run_loop(Script().key(KEY_F3).key(KEY_DELETE).key(KEY_DELETE).key(ENTER));
    EXPECT_EQ(edited_song().track_count(), 1) << "the last track stays";

    // Each Enter is one step: two dialogs, then Ctrl+Z twice.
    run_loop(Script()
                 .key(KEY_F3)
                 .key(KEY_INSERT)
                 .key(ENTER)
                 .key(KEY_F3)
                 .key(KEY_RIGHT)
                 .repeat(KEY_DOWN, 6)
                 .key(KEY_RIGHT)
                 .key(ENTER));
    ASSERT_EQ(edited_song().track_count(), 2);
    EXPECT_TRUE(edited_song().track(1).mute);
    run_loop(Script()
                 .key(KEY_F3)
                 .key(KEY_INSERT)
                 .key(ENTER)
                 .key(KEY_F3)
                 .key(KEY_DELETE)
                 .key(ENTER)
                 .key(KEY_CTRL_Z));
    EXPECT_EQ(edited_song().track_count(), 3);
    run_loop(Script().key(KEY_F3).key(KEY_INSERT).key(ENTER).key(KEY_CTRL_Z).key(KEY_CTRL_Y));
    EXPECT_EQ(edited_song().track_count(), 4);
    EXPECT_EQ(history_undo_count(), 1u);
}

TEST_F(TracksTest, PasteKeepsFretsForTheSameStringsAndFingersByPitchForOthers) {
    // Bass notes E1 (open low string) and D2 + G2 copied to another bass and
    // to the guitar.
    Track &bass = session().song.track(1);
    bass.edit(0)->set_fret(0, 0);
    bass.edit(1)->set_fret(1, 5);
    bass.edit(1)->set_fret(3, 0);
    Track other_bass = bass;
    other_bass.name = "Second bass";
    session().song.add_track(other_bass);
    session().song.set_active(1);
    put(1, 0, 0);
    history_reset();
    run_loop(Script().repeat(KEY_SHIFT_RIGHT, 2).key(KEY_ALT_C));
    // Into the second bass: the same frets.
    session().song.set_active(2);
    put(2, 10, 0);
    run_loop(Script().key(KEY_ALT_V));
    EXPECT_EQ(edited_song().track(2).at(10), edited_song().track(1).at(0));
    EXPECT_EQ(edited_song().track(2).at(11), edited_song().track(1).at(1));
    // Into the seven-string guitar: the same pitches, its own strings.
    session().song.set_active(0);
    put(0, 10, 0);
    run_loop(Script().key(KEY_ALT_V));
    const Track &guitar = edited_song().track(0);
    auto pitches = [](const Track &t, int col) {
        std::vector<int> p;
        for (int s = 0; s < t.strings(); s++)
            if (is_fret(t.at(col).fret(s))) p.push_back(sounding_note(t, s, t.at(col).fret(s)));
        std::sort(p.begin(), p.end());
        return p;
    };
    EXPECT_EQ(pitches(guitar, 10), std::vector<int>{}) << "E1 is below the seven-string's B1";
    EXPECT_EQ(pitches(guitar, 11), (std::vector<int>{38, 43}));
}

// The four-track file of ../shared/gp opens with every track, and the keys
// go from one to the next.
TEST(TracksFile, AFourTrackGuitarProFileOpensWithEveryTrack) {
    fresh_state();
    Workdir dir;
    std::string path = shared_material("gp/guitarpro5-bass-tuning.gp5");
    if (path.empty()) GTEST_SKIP() << "no guitarpro5-bass-tuning.gp5";
    write_file("BASS.gp5", read_file(path));
    start_editor();
    run_loop(join(open_song("BASS"), Script().key(ENTER))); // the list's first row: all tracks
    ASSERT_EQ(edited_song().track_count(), 4);
    int seen = 0;
    for (int t = 0; t < 4; t++) {
        SCOPED_TRACE(t);
        EXPECT_EQ(edited_song().active(), t);
        run_loop(Script());
        std::string label = "Track " + std::to_string(t + 1) + "/4";
        EXPECT_NE(screen_text(23).find(label), std::string::npos) << screen_text(23);
        if (edited_song().track().strings() == 4) seen++;
        run_loop(Script().key(KEY_ALT_DOWN));
    }
    EXPECT_GE(seen, 1) << "a bass among them";
    EXPECT_EQ(edited_song().active(), 3) << "Alt+Down stops at the last";
}

} // namespace
