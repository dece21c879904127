// Whole-column operations on the edited song.
#include "song/columns.h"

#include "song/global.h"

#include <algorithm>
#include <cstring>

namespace {

// The end (exclusive) of the range first .. first+count-1 clipped to the
// song; wide enough that no count overflows it.
int range_end(int first, int count) {
    return (int)std::min<long long>((long long)first + std::max(count, 0), song_columns());
}

// One table of the song alone, as the views' S and Delete move it: `cells`
// picks the table out of a column.
template <class Cells> bool open_column(int n, short fill, Cells cells) {
    Song &song = edited_song();
    if (!valid_column(n)) return false;
    // The last column drops off the end when it holds nothing of this table,
    // as on a page of fixed length; otherwise the song grows by it.
    int last = song.size() - 1;
    bool empty_end = true;
    for (short v : cells(song.at(last)))
        if (v != NO_NOTE) empty_end = false;
    if (!empty_end || n > last) {
        if (!song.edit(std::max(last, n) + 1)) return false;
        last = song.size() - 1;
    }
    for (int j = last; j > n; j--) {
        auto &to = cells(*song.edit(j));
        auto &from = cells(*song.edit(j - 1));
        std::copy(std::begin(from), std::end(from), std::begin(to));
    }
    for (short &v : cells(*song.edit(n))) v = fill;
    return true;
}

template <class Cells> void close_column(int n, Cells cells) {
    Song &song = edited_song();
    if (!valid_column(n) || n >= song.size()) return;
    int last = song.size() - 1;
    for (int j = n; j < last; j++) {
        auto &to = cells(*song.edit(j));
        auto &from = cells(*song.edit(j + 1));
        std::copy(std::begin(from), std::end(from), std::begin(to));
    }
    for (short &v : cells(*song.edit(last))) v = NO_NOTE;
}

constexpr auto tab_cells = [](auto &c) -> auto & {
    return c.tab;
};
constexpr auto pitch_cells = [](auto &c) -> auto & {
    return c.pitch;
};

} // namespace

bool valid_column(int col) {
    return col >= 0 && col < MAX_COLUMNS;
}

Column read_column(int col) {
    return edited_song().at(col);
}

void write_column(int col, const Column &c) {
    if (Column *to = valid_column(col) ? edited_song().edit(col) : nullptr) *to = c;
}

std::vector<Column> read_columns(int first, int count) {
    int lo = std::max(first, 0);
    int hi = range_end(first, count);
    return edited_song().slice(lo, hi - lo);
}

void write_columns(int first, const std::vector<Column> &cols) {
    for (size_t i = 0; i < cols.size(); i++) {
        long long col = (long long)first + (long long)i;
        if (col >= 0 && col < MAX_COLUMNS) write_column((int)col, cols[i]);
    }
}

void insert_tab_column(int n) {
    open_column(n, SPACE_MARK, tab_cells);
}
void delete_tab_column(int n) {
    close_column(n, tab_cells);
}
void insert_staff_column(int n) {
    open_column(n, SPACE_MARK, pitch_cells);
}
void delete_staff_column(int n) {
    close_column(n, pitch_cells);
}

void clear_tab_cell(int col, int string) {
    if (valid_column(col) && string >= 0 && string < 6) TAB[col][string] = NO_NOTE;
}

void clear_stray_cells(int first, int count) {
    Song &song = edited_song();
    int lo = std::max(first, 0);
    int hi = range_end(first, count);
    for (int c = lo; c < hi; c++) {
        bool stray = false;
        for (short cell : song.at(c).tab) stray = stray || (cell >= 22 && cell <= 39);
        if (!stray) continue; // a look, not a change: the history sees only real ones
        for (short &cell : song.edit(c)->tab)
            if (cell >= 22 && cell <= 39) cell = NO_NOTE;
    }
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
    if (!valid_column(at)) return false;
    return edited_song().insert(at, cols);
}

void delete_columns(int first, int count) {
    if (!valid_column(first) || count <= 0) return;
    edited_song().erase(first, count);
}

int last_used_column() {
    return edited_song().used() - 1;
}
