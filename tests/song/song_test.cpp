// The song tables' start values and the preference files.
#include "display/geometry.h"
#include "support/harness.h"

#include "song/tuning.h"

#include <random>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

// Adds nothing to EditorTest; it only gives these tests a suite name of their own.
class SongTest : public EditorTest {};

TEST_F(SongTest, InitTestChordsPutsTheOpeningBarIntoTheLineShown) {
    Init_TAB();
    display = DISPLAY_STAFF;
    cur_Sta_line = 3;
    // A marker on the sixth string: the opening bar in the staff view fills the five pitch slots
    // and strings 0 to 4, and must leave this 7 alone.
    TAB[66][5] = 7;
    Init_test_chords();
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(test_chords[66][i], BAR_MARK);
        EXPECT_EQ(TAB[66][i], BAR_MARK);
    }
    EXPECT_EQ(TAB[66][5], 7);
    EXPECT_EQ(test_chords[0][0], NO_NOTE);
    EXPECT_EQ(x_cor, 9);
    EXPECT_EQ(y_cor, 5);
}

// The result is the last column holding a fret from 0 to 24, plus one: fret 24 in column 5 gives
// 6. An empty table gives 1, the same as a note in column 0, and marks or a 25 do not count.
TEST_F(SongTest, CalcChordNumberCountsUpToTheLastFret) {
    struct Case {
        int column, string;
        short value;
        short expected;
    } cases[] = {
        {-1, 0, 0, 1},        {0, 3, 5, 1},           {5, 0, 24, 6},           {431, 5, 0, 432},
        {20, 0, BAR_MARK, 1}, {20, 0, SPACE_MARK, 1}, {20, 0, BAR_REMOVED, 1}, {20, 0, 25, 1},
    };
    for (const Case &c : cases) {
        Init_TAB();
        if (c.column >= 0) TAB[c.column][c.string] = c.value;
        EXPECT_EQ(Calc_Chord_number(), c.expected) << "column " << c.column << " value " << c.value;
    }
}

// The values put in first differ from the start values, so a reset that skipped occ, test or diff
// would show.
TEST_F(SongTest, InitTestResetsTheWorkRecord) {
    chord.occ = 3;
    chord.test[4][5] = 2;
    chord.diff[2] = -1;
    Init_test();
    EXPECT_EQ(chord.occ, 0);
    for (int v = 0; v < 5; v++) {
        EXPECT_EQ(chord.low_fret[v], 30);
        EXPECT_EQ(chord.high_fret[v], 30);
        EXPECT_EQ(chord.diff[v], 30);
        for (int s = 0; s < 6; s++) EXPECT_EQ(chord.test[v][s], NO_NOTE);
    }
}

// Pitches count in half-steps from the lowest open string, index 0. Taking the open pitch from a
// pitch gives the fret: 24 on string 4 is 24 - 19 = 5.
TEST_F(SongTest, OpenPitchesOfTheStrings) {
    const short expected[6] = {0, 5, 10, 15, 19, 24};
    for (int s = 0; s < 6; s++) EXPECT_EQ(open_pitch(s), expected[s]);
    EXPECT_EQ(19 - open_pitch(4), 0);
    EXPECT_EQ(24 - open_pitch(4), 5);
}

// --- preference files ---

TEST_F(SongTest, GetPrefReadsValuesAndDerivesWeights) {
    // The length is given because the data holds NUL bytes; without it the string would end at the
    // first one and the file would be empty.
    write_file("search.prf", std::string("\x00\x08\x00\x00\x00\x04\x00\x02\x00\x04\x00", 11));
    Get_Pref();
    const short want[5] = {8, 0, 4, 2, 4};
    for (int i = 0; i < 5; i++) EXPECT_EQ(SEARCH[i], want[i]);
    EXPECT_EQ(SEARCH1, 4);
    EXPECT_EQ(SEARCH2, 2);
    EXPECT_EQ(SEARCH3, 0);
    EXPECT_EQ(SEARCH4, 1);
    EXPECT_EQ(SEARCH5, 8);
    EXPECT_EQ(SEARCH6, 4);
}

TEST_F(SongTest, ReadOnlyTopPrefIsReadable) {
    // Mode 0444 does not stop root from writing, so under root the test would pass even if Get_Top
    // asked for write access.
    if (geteuid() == 0) GTEST_SKIP() << "root can write a read-only file";
    chmod("top.prf", 0444);
    LEGEND slots[16] = {};
    RunResult r = run_with(Script(), [&] { Get_Top(slots); });
    EXPECT_FALSE(r.killed);
}

TEST_F(SongTest, MissingPreferenceFilesAreFatalWithTheirOwnTexts) {
    for (const PrefFileCall &c : pref_file_calls()) {
        // Every call gets fresh state and an empty folder, so neither an earlier fatal end nor a
        // file lying about can affect it.
        fresh_state();
        Workdir empty(false);
        RunResult r = run_with(Script(), c.call);
        EXPECT_TRUE(r.killed) << c.message;
        EXPECT_NE(r.status, 0);
        // The message as it was, then a line on where the defaults are.
        std::string text = ExitMessage();
        size_t nl = text.find('\n');
        // Has to stop the test here: with no newline, nl + 1 would wrap to 0 and the whole message
        // would be taken for the hint.
        ASSERT_NE(nl, std::string::npos) << text;
        EXPECT_EQ(text.substr(0, nl), c.message);
        std::string hint = text.substr(nl + 1);
        // Where it looked (the test's own configuration folder; no
        // installed folder), then where the defaults are.
        std::string lead = std::string(c.file) + " not found here or in " + empty.path() +
                           "/config/fretpad: copy the default files from ";
        // Also guards the substr below, which throws when the hint is shorter than the lead.
        ASSERT_EQ(hint.substr(0, lead.size()), lead);
        std::string folder = hint.substr(lead.size());
        // The folder named is judged by what it holds, not by its path: the file there must match
        // the shipped one.
        EXPECT_EQ(read_file(folder + "/" + c.file), read_file(data_dir() + "/" + c.file)) << folder;
        EXPECT_EQ(hint.find('\n'), std::string::npos) << "one line";
    }
}

