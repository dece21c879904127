// Undo and redo over the editing keys, the conversions and an import: each
// action is one step that gives back the tables byte for byte.
#include "display/geometry.h"
#include "support/harness.h"

#include "song/tuning.h"

#include "display/graph.h"
#include "editor/tool.h"
#include "files/files.h"
#include "session/session.h"
#include "song/columns.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Drives the editor with scripted keys and checks that undo and redo restore the song exactly. A
// test puts song tables and cursor in place by direct writes, runs a Script through run_loop, then
// reads the globals (TAB, Lyric, display, cursor) and the history counters. Tables snapshots the
// columns so that states from separate runs can be compared, and edits() supplies the cases for
// the one-step test. State is global, so a test that starts over calls fresh_state and then
// start_editor before its own setup. The settings test skips the keys and brackets its writes with
// history_begin and history_end.
constexpr int CTRL_Z = 26, CTRL_Y = 25;

// Everything a song is, for byte-for-byte comparison.
struct Tables {
    // Flat copies, six frets and five pitches to a column, so column 4 has tab entries 24 to 29
    // and pitch entries 20 to 24. The song's settings are not held here, and a test that changes
    // them must compare them itself.
    std::vector<short> tab, pitches;
    std::string lyric, seventh;
    static Tables now() {
        Tables t;
        const Song &song = edited_song();
        for (int c = 0; c < NUM_COLUMNS; c++) {
            const Column &col = song.at(c);
            t.tab.insert(t.tab.end(), col.tab, col.tab + 6);
            t.pitches.insert(t.pitches.end(), col.pitch, col.pitch + 5);
            t.lyric.append(col.lyric, COLUMN_TEXT);
            t.seventh.append(col.seventh, COLUMN_TEXT);
        }
        return t;
    }
    bool operator==(const Tables &o) const = default;
};

// The first song column where two songs differ, for the failure message.
std::string first_difference(const Tables &a, const Tables &b) {
    // Frets and pitches are compared column by column, the text lines only after all columns
    // match, so a text difference is named only when the notes agree. "nothing" means the two are
    // equal.
    for (int c = 0; c < NUM_COLUMNS; c++) {
        if (!std::equal(a.tab.begin() + 6 * c, a.tab.begin() + 6 * c + 6, b.tab.begin() + 6 * c))
            return "tab column " + std::to_string(c);
        if (!std::equal(a.pitches.begin() + 5 * c, a.pitches.begin() + 5 * c + 5,
                        b.pitches.begin() + 5 * c))
            return "pitch column " + std::to_string(c);
    }
    for (int i = 0; i < TEXT_CHARS; i++) {
        if (a.lyric[i] != b.lyric[i]) return "lyric character " + std::to_string(i);
        if (a.seventh[i] != b.seventh[i]) return "7th-line character " + std::to_string(i);
    }
    return "nothing";
}

class UndoTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
    }
};

struct Edit {
    const char *what;
    std::function<void()> setup; // tables and cursor before the edit
    Script keys;
    // An import is what was opened: unchanged until undone.
    bool opens = false;
};

// Screen coordinates, not song indices. In the tab view column c of the first line is at x = 9 + 3
// * c, and string s is on row 10 - s, so at(12, 7) is TAB[1][3] and at(9, 5) is TAB[0][5].
void at(short x, short y) {
    x_cor = x;
    y_cor = y;
}

