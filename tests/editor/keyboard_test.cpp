// Keyboard-only editing through the real main loop: the text rows by Tab,
// line and page moves, solo mode across lines, typed frets that keep their
// second key, selection, copy/cut/paste, semitone shifts and the key guide.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"

#include "editor/cursor_pos.h"

#include "display/graph.h"
#include "editor/keyguide.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "song/columns.h"
#include "voicing/transpose.h"

#include <algorithm>

#include <vector>

namespace {

// Runs scripted keys and mouse events through the main loop and checks the song tables, the
// cursor, the selection and the drawn screen. A test places the cursor as {x, row, line}, plays a
// Script, and compares what is left. State carries over from one run_loop to the next, so later
// steps in a test often start from the cursor, clipboard or selection an earlier run left. In the
// tab view the line shown below is line + 1, and song column c of a line stands at x = 9 + 3 * (c
// % 22). The free helpers build columns, and turn frets into pitches so that different fingerings
// of the same notes compare equal.
class KeyboardTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
    static Pos at() { return cursor_at(); }
    static void put(Pos p) { put_cursor(p); }
    // Places the cursor, plays the keys and returns where it ended. Passing at() as the start goes
    // on from the last position.
    static Pos move(Pos from, const Script &keys) { return move_cursor(from, keys); }
    // Whether row `row` of the screen shows `text` anywhere.
    static bool row_shows(int row, const std::string &text) {
        return screen_text(row).find(text) != std::string::npos;
    }
    static bool screen_shows(const std::string &text) {
        // Searches row by row, so text broken across two rows is not found.
        for (int r = 0; r < SCREEN_ROWS; r++)
            if (row_shows(r, text)) return true;
        return false;
    }
};

// Song column c with a fret on one string, its pitch, and text over it.
void riff_column(int c, int string, short fret, const char *lyric, const char *seventh) {
    // The fret goes on one string and its pitch in the first staff slot, so the column holds the
    // same note for both views.
    Column col = blank_column();
    col.tab[string] = fret;
    col.pitch[0] = (short)(fret + open_pitch(string));
    // The strings are read without looking for their end: callers pad them to COLUMN_TEXT
    // characters, as in "a  ".
    for (int i = 0; i < COLUMN_TEXT; i++) {
        col.lyric[i] = lyric[i];
        col.seventh[i] = seventh[i];
    }
    write_column(c, col);
}

// Marks the bar for the staff table as well; staff_pitches skips marks, so a bar column gives an
// empty list there.
void bar_column(int c) {
    mark_bar(c, false);
    for (auto p : test_chords[c]) p = BAR_MARK;
}

// The pitches of a tab column, lowest first.
std::vector<int> tab_pitches(int c) {
    // Sorted because a shift may put a note on another string, which changes the string order but
    // not the set of pitches. Marks and empty strings fall outside 0 to 21 and drop out.
    std::vector<int> p;
    for (int s = 0; s < 6; s++)
        if (TAB[c][s] >= 0 && TAB[c][s] <= 21) p.push_back(TAB[c][s] + open_pitch(s));
    std::sort(p.begin(), p.end());
    return p;
}

// Left in table order, unlike tab_pitches, so a comparison also checks that the staff keeps its
// notes in their places.
std::vector<int> staff_pitches(int c) {
    std::vector<int> p;
    for (short v : test_chords[c])
        if (v < BAR_REMOVED) p.push_back(v);
    return p;
}

// Works on its own copy, so the caller's starting pitches stay usable for the way back down.
std::vector<int> shifted(std::vector<int> p, int by) {
    for (int &v : p) v += by;
    return p;
}

// Frets a hand can hold: all on the neck, the fretted ones within five.
bool playable(int c) {
    // Starting values no fret can have: hi stays -1 when nothing is fretted, and the column then
    // passes.
    int lo = 99, hi = -1;
    for (short f : TAB[c]) {
        if (f >= BAR_REMOVED) continue; // empty, or a mark
        if (f < 0 || f > 21) return false;
        // Open strings need no finger and do not count in the span: 0 2 2 0 0 has lo = hi = 2, a
        // span of 0.
        if (f > 0) {
            lo = std::min<int>(lo, f);
            hi = std::max<int>(hi, f);
        }
    }
    return hi < 0 || hi - lo <= 5;
}

} // namespace

