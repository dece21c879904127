// The fretboard view's drawing.
#include "display/fretboard.h"

#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "display/rhythm.h"
#include "song/global.h"
#include "song/practice.h"
#include "song/tuning.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool playing = false;
int shown_col = -1, shown_next = -1; // what playback last had it show

// Columns inside the page's frame: the open string's name, the open
// notes' cell behind the nut, then a cell of two and a fret wire for each
// fret.
constexpr int NAME_COL = 6, OPEN_COL = 8, NUT_COL = 10, FIRST_FRET_COL = 11, FRET_WIDTH = 3;
constexpr int INSIDE_LEFT = 5;

constexpr uint8_t STRING_LINE = 196, WIRE = 197, NUT = 186, CAPO_BAR = 219, BEYOND = 175;
constexpr ushort ATTR_NECK = 7;      // grey: strings, wires, numbers
constexpr ushort ATTR_CAPO = 6;      // brown: the capo
constexpr ushort ATTR_SOUNDING = 14; // yellow: a note that sounds
constexpr ushort ATTR_NEXT = 8;      // dark grey: the next column's notes
constexpr int MARKED_FRETS[] = {3, 5, 7, 9, 12, 15, 17, 19, 21, 24};

// The last column inside the page's frame.
int inside_right() {
    return screen.cols - 6;
}

// Where the cell of a fret starts (0: behind the nut).
int cell_col(int fret) {
    return fret == 0 ? OPEN_COL : FIRST_FRET_COL + FRET_WIDTH * (fret - 1);
}

// The mark of a note past the neck's last fret.
int beyond_col() {
    return cell_col(fretboard_frets() + 1);
}

void put(int col, int row, uint8_t ch, ushort attr, int count = 1) {
    SetCursorPos((ushort)col, (ushort)row, 0);
    WriteCharAtt(ch, attr, (ushort)count, 0);
}

void put_text(int col, int row, const std::string &text, ushort attr) {
    for (size_t i = 0; i < text.size(); i++) put(col + (int)i, row, (uint8_t)text[i], attr);
}

// "E", "C#": a note's name without its octave.
std::string pitch_name(int midi) {
    std::string n = note_name(midi);
    while (!n.empty() && (std::isdigit((unsigned char)n.back()) || n.back() == '-')) n.pop_back();
    return n;
}

// The rows the page leaves it, and which of the gap and the numbers fit.
struct Rows {
    int top, bottom, strings;
    bool gap, numbers;
};

Rows rows_now() {
    Rows r;
    r.top = fretboard_top_row();
    r.bottom = bottom_row(22) - 1; // the row above the file name's
    r.strings = tab_strings();
    int room = r.bottom - r.top + 1;
    r.gap = room >= r.strings + 2;
    r.numbers = room >= r.strings + 1;
    return r;
}

int string_row(const Rows &r, int s) {
    return r.top + (r.gap ? 1 : 0) + (r.strings - 1 - s); // the high string on top, as in the tab
}

// The notes of column col on the neck in attribute attr.
void mark_column(const Rows &r, int col, ushort attr) {
    if (col < 0 || col >= edited_song().size()) return;
    const Song &song = edited_song();
    const Column &c = song.at(col);
    const Instrument &set = song.track();
    const int frets = fretboard_frets();
    for (int s = 0; s < r.strings; s++) {
        short tab = c.fret(s);
        if (!is_fret(tab)) continue;
        int fret = set.capo + tab; // the tab counts from the capo
        int row = string_row(r, s);
        if (fret > frets) {
            put(beyond_col(), row, BEYOND, attr);
            continue;
        }
        std::string name = pitch_name(sounding_note(set, s, tab));
        name.resize(2, (char)STRING_LINE);
        put_text(cell_col(fret), row, name, attr);
    }
}

bool holds_fret(const Column &c, int strings) {
    for (int s = 0; s < strings; s++)
        if (is_fret(c.fret(s))) return true;
    return false;
}

// The column after `col` that holds a fret, near enough to be what comes
// next on the page; -1 for none.
int next_fretted(int col) {
    const Song &song = edited_song();
    int end = std::min(song.size(), col + 1 + 2 * line_columns());
    for (int c = col + 1; c < end; c++)
        if (holds_fret(song.at(c), tab_strings())) return c;
    return -1;
}

} // namespace

int fretboard_frets() {
    return cell_col(FRETBOARD_WIDE_FRETS + 1) <= inside_right() ? FRETBOARD_WIDE_FRETS
                                                                : FRETBOARD_FRETS;
}

int fretboard_rows() {
    return tab_strings() + 2;
}

void set_fretboard_playing(bool on) {
    playing = on;
    shown_col = shown_next = -1;
}

bool fretboard_playing() {
    return playing;
}

bool fretboard_shown() {
    return display == DISPLAY_TAB && (practice.fretboard == FRETBOARD_ALWAYS ||
                                      (practice.fretboard == FRETBOARD_PLAYING && playing));
}

int fretboard_top_row() {
    return tab_7th_row(tab_lines_shown() - 1) + off_lyric() + 1 + rhythm_rows();
}

int fretboard_string_row(int s) {
    return string_row(rows_now(), s);
}

int fretboard_numbers_row() {
    Rows r = rows_now();
    return r.numbers ? string_row(r, 0) + 1 : -1;
}

void draw_fretboard(int col, int next) {
    if (!fretboard_shown()) return;
    shown_col = col;
    shown_next = next;
    const Rows r = rows_now();
    const Instrument &set = edited_song().track();
    const int frets = fretboard_frets();
    for (int row = r.top; row <= r.bottom; row++)
        put(INSIDE_LEFT, row, ' ', ATTR_WHITE, inside_right() - INSIDE_LEFT + 1);
    if (set.percussion) { // its "frets" are drums, not places on a neck
        put_text(NAME_COL, string_row(r, r.strings - 1), "drums", ATTR_NECK);
        return;
    }
    for (int s = 0; s < r.strings; s++) {
        int row = string_row(r, s);
        put_text(NAME_COL, row, pitch_name(set.tuning[s]), ATTR_NECK);
        put(OPEN_COL, row, STRING_LINE, ATTR_NECK, 2);
        put(NUT_COL, row, NUT, ATTR_NECK);
        for (int f = 1; f <= frets; f++) {
            put(cell_col(f), row, STRING_LINE, ATTR_NECK, 2);
            put(cell_col(f) + 2, row, WIRE, ATTR_NECK);
        }
        // The capo stops the strings at its fret: the open notes sound there.
        if (set.capo > 0 && set.capo <= frets) put(cell_col(set.capo), row, CAPO_BAR, ATTR_CAPO, 2);
    }
    if (r.numbers) {
        const int numbers = string_row(r, 0) + 1;
        for (int f : MARKED_FRETS) {
            if (f > frets) break;
            std::string n = std::to_string(f);
            put_text(cell_col(f) + 2 - (int)n.size(), numbers, n, ATTR_NECK);
        }
        if (set.capo > 0)
            put_text(NAME_COL, numbers, "capo " + std::to_string(set.capo), ATTR_CAPO);
    }
    if (next != col) mark_column(r, next, ATTR_NEXT);
    mark_column(r, col, ATTR_SOUNDING);
}

void redraw_fretboard() {
    if (playing)
        draw_fretboard(shown_col, shown_next);
    else
        draw_cursor_fretboard();
}

void draw_cursor_fretboard() {
    if (!fretboard_shown() || playing) return;
    int col = cursor_song_column();
    draw_fretboard(col, next_fretted(col));
}
