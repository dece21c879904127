// The Song dialog driven by keys: the settings it sets are saved and come
// back, Esc and bad numbers change nothing, Ctrl+Z takes it back whole.
#include "support/harness.h"

#include "session/session.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Builds key scripts, runs them through the editor loop, then compares the song's settings, undo
// history and screen cells with what those keys should give. Scripts reach a dialog row by
// counting Down presses from the title, so adding or moving a row shifts the counts used here.
// Within a test, fresh_state() followed by start_editor() separates one scenario from the next.
constexpr int ENTER = 13, ESC = 27, CTRL_Z = 26;

const Script SAVE = menu_pick(KEY_ALT_F, 2);
Script open_song(const char *name) {
    return join(menu_pick(KEY_ALT_F, 1), Script().keys(name).key(ENTER));
}

// F2, DADGAD from the presets (standard, drop D, double drop D, DADGAD),
// capo 3 and tempo 90, Enter.
Script dadgad_capo3_tempo90() {
    // Two Downs pass the artist and reach the tuning row; seven more pass the six single strings
    // and land on capo, nine rows below the title. Typed digits replace a row's value instead of
    // extending it, so the tempo becomes exactly 90.
    return Script()
        .key(KEY_F2)
        .key(KEY_DOWN)
        .key(KEY_DOWN)
        .repeat(KEY_RIGHT, 3)
        .repeat(KEY_DOWN, 7)
        .keys("3")
        .key(KEY_DOWN)
        .keys("90")
        .key(ENTER);
}

// MIDI note numbers from the lowest string up: 38 is D, 45 A, 50 D, 55 G, 57 A and 62 D.
const short DADGAD[6] = {38, 45, 50, 55, 57, 62};

// The tuning is the track's: the settings stand for the song they belong to.
bool tuned(const SongSettings &, const short *notes) {
    const Tuning &t = edited_song().track().tuning;
    return std::equal(t.notes, t.notes + 6, notes);
}

class SongDialogTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
};

TEST_F(SongDialogTest, SetsDadgadCapoAndTempoThatASaveAsFretKeepsAndCtrlZTakesBack) {
    strcpy(session().fil_name, "C.gtr");
    TAB[0][0] = 3;
    history_reset();
    run_loop(dadgad_capo3_tempo90());
    const SongSettings &s = edited_song().settings;
    EXPECT_TRUE(tuned(s, DADGAD));
    EXPECT_EQ(edited_song().track().capo, 3);
    EXPECT_EQ(s.tempo, 90);
    EXPECT_EQ(s.grid, 8) << "the rows not visited keep their values";
    EXPECT_TRUE(song_modified());
    EXPECT_EQ(history_undo_count(), 1u);
    EXPECT_EQ(screen_text(61, 23, 8), " DADGAD ") << "the tuning on the bottom border";

    // A .gtr holds no settings: the save writes C.fret, and C opens from it.
    run_loop(join(SAVE, Script().key('y').key('y')));
    ASSERT_TRUE(file_exists("C.fret"));
    EXPECT_FALSE(song_modified());
    fresh_state();
    start_editor();
    run_loop(open_song("C"));
    EXPECT_TRUE(tuned(edited_song().settings, DADGAD));
    EXPECT_EQ(edited_song().track().capo, 3);
    EXPECT_EQ(edited_song().settings.tempo, 90);
    EXPECT_EQ(TAB[0][0], 3);

    // One Ctrl+Z takes the whole dialog back.
    fresh_state();
    start_editor();
    history_reset();
    run_loop(join(dadgad_capo3_tempo90(), Script().key(CTRL_Z)));
    EXPECT_EQ(edited_song().settings, SongSettings{});
    EXPECT_EQ(edited_song().track().instrument(), Instrument{});
    EXPECT_FALSE(song_modified());
    for (int c = 61; c < 75; c++) expect_cell(c, 23, 205, ATTR_WHITE);
}

TEST_F(SongDialogTest, EscAndNumbersOutOfRangeChangeNothing) {
    struct Case {
        const char *what;
        Script keys;
        const char *note; // on the dialog's note row before the last key
        int last_key;
    } cases[] = {
        {"Esc after changes",
         Script().key(KEY_F2).keys("Hey").key(KEY_DOWN).key(KEY_DOWN).key(KEY_RIGHT), nullptr, ESC},
        {"tempo 999", Script().key(KEY_F2).repeat(KEY_DOWN, 10).keys("999").key(KEY_UP),
         "Tempo takes 20 to 400", ENTER},
        {"capo 13", Script().key(KEY_F2).repeat(KEY_DOWN, 9).keys("13").key(KEY_UP),
         "Capo takes 0 to 12", ENTER},
        {"no beats", Script().key(KEY_F2).repeat(KEY_DOWN, 12).keys("0").key(KEY_UP),
         "Beats takes 1 to 32", ENTER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_state();
        start_editor();
        history_reset();
        // Taken before either run, so the comparison below covers both of them.
        SongSnapshot before;
        // The first run stops with the dialog still open, the only time its note can be read. The
        // second run replays the case from F2 and adds the last key.
        if (c.note) {
            EXPECT_TRUE(run_loop(c.keys).script_ran_out);
            EXPECT_EQ(screen_text(20, 20, (int)strlen(c.note)), c.note);
        }
        run_loop(join(c.keys, Script().key(c.last_key)));
        EXPECT_TRUE(SongSnapshot() == before);
        EXPECT_FALSE(song_modified());
        // A refused or cancelled dialog must not leave even an empty undo step.
        EXPECT_EQ(history_undo_count(), 0u);
    }
}

// The third Down reaches the low string, where two Lefts lower it a semitone each, 40 to 38. Eight
// more Downs reach the grid, then come beats and beat type.
TEST_F(SongDialogTest, TypesTheTitleAndArtistAndStepsTheGridStringsAndTime) {
    run_loop(Script()
                 .key(KEY_F2)
                 .keys("Lagrimx")
                 .key(KEY_BACKSPACE)
                 .keys("a")
                 .key(KEY_DOWN)
                 .keys("Tarrega")
                 .key(KEY_DOWN)
                 .key(KEY_DOWN)
                 .key(KEY_LEFT) // the low string a whole step down: drop D
                 .key(KEY_LEFT)
                 .repeat(KEY_DOWN, 8)
                 .key(KEY_RIGHT) // a sixteenth
                 .key(KEY_DOWN)
                 .keys("3") // 3/8
                 .key(KEY_DOWN)
                 .key(KEY_RIGHT)
                 .key(ENTER));
    const SongSettings &s = edited_song().settings;
    EXPECT_EQ(s.title, "Lagrima");
    EXPECT_EQ(s.artist, "Tarrega");
    const short drop_d[6] = {38, 45, 50, 55, 59, 64};
    EXPECT_TRUE(tuned(s, drop_d));
    EXPECT_EQ(s.grid, 16);
    EXPECT_EQ(s.beats, 3);
    EXPECT_EQ(s.beat_type, 8);
    EXPECT_EQ(screen_text(61, 23, 8), " DADGBE ");
}

} // namespace
