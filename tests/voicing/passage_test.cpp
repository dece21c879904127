// The passage fingering: every note placed on a column the hand can play,
// the hand kept in position, open strings where they ring, any number of
// strings, Tools/Finger as one undo step, and the agreement with the human
// tabbers of ../shared/gp.
#include "display/geometry.h"
#include "voicing_fixture.h"

#include "../../bench/bench_files.h"
#include "../../bench/fingering_agreement.h"
#include "song/passage_prefs.h"
#include "voicing/passage.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using Columns = std::vector<std::vector<int>>;

const std::vector<int> STANDARD = {0, 5, 10, 15, 19, 24};

// Every note on its own string at a fret that sounds it, each column within
// the limits; returns what went wrong, or "".
std::string check_playable(const Columns &cols, const std::vector<int> &open,
                           const PassageFingering &f, const PassageLimits &lim = {}) {
    if (f.notes.size() != cols.size()) return "a column missing";
    for (size_t c = 0; c < cols.size(); c++) {
        std::string at = "column " + std::to_string(c) + ": ";
        if (f.notes[c].size() != cols[c].size()) return at + "a note missing";
        std::set<int> strings;
        int lo = 99, hi = 0;
        for (size_t n = 0; n < cols[c].size(); n++) {
            NotePlace p = f.notes[c][n];
            if (p.string < 0 || p.string >= (int)open.size()) return at + "a note not placed";
            if (!strings.insert(p.string).second) return at + "two notes on one string";
            if (p.fret < 0 || p.fret > lim.top_fret) return at + "a fret off the neck";
            if (open[(size_t)p.string] + p.fret != cols[c][n]) return at + "a wrong pitch";
            if (p.fret > 0) lo = std::min(lo, p.fret), hi = std::max(hi, p.fret);
        }
        if (hi > 0 && hi - lo > lim.reach) return at + "beyond the hand's reach";
    }
    return "";
}

std::vector<int> frets_of(const PassageFingering &f) {
    std::vector<int> out;
    for (const auto &col : f.notes)
        for (NotePlace p : col) out.push_back(p.fret);
    return out;
}

std::vector<int> strings_of(const PassageFingering &f) {
    std::vector<int> out;
    for (const auto &col : f.notes)
        for (NotePlace p : col) out.push_back(p.string);
    return out;
}

} // namespace

TEST(PassageTest, EveryNoteIsPlacedOnAPlayableColumn) {
    struct Case {
        const char *name;
        std::vector<int> open;
        Columns cols;
    } cases[] = {
        {"a scale over two octaves",
         STANDARD,
         {{0}, {2}, {4}, {5}, {7}, {9}, {11}, {12}, {14}, {16}, {17}, {19}, {21}, {23}, {24}}},
        {"open chords with rests",
         STANDARD,
         {{0, 7, 12, 16, 19, 24},
          {},
          {5, 12, 17, 21, 24},
          {},
          {8, 12, 15, 20, 24},
          {3, 7, 10, 15, 19, 27}}},
        {"barre chords up the neck",
         STANDARD,
         {{5, 12, 17, 21, 24, 29}, {7, 14, 19, 23, 26, 31}, {12, 19, 24, 28, 31, 36}}},
        {"unisons and the top of the neck", STANDARD, {{19, 19}, {24, 24, 24}, {45}, {44, 40}}},
        {"notes in any order", STANDARD, {{24, 0, 16}, {19, 12, 7}}},
        {"drop D with capo 2", {0, 7, 12, 17, 21, 26}, {{0, 7, 12}, {2}, {9, 14}, {26, 33}}},
        {"a leap across the neck and back", STANDARD, {{0}, {40}, {1}, {38}, {3}}},
    };
    PassageWeights w;
    for (const Case &c : cases) {
        PassageFingering f = finger_passage(c.cols, c.open, w);
        EXPECT_EQ(check_playable(c.cols, c.open, f), "") << c.name;
        EXPECT_TRUE(f.unplayable.empty()) << c.name;
    }
}

TEST(PassageTest, TheHandStaysInPositionWhereTheLowestFretWouldJump) {
    // C#5 B4 A4 B4 over and over: their lowest frets, 9 7 5 7 on the high E,
    // move the hand; A4 on the B string's 10th keeps it at the 7th fret.
    Columns cols;
    for (int i = 0; i < 4; i++)
        for (int p : {33, 31, 29, 31}) cols.push_back({p});
    cols.push_back({33});
    PassageFingering f = finger_passage(cols, STANDARD, PassageWeights{});
    ASSERT_EQ(check_playable(cols, STANDARD, f), "");
    std::vector<int> frets = frets_of(f);
    EXPECT_GE(*std::min_element(frets.begin(), frets.end()), 7);
    EXPECT_LE(*std::max_element(frets.begin(), frets.end()), 10);
    EXPECT_EQ(f.notes[2][0].string, 4) << "A4 on the B string";

    // Without a cost for moving, the lowest frets are as good as any.
    PassageWeights free_hand;
    free_hand.shift = free_hand.position = free_hand.cross = 0;
    EXPECT_EQ(finger_passage(cols, STANDARD, free_hand).notes[2][0].fret, 5);
}

