// + and - through the real key loop: the hand moves and the shape stays;
// only a note that passes the nut or the last fret changes string.
#include "display/geometry.h"
#include "support/harness.h"

#include "editor/cursor_pos.h"

#include "editor/selection.h"
#include "editor/tool.h"
#include "song/columns.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Stands for an empty string, so the tables below read like tab.
constexpr short X = NO_NOTE;
using Frets = std::vector<short>; // strings 0 (low E) .. 5

class SemitonesTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    // One key on a string row of the first line.
    static void press(int key) {
        // The cursor is set again for each key, so no case depends on where the one before it left
        // off.
        put_cursor({9, 7, 0});
        run_loop(Script().key(key));
    }
    // A refusal is read off the screen: the message on row 23 names a column.
    static bool refused() { return screen_text(23).find("Column ") != std::string::npos; }
};

// Both tables are reset first, so columns past the given ones keep nothing of an earlier case.
// Each entry of cols needs six values, as the copy does not check.
void set_song(const std::vector<Frets> &cols) {
    Init_TAB();
    Init_test_chords();
    for (size_t c = 0; c < cols.size(); c++)
        for (int s = 0; s < 6; s++) TAB[c][s] = cols[c][s];
}

Frets frets(int c) {
    return TAB[c].values();
}

// Sorted, so two fingerings of one chord compare equal whatever strings they use. Unisons stay in
// twice, so a lost note shows. With the low string open at 40, its fret 3 gives 43.
std::vector<int> pitches(const short *tab) {
    std::vector<int> p;
    for (int s = 0; s < 6; s++)
        if (is_fret(tab[s])) p.push_back(tab[s] + open_pitch(s));
    std::sort(p.begin(), p.end());
    return p;
}

// Fretted notes within the reach of a hand, as the voicing search takes it.
bool within_reach(const short *tab) {
    // The start values lie outside the neck: with no fretted note hi stays -1 and the chord
    // passes. Open strings are left out because they need no finger.
    int lo = 99, hi = -1;
    for (int s = 0; s < 6; s++)
        if (is_fret(tab[s]) && tab[s] > 0) {
            lo = std::min<int>(lo, tab[s]);
            hi = std::max<int>(hi, tab[s]);
        }
    // Frets 3 to 8 pass, 3 to 9 do not.
    return hi < 0 || hi - lo <= 5;
}

