// Re-fingering (Tools/Transpose) driven by real keys: every pitch column
// follows its tab column, so nothing the user took out of the tab returns.
#include "display/geometry.h"
#include "voicing_fixture.h"

#include "display/graph.h"
#include "editor/tool.h"

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int ESC = 27;

class RefingerTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    static std::vector<short> tab(int col) { return TAB[col].values(); }
    static std::vector<short> pitches(int col) { return test_chords[col].values(); }
};

// Tools/Transpose, then keys enough to answer the messages it may show
// (a key nobody waits for does nothing on a string row).
Script &transpose(Script &s) {
    s.key(KEY_ALT_T).key(13).key(KEY_DOWN).key(13);
    return s.repeat(ESC, 4);
}

// Cursor from column 9, row 5 (string 5 of song column 0) to song column
// `col`, string `string` of the upper tab line.
Script &go(Script &s, int col, int string) {
    return s.repeat(KEY_RIGHT, col).repeat(KEY_DOWN, 5 - string);
}

// Frets 0, 2 and 3 on strings 3, 2 and 1 of song column `col` (C major).
Script &c_major_at(Script &s, int col) {
    go(s, col, 3).keys("02x3");
    return s.repeat(KEY_LEFT, col).repeat(KEY_UP, 5);
}

const std::vector<short> C_MAJOR = {8, 12, 15, X, X};
const std::vector<short> EMPTY_TAB(6, X);
const std::vector<short> EMPTY_PITCHES(5, X);

TEST_F(RefingerTest, ChordIsNotCopiedIntoASpaceOpenedBeforeIt) {
    Script s;
    c_major_at(s, 1);
    transpose(s);
    s.key(KEY_RIGHT).key('S');
    transpose(s);
    run_loop(s);
    EXPECT_EQ(tab(1), std::vector<short>(6, SPACE_MARK));
    EXPECT_EQ(pitches(1), std::vector<short>(5, SPACE_MARK));
    EXPECT_EQ(pitches(2), C_MAJOR);
    EXPECT_EQ(tab(2), (std::vector<short>{X, 3, 2, 0, X, X}));
}

TEST_F(RefingerTest, DeletedNotesStayDeleted) {
    // Column 1 emptied cell by cell; a chord in column 5 keeps the
    // conversion going.
    Script s;
    c_major_at(s, 1);
    c_major_at(s, 5);
    transpose(s);
    go(s, 1, 3).key(KEY_DELETE).key(KEY_DOWN).key(KEY_DELETE).key(KEY_DOWN).key(KEY_DELETE);
    transpose(s);
    run_loop(s);
    EXPECT_EQ(tab(1), EMPTY_TAB);
    EXPECT_EQ(pitches(1), EMPTY_PITCHES);
    EXPECT_EQ(pitches(5), C_MAJOR);
}

TEST_F(RefingerTest, ColumnsClosedUpAreNotCopiedBack) {
    // Chords in 2 and 3; Delete on the empty cell of column 1 closes up.
    Script s;
    c_major_at(s, 2);
    c_major_at(s, 3);
    transpose(s);
    go(s, 1, 5).key(KEY_DELETE);
    transpose(s);
    run_loop(s);
    EXPECT_EQ(pitches(1), C_MAJOR);
    EXPECT_EQ(pitches(2), C_MAJOR);
    EXPECT_EQ(pitches(3), EMPTY_PITCHES);
    EXPECT_EQ(tab(3), EMPTY_TAB);
}

TEST_F(RefingerTest, BarTakenOutInTheTabStaysOut) {
    // A bar recorded in the staff view in column 4, taken out with
    // Backspace in the tab view on string 2.
    Script s;
    c_major_at(s, 1);
    s.key(KEY_ALT_D).key(13).key(KEY_DOWN).key(13); // staff view
    s.repeat(KEY_RIGHT, 4).key(KEY_ALT_M);
    s.key(KEY_ALT_D).key(13).key(13); // tab view
    go(s, 4, 2).key(8);
    transpose(s);
    run_loop(s);
    ASSERT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(pitches(1), C_MAJOR) << "the conversion ran";
    EXPECT_NE(TAB[4][0], BAR_MARK);
    EXPECT_EQ(pitches(4), EMPTY_PITCHES);
    Script again;
    transpose(again);
    run_loop(again);
    EXPECT_NE(TAB[4][0], BAR_MARK);
    EXPECT_EQ(pitches(4), EMPTY_PITCHES);
}