TEST(PassageTest, OpenStringsArePreferredWhereTheyRing) {
    // C4 D4 E4 D4 C4 in the first position: E4 rings open, where the B
    // string's 5th fret would move the hand up and back.
    Columns cols = {{20}, {22}, {24}, {22}, {20}};
    PassageFingering f = finger_passage(cols, STANDARD, PassageWeights{});
    ASSERT_EQ(check_playable(cols, STANDARD, f), "");
    EXPECT_EQ(frets_of(f), (std::vector<int>{1, 3, 0, 3, 1}));
    EXPECT_EQ(strings_of(f), (std::vector<int>{4, 4, 5, 4, 4}));
    // Weighed heavily against, it is fretted on the string below.
    PassageWeights closed;
    closed.open = 20;
    PassageFingering g = finger_passage(cols, STANDARD, closed);
    EXPECT_EQ(g.notes[2][0].string, 4);
    EXPECT_EQ(g.notes[2][0].fret, 5);
    // An E minor chord takes its open strings: E2 B2 E3 G3 B3 E4.
    PassageFingering em = finger_passage({{0, 7, 12, 15, 19, 24}}, STANDARD, PassageWeights{});
    EXPECT_EQ(frets_of(em), (std::vector<int>{0, 2, 2, 0, 0, 0}));
}

TEST(PassageTest, FourAndSevenStringsAndWhatNoStringCanPlay) {
    const std::vector<int> bass = {-12, -7, -2, 3};            // E1 A1 D2 G2
    const std::vector<int> seven = {-5, 0, 5, 10, 15, 19, 24}; // B1 below standard
    Columns bass_line = {{-12}, {-5}, {-2}, {0}, {-7, -2, 3}, {3}, {8}, {10}};
    PassageFingering b = finger_passage(bass_line, bass, PassageWeights{});
    EXPECT_EQ(check_playable(bass_line, bass, b), "");
    EXPECT_TRUE(b.unplayable.empty());

    Columns low = {{-5}, {-3}, {-1}, {0, 7, 12}, {-5, 2, 7, 12, 15, 19, 24}};
    PassageFingering s = finger_passage(low, seven, PassageWeights{});
    EXPECT_EQ(check_playable(low, seven, s), "");
    EXPECT_EQ(strings_of(s)[0], 0) << "B1 only on the seventh string";
    EXPECT_EQ(s.notes[1][0].string, 0);

    // Five notes on four strings, a note below the lowest string, one past
    // the top fret: said unplayable, the rest placed, nothing out of range.
    Columns bad = {{-12, -7, -2, 3, 8}, {-20}, {3, 40}, {0}};
    PassageFingering u = finger_passage(bad, bass, PassageWeights{});
    EXPECT_EQ(u.unplayable, (std::vector<int>{0, 1, 2}));
    int placed = 0;
    for (NotePlace p : u.notes[0]) placed += p.string >= 0;
    EXPECT_EQ(placed, 4);
    EXPECT_EQ(u.notes[1][0].string, -1);
    ASSERT_GE(u.notes[2][0].string, 0);
    EXPECT_EQ(bass[(size_t)u.notes[2][0].string] + u.notes[2][0].fret, 3);
    EXPECT_EQ(u.notes[2][1].string, -1);
    EXPECT_GE(u.notes[3][0].string, 0) << "the column after them as ever";

    // No strings at all, an empty passage.
    EXPECT_EQ(finger_passage({{0}}, {}, PassageWeights{}).unplayable, (std::vector<int>{0}));
    EXPECT_TRUE(finger_passage({}, STANDARD, PassageWeights{}).notes.empty());
}

// Tools/Finger through the key loop: the selection refingered as one step.
class FingerToolTest : public VoicingTest {
  protected:
    void SetUp() override {
        VoicingTest::SetUp();
        start_editor();
    }
};

