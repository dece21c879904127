// The song as one value on disk: nothing of a song is lost by a save in
// either view, opening a song gives its own tables, a song longer than a
// page goes to a .fret and comes back whole.
#include "display/geometry.h"
#include "support/harness.h"

#include "files/files.h"
#include "formats/fret.h"
#include "session/session.h"

#include <cstring>
#include <string>

namespace {

constexpr int ENTER = 13;

Script open_song(const char *name) {
    return join(menu_pick(KEY_ALT_F, 1), Script().keys(name).key(ENTER));
}
const Script STAFF_VIEW = menu_pick(KEY_ALT_D, 1);
const Script TAB_VIEW = menu_pick(KEY_ALT_D, 0);
const Script SAVE = menu_pick(KEY_ALT_F, 2);

// A .gtr image of a song holding only `cells` in the table of its kind.
std::string gtr_file(bool staff, const std::vector<std::pair<int, std::vector<short>>> &cells) {
    Song song;
    for (const auto &[col, values] : cells) {
        Column *c = song.edit(col);
        short *to = staff ? c->pitch : c->tab;
        for (size_t k = 0; k < values.size(); k++) to[k] = values[k];
    }
    unsigned char image[TAB_SONG_BYTES];
    size_t n = gtr_image_into(song, staff, image);
    return std::string(reinterpret_cast<char *>(image), n);
}

Song read_fret_file(const std::string &path) {
    std::string text = read_file(path);
    FretRead r = read_fret(text.data(), text.size());
    EXPECT_TRUE(r.ok) << r.line << ": " << r.error;
    return r.song;
}

class NativeFileTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
};

TEST_F(NativeFileTest, ATabSongSavedInTheStaffViewKeepsItsTab) {
    const std::string tab_song = gtr_file(false, {{0, {3, 2, 0, 0, 0, 3}}, {1, {NO_NOTE, 3}}});
    write_file("C.gtr", tab_song);
    run_loop(join(open_song("C"), STAFF_VIEW));
    ASSERT_EQ(display, DISPLAY_STAFF);
    // The staff file would drop the tab: the save says so and offers .fret.
    RunResult r = run_loop(join(SAVE, Script().key('y')));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(9, 6, 32), "Song needs C.fret. Save it?(y/n)");
    run_loop(join(SAVE, Script().key('y').key('y')));
    EXPECT_EQ(read_file("C.gtr"), tab_song) << "the tab song is untouched";
    ASSERT_TRUE(file_exists("C.fret"));
    EXPECT_EQ(read_fret_file("C.fret").at(0).tab[5], 3);
    EXPECT_STREQ(session().fil_name, "C.fret");
    EXPECT_FALSE(song_modified());

    // Declined, nothing is written and nothing counts as saved.
    unlink("C.fret");
    fresh_state();
    start_editor();
    run_loop(join(open_song("C"), STAFF_VIEW));
    run_loop(join(SAVE, Script().key('y').key('n')));
    EXPECT_FALSE(file_exists("C.fret"));
    EXPECT_EQ(read_file("C.gtr"), tab_song);

    // Opened again, C is the .fret before the .gtr.
    write_file("C.fret", fret_text(edited_song(), false));
    fresh_state();
    start_editor();
    run_loop(open_song("C"));
    EXPECT_STREQ(session().fil_name, "C.fret");
}

// The song the editor starts with, written in the staff view, fits a .gtr:
// its tab holds only the opening bar, which the staff file gives back.
TEST_F(NativeFileTest, ANewStaffSongSavesAsGtrAndOpensTheSame) {
    for (const bool bar : {false, true}) {
        SCOPED_TRACE(bar ? "a staff bar over the opening bar" : "a note");
        Workdir here;
        fresh_state();
        start_editor();
        ASSERT_EQ(TAB[0][5], BAR_MARK);
        run_loop(STAFF_VIEW);
        x_cor = 9;
        y_cor = 10;
        run_loop(bar ? Script().key(KEY_ALT_M) : Script().key(' '));
        ASSERT_NE(test_chords[0][0], NO_NOTE);
        const Song typed = edited_song();
        run_loop(join(SAVE, Script().keys("BS").key(ENTER)));
        EXPECT_EQ(read_file("BS.gtr").size(), STF_SONG_BYTES) << screen_text(6);
        EXPECT_FALSE(file_exists("BS.fret"));
        EXPECT_FALSE(song_modified());
        fresh_state();
        start_editor();
        run_loop(open_song("BS"));
        EXPECT_EQ(display, DISPLAY_STAFF);
        for (int c = 0; c < NUM_COLUMNS; c++)
            EXPECT_EQ(0, memcmp(edited_song().at(c).pitch, typed.at(c).pitch, 10)) << c;
        if (!bar) {
            EXPECT_TRUE(edited_song() == typed) << "the tab's opening bar too";
        }
    }
}