// Text rows index their character as 66 * line + x - 7, three to a column. At x 18 that is 11 on
// the line. Typing moves the cursor one character, so Tab from x 20 finds character 13, which is
// in cell 13 / 3 = 4, and lands on x 9 + 3 * 4 = 21.
TEST_F(KeyboardTest, TabReachesTheTextRowsAndTypesOnThemWithoutAClick) {
    // Upper line: string row, 7th line, lyric, back to the string it left.
    EXPECT_EQ(move({18, 7, 2}, Script().key(KEY_TAB)), (Pos{18, 4, 2}));
    run_loop(Script().key('~'));
    EXPECT_EQ(_7th[66 * 2 + 11], '~');
    EXPECT_EQ(move(at(), Script().key(KEY_TAB)), (Pos{19, 11, 2}));
    run_loop(Script().key('o'));
    EXPECT_EQ(Lyric[66 * 2 + 12], 'o');
    EXPECT_EQ(move(at(), Script().key(KEY_TAB)), (Pos{21, 7, 2})) << "the cell of the text column";

    expect_moves({
        {"Shift+Tab: string to lyric", {30, 8, 0}, KEY_SHIFT_TAB, {30, 11, 0}},
        {"Shift+Tab: lyric to 7th line", {30, 11, 0}, KEY_SHIFT_TAB, {30, 4, 0}},
        {"Shift+Tab: 7th line to the string it left", {30, 4, 0}, KEY_SHIFT_TAB, {30, 8, 0}},
        {"lower line: string to its 7th line", {72, 17, 5}, KEY_TAB, {72, 13, 5}},
        {"lower line: 7th line to lyric", {72, 13, 5}, KEY_TAB, {72, 20, 5}},
        {"lower line: lyric back to the string it left", {8, 20, 5}, KEY_TAB, {9, 17, 5}},
    });

    // The staff view has one text row here, so Tab and Shift+Tab both go between it and the note
    // row. The typed 'a' moves x to 28, character 21, cell 7, hence x 30 on the way back.
    display = DISPLAY_STAFF;
    EXPECT_EQ(move({27, 12, 3}, Script().key(KEY_TAB)), (Pos{27, 21, 3}));
    run_loop(Script().key('a'));
    EXPECT_EQ(Lyric[66 * 3 + 20], 'a');
    EXPECT_EQ(move(at(), Script().key(KEY_SHIFT_TAB)), (Pos{30, 12, 3}));
}

TEST_F(KeyboardTest, LineAndPageKeysFromTheirStartPositions) {
    TAB[100][2] = 5; // the song's last column that holds anything: line 4, cell 12
    struct Case {
        const char *what;
        short view;
        Pos from;
        int key;
        Pos to;
    } cases[] = {
        {"Home", DISPLAY_TAB, {42, 16, 3}, KEY_HOME, {9, 16, 3}},
        {"End", DISPLAY_TAB, {12, 7, 3}, KEY_END, {72, 7, 3}},
        {"Home on a lyric row", DISPLAY_TAB, {40, 11, 0}, KEY_HOME, {7, 11, 0}},
        {"End on line 19, 14 cells long", DISPLAY_TAB, {12, 16, 18}, KEY_END, {48, 16, 18}},
        {"PgDn: two lines", DISPLAY_TAB, {30, 8, 0}, KEY_PGDN, {30, 8, 2}},
        {"PgDn stops at the last lines", DISPLAY_TAB, {30, 8, 17}, KEY_PGDN, {30, 8, 18}},
        {"PgDn onto line 19 keeps the cursor in the song",
         DISPLAY_TAB,
         {72, 16, 16},
         KEY_PGDN,
         {48, 16, 18}},
        {"PgUp: two lines", DISPLAY_TAB, {30, 15, 5}, KEY_PGUP, {30, 15, 3}},
        {"PgUp stops at the start", DISPLAY_TAB, {30, 15, 1}, KEY_PGUP, {30, 15, 0}},
        {"Ctrl+Home", DISPLAY_TAB, {45, 17, 9}, KEY_CTRL_HOME, {9, 8, 0}},
        {"Ctrl+End: the line below comes up", DISPLAY_TAB, {9, 7, 0}, KEY_CTRL_END, {45, 16, 3}},
        {"Ctrl+End: the line is shown", DISPLAY_TAB, {9, 7, 4}, KEY_CTRL_END, {45, 7, 4}},
        {"Ctrl+End: back to a line above", DISPLAY_TAB, {9, 16, 12}, KEY_CTRL_END, {45, 7, 4}},
        {"staff PgDn: one line", DISPLAY_STAFF, {30, 8, 0}, KEY_PGDN, {30, 8, 1}},
        {"staff PgDn stops at line 19", DISPLAY_STAFF, {30, 8, 19}, KEY_PGDN, {30, 8, 19}},
        {"staff PgUp", DISPLAY_STAFF, {30, 8, 4}, KEY_PGUP, {30, 8, 3}},
        {"staff Ctrl+End", DISPLAY_STAFF, {9, 12, 0}, KEY_CTRL_END, {45, 12, 4}},
        {"staff Ctrl+Home", DISPLAY_STAFF, {45, 12, 7}, KEY_CTRL_HOME, {9, 12, 0}},
    };
    for (const Case &c : cases) {
        display = c.view;
        EXPECT_EQ(move(c.from, Script().key(c.key)), c.to) << c.what;
    }
    display = DISPLAY_TAB;
    move({9, 7, 0}, Script().key(KEY_PGDN));
    EXPECT_EQ(screen_text(9, 23, 7), "Line: 3") << "the view is redrawn";
}