TEST_F(RefingerTest, TypedFingeringWithoutACandidateIsKept) {
    // Open low E with fret 21 on the top string: the search finds no
    // fingering, and the user's own stays.
    Script s;
    c_major_at(s, 1);
    go(s, 3, 0).key('0');
    s.repeat(KEY_UP, 6).keys("21");
    transpose(s);
    run_loop(s);
    EXPECT_EQ(tab(3), (std::vector<short>{0, X, X, X, X, 21}));
    EXPECT_EQ(pitches(3), (std::vector<short>{0, 45, X, X, X}));
}

// A random song typed with the editing keys of the tab view, with now and
// then a bar recorded in the staff view.
Script random_song(std::mt19937 &rng) {
    Script s;
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    int actions = 20 + pick(40);
    for (int a = 0; a < actions; a++) {
        switch (pick(12)) {
        case 0:
        case 1:
        case 2: {
            int d = pick(10);
            s.key('0' + d);
            if (d == 1 || d == 2) s.key(pick(2) ? '0' + pick(10) : 'x');
            break;
        }
        case 3:
            s.key('S');
            break;
        case 4:
            s.key(KEY_DELETE);
            break;
        case 5:
            s.key(KEY_ALT_M);
            break;
        case 6:
            s.key(8);
            break;
        case 7:
            s.key(KEY_LEFT);
            break;
        case 8:
        case 9:
            s.key(KEY_RIGHT);
            break;
        case 10:
            s.key(pick(2) ? KEY_UP : KEY_DOWN);
            break;
        default:
            s.key(KEY_ALT_D).key(13).key(KEY_DOWN).key(13);
            s.repeat(KEY_RIGHT, pick(22)).repeat(KEY_DOWN, pick(6)).key(KEY_ALT_M);
            if (pick(2)) s.key(8);
            s.key(KEY_ALT_D).key(13).key(13);
            break;
        }
    }
    return s;
}

struct Tables {
    std::vector<Column> cols;
    static Tables now() { return Tables{edited_song().slice(0, NUM_COLUMNS)}; }
    // The tab and pitch tables; the text plays no part here.
    bool operator==(const Tables &o) const {
        for (int c = 0; c < NUM_COLUMNS; c++)
            if (std::memcmp(cols[c].tab, o.cols[c].tab, sizeof cols[c].tab) != 0 ||
                std::memcmp(cols[c].pitch, o.cols[c].pitch, sizeof cols[c].pitch) != 0)
                return false;
        return true;
    }
};

TEST_F(RefingerTest, TransposeFollowsTheTabAloneAndTwiceChangesNothing) {
    std::mt19937 rng(12);
    int converted = 0;
    for (int song = 0; song < 300; song++) {
        SCOPED_TRACE(song);
        fresh_state();
        start_editor();
        run_loop(random_song(rng));
        ASSERT_EQ(display, DISPLAY_TAB);
        Tables typed = Tables::now();
        Script t;
        transpose(t);
        run_loop(t);
        Tables once = Tables::now();
        if (!(once == typed)) converted++;

        // The same tab over an empty pitch table: what the staff held
        // before has no say.
        for (int c = 0; c < NUM_COLUMNS; c++) TAB[c].assign(typed.cols[c].tab);
        for (auto col : test_chords)
            for (auto cell : col) cell = NO_NOTE;
        run_loop(t);
        ASSERT_TRUE(Tables::now() == once) << "the result depends on the old pitch table";

        run_loop(t);
        ASSERT_TRUE(Tables::now() == once) << "a second Transpose changed the song";
    }
    EXPECT_GT(converted, 200) << "most random songs hold something to finger";
}

} // namespace