// Reading a cell never grows a song or a track; a track of any string count
// keeps its strings in one place, and a song compares track by track.
TEST_F(SongTest, ReadingNeverGrowsATrackAndTracksCompareAsValues) {
    Song song;
    EXPECT_EQ(song.at(5000).tab[0], NO_NOTE);
    EXPECT_EQ(song.track(0).at(99999).fret(7), NO_NOTE);
    EXPECT_EQ(song.size(), NUM_COLUMNS);
    EXPECT_EQ(std::as_const(song).track().size(), NUM_COLUMNS);
    // From here the editor's tables work on this local song. They are detached again below, before
    // the song goes out of scope.
    set_edited_song(&song);
    EXPECT_EQ(Lyric.get(3 * 5000), ' ');
    // The editor's tables read as plainly, through every form they take.
    EXPECT_EQ(TAB[5000][0], NO_NOTE);
    EXPECT_EQ(test_chords[6000][4], NO_NOTE);
    EXPECT_EQ(Lyric[3 * 7000], ' ');
    EXPECT_EQ(_7th[3 * 8000 + 2], ' ');
    EXPECT_EQ(TAB[9000].values(), std::vector<short>(6, NO_NOTE));
    for (short cell : TAB[9500]) EXPECT_EQ(cell, NO_NOTE);
    EXPECT_EQ(song.size(), NUM_COLUMNS);
    // A negative lo means no column was touched. The check has to come before the first write
    // below.
    EXPECT_TRUE(song.take_touched().lo < 0) << "a read touched the song";
    TAB[5000][2] = 7;
    EXPECT_EQ(song.size(), 5001) << "a write makes the song that long";
    EXPECT_EQ(song.at(5000).tab[2], 7);
    // One write on each side of the allowed range. Had the second one been taken, the size below
    // would no longer be 5001.
    TAB[-1][0] = 3;
    TAB[MAX_COLUMNS][0] = 3;
    EXPECT_EQ(TAB[-1][0], NO_NOTE) << "outside the song: no write, a blank read";
    EXPECT_EQ(song.size(), 5001);
    set_edited_song(nullptr);

    // A copy made after the writes, so the two songs start out equal and only the tracks added
    // next can tell them apart.
    Song other = song;
    Track seven;
    seven.tuning = standard_tuning(7);
    EXPECT_EQ(seven.strings(), 7);
    ASSERT_TRUE(song.add_track(seven));
    EXPECT_FALSE(song == other);
    other.add_track(seven);
    EXPECT_TRUE(song == other);
    // String index 6 is the seventh string. The edit must not reach the equal track in the other
    // song, or the two would still compare equal.
    song.track(1).edit(3)->set_fret(6, 12);
    EXPECT_FALSE(song == other);
    EXPECT_FALSE(song.edit(0)->set_fret(7, 300)) << "string 8 holds a byte";
    EXPECT_FALSE(song.one_guitar());
    EXPECT_TRUE(song.remove_track(1));
    EXPECT_FALSE(song.remove_track(0)) << "the last track stays";
    EXPECT_TRUE(song.one_guitar());
}

// A watch over a track answers as a look over every column would, after
// single cells written, many of them, moves and copies.
TEST(ColumnWatchTest, AnswersAsAWholeLookWould) {
    auto timed = [](const Column &c) { return c.duration.is_set(); };
    // The slow but plain answer, used as the measure: it looks at every used column each time.
    auto whole_look = [&](const Track &t) {
        for (int c = 0; c < t.used(); c++)
            if (timed(t.at(c))) return true;
        return false;
    };
    Track t;
    // One watch serves all the steps, so anything it remembers from an earlier answer has to stay
    // right through the changes that follow.
    ColumnWatch watch(timed);
    // The fixed seed gives the same steps on every run, so a failing step number can be reached
    // again.
    std::mt19937 rng(7);
    for (int step = 0; step < 3000; step++) {
        int col = (int)(rng() % 600), what = (int)(rng() % 20);
        // Of 20 draws, 12 write a fret, which never changes the answer, 3 set or clear a duration,
        // and one each inserts, erases or copies. The last 2 write a run of frets.
        if (what < 12) {
            t.edit(col)->tab[0] = (short)(rng() % 5);
        } else if (what < 15) {
            t.edit(col)->duration = rng() % 2 ? Duration{8, 0, 1, 1} : Duration{};
        } else if (what < 16) {
            // Moves every later column up by one, so a duration changes its place without its own
            // column being edited.
            t.insert(col, {blank_column()});
        } else if (what < 17) {
            t.erase(col, 1);
        } else if (what < 18) {
            // The columns end up the same, but the track has been assigned to as a whole.
            Track copy = t;
            t = copy;
        } else {
            // Twenty columns in a row, wrapping at 600: from 590 it writes 590 to 599, then 0 to
            // 9.
            for (int k = 0; k < 20; k++) t.edit((col + k) % 600)->tab[1] = 2;
        }
        // Stops at the first wrong answer, since later steps build on the same track and watch.
        ASSERT_EQ(watch.any(t), whole_look(t)) << "step " << step;
    }
}
