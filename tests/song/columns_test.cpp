// The whole-column operations on the song tables, case by case.
#include "support/harness.h"

#include "song/columns.h"
#include "song/marks.h"

#include <vector>

namespace {

// Every cell of every table names its own column, so each test can say
// which old column a cell must now hold.
short tab_of(int col, int s) {
    // Ten apart per column leaves room for the six string numbers, so no two cells share a value:
    // column 431, string 5 gives 4315, well within a short.
    return (short)(col * 10 + s);
}
short pitch_of(int col, int i) {
    // The base of 5000 lies above the largest tab value, 4315, so a pitch can never pass for a tab
    // cell.
    return (short)(5000 + col * 10 + i);
}
char text_of(int col) {
    // Letters repeat every 26 columns, but neighbours always differ, which is enough to show text
    // that moved by one column.
    return (char)('a' + col % 26);
}

class ColumnsTest : public EditorTest {
  protected:
    // The base set-up goes first so that nothing it prepares overwrites the pattern. The
    // table-driven test below also calls this by hand to refill the tables between cases.
    void SetUp() override {
        EditorTest::SetUp();
        for (int c = 0; c < NUM_COLUMNS; c++) {
            for (int s = 0; s < 6; s++) TAB[c][s] = tab_of(c, s);
            for (int i = 0; i < 5; i++) test_chords[c][i] = pitch_of(c, i);
            for (int k = 0; k < COLUMN_TEXT; k++) {
                // Both text tables are flat, with COLUMN_TEXT characters to a column, so column c
                // starts at COLUMN_TEXT * c. Lower case here and upper case in _7th keep the two
                // apart.
                Lyric[COLUMN_TEXT * c + k] = text_of(c);
                _7th[COLUMN_TEXT * c + k] = (char)(text_of(c) - 'a' + 'A');
            }
        }
    }
};

void blank_song() {
    for (int c = 0; c < NUM_COLUMNS; c++) write_column(c, blank_column());
}

constexpr int FILLED = -1;
bool insert_tab(int n) {
    return insert_tab_column(n);
}
bool insert_staff(int n) {
    return insert_staff_column(n);
}
bool delete_tab(int n) {
    delete_tab_column(n);
    return true;
}
bool delete_staff(int n) {
    delete_staff_column(n);
    return true;
} // the cell holds the operation's fill, not an old column

// Insert and delete on one view's table: which old column (or the fill) each
// probed column holds afterwards. The lyric moves with either table and the
// 7th line with the tab, so a word or a mark stays over its note; the other
// table stays put.
TEST_F(ColumnsTest, OneTableOpensAndClosesUp) {
    struct Case {
        const char *name;
        bool (*op)(int);
        bool tab;
        int n;
        std::vector<std::pair<int, int>> holds; // column, old column or FILLED
    } cases[] = {
        {"tab insert", insert_tab, true, 5, {{4, 4}, {5, FILLED}, {6, 5}, {431, 430}}},
        {"tab insert at the end", insert_tab, true, 431, {{430, 430}, {431, FILLED}}},
        {"tab insert before the song", insert_tab, true, -1, {{0, 0}, {431, 431}}},
        {"tab insert past the song", insert_tab, true, 432, {{0, 0}, {431, 431}}},
        {"tab delete", delete_tab, true, 5, {{4, 4}, {5, 6}, {430, 431}, {431, FILLED}}},
        {"tab delete at the end", delete_tab, true, 431, {{430, 430}, {431, FILLED}}},
        {"tab delete past the song", delete_tab, true, 432, {{431, 431}}},
        {"staff insert", insert_staff, false, 0, {{0, FILLED}, {1, 0}, {431, 430}}},
        {"staff delete", delete_staff, false, 0, {{0, 1}, {430, 431}, {431, FILLED}}},
        {"staff delete before the song", delete_staff, false, -3, {{0, 0}}},
    };
    for (const Case &c : cases) {
        SetUp();
        c.op(c.n);
        bool inserting = c.op == insert_tab || c.op == insert_staff;
        short fill = inserting ? SPACE_MARK : NO_NOTE;
        for (auto [col, old] : c.holds) {
            for (int s = 0; s < (c.tab ? 6 : 5); s++) {
                short want = old == FILLED ? fill : c.tab ? tab_of(old, s) : pitch_of(old, s);
                short got = c.tab ? TAB[col][s] : test_chords[col][s];
                EXPECT_EQ(got, want) << c.name << ": column " << col << " cell " << s;
            }
            for (int k = 0; k < COLUMN_TEXT; k++) {
                char lyric = old == FILLED ? ' ' : text_of(old);
                EXPECT_EQ(Lyric[COLUMN_TEXT * col + k], lyric) << c.name << ": lyric of " << col;
                if (c.tab) {
                    EXPECT_EQ(_7th[COLUMN_TEXT * col + k], old == FILLED ? ' ' : lyric - 'a' + 'A')
                        << c.name << ": 7th line of " << col;
                }
            }
        }
        for (int col = 0; col < NUM_COLUMNS; col++) {
            if (c.tab)
                ASSERT_EQ(test_chords[col][0], pitch_of(col, 0)) << c.name << ": the pitches moved";
            else {
                ASSERT_EQ(TAB[col][0], tab_of(col, 0)) << c.name << ": the tab moved";
                ASSERT_EQ(_7th[COLUMN_TEXT * col], text_of(col) - 'a' + 'A')
                    << c.name << ": the 7th line moved with the pitches";
            }
        }
    }
}

// A seven- or eight-string track's high strings move with the tab and take
// the space mark; a six-string column keeps none there.
TEST_F(ColumnsTest, HighStringsMoveWithTheTab) {
    for (int strings : {6, 7, 8}) {
        SetUp();
        edited_song().track().tuning.count = strings;
        for (int s = 6; s < strings; s++) edited_song().edit(5)->set_fret(s, (short)(s + 1));
        ASSERT_TRUE(insert_tab_column(5));
        for (int s = 6; s < MAX_STRINGS; s++) {
            bool held = s < strings;
            EXPECT_EQ(read_column(5).fret(s), held ? SPACE_MARK : NO_NOTE) << strings << " " << s;
            EXPECT_EQ(read_column(6).fret(s), held ? s + 1 : NO_NOTE) << strings << " " << s;
        }
        delete_tab_column(5);
        for (int s = 6; s < strings; s++) EXPECT_EQ(read_column(5).fret(s), s + 1);
    }
}

// A column's marks (a chord name, a bar's repeat) go with the tab when S
// and Delete move it in the tab view, and stay put in the staff view's.
TEST_F(ColumnsTest, MarksMoveWithTheTab) {
    ColumnMarks chord;
    chord.chord = "Am7";
    edited_song().edit(5)->set_marks(chord);
    ASSERT_TRUE(insert_tab_column(5));
    EXPECT_EQ(read_column(6).marks().chord, "Am7");
    EXPECT_TRUE(read_column(5).marks().empty());
    delete_tab_column(5);
    EXPECT_EQ(read_column(5).marks().chord, "Am7");
    ASSERT_TRUE(insert_staff_column(5));
    EXPECT_EQ(read_column(5).marks().chord, "Am7");
}

// Single-cell steps: clearing a cell, marking a bar.
TEST_F(ColumnsTest, CellsAndBars) {
    clear_tab_cell(7, 2);
    EXPECT_EQ(TAB[7][2], NO_NOTE);
    EXPECT_EQ(TAB[7][3], tab_of(7, 3));
    // Each pair is one step past an edge: columns -1 and 432, strings -1 and 6.
    for (auto [col, s] : std::vector<std::pair<int, int>>{{-1, 0}, {432, 0}, {7, -1}, {7, 6}})
        clear_tab_cell(col, s); // outside the tables: nothing happens
    EXPECT_EQ(TAB[0][0], tab_of(0, 0));
    EXPECT_EQ(TAB[431][0], tab_of(431, 0));

    mark_bar(3, false); // tab view: all six strings
    for (int s = 0; s < 6; s++) EXPECT_EQ(TAB[3][s], BAR_MARK);
    EXPECT_EQ(test_chords[3][0], pitch_of(3, 0));
    mark_bar(4, true); // staff view: five pitch slots and strings 0..4
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(test_chords[4][i], BAR_MARK);
        EXPECT_EQ(TAB[4][i], BAR_MARK);
    }
    // String 5 is not part of a staff bar and keeps its old value, 45.
    EXPECT_EQ(TAB[4][5], tab_of(4, 5));
    mark_bar(432, false); // outside the tables: nothing happens
    mark_bar(-1, true);
    EXPECT_EQ(TAB[0][0], tab_of(0, 0));
    EXPECT_EQ(TAB[431][0], tab_of(431, 0));
}

