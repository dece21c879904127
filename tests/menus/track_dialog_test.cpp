// The list File/open and the start file show for a Guitar Pro file with
// several tracks: all of them first, then each track the song can hold;
// the chosen ones open, Esc keeps the song.
#include "formats/gp_build.h"
#include "session/session.h"
#include "support/harness.h"

#include "editor/tool.h"
#include "files/files.h"
#include "formats/guitarpro.h"

#include <cstring>
#include <string>

namespace {

constexpr int ENTER = 13, ESC = 27;

// Four six-string tracks, "Red", "Green", "Yellow" and "Blue", each with its
// own notes.
const char *const FOUR_TRACKS = "gp/guitarpro5-colors.gp5";
const char *const NAMES[] = {"Red", "Green", "Yellow", "Blue"};

Script open_song(const char *name) {
    return join(menu_pick(KEY_ALT_F, 1), Script().keys(name).key(ENTER));
}

// The song File/open should make of track `track` of `bytes`.
Song song_of_track(const std::string &bytes, int track) {
    LEGEND legend[16];
    read_top_symbols(legend);
    GuitarProImport g = read_guitar_pro(reinterpret_cast<const unsigned char *>(bytes.data()),
                                        bytes.size(), legend, track);
    EXPECT_TRUE(g.ok) << g.error;
    return g.song;
}

bool same_columns(const Song &a, const Song &b) {
    if (a.used() != b.used()) return false;
    for (int c = 0; c < a.used(); c++)
        if (!(a.at(c) == b.at(c))) return false;
    return true;
}

class TrackDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        path = shared_material(FOUR_TRACKS);
        if (path.empty()) GTEST_SKIP() << "no " << FOUR_TRACKS;
        bytes = read_file(path);
        write_file("COLORS.gp5", bytes);
        start_editor();
    }
    std::string path, bytes;
};

TEST_F(TrackDialogTest, ListsTheSixStringTracksAndOpensTheOneChosen) {
    run_loop(open_song("COLORS"));
    EXPECT_EQ(screen_text(33, 3, 16), "Open Which Track");
    const char *const rows[] = {"     All tracks", "  1  Red", "  2  Green", "  3  Yellow",
                                "  4  Blue"};
    for (int r = 0; r < 5; r++) EXPECT_EQ(screen_text(22, 5 + r, (int)strlen(rows[r])), rows[r]);
    EXPECT_EQ(screen_text(22, 10, 8), "        ") << "no row past the last track";
    EXPECT_EQ(marker_row(20, 5, 9), 5);
    EXPECT_EQ(screen_text(24, 11, 32), "Space Marks  Return Opens Tracks");

    // Enter on the first row opens every track, the first one shown.
    fresh_state();
    start_editor();
    run_loop(join(open_song("COLORS"), Script().key(ENTER)));
    EXPECT_EQ(edited_song().track_count(), 4);
    EXPECT_NE(screen_text(23).find("4 tracks of 4"), std::string::npos) << screen_text(23);
    run_loop(Script().key(KEY_RIGHT)); // the summary stands for one key
    EXPECT_NE(screen_text(23).find("Track 1/4 Red"), std::string::npos) << screen_text(23);

    // Enter opens the marked track; Up and Down wrap at the ends; a press
    // on a row marks it.
    struct Case {
        Script keys;
        int track;
    } cases[] = {
        {Script().key(KEY_DOWN).key(ENTER), 1},
        {Script().repeat(KEY_DOWN, 3).key(ENTER), 3},
        {Script().key(KEY_UP).key(ENTER), 4},
        {Script().key(KEY_UP).repeat(KEY_DOWN, 3).key(ENTER), 2},
        {Script().click(30, 8).key(ENTER), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.track);
        fresh_state();
        start_editor();
        run_loop(join(open_song("COLORS"), c.keys));
        // The tracks hold the same notes: the summary on the border tells them apart.
        std::string said =
            "Track " + std::to_string(c.track) + " \"" + NAMES[c.track - 1] + "\" of 4";
        EXPECT_NE(screen_text(23).find(said), std::string::npos) << screen_text(23);
        EXPECT_TRUE(same_columns(edited_song(), song_of_track(bytes, c.track)));
        EXPECT_STREQ(session().fil_name, "COLORS.fret") << "its grid of 1/4 needs a .fret";
    }
}

