// Whole-column operations on the song tables.
#include "song/columns.h"

#include "song/global.h"

#include <algorithm>
#include <cstring>

namespace {

// Opens column n of a table of `width` cells per column; column 431 drops.
template <int width> void open_column(short (&table)[NUM_COLUMNS][width], int n, short fill) {
    if (!valid_column(n)) return;
    for (int j = NUM_COLUMNS - 1; j > n; j--)
        for (int s = 0; s < width; s++) table[j][s] = table[j - 1][s];
    for (int s = 0; s < width; s++) table[n][s] = fill;
}

template <int width> void close_column(short (&table)[NUM_COLUMNS][width], int n) {
    if (!valid_column(n)) return;
    for (int j = n; j < NUM_COLUMNS - 1; j++)
        for (int s = 0; s < width; s++) table[j][s] = table[j + 1][s];
    for (int s = 0; s < width; s++) table[NUM_COLUMNS - 1][s] = NO_NOTE;
}

// The end (exclusive) of the range first .. first+count-1 clipped to the
// song; wide enough that no count overflows it.
int range_end(int first, int count) {
    return (int)std::min<long long>((long long)first + std::max(count, 0), NUM_COLUMNS);
}

bool text_blank(char ch) {
    return ch == ' ' || ch == '\0';
}

} // namespace

bool valid_column(int col) {
    return col >= 0 && col < NUM_COLUMNS;
}

Column blank_column() {
    Column c;
    for (short &v : c.tab) v = NO_NOTE;
    for (short &v : c.pitch) v = NO_NOTE;
    memset(c.lyric, ' ', sizeof c.lyric);
    memset(c.seventh, ' ', sizeof c.seventh);
    return c;
}

bool column_is_blank(const Column &c) {
    for (short v : c.tab)
        if (v != NO_NOTE) return false;
    for (short v : c.pitch)
        if (v != NO_NOTE) return false;
    for (int i = 0; i < COLUMN_TEXT; i++)
        if (!text_blank(c.lyric[i]) || !text_blank(c.seventh[i])) return false;
    return true;
}

Column read_column(int col) {
    if (!valid_column(col)) return blank_column();
    Column c;
    memcpy(c.tab, TAB[col], sizeof c.tab);
    memcpy(c.pitch, test_chords[col], sizeof c.pitch);
    memcpy(c.lyric, Lyric + COLUMN_TEXT * col, COLUMN_TEXT);
    memcpy(c.seventh, _7th + COLUMN_TEXT * col, COLUMN_TEXT);
    return c;
}

void write_column(int col, const Column &c) {
    if (!valid_column(col)) return;
    memcpy(TAB[col], c.tab, sizeof c.tab);
    memcpy(test_chords[col], c.pitch, sizeof c.pitch);
    memcpy(Lyric + COLUMN_TEXT * col, c.lyric, COLUMN_TEXT);
    memcpy(_7th + COLUMN_TEXT * col, c.seventh, COLUMN_TEXT);
}

std::vector<Column> read_columns(int first, int count) {
    std::vector<Column> out;
    int lo = std::max(first, 0);
    int hi = range_end(first, count);
    for (int c = lo; c < hi; c++) out.push_back(read_column(c));
    return out;
}

void write_columns(int first, const std::vector<Column> &cols) {
    for (size_t i = 0; i < cols.size(); i++) {
        long long col = (long long)first + (long long)i;
        if (col >= 0 && col < NUM_COLUMNS) write_column((int)col, cols[i]);
    }
}

void insert_tab_column(int n) {
    open_column(TAB, n, SPACE_MARK);
}
void delete_tab_column(int n) {
    close_column(TAB, n);
}
void insert_staff_column(int n) {
    open_column(test_chords, n, SPACE_MARK);
}
void delete_staff_column(int n) {
    close_column(test_chords, n);
}

void clear_tab_cell(int col, int string) {
    if (valid_column(col) && string >= 0 && string < 6) TAB[col][string] = NO_NOTE;
}

void clear_stray_cells(int first, int count) {
    int lo = std::max(first, 0);
    int hi = range_end(first, count);
    for (int c = lo; c < hi; c++)
        for (short &cell : TAB[c])
            if (cell >= 22 && cell <= 39) cell = NO_NOTE;
}

void mark_bar(int col, bool staff_view) {
    if (!valid_column(col)) return;
    if (!staff_view) {
        for (short &cell : TAB[col]) cell = BAR_MARK;
        return;
    }
    for (int i = 0; i < 5; i++) {
        test_chords[col][i] = BAR_MARK;
        TAB[col][i] = BAR_MARK;
    }
}

bool insert_columns(int at, const std::vector<Column> &cols) {
    if (cols.empty()) return true;
    if (!valid_column(at) || cols.size() > (size_t)(NUM_COLUMNS - at)) return false;
    int n = (int)cols.size();
    for (int c = NUM_COLUMNS - n; c < NUM_COLUMNS; c++)
        if (!column_is_blank(read_column(c))) return false;
    for (int c = NUM_COLUMNS - 1; c >= at + n; c--) write_column(c, read_column(c - n));
    write_columns(at, cols);
    return true;
}

void delete_columns(int first, int count) {
    if (!valid_column(first) || count <= 0) return;
    count = std::min(count, NUM_COLUMNS - first);
    for (int c = first; c + count < NUM_COLUMNS; c++) write_column(c, read_column(c + count));
    for (int c = NUM_COLUMNS - count; c < NUM_COLUMNS; c++) write_column(c, blank_column());
}

int last_used_column() {
    for (int c = NUM_COLUMNS - 1; c >= 0; c--)
        if (!column_is_blank(read_column(c))) return c;
    return -1;
}
