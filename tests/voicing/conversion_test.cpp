// Staff-to-tab conversion, the centre fret, the choice among candidates and
// the way back from tab to pitches.
#include "voicing_fixture.h"

#include <iterator>
#include <vector>

namespace {

// Fills pitch columns in test_chords or fret columns in TAB, runs one step of the conversion and
// compares whole columns. Transpose goes from pitches to frets and convert_Tab_test goes back, and
// the re-fingering test chains the two. The helpers behind Transpose are also called alone, with
// tables for the average pitch, the start string, the centre fret and the choice among candidates.
// They share the globals start_fret, SEARCH1 and SEARCH5, so the tests set those by hand where a
// result depends on them.
class ConversionTest : public VoicingTest {};

TEST_F(ConversionTest, OneColumnCMajor) {
    set_pitches(0, {8, 12, 15});
    Transpose(1);
    // The average is 35 / 3 = 11, which belongs to string 2. With SEARCH5 at 8, that string and
    // average give fret 4, as in the Find_Fret table below.
    EXPECT_EQ(start_fret, 4);
    // The open strings are 0, 5, 10, 15, 19 and 24, so 8 is fret 3 on string 1, 12 is fret 2 on
    // string 2 and 15 is string 3 open.
    EXPECT_EQ(tab_column(0), (std::vector<short>{X, 3, 2, 0, X, X}));
    EXPECT_EQ(tab_column(1), std::vector<short>(6, X)) << "columns from num on are not touched";
}

TEST_F(ConversionTest, ChordsAndBar) {
    set_pitches(0, {8, 12, 15});
    set_pitches(1, {3, 7, 10, 15, 19});
    set_pitches(2, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    TAB[3][0] = 5; // beyond num: kept
    Transpose(3);
    // The second chord adds 54 to the first one's 35. Over eight notes that is 89 / 8 = 11 again,
    // with the bar left out, so the centre stays at 4.
    EXPECT_EQ(start_fret, 4);
    EXPECT_EQ(tab_column(0), (std::vector<short>{X, 3, 2, 0, X, X}));
    EXPECT_EQ(tab_column(1), (std::vector<short>{3, 2, 0, 0, 0, X}));
    EXPECT_EQ(tab_column(2), std::vector<short>(6, BAR_MARK));
    EXPECT_EQ(TAB[3][0], 5);
}

TEST_F(ConversionTest, EmptyAndMarkedColumnsAreCopied) {
    set_pitches(0, {8, 12, 15});
    set_frets(1, {1, 2, 3, 4, 5, 6}); // an old tab column under an empty pitch column
    set_pitches(2, {SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK});
    Transpose(3);
    // An empty pitch column is converted too: it overwrites the old frets and does not leave them
    // standing.
    EXPECT_EQ(tab_column(1), std::vector<short>(6, X));
    EXPECT_EQ(tab_column(2), std::vector<short>(6, SPACE_MARK));
}

TEST_F(ConversionTest, UnplayableColumnBecomesEmptyAndTheRestConverts) {
    set_pitches(0, {8, 12, 15});
    // Both pitches lie below 5, the open pitch of string 1, so both need string 0 and cannot sound
    // together.
    set_pitches(1, {3, 4});
    set_pitches(2, {3, 7, 10, 15, 19});
    set_frets(1, {9, 9, 9, 9, 9, 9});
    // The key answers the wait after the message; without it the script would run out.
    auto r = run_with(Script().key(13), [] { Transpose(3); });
    EXPECT_FALSE(r.script_ran_out);
    // The message counts chords from 1, so column 1 is chord 2.
    EXPECT_EQ(screen_text(6, 23, 24), "Chord 2 is not playable ");
    EXPECT_EQ(tab_column(0), (std::vector<short>{X, 3, 2, 0, X, X}));
    EXPECT_EQ(tab_column(1), std::vector<short>(6, X));
    EXPECT_EQ(tab_column(2), (std::vector<short>{3, 2, 0, 0, 0, X}));
}

TEST_F(ConversionTest, NothingToConvertIsRefused) {
    // The tab holds frets but the pitch columns 0..num-1 hold no pitch (a
    // bar, marks, and a pitch only in column num, which the average covers).
    set_pitches(0, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    set_pitches(1, {BAR_REMOVED, SPACE_MARK});
    set_pitches(2, {8, 12, 15});
    set_frets(1, {3, 2, 0, 0, 0, 3});
    for (short num : {(short)0, (short)2}) {
        SCOPED_TRACE(num);
        // Clears the message of the first round, which would otherwise satisfy the check in the
        // second.
        console_reset();
        auto before_tab = tab_column(1);
        auto r = run_with(Script().key(13), [&] { Transpose(num); });
        EXPECT_FALSE(r.script_ran_out);
        EXPECT_EQ(screen_text(10, 22, 17), "No chords loaded!");
        // Column 0 holds a bar on the staff. That TAB stays empty here shows that the refusal
        // comes before any column is copied, and start_fret is still 0 for the same reason.
        EXPECT_EQ(tab_column(0), std::vector<short>(6, X));
        EXPECT_EQ(tab_column(1), before_tab);
        EXPECT_EQ(start_fret, 0);
    }
}

TEST_F(ConversionTest, StaffConvertsWhileTheTabIsStillEmpty) {
    set_pitches(5, {8, 12, 15});
    // The extent is taken from the pitches as well, so column 5 gives 6 and the conversion reaches
    // it.
    Transpose(song_extent());
    EXPECT_EQ(tab_column(5), (std::vector<short>{X, 3, 2, 0, X, X}));
}

TEST_F(ConversionTest, WholeSongEndsAtTheLastColumn) {
    // num = 432: the conversion and the average stop at column 431.
    for (int c = 0; c < NUM_COLUMNS; c++) set_pitches(c, {8, 12, 15});
    Transpose(NUM_COLUMNS);
    EXPECT_EQ(start_fret, 4);
    EXPECT_EQ(tab_column(431), (std::vector<short>{X, 3, 2, 0, X, X}));
}

TEST_F(ConversionTest, AverageLocation) {
    EXPECT_EQ(Find_Avg_Loc(0, 5), 0) << "nothing to average";
    set_pitches(0, {8, 12, 15});
    // The end column is included, but column 1 is still empty and adds nothing: 35 / 3 is 11.
    EXPECT_EQ(Find_Avg_Loc(0, 1), 11);
    set_pitches(1, {BAR_REMOVED, SPACE_MARK, BAR_MARK});
    // Two of the three marks enter both the sum and the count, the third enters neither: 176 / 5 =
    // 35.
    EXPECT_EQ(Find_Avg_Loc(0, 1), (35 + 70 + 71) / 5) << "70 and 71 count as pitches";
    set_pitches(431, {2, 3});
    // Column 432 does not exist and is left out, so only 2 and 3 count, and 5 / 2 truncates to 2.
    EXPECT_EQ(Find_Avg_Loc(431, 432), 2);
    // A start before the song is cut to column 0.
    EXPECT_EQ(Find_Avg_Loc(-3, 0), 11);
}

TEST_F(ConversionTest, StartStringAndCentreFret) {
    // The pairs stand on either side of each change of string, such as 4 and 5 or 10 and 11. The
    // ends, -5 and 60, stay on strings 0 and 5.
    const short notes[] = {-5, 4, 5, 10, 11, 16, 17, 22, 23, 27, 28, 60};
    const short strings[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    for (int i = 0; i < 12; i++) EXPECT_EQ(Find_Start_String(notes[i]), strings[i]) << notes[i];

    // The fret is half of |loc - 5.3 * string + SEARCH5|, with the difference truncated toward
    // zero before SEARCH5 is added and the half truncated again. In the last row, 13 + 20 = 33
    // gives 16.
    const struct {
        short string, loc, search5, fret;
    } frets[] = {
        {2, 11, 8, 4}, // 11 - 10.6 = 0.4
        {1, 5, 8, 4},  // -0.3 truncates to 0
        {5, 0, 8, 9},  // -26.5 -> -26, |-26 + 8| / 2
        {4, 27, 8, 6}, // 27 - 21.2 = 5.8 -> 5
        {3, 20, 0, 2}, // 20 - 15.9 = 4.1 -> 4
        {0, 13, 20, 16},
    };
    for (const auto &f : frets) {
        SEARCH5 = f.search5;
        EXPECT_EQ(Find_Fret(f.string, f.loc), f.fret) << f.string << " " << f.loc;
    }
}

TEST_F(ConversionTest, ChoiceAmongCandidates) {
    // C major: slot 0 low 5 span 3, slot 1 low 3 span -1. Single 24: slots
    // 3 (fret 5 on string 4) and 4 (open string 5, low start_fret + 1 = 5)
    // both low 5, span 0.
    const struct {
        // A candidate's distance is that of its low fret from c_fret. A later slot that is farther
        // can still win by its smaller span, if the extra distance is below SEARCH1. With c_fret 5
        // the distances are 0 and 2, so slot 1 wins at SEARCH1 3 and loses at 2.
        const char *name;
        std::vector<short> pitches;
        short c_fret, search1, best;
    } cases[] = {
        {"equal distance: smaller span", {8, 12, 15}, 4, 4, 1},
        {"farther by 2, smaller span, SEARCH1 4", {8, 12, 15}, 5, 4, 1},
        {"farther by 2, SEARCH1 3", {8, 12, 15}, 5, 3, 1},
        {"farther by 2, SEARCH1 2: not strictly nearer", {8, 12, 15}, 5, 2, 0},
        {"SEARCH1 0: a farther candidate never wins", {8, 12, 15}, 5, 0, 0},
        {"nearer wins over smaller span", {8, 12, 15}, 2, 4, 1},
        {"nearer wins over smaller span, other side", {8, 12, 15}, 7, 0, 0},
        {"equal distance and span: the later slot", {24}, 5, 4, 4},
        {"centre far out: the first slot can be taken", {8, 12, 15}, 36, 4, 1},
    };
    // Transpose does not run here, so the value is set by hand. Another one would break the tie
    // between slots 3 and 4 for the single 24.
    start_fret = 4;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the single 24 would keep the 12 and 15 of the case before it.
        set_pitches(0, {});
        for (size_t i = 0; i < c.pitches.size(); i++) test_chords[0][i] = c.pitches[i];
        SEARCH1 = c.search1;
        EXPECT_EQ(Find_Best_Tab(c.c_fret, 0), c.best);
    }
    set_pitches(0, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    EXPECT_EQ(Find_Best_Tab(4, 0), 101);
}

TEST_F(ConversionTest, TabBackToPitches) {
    // Each fret adds its string's open pitch, and the sums are sorted: 12, 0 and 0 on strings 0, 1
    // and 5 give 5, 12 and 24. String 0 decides whether a column is a bar, whatever the others
    // hold. A space mark there does not hide a fret on another string. Six notes lose the highest,
    // 24, as a pitch column has five cells.
    const struct {
        const char *name;
        std::vector<short> frets; // strings 0..5, -1 empty
        std::vector<short> pitches;
    } cases[] = {
        {"G major", {3, 2, 0, 0, 0, -1}, {3, 7, 10, 15, 19}},
        {"strings 4 and 5", {-1, -1, -1, -1, 2, 3}, {21, 27, X, X, X}},
        {"ascending order", {12, 0, -1, -1, -1, 0}, {5, 12, 24, X, X}},
        {"marks are not notes", {SPACE_MARK, 3, BAR_REMOVED, 25, -1, -1}, {8, X, X, X, X}},
        // A column without frets keeps nothing of what the staff held there.
        {"empty column", {-1, -1, -1, -1, -1, -1}, {X, X, X, X, X}},
        {"space column",
         {SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK},
         {SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK}},
        {"removed bar", {BAR_REMOVED, BAR_MARK, -1, BAR_MARK, BAR_MARK, BAR_MARK}, {X, X, X, X, X}},
        {"bar taken out on string 0",
         {-1, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK},
         {X, X, X, X, X}},
        {"bar", {BAR_MARK, 3, -1, -1, -1, -1}, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK}},
        {"six notes: the five lowest", {0, 2, 2, 1, 0, 0}, {0, 7, 12, 16, 19}},
    };
    const int n = (int)std::size(cases);
    for (int c = 0; c < n; c++) {
        SCOPED_TRACE(cases[c].name);
        int s = 0;
        // The tables write an empty string as -1, which becomes NO_NOTE here; marks pass
        // unchanged.
        for (short f : cases[c].frets) TAB[c][s++] = f < 0 ? NO_NOTE : f;
        set_pitches(c, {1, 2, 3, 4, 5}); // stale where the tab has frets
    }
    // One call converts the whole song, so the cases are laid out side by side first.
    convert_Tab_test();
    for (int c = 0; c < n; c++) {
        SCOPED_TRACE(cases[c].name);
        EXPECT_EQ(pitch_column(c), cases[c].pitches);
    }
    // The last column, which no case uses, must come out empty too.
    EXPECT_EQ(pitch_column(431), std::vector<short>(5, X));
}

TEST_F(ConversionTest, RefingeringKeepsBarsAndSixNoteChords) {
    set_frets(0, {BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK, BAR_MARK});
    set_frets(1, {-1, 3, 2, 0, 1, 0}); // C, five notes: refingered
    set_frets(2, {0, 2, 2, 1, 0, 0});  // E, six notes: kept
    set_frets(3, {SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK, SPACE_MARK});
    set_frets(4, {3, 2, 0, 0, 0, -1});
    // Stale staff content under a fretted column, and a note entered on the
    // staff alone: re-fingering follows the tab, which holds neither.
    set_pitches(1, {1, 2, 3, 4, 5});
    set_pitches(7, {30});
    convert_Tab_test();
    // The lone 30 in column 7 is gone, so the song ends after column 4; had it stayed, the extent
    // would be 8.
    EXPECT_EQ(song_extent(), 5);
    EXPECT_EQ(pitch_column(7), std::vector<short>(5, X));
    // This relies on the call above, which loaded the pitches from the tab and marked the six-note
    // column to be kept.
    Transpose(song_extent());
    EXPECT_EQ(tab_column(0), std::vector<short>(6, BAR_MARK));
    EXPECT_EQ(pitch_column(1), (std::vector<short>{8, 12, 15, 20, 24}));
    EXPECT_EQ(tab_column(1), (std::vector<short>{X, 3, 2, 0, 1, 0}));
    EXPECT_EQ(tab_column(2), (std::vector<short>{0, 2, 2, 1, 0, 0}));
    EXPECT_EQ(tab_column(3), std::vector<short>(6, SPACE_MARK)) << "the space stays open";
    EXPECT_EQ(tab_column(4), (std::vector<short>{3, 2, 0, 0, 0, X}));

    // The mark lasts for one conversion only: a later Staff-->Tab fingers
    // the five pitches the staff holds.
    Transpose(song_extent());
    // The pitches are 0, 7, 12, 16 and 19; the 24 on string 5 was dropped when the tab was read,
    // so that string is now empty.
    EXPECT_EQ(tab_column(2), (std::vector<short>{0, 2, 2, 1, 0, X}));
}

// The extent is the index of the last used column plus one, and 0 for an empty song. Marks count
// as use, just as notes do.
TEST_F(ConversionTest, SongExtent) {
    EXPECT_EQ(song_extent(), 0);
    set_pitches(10, {SPACE_MARK});
    EXPECT_EQ(song_extent(), 11);
    set_pitches(431, {BAR_MARK});
    EXPECT_EQ(song_extent(), 432);
}

} // namespace