TEST_F(TrackDialogTest, EscKeepsTheSongAndItsName) {
    strcpy(session().fil_name, "OLD");
    TAB[0][0] = 7;
    SongSnapshot before;
    run_loop(join(open_song("COLORS"), Script().key(ESC)));
    EXPECT_TRUE(SongSnapshot() == before);
    EXPECT_STREQ(session().fil_name, "OLD");
    EXPECT_EQ(marker_row(20, 5, 8), -1) << "the list is gone";
}

TEST_F(TrackDialogTest, StartFileAsksAndTrackOptionDoesNot) {
    fresh_state();
    run_with(Script().repeat(KEY_DOWN, 2).key(ENTER), [] { fretpad_main("COLORS.gp5"); });
    EXPECT_NE(screen_text(23).find("Track 2 \"Green\""), std::string::npos) << screen_text(23);

    // --track 4 reads track 4 with no list.
    fresh_state();
    guitar_pro_track = 4;
    run_with(Script(), [] { fretpad_main("COLORS.gp5"); });
    guitar_pro_track = 0;
    EXPECT_NE(screen_text(23).find("Track 4 \"Blue\""), std::string::npos) << screen_text(23);

    EXPECT_EQ(guitar_pro_chooser, nullptr) << "the list is only asked for while opening";
}

TEST_F(TrackDialogTest, OneSixStringTrackOpensWithoutAList) {
    std::string one = shared_material("gp/guitarpro5-notes.gp5");
    if (one.empty()) GTEST_SKIP() << "no guitarpro5-notes.gp5";
    std::string notes = read_file(one);
    write_file("NOTES.gp5", notes);
    run_loop(open_song("NOTES"));
    EXPECT_TRUE(same_columns(edited_song(), song_of_track(notes, 1)));
    EXPECT_NE(screen_text(33, 3, 16), "Open Which Track");
}

// Sixteen tracks, each its own fret: the list shows 14 rows and scrolls.
TEST(TrackDialogScroll, PastFourteenTracksTheListScrolls) {
    fresh_state();
    Workdir dir;
    std::vector<gp_build::Measures> tracks;
    for (int t = 0; t < 16; t++) tracks.push_back({{{0, {{1, t + 1}}}}});
    auto bytes = gp_build::gp_file(tracks, 6, 0, 90, nullptr);
    write_file("MANY.gp5", std::string(bytes.begin(), bytes.end()));
    start_editor();
    Script open = join(menu_pick(KEY_ALT_F, 1), Script().keys("MANY").key(ENTER));
    struct Case {
        Script keys;
        int fret;           // of the track opened
        const char *bottom; // the last row shown before Enter
    } cases[] = {
        {Script().repeat(KEY_DOWN, 14), 14, " 14  Track 14"},
        {Script().repeat(KEY_DOWN, 16), 16, " 16  Track 16"},
        {Script().key(KEY_UP), 16, " 16  Track 16"},
        {Script().key(KEY_UP).key(KEY_DOWN), 1, " 13  Track 13"}, // all, the first shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fret);
        fresh_state();
        start_editor();
        run_loop(join(open, c.keys));
        EXPECT_EQ(screen_text(22, 18, (int)strlen(c.bottom)), c.bottom);
        EXPECT_EQ(screen_text(22, 19, 13), "             ") << "14 rows";
        fresh_state();
        start_editor();
        run_loop(join(join(open, c.keys), Script().key(ENTER)));
        EXPECT_EQ(TAB[0][5], c.fret);
    }
}