std::vector<Edit> edits() {
    auto some_frets = [] {
        for (int c = 0; c < 30; c++) TAB[c][c % 6] = (short)(c % 12);
    };
    auto some_pitches = [] {
        for (int c = 0; c < 8; c++) {
            test_chords[c][0] = (short)(8 + c);
            test_chords[c][1] = (short)(12 + c);
        }
    };
    return {
        {"fret", [] { at(12, 7); }, Script().key('5')},
        {"two-digit fret", [] { at(15, 8); }, Script().keys("12")},
        {"Delete of a cell",
         [] {
             TAB[1][3] = 7;
             at(12, 7);
         },
         Script().key(KEY_DELETE)},
        {"Delete of a column",
         [=] {
             some_frets();
             TAB[4][1] = NO_NOTE;
             TAB[4][4] = NO_NOTE;
             at(21, 9);
         },
         Script().key(KEY_DELETE)},
        {"S",
         [=] {
             some_frets();
             at(18, 6);
         },
         Script().key('S')},
        {"Alt+M", [] { at(24, 8); }, Script().key(KEY_ALT_M)},
        {"Backspace on a bar",
         [] {
             for (auto v : TAB[6]) v = BAR_MARK;
             at(27, 7);
         },
         Script().key(8)},
        {"staff note",
         [] {
             display = DISPLAY_STAFF;
             at(12, 10);
         },
         Script().key(' ')},
        {"staff note removal",
         [] {
             display = DISPLAY_STAFF;
             test_chords[1][0] = 20;
             test_chords[1][1] = 24;
             at(12, 11);
         },
         Script().key(KEY_DELETE)},
        {"lyric typing", [] { at(9, 11); }, Script().key('l')},
        {"7th-line typing", [] { at(20, 4); }, Script().key('~')},
        {"Staff-->Tab",
         [=] {
             some_pitches();
             display = DISPLAY_STAFF;
         },
         menu_pick(KEY_ALT_T, 0)},
        {"Tools/Transpose",
         [] {
             for (int c = 0; c < 6; c++) {
                 TAB[c][1] = 3;
                 TAB[c][2] = 2;
                 TAB[c][3] = 0;
             }
         },
         menu_pick(KEY_ALT_T, 1)},
        {"paste of copied columns",
         [=] {
             some_frets();
             at(12, 7);
         },
         Script()
             .key(KEY_SHIFT_RIGHT)
             .key(KEY_SHIFT_RIGHT)
             .key(KEY_ALT_C)
             .key(KEY_RIGHT)
             .key(KEY_ALT_V)},
        {"cut of selected columns",
         [=] {
             some_frets();
             at(12, 7);
         },
         Script().key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_RIGHT).key(KEY_ALT_X)},
        {"a semitone up",
         [] {
             TAB[1][1] = 3;
             TAB[1][2] = 2;
             at(12, 7);
         },
         Script().key('+')},
        {"an import",
         [=] {
             some_frets();
             write_file("LIST.tab", "1 2 3 4 5 6\n7 8 9 10 11 12\n");
         },
         join(menu_pick(KEY_ALT_F, 1), Script().keys("LIST").key(13)), true},
    };
}

TEST_F(UndoTest, EachEditIsOneStepUndoneAndRedoneByteForByte) {
    for (const Edit &e : edits()) {
        SCOPED_TRACE(e.what);
        auto from_start = [&](const Script &keys) {
            fresh_state();
            start_editor();
            e.setup();
            Tables before = Tables::now();
            run_loop(keys);
            return before;
        };
        Tables before = from_start(e.keys);
        Tables after = Tables::now();
        ASSERT_FALSE(before == after) << "the edit changed nothing";
        EXPECT_EQ(history_undo_count(), 1u);
        EXPECT_EQ(song_modified(), !e.opens);

        from_start(join(e.keys, Script().key(CTRL_Z)));
        EXPECT_TRUE(Tables::now() == before) << first_difference(Tables::now(), before);
        EXPECT_EQ(song_modified(), e.opens);
        EXPECT_EQ(history_redo_count(), 1u);

        from_start(join(e.keys, Script().key(CTRL_Z).key(CTRL_Y)));
        EXPECT_TRUE(Tables::now() == after) << first_difference(Tables::now(), after);
        EXPECT_EQ(song_modified(), !e.opens);
    }
}