TEST_F(KeyboardTest, SoloModeGoesOnToTheNextLine) {
    session().run_mode = SOLO_MODE;
    put({9, 7, 0});
    // One key more than the 22 cells of a line, so the last fret has to land on column 22, in the
    // lower line.
    run_loop(Script().repeat('3', 23));
    for (int c = 0; c < 23; c++) EXPECT_EQ(TAB[c][3], 3) << "column " << c;
    EXPECT_EQ(TAB[22][3], 3) << "the first cell of the next line";
    EXPECT_EQ(at(), (Pos{12, 16, 0}));

    // From the lower line the view scrolls, as Down does.
    EXPECT_EQ(move({72, 17, 4}, Script().key('5')), (Pos{9, 17, 5}));
    EXPECT_EQ(TAB[5 * 22 + 21][2], 5);
    // Past column 431, the page's end, the song goes on: line 19 fills up.
    EXPECT_EQ(move({48, 14, 18}, Script().key('7')), (Pos{51, 14, 18}));
    EXPECT_EQ(TAB[431][5], 7);
    // End now reaches x 72 where it stopped at 48 for a line of 14 cells: the fret typed on 431
    // lengthened the song.
    EXPECT_EQ(move({51, 14, 18}, Script().key(KEY_END)), (Pos{72, 14, 18}));
}

TEST_F(KeyboardTest, NoTypedFretIsLost) {
    // Chord mode from string 4 of column 2; Delete and Right act after the
    // fret, where the fret left the cursor.
    struct Case {
        const char *what;
        Script keys;
        short string4, string3;
        Pos to;
    } cases[] = {
        {"2 then 5: two frets", Script().keys("25"), 2, 5, {15, 8, 0}},
        {"2 then 1: fret 21", Script().keys("21"), 21, 9, {15, 7, 0}},
        {"1 then 9: fret 19", Script().keys("19"), 19, 9, {15, 7, 0}},
        {"1 then Delete", Script().key('1').key(KEY_DELETE), 1, NO_NOTE, {15, 7, 0}},
        {"2 then Right", Script().key('2').key(KEY_RIGHT), 2, 9, {18, 7, 0}},
    };
    for (Case &c : cases) {
        Init_TAB();
        // A 9 waits on string 3, the next one down, to show whether the second key wrote there,
        // deleted there or left it alone.
        TAB[2][3] = 9;
        EXPECT_EQ(move({15, 6, 0}, c.keys), c.to) << c.what;
        EXPECT_EQ(TAB[2][4], c.string4) << c.what;
        EXPECT_EQ(TAB[2][3], c.string3) << c.what;
        // The second key must not spill into the next column either.
        EXPECT_EQ(TAB[3][3], NO_NOTE) << c.what;
    }
    // The first fret stays on the screen, not only in the table.
    Init_TAB();
    move({15, 6, 0}, Script().keys("27"));
    // A cell is three characters wide and ends at the cursor's x, so column 2 covers x 13 to 15.
    EXPECT_EQ(screen_text(13, 6, 3), "──2");
    EXPECT_EQ(screen_text(13, 7, 3), "──7");
}

