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
// marks tab notes and moves with the tab. The other table stays put.
constexpr unsigned char TAB_PART = PART_TAB | PART_LYRIC | PART_SEVENTH;
constexpr unsigned char STAFF_PART = PART_PITCH | PART_LYRIC;

// A move of the song's own columns (Track::insert and erase), so that the
// undo history keeps it as a move and not as every later column.
bool open_column(int n, unsigned char part) {
    Song &song = edited_song();
    if (!valid_column(n)) return false;
    Column space = blank_column();
    if (part & PART_TAB) {
        // The six cells a column always had, and a seventh and eighth
        // string's where the track has them.
        std::fill(std::begin(space.tab), std::end(space.tab), SPACE_MARK);
        for (int s = 6; s < song.track().strings(); s++) space.set_fret(s, SPACE_MARK);
        space.set_kind(ColumnKind::Space);
    } else
        std::fill(std::begin(space.pitch), std::end(space.pitch), SPACE_MARK);
    return song.insert(n, {space}, part);
}

void close_column(int n, unsigned char part) {
    Song &song = edited_song();
    if (!valid_column(n) || n >= song.size()) return;
    song.erase(n, 1, part);
}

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
    return open_column(n, TAB_PART);
}
void delete_tab_column(int n) {
    close_column(n, TAB_PART);
}
bool insert_staff_column(int n) {
    return open_column(n, STAFF_PART);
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
    if (Column *c = song.edit(col)) {
        c->set_fret(string, v);
        if (!song.track().percussion) c->kind_from_cells(); // as the tables do
    }
}

void clear_stray_cells(int first, int count) {
    Song &song = edited_song();
    if (song.track().percussion) return; // its cells are drum notes: 35 is a bass drum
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
        for (auto cell : TAB[col]) cell = BAR_MARK;
        for (int s = 6; s < edited_song().track().strings(); s++) set_tab_cell(col, s, BAR_MARK);
    } else {
        for (int i = 0; i < 5; i++) {
            test_chords[col][i] = BAR_MARK;
            TAB[col][i] = BAR_MARK;
        }
    }
    // A drum track's too, whose cells say nothing of it.
    if (Column *c = edited_song().edit(col)) c->set_kind(ColumnKind::Bar);
}

void unmark_bar(int col) {
    Song &song = edited_song();
    if (!valid_column(col) || col >= song.size() || !song.at(col).is_bar()) return;
    Column *c = song.edit(col);
    if (song.track().percussion) {
        // Its cells would sound as drums: the column empties instead.
        for (int s = 0; s < MAX_STRINGS; s++) c->set_fret(s, NO_NOTE);
        c->set_kind(ColumnKind::Notes);
    } else {
        c->tab[0] = BAR_REMOVED;
        c->kind_from_cells(); // a space's mark left beside the bar keeps it a space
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