TEST_F(NativeFileTest, AnOpenedSongShowsAndSavesItsOwnTables) {
    write_file("A.gtr", gtr_file(true, {{0, {3, 7, 10, 15, 19}}, {1, {8}}}));
    const std::string b = gtr_file(false, {{0, {NO_NOTE, 3, 2, 0, 1, 0}}});
    write_file("B.gtr", b);
    run_loop(open_song("A"));
    ASSERT_EQ(display, DISPLAY_STAFF);
    ASSERT_EQ(test_chords[0][0], 3);
    run_loop(join(open_song("B"), STAFF_VIEW));
    for (int c = 0; c < 3; c++)
        for (short p : test_chords[c]) EXPECT_EQ(p, NO_NOTE) << "A's pitches under B's name";
    run_loop(join(TAB_VIEW, join(SAVE, Script().key('y'))));
    EXPECT_EQ(read_file("B.gtr"), b);
}

TEST_F(NativeFileTest, TheLastLyricCharacterIsKept) {
    strcpy(session().fil_name, "L.gtr");
    // The last character of the lower line of the page's last two lines.
    cur_Tab_line = 18;
    x_cor = 48;
    y_cor = 20;
    run_loop(Script().key('k'));
    ASSERT_EQ(Lyric[TEXT_CHARS - 1], 'k');
    RunResult r = run_loop(join(SAVE, Script().key('y')));
    EXPECT_TRUE(r.script_ran_out) << "a .gtr cannot hold it: the save asks";
    run_loop(join(SAVE, Script().key('y').key('y')));
    EXPECT_FALSE(file_exists("L.gtr"));
    EXPECT_EQ(read_fret_file("L.fret").at(NUM_COLUMNS - 1).lyric[2], 'k');
}

TEST_F(NativeFileTest, ALongSongGoesToAFretAndComesBackWhole) {
    constexpr int LONG = 5000;
    for (int c = 0; c < LONG; c++) {
        TAB[c][c % 6] = (short)(c % 22);
        if (c % 50 == 0) Lyric.put(3 * c, "la");
        if (c % 64 == 0)
            for (auto v : TAB[c]) v = BAR_MARK;
    }
    const Song typed = edited_song();
    strcpy(session().fil_name, "LONG.gtr");
    run_loop(join(SAVE, Script().key('y').key('y')));
    ASSERT_TRUE(file_exists("LONG.fret"));
    EXPECT_FALSE(file_exists("LONG.gtr"));
    EXPECT_TRUE(read_fret_file("LONG.fret") == typed);

    fresh_state();
    start_editor();
    run_loop(open_song("LONG"));
    EXPECT_TRUE(edited_song() == typed);
    EXPECT_EQ(edited_song().used(), LONG);
    // The page reaches the song's end, and Ctrl+End goes there.
    run_loop(Script().key(KEY_CTRL_END));
    EXPECT_EQ(cur_Tab_line, (LONG - 1) / LINE_COLUMNS - 1);
    const std::string line = "Line: " + std::to_string(cur_Tab_line + 1);
    EXPECT_EQ(screen_text(9, 23, (int)line.size()), line);
}

} // namespace

namespace {

TEST_F(NativeFileTest, AnImportInDropDSavesAsFretWithItsTuning) {
    write_file("D.txt", "e|--0--|\nB|--0--|\nG|--0--|\nD|--0--|\nA|--0--|\nD|--0--|\n");
    run_loop(open_song("D"));
    EXPECT_EQ(edited_song().track().tuning[0], 38);
    // One question, naming the file it writes.
    RunResult r = run_loop(SAVE);
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(9, 6, 17), "Save D.fret?(y/n)");
    run_loop(join(SAVE, Script().key('y')));
    ASSERT_TRUE(file_exists("D.fret"));
    EXPECT_FALSE(file_exists("D.gtr"));
    Song saved = read_fret_file("D.fret");
    EXPECT_EQ(saved.track().tuning[0], 38);
    EXPECT_EQ(saved.at(0).tab[0], 0);
}

} // namespace
