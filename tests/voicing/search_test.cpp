// Candidate fingerings of one pitch column.
#include "voicing_fixture.h"

#include "editor/tool.h"

#include <vector>

namespace {

struct Candidate {
    std::vector<short> strings; // pitch per string 0..5
    short low, high, span;
};

struct SearchCase {
    const char *name;
    std::vector<short> pitches;
    std::vector<Candidate> candidates; // the playable ones, slots 0..occ-1
};

class SearchTest : public VoicingTest {};

TEST_F(SearchTest, CandidatesOfPlayableColumns) {
    const SearchCase cases[] = {
        {"C major",
         {8, 12, 15},
         {{{8, 12, 15, X, X, X}, 5, 8, 3}, {{X, 8, 12, 15, X, X}, 3, 2, -1}}},
        {"G major", {3, 7, 10, 15, 19}, {{{3, 7, 10, 15, 19, X}, 3, 3, 0}}},
        {"all open", {0, 5, 10}, {{{0, 5, 10, X, X, X}, 5, 5, 0}}},
        {"single 19",
         {19},
         {{{19, X, X, X, X, X}, 19, 19, 0},
          {{X, 19, X, X, X, X}, 14, 14, 0},
          {{X, X, 19, X, X, X}, 9, 9, 0},
          {{X, X, X, 19, X, X}, 4, 4, 0},
          {{X, X, X, X, 19, X}, 5, 5, 0}}},
        // Skips, q moving the low fret above the high one, a distance of
        // exactly SEARCH6 that does not join, and an only fretted pitch on
        // string 5 that the open test does not see.
        {"19 and 27",
         {19, 27},
         {{{19, X, 27, X, X, X}, 17, 21, 4},
          {{X, 19, 27, X, X, X}, 17, 14, -3},
          {{X, X, 19, 27, X, X}, 12, 9, -3},
          {{X, X, X, 19, X, 27}, 4, 6, 2},
          {{X, X, X, X, 19, 27}, 5, 5, 0}}},
        // The open string 5 is not examined by the open test: all-open.
        {"single 24",
         {24},
         {{{X, 24, X, X, X, X}, 19, 19, 0},
          {{X, X, 24, X, X, X}, 14, 14, 0},
          {{X, X, X, 24, X, X}, 9, 9, 0},
          {{X, X, X, X, 24, X}, 5, 5, 0},
          {{X, X, X, X, X, 24}, 5, 5, 0}}},
    };
    start_fret = 4;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        set_pitches(0, {});
        for (size_t i = 0; i < c.pitches.size(); i++) test_chords[0][i] = c.pitches[i];
        Create_All_Chords(0, Find_First_String(0));
        ASSERT_EQ(chord.occ, (short)c.candidates.size());
        for (size_t v = 0; v < c.candidates.size(); v++) {
            SCOPED_TRACE(v);
            const auto &want = c.candidates[v];
            EXPECT_EQ(std::vector<short>(chord.test[v], chord.test[v] + 6), want.strings);
            EXPECT_EQ(chord.low_fret[v], want.low);
            EXPECT_EQ(chord.high_fret[v], want.high);
            EXPECT_EQ(chord.diff[v], want.span);
        }
        // Slots after the playable ones stay fresh.
        for (int v = chord.occ; v < 5; v++) {
            EXPECT_EQ(chord.low_fret[v], 30);
            EXPECT_EQ(chord.diff[v], 30);
            EXPECT_EQ(chord.test[v][0], NO_NOTE);
        }
    }
}

TEST_F(SearchTest, FirstStringThresholds) {
    const short lowest[] = {0, 19, 20, 24, 25, 29, 30, 34, 35, 38, 39, 60};
    const short first[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    for (int i = 0; i < 12; i++) {
        set_pitches(0, {lowest[i]});
        EXPECT_EQ(Find_First_String(0), first[i]) << "pitch " << lowest[i];
    }
}

TEST_F(SearchTest, SkippedStringRaisesHighFretAndCanFailTheSpan) {
    // 3 on string 0; 20 cannot join string 1 (fret 15, too far from 3) nor
    // string 2 (fret 10): both are skipped, each adding SEARCH2 to the high
    // fret; string 3 takes it at fret 5, and q = 20 / 4 = 5 moves neither end.
    start_fret = 4;
    set_pitches(0, {3, 20});
    ASSERT_EQ(GetTestChord(0, 0, 0), 1);
    EXPECT_EQ(chord.test[0][3], 20);
    EXPECT_EQ(chord.low_fret[0], 3);
    EXPECT_EQ(chord.high_fret[0], 3 + 2 * 2);
    EXPECT_EQ(chord.diff[0], 4);
    SEARCH2 = 5;
    Init_test();
    EXPECT_EQ(GetTestChord(0, 0, 0), 0) << "two skips of 5 make the span 10";
}

TEST_F(SearchTest, UnplayableColumnsShowTheirNumber) {
    const struct {
        int col;
        std::vector<short> pitches;
    } cases[] = {{0, {3, 4}}, {0, {0, 49}}, {6, {3, 4}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.col);
        fresh_state();
        for (size_t i = 0; i < c.pitches.size(); i++) test_chords[c.col][i] = c.pitches[i];
        for (size_t i = c.pitches.size(); i < 5; i++) test_chords[c.col][i] = NO_NOTE;
        SEARCH6 = 4;
        SEARCH2 = 2;
        take_unplayable();
        Create_All_Chords(c.col, Find_First_String(c.col));
        EXPECT_EQ(take_unplayable(), std::vector<int>{c.col}) << "found, for the editor to say";
        EXPECT_EQ(chord.occ, 0);
        EXPECT_EQ(chord.test[0][0], NO_NOTE);
        EXPECT_EQ(chord.low_fret[0], 30);
    }
}

} // namespace