TEST_F(ColumnsTest, StrayCellsAreClearedInTheRangeOnly) {
    const short values[] = {24, 25, 30, 39, 40, SPACE_MARK, NO_NOTE, BAR_MARK, -2};
    const short after[] = {24, NO_NOTE, NO_NOTE, NO_NOTE, 40, SPACE_MARK, NO_NOTE, BAR_MARK, -2};
    for (size_t k = 0; k < sizeof values / sizeof values[0]; k++)
        TAB[22 + k / 6][k % 6] = values[k];
    TAB[21][0] = 30;
    TAB[44][0] = 30;
    clear_stray_cells(22, 22);
    for (size_t k = 0; k < sizeof values / sizeof values[0]; k++)
        EXPECT_EQ(TAB[22 + k / 6][k % 6], after[k]) << "value " << values[k];
    EXPECT_EQ(TAB[21][0], 30);
    EXPECT_EQ(TAB[44][0], 30);
    TAB[431][0] = 25;
    clear_stray_cells(418, 22); // runs past the song: clipped
    EXPECT_EQ(TAB[431][0], NO_NOTE);
}

TEST_F(ColumnsTest, RangesOfWholeColumnsAreClippedToTheSong) {
    struct Case {
        int first, count;
        // What is left after clipping: -2 with count 5 asks for columns -2 to 2 and gets the three
        // from 0. For an empty result got_first is not used.
        int got_first, got_count;
    } cases[] = {
        {10, 3, 10, 3}, {-2, 5, 0, 3}, {430, 5, 430, 2},     {432, 1, 0, 0},
        {5, 0, 0, 0},   {5, -4, 0, 0}, {1, 1 << 30, 1, 431},
    };
    for (const Case &c : cases) {
        std::vector<Column> got = read_columns(c.first, c.count);
        // Must stop the test on a mismatch, because the loop below indexes got up to got_count.
        ASSERT_EQ((int)got.size(), c.got_count) << c.first << "+" << c.count;
        for (int i = 0; i < c.got_count; i++) {
            int col = c.got_first + i;
            EXPECT_EQ(got[i].tab[5], tab_of(col, 5));
            EXPECT_EQ(got[i].pitch[4], pitch_of(col, 4));
            EXPECT_EQ(got[i].lyric[2], text_of(col));
            EXPECT_EQ(got[i].seventh[0], text_of(col) - 'a' + 'A');
        }
    }
    EXPECT_EQ(read_column(-1), blank_column());
    EXPECT_EQ(read_column(432), blank_column());

    // Written back elsewhere, the columns land whole; what passes 431 drops.
    std::vector<Column> three = read_columns(0, 3);
    write_columns(430, three);
    EXPECT_EQ(read_column(430), three[0]);
    EXPECT_EQ(read_column(431), three[1]);
    // Here the front is cut: three[0] would land on column -1, so three[1] goes to column 0 and
    // three[2] to column 1.
    write_columns(-1, three);
    EXPECT_EQ(read_column(0), three[1]);
    EXPECT_EQ(read_column(1), three[2]);
}