TEST_F(UndoTest, UndoGoesBackToThePlaceOfTheChange) {
    cur_Tab_line = 3;
    at(30, 16);
    // A fret on line 5, then away to another line and the staff view.
    Script keys = Script().key('7').repeat(KEY_DOWN, 12).key(KEY_LEFT);
    keys = join(keys, menu_pick(KEY_ALT_D, 1));
    run_loop(join(keys, Script().key(CTRL_Z)));
    EXPECT_EQ(TAB[3 * 22 + 22 + 7][4], NO_NOTE);
    EXPECT_EQ(display, DISPLAY_TAB);
    EXPECT_EQ(cur_Tab_line, 3);
    EXPECT_EQ(x_cor, 30);
    EXPECT_EQ(y_cor, 16);
    EXPECT_EQ(screen.cur_col, 30);
    EXPECT_EQ(screen.cur_row, 16);
    // The border counts lines from 1, so cur_Tab_line 3 reads as 4.
    EXPECT_EQ(screen_text(9, 23, 7), "Line: 4");
}

TEST_F(UndoTest, CtrlZOnATextRowIsNoText) {
    at(7, 11);
    char blank = Lyric[1];
    // Each letter is a step of its own: two undos clear both, and the one redo brings back only
    // the a. A control key taken as text would instead leave its code in the lyric line.
    run_loop(Script().keys("ab").key(CTRL_Z).key(CTRL_Z).key(CTRL_Y));
    EXPECT_EQ(Lyric[0], 'a');
    EXPECT_EQ(Lyric[1], blank);
    EXPECT_EQ(history_undo_count(), 1u);
}

TEST_F(UndoTest, ANewEditDropsWhatCouldBeRedone) {
    at(9, 5);
    // The 5 is undone before the 7 is typed, so the final Ctrl+Y must find nothing. If the old
    // step survived, it would put the 5 back over the 7.
    run_loop(Script().key('5').key(CTRL_Z).key('7').key(CTRL_Y));
    EXPECT_EQ(TAB[0][5], 7);
    EXPECT_EQ(history_redo_count(), 0u);
}

TEST_F(UndoTest, FileNewIsAStepAndFileOpenStartsAfresh) {
    at(9, 5);
    strcpy(session().fil_name, "OLD.gtr");
    Script discard = Script().key('n'); // the answer to the unsaved-changes question
    Script keys = join(join(Script().key('5'), menu_pick(KEY_ALT_F, 0)), discard);
    run_loop(join(keys, Script().keys("NEW").key(13).key(CTRL_Z)));
    EXPECT_EQ(TAB[0][5], 5) << "the song File/new replaced is back";
    EXPECT_STREQ(session().fil_name, "OLD.gtr");
    EXPECT_EQ(history_undo_count(), 1u);

    fresh_state();
    start_editor();
    TAB[9][2] = 4;
    short saved = TAB[0][5];
    save_file("SONG.gtr");
    TAB[9][2] = NO_NOTE;
    at(9, 5);
    keys = join(join(Script().key('5'), menu_pick(KEY_ALT_F, 1)), discard);
    run_loop(join(keys, Script().keys("SONG").key(13).key(CTRL_Z)));
    EXPECT_EQ(TAB[9][2], 4);
    EXPECT_EQ(TAB[0][5], saved);
    EXPECT_EQ(history_undo_count(), 0u) << "another song has a history of its own";
    EXPECT_FALSE(song_modified());
}

// The undo of File/new gives back the whole song, not only the lines shown.
TEST_F(UndoTest, FileNewUndoneGivesBackColumnsOffScreen) {
    at(9, 5);
    // Each of the three writes goes to a different table and far past the lines on screen; lyric
    // index 3 * 420 is the first character of column 420. They bypass the history, so only the
    // typed 6 makes the song modified.
    TAB[300][2] = 7;
    test_chords[400][0] = 12;
    Lyric[3 * 420] = 'x';
    Tables before = Tables::now();
    before.tab[5] = 6; // typed first, so that File/new asks about it
    Script discard = Script().key('n');
    Script keys = join(join(Script().key('6'), menu_pick(KEY_ALT_F, 0)), discard);
    run_loop(join(keys, Script().keys("NEW").key(13).key(CTRL_Z)));
    EXPECT_TRUE(Tables::now() == before) << first_difference(Tables::now(), before);
}