// The wanted strings follow from the pitches. Open D (50) down is 49, fret 4 of the A string (45);
// fret 21 of the B string (59) up is 81, fret 17 of the high E (64).
TEST_F(SemitonesTest, FretsMoveAlongTheirStringsAndOnlyANoteOffTheNeckChangesString) {
    struct Case {
        const char *what;
        int key;
        std::vector<Frets> song, want;
    } cases[] = {
        {"a G arpeggio up keeps its shape",
         '+',
         {{3, X, X, X, X, X},
          {X, 2, X, X, X, X},
          {X, X, 0, X, X, X},
          {X, X, X, 0, X, X},
          {X, X, X, X, 0, X},
          {X, X, X, X, X, 3}},
         {{4, X, X, X, X, X},
          {X, 3, X, X, X, X},
          {X, X, 1, X, X, X},
          {X, X, X, 1, X, X},
          {X, X, X, X, 1, X},
          {X, X, X, X, X, 4}}},
        {"a G arpeggio down: the open strings go a string lower, by the hand",
         '-',
         {{3, X, X, X, X, X},
          {X, 2, X, X, X, X},
          {X, X, 0, X, X, X},
          {X, X, X, 0, X, X},
          {X, X, X, X, 0, X},
          {X, X, X, X, X, 3}},
         {{2, X, X, X, X, X},
          {X, 1, X, X, X, X},
          {X, 4, X, X, X, X},
          {X, X, 4, X, X, X},
          {X, X, X, 3, X, X},
          {X, X, X, X, X, 2}}},
        {"a C chord and its bass note up",
         '+',
         {{X, 3, 2, 0, 1, 0}, {X, 3, X, X, X, X}},
         {{X, 4, 3, 1, 2, 1}, {X, 4, X, X, X, X}}},
        {"six strings up", '+', {{3, 2, 0, 0, 0, 3}}, {{4, 3, 1, 1, 1, 4}}},
        {"fret 21 of the B string up goes to the high E, by the melody",
         '+',
         {{X, X, X, X, X, 17}, {X, X, X, X, 21, X}, {X, X, X, X, X, 19}},
         {{X, X, X, X, X, 18}, {X, X, X, X, X, 17}, {X, X, X, X, X, 20}}},
        {"an open G down goes to the free D string, by the fret beside it",
         '-',
         {{X, X, X, 0, 3, X}},
         {{X, X, 4, X, 2, X}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        set_song(c.song);
        press(c.key);
        ASSERT_FALSE(refused()) << screen_text(23);
        for (size_t k = 0; k < c.want.size(); k++) EXPECT_EQ(frets((int)k), c.want[k]) << k;
    }
}

TEST_F(SemitonesTest, AChordWhoseOpenStringsPassTheNutIsFingeredByTheSearch) {
    // A C chord down: open G and high E have no free string the hand
    // reaches beside the frets that stayed.
    set_song({{X, 3, 2, 0, 1, 0}});
    // Read before the key, which changes the song. The pitches fix the answer but not the strings,
    // so the test asks only for the right notes within reach.
    std::vector<int> want = pitches(edited_song().at(0).tab);
    for (int &p : want) p--;
    press('-');
    ASSERT_FALSE(refused()) << screen_text(23);
    EXPECT_EQ(pitches(edited_song().at(0).tab), want);
    EXPECT_TRUE(within_reach(edited_song().at(0).tab));
}

// A random song of chords, single notes, bars and spaces, with staff
// pitches of its own here and there.
std::vector<Column> random_song(std::mt19937 &rng) {
    // Gives 0 to n - 1, and n must be above 0. A plain remainder of the engine's output gives the
    // same songs with every standard library, which a standard distribution would not.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    Init_TAB();
    Init_test_chords();
    int cols = 1 + pick(40);
    for (int c = 0; c < cols; c++) {
        switch (pick(10)) {
        case 0:
            mark_bar(c, false);
            for (auto p : test_chords[c]) p = BAR_MARK;
            // Goes on to the next column, so a bar gets neither frets nor staff pitches; the break
            // below leaves only the switch.
            continue;
        case 1:
            for (auto cell : TAB[c]) cell = SPACE_MARK;
            continue;
        default:
            break;
        }
        // One column in three tries for a chord of one to six notes, the rest hold one note or
        // none.
        int notes = pick(3) == 0 ? 1 + pick(6) : pick(2);
        for (int k = 0; k < notes; k++) {
            // Mostly low frets, the ends of the neck now and then.
            int f = pick(4) == 0 ? pick(KEY_LAST_FRET + 1) : pick(6);
            // A string drawn twice keeps the later fret, so a chord may end up with fewer notes
            // than were tried.
            TAB[c][pick(6)] = (short)f;
        }
        if (pick(4) == 0) {
            int n = 1 + pick(5);
            short slots[5];
            // The slots past n keep what the column held; only the n new pitches are sorted, as a
            // staff column runs upwards.
            test_chords[c].copy_to(slots);
            for (int k = 0; k < n; k++) slots[k] = (short)(1 + pick(44));
            std::sort(slots, slots + n);
            test_chords[c].assign(slots);
        }
    }
    return read_columns(0, NUM_COLUMNS);
}

TEST_F(SemitonesTest, UpThenDownGivesTheTabBackWheneverNoNoteChangedString) {
    // A fixed seed, so the counts checked at the end are the same on every run.
    std::mt19937 rng(22);
    int restored = 0, rehoused = 0;
    for (int song = 0; song < 400; song++) {
        SCOPED_TRACE("song " + std::to_string(song));
        const std::vector<Column> typed = random_song(rng);
        for (int step : {1, -1}) {
            SCOPED_TRACE(step > 0 ? "+ then -" : "- then +");
            // Both directions start from the same song, whatever the first one did to it.
            write_columns(0, typed);
            press(step > 0 ? '+' : '-');
            if (refused()) {
                // A refusal is all or nothing: no column may have moved before the one that
                // failed.
                ASSERT_EQ(read_columns(0, NUM_COLUMNS), typed) << screen_text(23);
                continue;
            }
            // Every column: its pitches a semitone along, the frets off the
            // neck on other strings, every other fret on its own string.
            bool moved = false;
            for (int c = 0; c < NUM_COLUMNS; c++) {
                const short *was = typed[c].tab;
                std::vector<int> want = pitches(was);
                for (int &p : want) p += step;
                ASSERT_EQ(pitches(edited_song().at(c).tab), want) << "column " << c;
                bool off_neck = false;
                for (int s = 0; s < 6; s++)
                    if (is_fret(was[s]) && (was[s] + step < 0 || was[s] + step > KEY_LAST_FRET))
                        off_neck = true;
                // Such a column may be fingered afresh, so only its pitches, checked above, are
                // certain.
                if (off_neck) {
                    moved = true;
                    continue;
                }
                // Bars, spaces and empty strings are compared too: they must come through
                // unchanged.
                for (int s = 0; s < 6; s++)
                    ASSERT_EQ(TAB[c][s], is_fret(was[s]) ? was[s] + step : was[s])
                        << "column " << c << " string " << s;
            }
            // The way back is not certain here. An open G down becomes fret 4 of the D string, and
            // up again that is fret 5, not the open G.
            if (moved) {
                rehoused++;
                continue;
            }
            press(step > 0 ? '-' : '+');
            ASSERT_FALSE(refused()) << screen_text(23);
            ASSERT_EQ(read_columns(0, NUM_COLUMNS), typed);
            restored++;
        }
    }
    // Of 800 first presses, enough must reach each branch, or the checks above could pass without
    // testing much.
    EXPECT_GT(restored, 300);
    EXPECT_GT(rehoused, 100) << "notes off the neck are common enough to be tried";
}

} // namespace

namespace {

// Open A (45) down is 44: fret 4 on a low string at 40, fret 6 on one at 38. An open 38 has no
// lower string to go to, so it is refused and stays.
TEST_F(SemitonesTest, ANoteOffTheNutFindsAStringOfTheSongsTuning) {
    struct Case {
        short low; // the low string's open note
        int key;
        Frets song, want;
        bool refused;
    } cases[] = {
        {40, '-', {X, 0, X, X, X, X}, {4, X, X, X, X, X}, false}, // G#2 on the low E
        {38, '-', {X, 0, X, X, X, X}, {6, X, X, X, X, X}, false}, // on the low D
        {38, '-', {0, X, X, X, X, X}, {0, X, X, X, X, X}, true},  // below D2: off the guitar
        {38, '+', {0, X, X, X, X, X}, {1, X, X, X, X, X}, false},
    };
    for (const Case &c : cases) {
        set_song({c.song});
        // Set for each case before the key, since the move looks for a string by the tuning of the
        // track.
        edited_song().track().tuning[0] = c.low;
        press(c.key);
        EXPECT_EQ(refused(), c.refused) << c.low << " " << (char)c.key << ": " << screen_text(23);
        EXPECT_EQ(frets(0), c.want) << c.low << " " << (char)c.key;
    }
}

} // namespace
