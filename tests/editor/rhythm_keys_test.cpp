// The rhythm keys through the real main loop: values, dots, tuplets, the
// selection halved and doubled, ties, rests, the duration typing carries,
// each key one undo step; the border and the rhythm row that show it, and
// the bars that do not add up.
#include "display/geometry.h"
#include "display/rhythm.h"
#include "session/session.h"
#include "support/harness.h"

#include "editor/cursor_pos.h"

#include "display/graph.h"
#include "song/columns.h"
#include "song/practice.h"
#include "song/rhythm.h"

#include <string>
#include <vector>

namespace {

class RhythmKeysTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
};

const Duration NONE{};
constexpr Duration dur(int value, int dots = 0, int n = 1, int d = 1) {
    return Duration{(unsigned char)value, (unsigned char)dots, (unsigned char)n, (unsigned char)d};
}

// The cursor on column c of the first line shown, on string s (5 the top).
void cursor_on(int c, int s = 5) {
    put_cursor({(short)cell_cursor_col(c), (short)(TAB_UPPER_TOP_ROW + 5 - s), 0});
}

Duration duration_of(int c) {
    return edited_song().at(c).duration;
}

void set_duration(int c, Duration d) {
    Column k = read_column(c);
    k.duration = d;
    write_column(c, k);
}

void put_fret(int c, int s, short fret, Duration d = {}) {
    Column k = read_column(c);
    k.tab[s] = fret;
    k.duration = d;
    write_column(c, k);
}

std::string show(const Duration &d) {
    return duration_text(d);
}

} // namespace