TEST_F(UndoTest, ARandomSessionUndoesToTheEmptySong) {
    Tables empty = Tables::now();
    // The output of mt19937 is fixed by the C++ standard, so seed 16 gives the same session on any
    // platform.
    std::mt19937 rng(16);
    const int pool[] = {'0',    '1',      '2',      '3',       '5',        '9',
                        ' ',    'S',      'x',      8,         KEY_DELETE, KEY_ALT_M,
                        KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_DOWN,   KEY_RIGHT};
    Script keys;
    for (int i = 0; i < 600; i++) {
        // True at i = 75, 225, 375 and 525, which pick menu entries 0, 1, 0 and 1.
        if (i % 150 == 75) { // now and then the other view
            keys = join(keys, menu_pick(KEY_ALT_D, (i / 150) % 2));
            continue;
        }
        keys.key(pool[rng() % (sizeof pool / sizeof pool[0])]);
    }
    run_loop(keys);
    size_t steps = history_undo_count();
    ASSERT_GT(steps, 50u);
    ASSERT_FALSE(Tables::now() == empty);

    fresh_state();
    start_editor();
    // Cursor moves make no step, so the number of undos has to come from the first run. The
    // session must also stay within HISTORY_MAX_STEPS, since dropped steps would keep undo from
    // reaching the empty song.
    run_loop(join(keys, Script().repeat(CTRL_Z, (int)steps)));
    EXPECT_TRUE(Tables::now() == empty) << first_difference(Tables::now(), empty);
    EXPECT_EQ(history_undo_count(), 0u);
    EXPECT_EQ(history_redo_count(), steps);
    EXPECT_FALSE(song_modified());
}

// Past the bound undo forgets its oldest steps; the first time it does, the
// border says so, and only that once.
TEST_F(UndoTest, TheFirstDroppedStepIsNoted) {
    const std::string note = "Undo keeps the last " + std::to_string(HISTORY_MAX_STEPS) +
                             " steps: the oldest are dropped";
    const struct {
        size_t steps;
        bool noted; // the note on the border when the keys ran out
    } cases[] = {
        {HISTORY_MAX_STEPS, false},
        {HISTORY_MAX_STEPS + 1, true},
        {HISTORY_MAX_STEPS + 2, false}, // the next key took it away, and it stays away
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.steps);
        fresh_state();
        start_editor();
        at(12, 7);
        Script keys; // each fret a step on the same cell
        for (size_t i = 0; i < c.steps; i++) {
            if (i > 0) keys.key(KEY_UP);
            keys.key(i % 2 ? '6' : '5');
        }
        run_loop(keys);
        ASSERT_EQ(history_undo_count(), HISTORY_MAX_STEPS);
        // Longer than the border's room left of the mode: the row below it.
        EXPECT_EQ(screen_text(1, 24, (int)note.size()) == note, c.noted) << screen_text(24);
    }
}