TEST_F(KeyboardTest, CopyAndPasteARiffWithItsBarAndText) {
    riff_column(2, 3, 5, "la-", "~~ ");
    bar_column(3);
    Lyric.put(9, "lu ");
    _7th.put(9, " b ");
    riff_column(4, 2, 7, "li!", "  /");
    // The second argument is a count: this takes columns 2 to 4, and the next takes 5 to 431.
    const std::vector<Column> riff = read_columns(2, 3);
    const std::vector<Column> after = read_columns(5, 427);

    put({15, 7, 0});
    run_loop(Script().repeat(KEY_SHIFT_RIGHT, 3));
    EXPECT_EQ(session().selection.first, 2);
    EXPECT_EQ(session().selection.last, 4);
    EXPECT_EQ(screen_attr(15, 7), 0x70) << "reverse video";
    EXPECT_EQ(screen_attr(21, 11), 0x60) << "the lyric too";
    EXPECT_EQ(screen_attr(24, 7), 15) << "the cursor's column is not selected";

    // The cursor stands on column 5 after selecting, so five steps right reach column 10, x 39.
    // The copied columns must outlive the selection that the first of those moves ends.
    run_loop(Script().key(KEY_ALT_C).repeat(KEY_RIGHT, 5).key(KEY_ALT_V));
    EXPECT_FALSE(session().selection.active()) << "a move ends the selection";
    EXPECT_EQ(at(), (Pos{39, 7, 0}));
    EXPECT_EQ(read_columns(2, 3), riff) << "copying leaves the riff";
    EXPECT_EQ(read_columns(10, 3), riff) << "pasted before the cursor's column";
    EXPECT_EQ(read_columns(5, 5), std::vector<Column>(after.begin(), after.begin() + 5));
    // Old column 10 is after[5]; three pasted columns push it to 13.
    EXPECT_EQ(read_column(13), after[5]) << "the song moved right";
    EXPECT_EQ(screen_text(13, 11, 9), "la-lu li!");
    EXPECT_EQ(screen_text(37, 11, 9), "la-lu li!");
    EXPECT_EQ(screen_text(37, 4, 9), "~~  b   /");
    EXPECT_EQ(screen_char(42, 5), 194) << "the pasted bar is drawn";
    EXPECT_EQ(screen_attr(15, 7), 15) << "no reverse video once the selection is gone";

    // Cut closes the song up; the cut columns paste back where they were.
    const std::vector<Column> song = read_columns(0, NUM_COLUMNS);
    // Shift+Left first takes in column 9; the next Shift+Right gives it back, and the other three
    // select 10 to 12, the pasted riff.
    run_loop(Script().key(KEY_SHIFT_LEFT).repeat(KEY_SHIFT_RIGHT, 4).key(KEY_ALT_X));
    EXPECT_EQ(session().selection.active(), false);
    EXPECT_EQ(read_columns(10, 3), std::vector<Column>(song.begin() + 13, song.begin() + 16));
    EXPECT_EQ(at(), (Pos{39, 7, 0})) << "the cursor stands where the cut was";
    run_loop(Script().key(KEY_ALT_V));
    EXPECT_EQ(read_columns(0, NUM_COLUMNS), song);

    // On a text row the cursor's column is the one its character belongs to.
    put({10, 11, 0});
    run_loop(Script().key(KEY_ALT_V));
    EXPECT_EQ(read_columns(1, 3), riff);
}

TEST_F(KeyboardTest, SelectionInTheStaffViewAndByDraggingTheMouse) {
    display = DISPLAY_STAFF;
    riff_column(1, 2, 2, "do ", "   ");
    riff_column(2, 2, 4, "re ", "   ");
    const std::vector<Column> two = read_columns(1, 2);
    put({12, 10, 0});
    run_loop(Script().key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_LEFT));
    EXPECT_EQ(session().selection.first, 1);
    EXPECT_EQ(session().selection.last, 1) << "Shift+Left takes back what Shift+Right gave";
    EXPECT_EQ(screen_attr(13, 10), 15) << "no reverse video left on column 2";
    EXPECT_EQ(screen_attr(10, 10), 0x70);
    run_loop(Script().key(27));
    EXPECT_FALSE(session().selection.active()) << "Esc";
    EXPECT_EQ(screen_attr(10, 10), 15);
    // The cursor was left on column 2, so this cuts that column alone and pastes it at the line's
    // last cell, column 21.
    run_loop(Script().key(KEY_SHIFT_RIGHT).key(KEY_ALT_X).key(KEY_END).key(KEY_ALT_V));
    EXPECT_TRUE(column_is_blank(read_column(2))) << "cut in the staff view";
    EXPECT_EQ(read_column(21), two[1]) << "pasted in the staff view";
    // Puts back the column that was cut, so the mouse part starts from the same two notes.
    write_columns(1, two);

    display = DISPLAY_TAB;
    Setup_Page();
    run_loop(Script().click(12, 7).drag(15, 7).drag(18, 7));
    EXPECT_EQ(session().selection.first, 1);
    EXPECT_EQ(session().selection.last, 3);
    EXPECT_EQ(screen_attr(18, 6), 0x70);
    // Row 16 belongs to the lower line. The drag goes on from the run before, with the button
    // still held.
    run_loop(Script().drag(17, 16));
    EXPECT_EQ(session().selection.last, 3) << "a drag stays on the line it started on";
    run_loop(Script().drag(15, 7).key(KEY_ALT_C).key(KEY_END).key(KEY_ALT_V));
    // Two columns pasted at 21 run on into column 22, across the line's end.
    EXPECT_EQ(read_columns(21, 2), two);
    run_loop(Script().click(12, 7).drag(15, 7).click(30, 7));
    EXPECT_FALSE(session().selection.active()) << "a press ends it";
    EXPECT_EQ(screen_attr(13, 7), 15);
}

