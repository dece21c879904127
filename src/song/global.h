// The song being edited, seen through the tables the editor's code has
// always named (TAB, test_chords, Lyric, _7th), and the editor's state.
#pragma once

#include "song/pos.h"
#include "song/song.h"

#include <string>
#include <vector>

constexpr short CHORD_MODE = 0;
constexpr short SOLO_MODE = 10;

// A tab cell that holds a fret (0..LAST_FRET) rather than a mark or nothing.
// 24, the last fret Guitar Pro files and web tabs write; cells up to 39 that
// hold no fret are strays (clear_stray_cells).
constexpr short LAST_FRET = 24;
// The keys type and move frets up to 21, as they always did: "2" then
// "3" stays fret 2 and then 3 on the next string, and + from fret 21 goes
// to another string. Higher frets come from files.
constexpr short KEY_LAST_FRET = 21;
constexpr bool is_fret(short cell) {
    return cell >= 0 && cell <= LAST_FRET;
}

// Staff pitch of string s (0 = the low string) played open in the edited
// song: its tuning and capo (song/tuning.h). Standard tuning without capo:
// 0, 5, 10, 15, 19, 24.
short open_pitch(int s);

// Work record of the voicing search.
typedef struct chor {
    short test[5][6];
    short low_fret[5];
    short high_fret[5];
    short occ;
    short diff[5];
} CHORD;

// One 7th-line symbol slot.
struct LEGEND {
    char aid[6];
};

// The effects of symbol slots 0..14 of top.prf (slot 15 names none).
extern const char *const EFFECT_NAMES[15];

// The song the editor works on. The editing session owns it and makes it
// the edited one; the views and the editing keys reach it through the
// tables below instead of being handed it at every call. A song outside the
// editor (an export's, a reader's) is a Song of its own.
Song &edited_song();
void set_edited_song(Song *song);

// TAB[c][s]: the fret of string s in column c. test_chords[c][v]: pitch
// slot v. Lyric[i], _7th[i]: text character i, three to a column. Reading
// a cell never changes the song (past its end it reads blank); writing a
// column past the end makes the song that long; a column outside
// 0..MAX_COLUMNS-1 reads blank and takes no writes. The cells are handed
// out as small references that read through Song::at and write through
// Song::edit, so that the one table syntax serves both.
using TabCells = short[6];
using PitchCells = short[5];
enum class CellTable : unsigned char { Tab, Pitch };
template <CellTable T> struct CellRef {
    long col;
    int k;
    short get() const;
    void set(short v) const;
    operator short() const { return get(); }
    const CellRef &operator=(short v) const {
        set(v);
        return *this;
    }
    const CellRef &operator=(const CellRef &o) const {
        set(o.get());
        return *this;
    }
};
// One column's cells of a table: indexed, walked, or copied to and from.
template <CellTable T> struct ColumnCells {
    static constexpr int N = T == CellTable::Tab ? 6 : 5;
    long col;
    CellRef<T> operator[](int k) const { return {col, k}; }
    struct Iter {
        long col;
        int k;
        CellRef<T> operator*() const { return {col, k}; }
        Iter &operator++() {
            k++;
            return *this;
        }
        bool operator!=(const Iter &o) const { return k != o.k; }
    };
    Iter begin() const { return {col, 0}; }
    Iter end() const { return {col, N}; }
    // The cells as they stand, and all of them written at once.
    void copy_to(short *out) const;
    std::vector<short> values() const {
        short v[N];
        copy_to(v);
        return {v, v + N};
    }
    void assign(const short *in) const;
};
// Walks a table's columns over the whole song.
template <class Table, class Cells> struct TableIter {
    const Table *table;
    long col;
    Cells operator*() const { return (*table)[col]; }
    TableIter &operator++() {
        col++;
        return *this;
    }
    bool operator!=(const TableIter &o) const { return col != o.col; }
};
using TabColumn = ColumnCells<CellTable::Tab>;
using PitchColumn = ColumnCells<CellTable::Pitch>;
struct TabTable {
    TabColumn operator[](long col) const { return {col}; }
    TableIter<TabTable, TabColumn> begin() const { return {this, 0}; }
    TableIter<TabTable, TabColumn> end() const;
};
struct PitchTable {
    PitchColumn operator[](long col) const { return {col}; }
    TableIter<PitchTable, PitchColumn> begin() const { return {this, 0}; }
    TableIter<PitchTable, PitchColumn> end() const;
};
struct TextRow;
struct CharRef {
    const TextRow *row;
    long index;
    operator char() const;
    const CharRef &operator=(char v) const;
    const CharRef &operator=(const CharRef &o) const { return *this = (char)o; }
};
struct TextRow {
    bool lyric;
    CharRef operator[](long index) const { return {this, index}; }
    // Character `index` (blank past the song's end).
    char get(long index) const;
    void set(long index, char v) const;
    // Characters first .. first+n-1 as a string, and written from a string.
    std::string run(long first, long n) const;
    void put(long first, const std::string &text) const;
};
inline constexpr TabTable TAB{};
inline constexpr PitchTable test_chords{};
inline constexpr TextRow Lyric{true};
inline constexpr TextRow _7th{false};

// Columns of the edited song (at least NUM_COLUMNS) and how many the page
// shows.
int song_columns();
int page_columns();
// Lines of 22 columns the page shows.
int page_lines();

// The editor's state beside the song. They stay globals because the
// editing keys, the views, the menus and the undo history all read and set
// them by these names, and one page shows one song at a time; the song they
// point into is the session's (edited_song()).
//
// The voicing search's work record and weights (search.prf), and the
// centre fret of the conversion under way.
extern CHORD chord;
extern short SEARCH[7];
extern short SEARCH1, SEARCH2, SEARCH3, SEARCH4, SEARCH5, SEARCH6;
extern short start_fret;
// Room for the song's file name (Session::fil_name).
constexpr int FILE_NAME_CHARS = 256;

// The tab of the song in view cleared: no frets, marks or rhythm.
void Init_TAB();
// The rest of what makes a song new, after Init_TAB and clear_song_tables:
// its one track is the view's, now a six-string guitar in standard tuning
// with no name or capo, and the settings are the defaults.
void Init_song();
// The pitches and the text blank, the song as long as a new one, and the
// opening bar in column `bar` (of the staff's pitches when `staff`).
void clear_song_tables(int bar, bool staff);
void Init_test();
int Calc_Chord_number();

// The preference files, read from where song/prefs.h finds them; the
// writers are in files/prefs_save.h.
void Get_Pref();
void Get_Top(LEGEND *oldones);
// The same without ending the program: a missing or short top.prf leaves
// all 16 slots empty and gives false. For imports and exports, to which the
// symbols are only a help.
bool read_top_symbols(LEGEND *slots);

// The globals above back to their values at program start (the session's
// reset_program_state does it with the rest).
void reset_song_globals();
