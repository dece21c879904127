// The song tables and the editor's state, and how a new song starts.
#include "song/global.h"

#include "song/columns.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>

namespace {

// The song of a program that has not yet made one of its own (tests that set
// up the tables directly, the tools).
Song *current = nullptr;

// Built on the first call, so code that runs before any song is set still finds one.
Song &start_song() {
    static Song song;
    return song;
}

// Where writes outside the song go, so that no index reaches past a table.
Column scratch;

// Gives a column to write to in every case. A write past the song's end goes through Song::edit,
// which may lengthen the song; a column out of range, or one edit refuses with null, gets the
// scratch column. That is blanked on each such call, so nothing of an earlier stray write stays in
// it.
Column &column_for(long col) {
    Column *c = col >= 0 && col < MAX_COLUMNS ? edited_song().edit((int)col) : nullptr;
    if (c) return *c;
    scratch = blank_column();
    return scratch;
}

} // namespace

Song &edited_song() {
    return current ? *current : start_song();
}

// Only the pointer is kept: the caller still owns the song and must keep it alive while it is the
// edited one. Null brings back the start song.
void set_edited_song(Song *song) {
    current = song;
}

short open_pitch(int s) {
    return (short)open_string_pitch(edited_song().track(), s);
}

namespace {
const Column &column_read(long col) {
    static const Column blank = blank_column();
    return col >= 0 && col < MAX_COLUMNS ? edited_song().at((int)col) : blank;
}
} // namespace

template <CellTable T> short CellRef<T>::get() const {
    const Column &c = column_read(col);
    if (k < 0 || k >= ColumnCells<T>::N) return NO_NOTE;
    return T == CellTable::Tab ? c.tab[k] : c.pitch[k];
}
// The slot is checked before column_for, because fetching the column can already make the song
// longer; a bad k must leave its length alone.
template <CellTable T> void CellRef<T>::set(short v) const {
    if (k < 0 || k >= ColumnCells<T>::N) return;
    Column &c = column_for(col);
    (T == CellTable::Tab ? c.tab : c.pitch)[k] = v;
}
// out needs room for N cells, six for the tab and five for the pitches.
template <CellTable T> void ColumnCells<T>::copy_to(short *out) const {
    const Column &c = column_read(col);
    memcpy(out, T == CellTable::Tab ? c.tab : c.pitch, sizeof(short) * N);
}
template <CellTable T> void ColumnCells<T>::assign(const short *in) const {
    Column &c = column_for(col);
    memcpy(T == CellTable::Tab ? c.tab : c.pitch, in, sizeof(short) * N);
}
// The member bodies stand in this file and not in the header, so other files link against these
// instantiations.
template struct CellRef<CellTable::Tab>;
template struct CellRef<CellTable::Pitch>;
template struct ColumnCells<CellTable::Tab>;
template struct ColumnCells<CellTable::Pitch>;

CharRef::operator char() const {
    return row->get(index);
}
const CharRef &CharRef::operator=(char v) const {
    row->set(index, v);
    return *this;
}
// With three characters to a column, index 7 is character 1 of column 2. Negative indexes are
// turned into column -1 by hand, since division rounds toward zero and -1 / 3 would write into
// column 0.
void TextRow::set(long index, char v) const {
    Column &c = column_for(index < 0 ? -1 : index / COLUMN_TEXT);
    long k = index < 0 ? 0 : index % COLUMN_TEXT;
    (lyric ? c.lyric : c.seventh)[k] = v;
}

// The end is the song's length at the time of the call; a range-for takes it once and does not
// walk columns added inside the loop.
TableIter<TabTable, TabColumn> TabTable::end() const {
    return {this, song_columns()};
}
TableIter<PitchTable, PitchColumn> PitchTable::end() const {
    return {this, song_columns()};
}

char TextRow::get(long index) const {
    if (index < 0 || index >= (long)COLUMN_TEXT * MAX_COLUMNS) return ' ';
    int col = (int)(index / COLUMN_TEXT), k = (int)(index % COLUMN_TEXT);
    const Column &c = edited_song().at(col);
    return lyric ? c.lyric[k] : c.seventh[k];
}

// Gives n characters wherever it starts, with blanks for those outside the song.
std::string TextRow::run(long first, long n) const {
    std::string s;
    for (long i = first; i < first + n; i++) s += get(i);
    return s;
}

void TextRow::put(long first, const std::string &text) const {
    for (size_t k = 0; k < text.size(); k++) set(first + (long)k, text[k]);
}

int song_columns() {
    return edited_song().size();
}
int page_columns() {
    return edited_song().extent();
}
// Rounded up, so a begun line counts: with 22 columns to a line, 23 columns take two.
int page_lines() {
    return (page_columns() + LINE_COLUMNS - 1) / LINE_COLUMNS;
}
CHORD chord;
short SEARCH[7];
short SEARCH1, SEARCH2, SEARCH3, SEARCH4, SEARCH5, SEARCH6;
short start_fret;

void reset_song_globals() {
    memset(&chord, 0, sizeof chord);
    memset(SEARCH, 0, sizeof SEARCH);
    SEARCH1 = SEARCH2 = SEARCH3 = SEARCH4 = SEARCH5 = SEARCH6 = 0;
    start_fret = 0;
}

void Init_TAB() {
    Song &song = edited_song();
    for (int c = 0; c < song.size(); c++) {
        Column *col = song.edit(c);
        for (int s = 0; s < MAX_STRINGS; s++) col->set_fret(s, NO_NOTE);
        // The marks and the rhythm are the tab's too: a new song is a plain
        // grid tab with no bars' repeats or chord names.
        col->mark = 0;
        col->duration = col->hold = Duration{};
        col->held = col->tie = col->ring = 0;
    }
}

void Init_song() {
    Song &song = edited_song();
    // The track in view is moved out first, since set_tracks below replaces the list it lives in.
    Track only = std::move(song.track());
    only.instrument() = Instrument{};
    if (song.track_count() == 1) {
        song.track() = std::move(only);
    } else {
        std::vector<Track> one;
        one.push_back(std::move(only));
        song.set_tracks(std::move(one));
    }
    song.set_active(0);
    song.settings = SongSettings{};
}

void clear_song_tables(int bar, bool staff) {
    // The pitches and the text: with Init_TAB the whole song is new, and as
    // long as a new song.
    Song &song = edited_song();
    song.erase(NUM_COLUMNS, song.size());
    for (int c = 0; c < song.size(); c++) {
        Column *col = song.edit(c);
        for (short &cell : col->pitch) cell = NO_NOTE;
        memset(col->lyric, ' ', sizeof col->lyric);
        memset(col->seventh, ' ', sizeof col->seventh);
    }
    // Comes last because in the staff view the bar sits in the pitch cells the loop has just
    // blanked. For the same reason Init_TAB has to run before this function: it would wipe the
    // bar's tab cells.
    mark_bar(bar, staff);
}

void Init_test() {
    chord.occ = 0;
    for (int v = 0; v < 5; v++) {
        chord.low_fret[v] = chord.high_fret[v] = chord.diff[v] = 30;
        for (int s = 0; s < 6; s++) chord.test[v][s] = NO_NOTE;
    }
}

// Searches back from the end for the last column with a fret on the first six strings and returns
// its number counted from 1: a last fret in column 9 gives 10. Without any fret the result is 1,
// never 0.
int Calc_Chord_number() {
    const Song &song = edited_song();
    for (int c = song.size() - 1; c >= 0; c--)
        for (int s = 0; s < 6; s++)
            if (song.at(c).tab[s] <= LAST_FRET) return c + 1;
    return 1;
}