TEST_F(ColumnsTest, WholeColumnsInsertAndDelete) {
    // Taken while the pattern is still there; after blank_song these two are the only recognisable
    // columns.
    std::vector<Column> two = read_columns(100, 2);
    blank_song();
    EXPECT_TRUE(insert_columns(0, {}));
    write_columns(10, two);
    // The pair already at 10 and 11 moves to 12 and 13, so the four columns read two[0], two[1],
    // two[0], two[1], hence i % 2.
    EXPECT_TRUE(insert_columns(10, two)); // in front of themselves
    for (int i = 0; i < 4; i++) EXPECT_EQ(read_column(10 + i), two[i % 2]) << i;
    EXPECT_EQ(last_used_column(), 13);

    // Columns 9, 10 and 11 go, and the second pair closes up from 12 and 13 to 9 and 10.
    delete_columns(9, 3); // one blank and the first two
    EXPECT_EQ(read_column(9), two[0]);
    EXPECT_EQ(read_column(10), two[1]);
    EXPECT_EQ(read_column(11), blank_column());
    EXPECT_EQ(last_used_column(), 10);
    delete_columns(9, 1000); // clipped: to the end
    EXPECT_EQ(last_used_column(), -1);

    // A full page grows: what is pushed past column 431 is still the song's.
    write_column(431, two[0]);
    // Two columns in front push the used column 431 to 433, beyond the first NUM_COLUMNS.
    EXPECT_TRUE(insert_columns(0, two));
    EXPECT_EQ(read_column(0), two[0]);
    EXPECT_EQ(read_column(433), two[0]);
    EXPECT_EQ(last_used_column(), 433);
    delete_columns(0, 2);
    EXPECT_EQ(read_column(431), two[0]);
    EXPECT_EQ(song_columns(), NUM_COLUMNS) << "closing up gives the columns back";

    // Refused whole only where the song would pass its longest.
    write_column(MAX_COLUMNS - 1, two[1]);
    // The last possible column is in use, so any insert would push it out. The reads that follow
    // show that a refusal leaves both ends of the song unchanged.
    EXPECT_FALSE(insert_columns(0, two));
    EXPECT_EQ(read_column(0), blank_column());
    EXPECT_EQ(read_column(MAX_COLUMNS - 1), two[1]);
    write_column(MAX_COLUMNS - 1, blank_column());
    // With the last column blank again, only the room for the new columns counts: two from
    // MAX_COLUMNS - 1 would end one too far, two from MAX_COLUMNS - 2 just fit.
    EXPECT_FALSE(insert_columns(MAX_COLUMNS - 1, two));
    EXPECT_FALSE(insert_columns(MAX_COLUMNS, two));
    EXPECT_TRUE(insert_columns(MAX_COLUMNS - 2, two));
    EXPECT_EQ(read_column(MAX_COLUMNS - 1), two[1]);
}

TEST_F(ColumnsTest, LastUsedColumnSeesEveryKindOfContent) {
    struct Case {
        const char *what;
        // A plain function pointer suffices because the lambdas capture nothing and write to the
        // global tables. Text indexes divide by 3 to give the column: 3 * 200 + 2 lies in column
        // 200.
        void (*put)();
        int last;
    } cases[] = {
        {"nothing", [] {}, -1},
        {"a fret", [] { TAB[17][0] = 0; }, 17},
        {"a bar", [] { mark_bar(300, false); }, 300},
        {"a bar taken out", [] { TAB[301][0] = BAR_REMOVED; }, 301},
        {"a staff note", [] { test_chords[250][4] = 12; }, 250},
        {"a lyric", [] { Lyric[3 * 200 + 2] = 'x'; }, 200},
        {"a 7th-line mark", [] { _7th[3 * 431] = '~'; }, 431},
        {"a NUL in the text", [] { Lyric[30] = '\0'; }, -1},
    };
    for (const Case &c : cases) {
        // SetUp has filled every column, so without blanking first the last used column would not
        // depend on what put writes.
        blank_song();
        c.put();
        EXPECT_EQ(last_used_column(), c.last) << c.what;
    }
}

} // namespace