TEST_F(RhythmKeysTest, KeysSetAndCycleTheValueDotsAndTupletAndOneUndoTakesEachBack) {
    struct Case {
        Duration before;
        const char *keys;
        Duration want;
    } cases[] = {
        // On a column without a duration the keys start from one grid step.
        {NONE, "D4", dur(4)},
        {NONE, "D16", dur(16)},
        {NONE, "D32", dur(32)},
        {NONE, "D64", dur(64)},
        {NONE, "D2", dur(2)},
        {NONE, ".", dur(8, 1)},
        {NONE, "/", dur(8, 0, 3, 2)},
        {NONE, "<", dur(16)},
        {NONE, ">", dur(4)},
        // D sets the plain value; < and > keep dots and tuplet.
        {dur(4, 1, 3, 2), "D8", dur(8)},
        {dur(4, 1, 3, 2), "<", dur(8, 1, 3, 2)},
        {dur(4, 2), ">", dur(2, 2)},
        {dur(4, 1), ".", dur(4, 2)},
        {dur(4, 2), ".", dur(4)},
        {dur(8, 0, 3, 2), "/", dur(8, 0, 5, 4)},
        {dur(8, 0, 5, 4), "/", dur(8, 0, 6, 4)},
        {dur(8, 0, 6, 4), "/", dur(8, 0, 7, 4)},
        {dur(8, 0, 7, 4), "/", dur(8)},
        {dur(8, 0, 9, 8), "/", dur(8)}, // a file's tuplet leaves the round
        // Past the ends nothing changes.
        {dur(64), "<", dur(64)},
        {dur(1), ">", dur(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " on " + show(c.before));
        for (bool undo : {false, true}) {
            start_editor();
            put_fret(3, 5, 7, c.before);
            cursor_on(3);
            Script keys = Script().keys(c.keys);
            if (undo) keys.key(KEY_CTRL_Z);
            run_loop(keys);
            EXPECT_EQ(show(duration_of(3)), show(undo ? c.before : c.want)) << "undo " << undo;
            EXPECT_EQ(edited_song().at(3).tab[5], 7) << "the note stays";
        }
    }
    // D 1 is a whole once the next key is no 6; that key then acts.
    cursor_on(3);
    run_loop(Script().keys("D1").key(KEY_RIGHT));
    EXPECT_EQ(show(duration_of(3)), show(dur(1)));
    EXPECT_EQ(cursor_song_column(), 4);
    // D and a key that makes no value: that key is a key of its own.
    put_fret(6, 5, NO_NOTE, dur(4));
    cursor_on(6);
    run_loop(Script().keys("D5"));
    EXPECT_EQ(show(duration_of(6)), show(dur(4)));
    EXPECT_EQ(edited_song().at(6).tab[5], 5);
    // A bar takes none.
    mark_bar(5, false);
    cursor_on(5);
    run_loop(Script().keys("D4"));
    EXPECT_FALSE(duration_of(5).is_set());
    EXPECT_TRUE(screen_text(23).find("A bar takes no time") != std::string::npos)
        << screen_text(23) << "\n"
        << screen_text(24);
}

TEST_F(RhythmKeysTest, TheSelectionHalvesAndDoublesAsOneStepAndKeepsItsProportions) {
    const Duration start[] = {dur(4), dur(8, 1), NONE, dur(8, 0, 3, 2)};
    for (int c = 0; c < 4; c++) put_fret(c + 1, 5, (short)c, start[c]);
    mark_bar(5, false);
    history_reset();
    cursor_on(1);
    // Over the four columns and the bar: the bar takes nothing.
    run_loop(Script().repeat(KEY_SHIFT_RIGHT, 4).key('>'));
    ASSERT_TRUE(session().selection.active()) << "the selection stays for the next press";
    // The column without one starts from the duration carried to it.
    const Duration doubled_[] = {dur(2), dur(4, 1), dur(4, 1), dur(4, 0, 3, 2)};
    for (int c = 0; c < 4; c++) EXPECT_EQ(show(duration_of(c + 1)), show(doubled_[c])) << c;
    EXPECT_FALSE(duration_of(5).is_set());
    // Halved twice, and the second taken back by one undo.
    run_loop(Script().key('<').key('<').key(KEY_CTRL_Z));
    const Duration halved_[] = {dur(4), dur(8, 1), dur(8, 1), dur(8, 0, 3, 2)};
    for (int c = 0; c < 4; c++) EXPECT_EQ(show(duration_of(c + 1)), show(halved_[c])) << c;
    cursor_on(1); // the undo ended the selection
    run_loop(Script().repeat(KEY_SHIFT_RIGHT, 4).key('<'));
    const Duration quarter_[] = {dur(8), dur(16, 1), dur(16, 1), dur(16, 0, 3, 2)};
    for (int c = 0; c < 4; c++) EXPECT_EQ(show(duration_of(c + 1)), show(quarter_[c])) << c;
    // A whole in the selection: > changes none of it.
    set_duration(1, dur(1));
    run_loop(Script().key('>'));
    EXPECT_EQ(show(duration_of(1)), show(dur(1)));
    EXPECT_EQ(show(duration_of(2)), show(quarter_[1]));
    EXPECT_TRUE(screen_text(23).find("The longest value is a whole note") != std::string::npos);
}

TEST_F(RhythmKeysTest, TypingCarriesTheDurationOnceTheSongHasOne) {
    // A plain song stays plain.
    cursor_on(1);
    run_loop(Script().keys("5"));
    EXPECT_EQ(edited_song().at(1).tab[5], 5);
    EXPECT_FALSE(song_has_durations(edited_song()));
    // A quarter at column 3, a dotted eighth at 4: the frets typed after
    // them and before them take the duration nearest before, else after.
    session().run_mode = SOLO_MODE;
    cursor_on(3);
    run_loop(Script().keys("D4").keys("7").keys("D8.").keys("3").keys("0"));
    EXPECT_EQ(show(duration_of(3)), show(dur(4)));
    EXPECT_EQ(show(duration_of(4)), show(dur(8, 1)));
    EXPECT_EQ(show(duration_of(5)), show(dur(8, 1))) << "carried from the column before";
    EXPECT_FALSE(duration_of(1).is_set()) << "what was typed before keeps its grid step";
    cursor_on(2);
    run_loop(Script().keys("9"));
    EXPECT_EQ(show(duration_of(2)), show(dur(4))) << "nothing before it: the nearest after";
    cursor_on(7);
    run_loop(Script().keys("8").key(KEY_CTRL_Z));
    EXPECT_EQ(edited_song().at(7).tab[5], NO_NOTE) << "the fret and its duration are one step";
    EXPECT_FALSE(duration_of(7).is_set());
}

TEST_F(RhythmKeysTest, TieAndRest) {
    // A quarter on the top string, a bar, then L on the top string.
    put_fret(1, 5, 7, dur(4));
    put_fret(1, 0, 3, dur(4));
    mark_bar(2, false);
    history_reset();
    cursor_on(3);
    run_loop(Script().key('L'));
    const Column &tied = edited_song().at(3);
    EXPECT_EQ(tied.tab[5], 7) << "the same fret";
    EXPECT_EQ(tied.tie, 1 << 5);
    EXPECT_EQ(show(tied.duration), show(dur(4)));
    run_loop(Script().key('L'));
    EXPECT_EQ(edited_song().at(3).tie, 0) << "L again unties";
    EXPECT_EQ(edited_song().at(3).tab[5], 7);
    run_loop(Script().key('L').key(KEY_CTRL_Z));
    EXPECT_EQ(edited_song().at(3).tie, 0) << "one undo takes the tie back";
    // No note on that string before: nothing.
    cursor_on(3, 3);
    run_loop(Script().key('L'));
    EXPECT_EQ(edited_song().at(3).tie, 0);
    EXPECT_TRUE(screen_text(23).find("No note to tie to") != std::string::npos);
    // R: the column's notes go, its duration stays or is carried.
    put_fret(4, 2, 5);
    put_fret(4, 4, 6);
    cursor_on(4);
    run_loop(Script().key('R').key(KEY_CTRL_Z));
    EXPECT_EQ(edited_song().at(4).tab[2], 5) << "one undo";
    EXPECT_FALSE(edited_song().at(4).duration.is_set());
    run_loop(Script().key('R'));
    const Column &rest = edited_song().at(4);
    for (int s = 0; s < 6; s++) EXPECT_EQ(rest.tab[s], NO_NOTE) << s;
    EXPECT_EQ(show(rest.duration), show(dur(4)));
}

TEST_F(RhythmKeysTest, BarsThatDoNotAddUpAreSaidOnTheBorder) {
    struct Case {
        std::vector<Duration> cols;
        int beats, beat_type; // a time change at the opening bar; 0: the song's 4/4
        const char *said;
    } cases[] = {
        {{dur(4), dur(4), dur(4), dur(4)}, 0, 0, ""},
        {{dur(4), dur(4), dur(4)}, 0, 0, "Bar: 1/4 short"},
        {{dur(4), dur(4), dur(4)}, 3, 4, ""},
        {{dur(4, 1), dur(8), dur(2)}, 0, 0, ""},
        {{dur(8, 0, 3, 2), dur(8, 0, 3, 2), dur(4), dur(2)}, 0, 0, "Bar: 1/12 short"},
        {{dur(2), dur(2), dur(16)}, 0, 0, "Bar: 1/16 over"},
        {{dur(2), NONE, NONE, NONE, NONE}, 0, 0, ""}, // four grid eighths fill it
        {{dur(4), dur(4), dur(4), dur(4)}, 6, 8, "Bar: 1/4 over"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        start_editor();
        edited_song().clear(); // no mark of the case before
        mark_bar(0, false);
        if (c.beats) {
            ColumnMarks m;
            m.beats = c.beats;
            m.beat_type = c.beat_type;
            edited_song().edit(0)->set_marks(m);
        }
        int col = 1;
        for (const Duration &d : c.cols) put_fret(col++, 5, 0, d);
        mark_bar(col, false);
        // After the closing bar an open bar: it is not counted as short.
        put_fret(col + 1, 5, 0, dur(4));
        EXPECT_EQ(bar_length_label(bar_length(edited_song(), 2)), c.said);
        cursor_on(2);
        run_loop(Script());
        std::string border = screen_text(23);
        if (*c.said)
            EXPECT_NE(border.find(c.said), std::string::npos) << border;
        else
            EXPECT_EQ(border.find("Bar:"), std::string::npos) << border;
    }
}

TEST_F(RhythmKeysTest, TheBorderAndTheRhythmRowShowDurationsAtATallSizeOnly) {
    const std::string plain_25 = (run_loop(Script()), screen_dump());
    // A plain song at 43 rows: the rows under the lyrics stay empty.
    console_set_window_rows(43);
    run_loop(Script());
    for (int i = 0; i < tab_lines_shown(); i++)
        EXPECT_EQ(screen_text(5, tab_7th_row(i) + OFF_LYRIC + 1, 70), std::string(70, ' '));
    // Durations: a dotted quarter, a triplet eighth, a rest, a 64th.
    put_fret(1, 5, 3, dur(4, 1));
    put_fret(2, 5, 5, dur(8, 0, 3, 2));
    set_duration(3, dur(4));
    put_fret(4, 0, 12, dur(64, 2));
    cursor_on(1);
    run_loop(Script());
    const int row = tab_7th_row(0) + OFF_LYRIC + 1;
    EXPECT_EQ(screen_text(cell_start_col(1), row, 13), "  Q.3E  q  X:");
    EXPECT_EQ(screen_attr(cell_start_col(1) + 2, row), 11);
    EXPECT_NE(screen_text(41).find(" 1/4.  Bar: "), std::string::npos) << screen_text(41);
    cursor_on(2);
    run_loop(Script());
    EXPECT_NE(screen_text(41).find(" 1/8 3:2 "), std::string::npos) << screen_text(41);
    cursor_on(5);
    run_loop(Script());
    EXPECT_NE(screen_text(41).find(" (1/8) "), std::string::npos) << screen_text(41);
    // Display/Rhythm: always, off, tall windows again.
    run_loop(menu_pick(KEY_ALT_D, 3));
    EXPECT_EQ(practice.rhythm_row, RHYTHM_ROW_ALWAYS);
    run_loop(menu_pick(KEY_ALT_D, 3));
    EXPECT_EQ(practice.rhythm_row, RHYTHM_ROW_OFF);
    EXPECT_EQ(screen_text(5, row, 70), std::string(70, ' '));
    run_loop(menu_pick(KEY_ALT_D, 3));
    EXPECT_EQ(practice.rhythm_row, RHYTHM_ROW_TALL);
    // At 25 rows the row is off; the border still shows the duration.
    console_set_window_rows(25);
    run_loop(Script()); // the page takes the window's rows
    cursor_on(1);
    run_loop(Script());
    EXPECT_EQ(screen_text(5, TAB_UPPER_LYRIC_ROW + 1, 70), std::string(70, ' '));
    EXPECT_NE(screen_text(23).find(" 1/4. "), std::string::npos) << screen_text(23);
    // Undone to a plain song, the page is as before, cell for cell.
    set_duration(3, {});
    put_fret(1, 5, NO_NOTE);
    put_fret(2, 5, NO_NOTE);
    put_fret(4, 0, NO_NOTE);
    cursor_on(0);
    run_loop(Script());
    EXPECT_EQ(screen_dump(), plain_25);
}