TEST_F(UndoTest, ASettingsChangeIsOneStepWithTheColumnsOfItsAction) {
    for (bool with_fret : {false, true}) {
        SCOPED_TRACE(with_fret ? "settings and a fret" : "settings alone");
        Init_TAB();
        edited_song().settings = SongSettings{};
        edited_song().track().instrument() = Instrument{};
        history_reset();
        history_begin();
        SongSettings dadgad;
        Instrument dadgad_strings;
        const short tuning[6] = {38, 45, 50, 55, 57, 62};
        std::copy(tuning, tuning + 6, dadgad_strings.tuning.notes);
        dadgad_strings.capo = 3;
        dadgad.tempo = 90;
        edited_song().settings = dadgad;
        edited_song().track().instrument() = dadgad_strings;
        if (with_fret) TAB[2][1] = 7;
        history_end();
        ASSERT_EQ(history_undo_count(), 1u);
        EXPECT_TRUE(song_modified());
        ASSERT_TRUE(history_undo());
        EXPECT_EQ(edited_song().settings, SongSettings{});
        EXPECT_EQ(edited_song().track().instrument(), Instrument{});
        EXPECT_EQ(TAB[2][1], NO_NOTE);
        EXPECT_FALSE(song_modified());
        ASSERT_TRUE(history_redo());
        EXPECT_EQ(edited_song().settings, dadgad);
        EXPECT_EQ(edited_song().track().instrument(), dadgad_strings);
        EXPECT_EQ(TAB[2][1], with_fret ? 7 : NO_NOTE);
        // Nothing more happened: the next action makes no step.
        history_begin();
        history_end();
        EXPECT_EQ(history_undo_count(), 1u);
    }
}

TEST_F(UndoTest, AStepHoldsTheChangeNotTheSong) {
    for (int c = 0; c < NUM_COLUMNS; c++) TAB[c][c % 6] = (short)(c % 10);
    at(9, 5);
    run_loop(Script().key('5'));
    EXPECT_LT(history_bytes(), 250u); // a column before and after, not 432 of them
}

} // namespace

namespace {

// Every column of the longest song holds a fret: a semitone of it is the
// largest step there is (the whole song before and after).
void longest_song() {
    Song &song = edited_song();
    for (int c = 0; c < MAX_COLUMNS; c++) song.edit(c)->tab[2] = (short)(5 + c % 3);
}

} // namespace

// However large the steps, they never hold more than the bound, and the
// newest can always be taken back.
TEST_F(UndoTest, TheStepsNeverHoldMoreThanTheByteBound) {
    longest_song();
    at(12, 7);
    const int presses = 25;
    Script keys;
    for (int i = 0; i < presses; i++) keys.key(i % 2 ? '-' : '+');
    run_loop(keys);
    const size_t steps = history_undo_count();
    EXPECT_LE(history_bytes(), HISTORY_MAX_BYTES);
    EXPECT_GE(steps, 1u);
    EXPECT_LT(steps, (size_t)presses) << "the oldest were dropped";
    EXPECT_GE(history_bytes(), HISTORY_MAX_BYTES / 2) << "and no more than needed";
    EXPECT_EQ(edited_song().at(MAX_COLUMNS - 1).tab[2], 5 + (MAX_COLUMNS - 1) % 3 + 1);
    // Back through every step kept: the song after the presses before them.
    for (size_t i = 0; i < steps; i++) ASSERT_TRUE(history_undo());
    EXPECT_FALSE(history_undo());
    const int before = presses - (int)steps;
    EXPECT_EQ(edited_song().at(0).tab[2], 5 + before % 2);
}