TEST_F(KeyboardTest, PasteGrowsTheSongAndIsRefusedOnlyPastTheLongest) {
    riff_column(0, 1, 3, "a  ", "   ");
    TAB[431][0] = 1;
    put({9, 7, 0});
    run_loop(Script().key(KEY_SHIFT_RIGHT).key(KEY_ALT_C));
    run_loop(Script().key(KEY_RIGHT).key(KEY_ALT_V));
    EXPECT_EQ(TAB[432][0], 1) << "the last column moved on, past the page";
    EXPECT_EQ(read_column(2), read_column(0));

    // With the last possible column in use, one more column has no room; the paste must leave the
    // whole song as it was, not fill part of it.
    TAB[MAX_COLUMNS - 1][0] = 1;
    const Song song = edited_song();
    run_loop(Script().key(KEY_ALT_V));
    EXPECT_TRUE(row_shows(23, "Not enough room to paste!"));
    EXPECT_TRUE(edited_song() == song);
}

// S on a song as long as a song can be opens nothing and says why, as an
// import that reaches the end does; in both views.
TEST_F(KeyboardTest, SAtTheLongestSongSaysWhy) {
    for (short view : {DISPLAY_TAB, DISPLAY_STAFF}) {
        SCOPED_TRACE(view);
        display = view;
        // Both tables get a note in the last column, so the song is full whichever view S is
        // pressed in.
        TAB[MAX_COLUMNS - 1][0] = 1;
        test_chords[MAX_COLUMNS - 1][0] = 20;
        put({12, (short)(view == DISPLAY_TAB ? 7 : 10), 0});
        const Song song = edited_song();
        RunResult r = run_loop(Script().key('S'));
        EXPECT_TRUE(r.script_ran_out) << "the message waits for its key";
        EXPECT_TRUE(row_shows(23, "Maximum amount of memory reached!!!!")) << screen_text(23);
        EXPECT_TRUE(edited_song() == song);
    }
}