// Two six-string tracks ("Lead" fret 3, "Track 2" fret 5), a bass of four
// strings (fret 7) and drums: every one listed with its strings; Space
// marks tracks and Enter opens the marked ones together, on one grid.
TEST(TrackDialogMarks, SpaceMarksTheTracksEnterOpens) {
    fresh_state();
    Workdir dir;
    auto measure = [](int fret) { return gp_build::Measures{{{0, {{1, fret}}}}}; };
    auto built = gp_build::gp_file({measure(3), measure(5), measure(7), measure(9)}, 6, 0, 90,
                                   nullptr, {6, 6, 4, -6});
    const std::string bytes(built.begin(), built.end());
    write_file("BAND.gp5", bytes);
    const Script open = join(menu_pick(KEY_ALT_F, 1), Script().keys("BAND").key(ENTER));
    const Script one_and_three = Script().key(KEY_DOWN).key(' ').repeat(KEY_DOWN, 2).key(' ');
    start_editor();
    run_loop(join(open, one_and_three));
    const std::string check = "\xE2\x88\x9A"; // the mark, CP437's 0xFB
    const std::string rows[] = {
        "     All tracks                          ",
        check + " 1  Lead                       6 strings",
        "  2  Track 2                    6 strings",
        check + " 3  Track 3                    4 strings",
        "  4  Track 4                        drums",
    };
    for (int r = 0; r < 5; r++) EXPECT_EQ(screen_text(22, 5 + r, 41), rows[r]) << r;
    EXPECT_EQ(screen_text(24, 11, 32), "Space Marks  Return Opens Tracks");

    // What opens: the marked tracks in the file's order wherever the marker
    // stands; with none marked the one under it (a bass or drums alone
    // too); Space again unmarks; on "All tracks" it marks nothing.
    struct Case {
        Script keys;
        std::vector<int> tracks; // from 1
    } cases[] = {
        {join(one_and_three, Script().key(ENTER)), {1, 3}},
        {join(one_and_three, Script().key(KEY_UP).key(ENTER)), {1, 3}},
        {Script().repeat(KEY_DOWN, 3).key(' ').key(KEY_UP).key(' ').key(ENTER), {2, 3}},
        {Script().key(KEY_DOWN).key(' ').key(' ').key(KEY_DOWN).key(ENTER), {2}},
        {Script().repeat(KEY_DOWN, 3).key(ENTER), {3}},
        {Script().key(KEY_UP).key(ENTER), {4}},
        {Script().key(' ').key(ENTER), {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.tracks));
        fresh_state();
        start_editor();
        run_loop(join(open, c.keys));
        const Song &song = edited_song();
        ASSERT_EQ(song.track_count(), (int)c.tracks.size());
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        GuitarProImport want = read_guitar_pro_tracks(data, bytes.size(), nullptr, c.tracks);
        ASSERT_TRUE(want.ok) << want.error;
        for (int t = 0; t < song.track_count(); t++) {
            EXPECT_EQ(song.track(t).name, want.song.track(t).name);
            EXPECT_EQ(song.track(t).strings(), want.song.track(t).strings());
            EXPECT_TRUE(song.track(t).same_columns(want.song.track(t), 0, want.song.used()));
        }
        if (c.tracks.size() == 2) {
            EXPECT_NE(screen_text(23).find("2 tracks of 4"), std::string::npos) << screen_text(23);
        }
    }

    // --track 1,3 opens those two with no list.
    fresh_state();
    guitar_pro_track_set = {1, 3};
    run_with(Script(), [] { fretpad_main("BAND.gp5"); });
    guitar_pro_track_set.clear();
    EXPECT_EQ(edited_song().track_count(), 2);
    EXPECT_EQ(edited_song().track(1).strings(), 4);
    EXPECT_EQ(marker_row(20, 5, 9), -1) << "no list";
}

} // namespace