TEST_F(FingerToolTest, RefingersTheSelectionAsOneUndoStep) {
    // C#5 B4 A4 B4 twice and C#5, tabbed at their lowest frets on the high
    // E; the first five columns selected.
    auto lowest = [] {
        for (int c = 0; c < 9; c++)
            set_frets(c, {-1, -1, -1, -1, -1, (short)(c % 4 == 2 ? 5 : c % 2 ? 7 : 9)});
    };
    lowest();
    Song before = edited_song();
    Script select = Script().repeat(KEY_SHIFT_RIGHT, 5);
    run_loop(join(select, menu_pick(KEY_ALT_T, 4)));
    EXPECT_EQ(tab_column(2), (std::vector<short>{X, X, X, X, 10, X})) << "A4 in position";
    EXPECT_EQ(tab_column(0), (std::vector<short>{X, X, X, X, X, 9}));
    EXPECT_EQ(tab_column(6), (std::vector<short>{X, X, X, X, X, 5})) << "past the selection";
    EXPECT_EQ(display, DISPLAY_TAB);

    lowest();
    before = edited_song();
    run_loop(join(join(select, menu_pick(KEY_ALT_T, 4)), Script().key(KEY_CTRL_Z)));
    EXPECT_TRUE(edited_song() == before) << "one Ctrl+Z takes it all back";

    // Without a selection the whole song; from the staff view its pitches.
    for (int c = 0; c < 9; c++) {
        set_frets(c, {});
        set_pitches(c, {(short)(c % 4 == 2 ? 29 : c % 2 ? 31 : 33)});
    }
    display = DISPLAY_STAFF;
    run_loop(menu_pick(KEY_ALT_T, 4));
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(tab_column(6), (std::vector<short>{X, X, X, X, 10, X}));
    EXPECT_EQ(tab_column(8), (std::vector<short>{X, X, X, X, X, 9}));
}

TEST_F(FingerToolTest, SaysWhatItCannotDo) {
    RunResult r = run_loop(menu_pick(KEY_ALT_T, 4));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(5, bottom_row(24), 16), "No notes Loaded.");

    // A line of passage.prf it cannot take is said; the others still count.
    write_file("passage.prf", "open 30\nshfit 2\n");
    set_frets(0, {-1, -1, -1, -1, 5, -1}); // E4, open on the high E but for `open 30`
    r = run_loop(menu_pick(KEY_ALT_T, 4));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(screen_text(6, bottom_row(23), 40), "passage.prf line 2: unknown name \"shfit\"");
    run_loop(join(menu_pick(KEY_ALT_T, 4), Script().key(' ')));
    EXPECT_EQ(tab_column(0), (std::vector<short>{X, X, X, X, 5, X}));

    // A column of six notes no hand can play: said, the notes kept.
    write_file("passage.prf", "");
    set_frets(1, {0, 12, 2, 14, 5, 17});
    r = run_loop(menu_pick(KEY_ALT_T, 4));
    EXPECT_EQ(screen_text(6, bottom_row(23), 23), "Chord 2 is not playable");
}

TEST(PassageTest, AStaffSongIsFingeredForTheExports) {
    // The pitch table's bars and empty columns come over as Staff-->Tab
    // brings them; the tab of the columns outside the range stays.
    Song song;
    const short pitches[][5] = {{BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK},
                                {0, 7, 12, 16, 19},
                                {X, X, X, X, X},
                                {24, X, X, X, X}};
    for (int c = 0; c < 4; c++) std::copy(pitches[c], pitches[c] + 5, song.edit(c)->pitch);
    song.edit(2)->tab[0] = 3;
    song.edit(4)->tab[0] = 3;
    EXPECT_TRUE(finger_staff_song(song, 0, 4).empty());
    EXPECT_EQ(std::vector<short>(song.at(0).tab, song.at(0).tab + 6),
              (std::vector<short>{BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK}));
    EXPECT_EQ(std::vector<short>(song.at(1).tab, song.at(1).tab + 6),
              (std::vector<short>{0, 2, 2, 1, 0, X}));
    EXPECT_EQ(std::vector<short>(song.at(2).tab, song.at(2).tab + 6), std::vector<short>(6, X));
    EXPECT_EQ(std::vector<short>(song.at(3).tab, song.at(3).tab + 6),
              (std::vector<short>{X, X, X, X, X, 0}));
    EXPECT_EQ(song.at(4).tab[0], 3);
}

TEST(PassageAgreementTest, MostNotesLandWhereTheTabbersPutThem) {
    std::string dir = shared_material("gp");
    if (dir.empty()) GTEST_SKIP() << "../shared/gp is absent";
    Agreement all;
    for (const BenchFile &f : shared_files("", "gp", ".gp"))
        all.add(file_agreement(f.name, f.bytes, PassageWeights{}).agreement);
    ASSERT_GT(all.notes, 500);
    // 91.4 % with the default weights (lowest fret 90.0 %, the column
    // search 45.4 %), no column left unplayable.
    EXPECT_GE(all.percent(PASSAGE), 89.0);
    EXPECT_GE(all.same[PASSAGE], all.same[LOWEST_FRET]);
    EXPECT_EQ(all.unplayable, 0);
}
