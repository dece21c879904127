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

// What S and Delete move in a view: its table with the text that belongs to
// the column, so a lyric word or a 7th-line mark stays over its note. The
// lyric is shown in both views and moves with either table; the 7th line
// marks tab notes and moves with the tab.
struct ViewPart {
    bool tab; // the tab table (and the 7th line), else the pitch table
    static bool text_empty(const char (&t)[COLUMN_TEXT]) {
        for (char ch : t)
            if (ch != ' ') return false;
        return true;
    }
    bool empty(const Column &c) const {
        bool cells = true;
        if (tab) {
            for (short v : c.tab) cells = cells && v == NO_NOTE;
            for (signed char v : c.tab_high) cells = cells && v == NO_NOTE;
        } else
            for (short v : c.pitch) cells = cells && v == NO_NOTE;
        return cells && text_empty(c.lyric) && (!tab || (text_empty(c.seventh) && c.mark == 0));
    }
    void copy(const Column &from, Column &to) const {
        if (tab) {
            std::copy(std::begin(from.tab), std::end(from.tab), std::begin(to.tab));
            std::copy(std::begin(from.tab_high), std::end(from.tab_high), std::begin(to.tab_high));
        } else
            std::copy(std::begin(from.pitch), std::end(from.pitch), std::begin(to.pitch));
        std::copy(std::begin(from.lyric), std::end(from.lyric), std::begin(to.lyric));
        if (tab) {
            std::copy(std::begin(from.seventh), std::end(from.seventh), std::begin(to.seventh));
            to.mark = from.mark; // a bar's repeat or a chord name goes with the tab
        }
    }
    void fill(Column &c, short v) const {
        if (tab) {
            std::fill(std::begin(c.tab), std::end(c.tab), v);
            // Strings 7 and 8 of a track that has them; NO_NOTE on others,
            // as a column of six strings always holds there.
            for (int s = 6; s < MAX_STRINGS; s++)
                c.tab_high[s - 6] =
                    (signed char)(s < edited_song().track().strings() ? v : NO_NOTE);
        } else
            std::fill(std::begin(c.pitch), std::end(c.pitch), v);
        std::fill(std::begin(c.lyric), std::end(c.lyric), ' ');
        if (tab) {
            std::fill(std::begin(c.seventh), std::end(c.seventh), ' ');
            c.mark = 0;
        }
    }
};

bool open_column(int n, short fill, ViewPart part) {
    Song &song = edited_song();
    if (!valid_column(n)) return false;
    // The last column drops off the end when it holds nothing that moves,
    // as on a page of fixed length; otherwise the song grows by it.
    int last = song.size() - 1;
    if (!part.empty(song.at(last)) || n > last) {
        if (!song.edit(std::max(last, n) + 1)) return false;
        last = song.size() - 1;
    }
    for (int j = last; j > n; j--) part.copy(song.at(j - 1), *song.edit(j));
    part.fill(*song.edit(n), fill);
    return true;
}

void close_column(int n, ViewPart part) {
    Song &song = edited_song();
    if (!valid_column(n) || n >= song.size()) return;
    int last = song.size() - 1;
    for (int j = n; j < last; j++) part.copy(song.at(j + 1), *song.edit(j));
    part.fill(*song.edit(last), NO_NOTE);
}

constexpr ViewPart TAB_PART{true}, STAFF_PART{false};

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

bool insert_tab_column(int n) {
    return open_column(n, SPACE_MARK, TAB_PART);
}
void delete_tab_column(int n) {
    close_column(n, TAB_PART);
}
bool insert_staff_column(int n) {
    return open_column(n, SPACE_MARK, STAFF_PART);
}
void delete_staff_column(int n) {
    close_column(n, STAFF_PART);
}

void clear_tab_cell(int col, int string) {
    set_tab_cell(col, string, NO_NOTE);
}

void set_tab_cell(int col, int string, short v) {
    Song &song = edited_song();
    if (!valid_column(col) || string < 0 || string >= song.track().strings()) return;
    if (Column *c = song.edit(col)) c->set_fret(string, v);
}

void clear_stray_cells(int first, int count) {
    Song &song = edited_song();
    int lo = std::max(first, 0);
    int hi = range_end(first, count);
    for (int c = lo; c < hi; c++) {
        bool stray = false;
        for (short cell : song.at(c).tab) stray = stray || (cell > LAST_FRET && cell <= 39);
        if (!stray) continue; // a look, not a change: the history sees only real ones
        for (short &cell : song.edit(c)->tab)
            if (cell > LAST_FRET && cell <= 39) cell = NO_NOTE;
    }
}

void mark_bar(int col, bool staff_view) {
    if (!valid_column(col)) return;
    if (!staff_view) {
        for (short &cell : TAB[col]) cell = BAR_MARK;
        for (int s = 6; s < edited_song().track().strings(); s++) set_tab_cell(col, s, BAR_MARK);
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