// An action that ran out of memory is taken back whole, whatever it did;
// the steps before it stay.
TEST_F(UndoTest, AnAbandonedActionLeavesTheSongAsTheLastStepDid) {
    const struct {
        const char *what;
        std::function<void()> action;
    } cases[] = {
        {"cells", [] { TAB[5][2] = 9, TAB[300][1] = 4; }},
        {"columns moved", [] { insert_columns(2, std::vector<Column>(40, blank_column())); }},
        {"columns taken out", [] { delete_columns(0, 6); }},
        {"the song grown", [] { edited_song().edit(5000)->tab[0] = 3; }},
        {"settings and cells",
         [] {
             edited_song().track().capo = 4;
             TAB[1][1] = 2;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Init_TAB();
        for (int col = 0; col < 40; col++) TAB[col][col % 6] = (short)(col % 12);
        edited_song().settings = SongSettings{};
        edited_song().track().instrument() = Instrument{};
        history_reset();
        at(12, 7);
        const short was = TAB[3][1];
        history_begin();
        TAB[3][1] = 7; // a step of its own
        history_end();
        const Song kept = edited_song();
        history_begin();
        at(30, 9);
        c.action();
        history_abandon();
        EXPECT_TRUE(edited_song() == kept);
        EXPECT_EQ(edited_song().track().capo, 0);
        EXPECT_EQ(x_cor, 12) << "the place the action started from";
        EXPECT_EQ(history_undo_count(), 1u);
        EXPECT_TRUE(song_modified());
        // The history goes on from there: the kept step still undoes.
        history_begin();
        history_end();
        ASSERT_TRUE(history_undo());
        EXPECT_EQ(TAB[3][1], was);
        EXPECT_FALSE(song_modified());
    }
}

// A track added, edited on another track, or its tuning changed is one step
// of the song's one history, and the modified mark follows it.
TEST_F(UndoTest, TracksAddedAndEditedAreStepsOfTheOneHistory) {
    Init_TAB();
    TAB[1][0] = 3;
    history_reset();
    const Song start = edited_song();

    history_begin();
    Track bass;
    bass.name = "Bass";
    bass.tuning = standard_tuning(4);
    ASSERT_TRUE(edited_song().add_track(bass));
    history_end();
    EXPECT_EQ(history_undo_count(), 1u);
    EXPECT_TRUE(song_modified());

    history_begin();
    edited_song().set_active(1);
    edited_song().edit(4)->set_fret(3, 7); // on the bass
    history_end();
    history_begin();
    edited_song().track().capo = 2;
    history_end();
    history_begin();
    edited_song().set_active(0);
    TAB[2][5] = 9;                              // the guitar again
    edited_song().track(1).edit(5)->tab[0] = 1; // and the bass beside it
    history_end();
    ASSERT_EQ(history_undo_count(), 4u);
    const Song done = edited_song();

    for (int k = 0; k < 4; k++) ASSERT_TRUE(history_undo());
    EXPECT_TRUE(edited_song() == start);
    EXPECT_EQ(edited_song().track_count(), 1);
    EXPECT_FALSE(song_modified());
    for (int k = 0; k < 4; k++) ASSERT_TRUE(history_redo());
    EXPECT_TRUE(edited_song() == done);
    EXPECT_EQ(edited_song().track(1).at(4).fret(3), 7);
    EXPECT_EQ(edited_song().track(1).capo, 2);
    EXPECT_TRUE(song_modified());
    ASSERT_TRUE(history_undo());
    EXPECT_EQ(edited_song().track(1).at(5).fret(0), NO_NOTE);
    EXPECT_EQ(edited_song().track(0).at(2).fret(5), NO_NOTE);
    EXPECT_EQ(edited_song().track(1).at(4).fret(3), 7);
}

namespace {

// A long song with every part of every column its own: a move that lost,
// doubled or misplaced any part shows.
void long_distinct_song(int columns) {
    Song song;
    for (int c = 1; c < columns; c++) {
        Column &col = *song.edit(c);
        col.tab[c % 6] = (short)(c % 20);
        col.pitch[0] = (short)(1 + c % 30);
        col.lyric[0] = (char)('a' + c % 26);
        col.seventh[1] = (char)('A' + c % 26);
    }
    edited_song() = std::move(song);
    history_reset();
}

} // namespace

// S, Delete, paste and cut of a column in a long song are steps that hold
// the columns moved, not the song after them, and undo and redo give the
// song back column for column, in either view; a mixed action still undoes.
TEST_F(UndoTest, ColumnMovesAreStepsOfTheColumnsMovedAtAnyLength) {
    const struct {
        const char *what;
        bool staff;
        Script keys;
        size_t most_bytes;
    } cases[] = {
        {"S in the tab", false, Script().key('S'), 400},
        {"Delete of an empty column", false, Script().key(KEY_DELETE), 400},
        {"S on the staff", true, Script().key('S'), 400},
        {"Delete on the staff", true, Script().key(KEY_DELETE), 400},
        {"S then a fret", false, Script().key('S').key(KEY_RIGHT).key('5'), 800},
        {"paste", false,
         Script().key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_RIGHT).key(KEY_ALT_C).key(KEY_ALT_V), 600},
        {"cut", false, Script().key(KEY_SHIFT_RIGHT).key(KEY_SHIFT_RIGHT).key(KEY_ALT_X), 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fresh_state();
        start_editor();
        long_distinct_song(20000);
        display = c.staff ? DISPLAY_STAFF : DISPLAY_TAB;
        at(9, c.staff ? 11 : 7);
        const Song before = edited_song();
        run_loop(c.keys);
        const Song after = edited_song();
        ASSERT_FALSE(after == before) << "the keys changed nothing";
        EXPECT_LE(history_bytes(), c.most_bytes);
        EXPECT_TRUE(song_modified());
        while (history_undo()) {
        }
        EXPECT_TRUE(edited_song() == before);
        EXPECT_FALSE(song_modified());
        while (history_redo()) {
        }
        EXPECT_TRUE(edited_song() == after);
        EXPECT_TRUE(song_modified());
    }
}

// A Delete that closes up blank columns where all is blank changes nothing
// and is no step.
TEST_F(UndoTest, ClosingUpNothingIsNoStep) {
    Init_TAB();
    history_reset();
    at(9, 7);
    run_loop(Script().key(KEY_DELETE));
    EXPECT_EQ(history_undo_count(), 0u);
    EXPECT_FALSE(song_modified());
}

// A column written and then closed up in one action: what stayed in place
// of the write is undone too.
TEST_F(UndoTest, AWriteThenACloseUpOfItsColumnUndoesBoth) {
    for (bool staff : {false, true}) {
        long_distinct_song(3000);
        const Song before = edited_song();
        history_begin();
        TAB[5][0] = 3;          // stays when the staff closes up
        test_chords[5][0] = 12; // stays when the tab does
        staff ? delete_staff_column(5) : delete_tab_column(5);
        history_end();
        const Song after = edited_song();
        ASSERT_TRUE(history_undo());
        EXPECT_TRUE(edited_song() == before) << staff;
        ASSERT_TRUE(history_redo());
        EXPECT_TRUE(edited_song() == after) << staff;
    }
}

// The modified mark looks only at the columns each track's edits touched:
// over edits, column moves, undo, redo and saves spread over three tracks
// (a fret put back as saved included), it says what a compare of the whole
// song with the saved one says.
TEST_F(UndoTest, TheModifiedMarkFollowsEditsOnEveryTrack) {
    Song song;
    song.set_tracks({Track(), Track(), Track()});
    for (int k = 0; k < 3; k++) song.track(k).edit(3 + k)->tab[k] = (short)(k + 1);
    edited_song() = std::move(song);
    history_reset();
    std::mt19937 rng(33);
    for (int i = 0; i < 400; i++) {
        int op = (int)(rng() % 8), c = (int)(rng() % 12);
        if (op == 0) {
            history_undo();
        } else if (op == 1) {
            history_redo();
        } else if (op == 2 && i % 5 == 0) {
            history_mark_saved();
        } else {
            history_begin();
            edited_song().set_active((int)(rng() % 3));
            if (op == 3)
                edited_song().insert(c, {blank_column()});
            else if (op == 4)
                edited_song().erase(c, 1);
            else
                edited_song().edit(c)->tab[c % 6] = rng() % 2 ? NO_NOTE : (short)(1 + rng() % 3);
            history_end();
        }
        ASSERT_EQ(song_modified(), !(edited_song() == saved_song())) << "after action " << i;
    }
}