TEST_F(KeyboardTest, TwelveSemitonesUpGiveTheSamePitchesAnOctaveUp) {
    // C major, G major with six strings, a bar, a melody note, an E minor.
    const short frets[][6] = {
        {NO_NOTE, 3, 2, 0, 1, 0},
        {3, 2, 0, 0, 0, 3},
        {NO_NOTE, NO_NOTE, NO_NOTE, 2, NO_NOTE, NO_NOTE},
        {0, 2, 2, 0, 0, NO_NOTE},
    };
    int cols[] = {0, 1, 3, 4};
    for (int i = 0; i < 4; i++)
        for (int s = 0; s < 6; s++) TAB[cols[i]][s] = frets[i][s];
    // The staff is filled from the frets before the bar goes in, so both tables start from the
    // same notes.
    convert_Tab_test();
    bar_column(2);
    std::vector<std::vector<int>> tab, staff;
    for (int c = 0; c < 5; c++) {
        tab.push_back(tab_pitches(c));
        staff.push_back(staff_pitches(c));
    }
    put({9, 7, 0});
    run_loop(Script().repeat('+', 12));
    for (int c = 0; c < 5; c++) {
        // Pitches are compared and not frets, since a chord an octave up may need another
        // fingering; playable then checks the new one.
        EXPECT_EQ(tab_pitches(c), shifted(tab[c], 12)) << "tab column " << c;
        EXPECT_EQ(staff_pitches(c), shifted(staff[c], 12)) << "staff column " << c;
        EXPECT_TRUE(playable(c)) << "column " << c;
    }
    EXPECT_EQ(TAB[2][0], BAR_MARK);
    EXPECT_EQ(test_chords[2][0], BAR_MARK);

    run_loop(Script().repeat('-', 12));
    for (int c = 0; c < 5; c++) {
        EXPECT_EQ(tab_pitches(c), tab[c]) << "back down, column " << c;
        EXPECT_EQ(staff_pitches(c), staff[c]) << "back down, column " << c;
    }

    // With a selection only its columns move, in the staff view as well.
    display = DISPLAY_STAFF;
    put({12, 10, 0});
    // Right, Left, Right empties the selection and makes it again, ending on column 1 alone with
    // the cursor on column 2.
    run_loop(Script().key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_LEFT).key(KEY_SHIFT_RIGHT).key('+'));
    EXPECT_EQ(session().selection.first, 1);
    EXPECT_EQ(tab_pitches(1), shifted(tab[1], 1));
    EXPECT_EQ(tab_pitches(0), tab[0]);
    EXPECT_EQ(tab_pitches(4), tab[4]);
    run_loop(Script().key(KEY_TAB).key('+'));
    // Column 2 is at x 15, and 15 - 7 = 8 is its last lyric character.
    EXPECT_EQ(Lyric[8], '+') << "on the lyric row + is text";
}

TEST_F(KeyboardTest, AnUnplayableShiftChangesNothingAndSaysWhichColumn) {
    struct Case {
        const char *what;
        int key;
        int string;
        short fret;
        // Messages count columns from 1, so index 5 is column 6. In the last case the low string's
        // note fits only there, at fret 1, while the B string's fret 22 would have to become fret
        // 17 on the high E: a span of 16, over the 5 a hand can hold.
        const char *message;
    } cases[] = {
        {"above fret 21 of the high E", '+', 5, 21, "Column 6 would leave the guitar!"},
        {"below the open low E", '-', 0, 0, "Column 6 would leave the guitar!"},
        {"open low E under fret 21 of the B string", '+', 4, 21,
         "Column 6 has no playable fingering!"},
    };
    for (const Case &c : cases) {
        Init_TAB();
        Init_test_chords();
        // This note could move by itself in either direction, so it shows that a refusal further
        // on leaves earlier columns unshifted too.
        TAB[1][2] = 2;
        TAB[5][c.string] = c.fret;
        TAB[5][0] = 0;
        const std::vector<Column> song = read_columns(0, NUM_COLUMNS);
        put({9, 7, 0});
        run_loop(Script().key(c.key));
        EXPECT_TRUE(row_shows(23, c.message)) << c.what << ": " << screen_text(23);
        EXPECT_EQ(read_columns(0, NUM_COLUMNS), song) << c.what;
    }
}

TEST_F(KeyboardTest, F1ShowsEveryKeyAndAnyKeyBringsThePageBack) {
    put({21, 8, 0});
    TAB[4][2] = 7;
    run_loop(Script().key(KEY_SHIFT_RIGHT));
    // An empty script runs the loop with no key, so the picture kept for comparison is one the
    // loop itself left.
    run_loop(Script());
    const std::string before = screen_dump();
    run_loop(Script().key(KEY_F1)); // the run ends with the guide shown
    // The table ends at an entry whose keys is null. At most the first 20 characters of each
    // description are looked for.
    for (const KeyGuideEntry *e = KEY_GUIDE; e->keys; e++) {
        EXPECT_TRUE(screen_shows(e->keys)) << e->keys;
        std::string does = e->does;
        EXPECT_TRUE(screen_shows(does.substr(0, 20))) << e->does;
    }
    EXPECT_EQ(screen_attr(30, 0), 113) << "the page's shading";
    EXPECT_EQ(screen_char(0, 1), 201) << "the page's frame";
    EXPECT_TRUE(screen_shows("Any key returns"));
    // Down closes the guide and must not act on the page as well, or the cursor would be on row 9
    // and the selection gone.
    run_loop(Script().key(KEY_F1).key(KEY_DOWN));
    EXPECT_EQ(screen_dump(), before);
    EXPECT_EQ(at(), (Pos{24, 8, 0})) << "the key only returned";
    EXPECT_TRUE(session().selection.active());
}
