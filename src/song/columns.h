// Whole-column operations on the song tables: no drawing, no cursor. The
// editing keys, selection, paste, undo and transposition all work through
// these, so a column always moves with everything that belongs to it.
#pragma once

#include "song/song.h"

#include <vector>

// A column the edited song holds or can grow to (0..MAX_COLUMNS-1).
bool valid_column(int col);

// Column col of the tables (a blank column for one outside the song).
Column read_column(int col);
// Writes c into column col; a column outside the song is ignored.
void write_column(int col, const Column &c);

// Columns first .. first+count-1, clipped to the song.
std::vector<Column> read_columns(int first, int count);
// Writes cols from column first on; what would pass MAX_COLUMNS is dropped.
void write_columns(int first, const std::vector<Column> &cols);

// The tab table with the column's lyric and 7th line, as S and Delete
// change it in the tab view: opens column n with SPACE_MARK and blank text
// (the song grows when its last column holds anything that moves), or
// closes it up (the last column becomes empty). false when the song is
// as long as a song can be and nothing moved.
bool insert_tab_column(int n);
void delete_tab_column(int n);
// The same on the staff's pitch table with the lyric; the 7th line, which
// marks tab notes, stays with the tab.
bool insert_staff_column(int n);
void delete_staff_column(int n);

// Clears one tab cell to NO_NOTE.
void clear_tab_cell(int col, int string);
// Sets the cell of string `string` (0 the low one, up to the last string of
// the edited song's active track) in column col; anything outside the
// track's strings or the song is ignored.
void set_tab_cell(int col, int string, short v);

// Tab cells of columns first .. first+count-1 (clipped to the song) that
// hold LAST_FRET+1..39, no fret and no mark, become NO_NOTE. The tab view does this
// to the lines it shows before drawing them.
void clear_stray_cells(int first, int count);

// Marks a bar in column col: in the tab view every tab cell of the track's
// strings (six at least); in the staff
// view the five pitch slots and tab strings 0..4.
void mark_bar(int col, bool staff_view);
// Takes the tab's bar out of column col as Backspace does: BAR_REMOVED on
// the first string, the rest as it was. Nothing for a column that is no bar.
void unmark_bar(int col);

// Whole columns (tab, pitches and text together), for cut and paste.
// insert_columns refuses (returns false, changes nothing) when the song
// would pass MAX_COLUMNS.
bool insert_columns(int at, const std::vector<Column> &cols);
// Removes count columns from first on; the song closes up.
void delete_columns(int first, int count);

// Last column that holds anything (a fret, a note, a bar, a mark or text),
// or -1 for an empty song.
int last_used_column();
