// The staff view: staff lines of line_columns() song columns (22 on a page
// 80 wide) as a treble staff of
// text rows, notes as letters on their pitch's row, sharps told apart from
// naturals only by the red colour of their cell.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "song/global.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr short TOP_PITCH = 35;
// Pitch 6 (A#) is the lowest of the staff proper; a natural typed on row 20
// stores 5 (A), which shares that row, so it is drawn as well: a note just
// entered must never be invisible.
constexpr short LOW_PITCH = 5;
constexpr short NOT_HERE = 100; // Print_Note: the row's pitch is not in this cell

// Rows below the first staff line's of the line being drawn.
int row_shift = 0;

const char *const NOTE_FORM[12] = {"--E", "--F", "--F", "--G", "--G", "--A",
                                   "--A", "--B", "--C", "--C", "--D", "--D"};

// The staff line being drawn.
int drawn_line = 0;

int first_column_shown() {
    return line_columns() * drawn_line;
}

// Cells of the line shown that lie inside the song: line_columns(), fewer
// on the page's last line.
int columns_shown() {
    return cells_in_line(drawn_line);
}

// A red mark belongs to a sharp of the cell's column. Columns that moved
// (deletion, space insertion) would leave marks behind on the naturals now
// standing there, and removal would then aim at the wrong pitch; so the
// marks are taken off here and the drawing below sets them again.
void clear_red_marks() {
    int cells = columns_shown();
    for (int row = STAFF_TOP_ROW + row_shift; row < STAFF_LYRIC_ROW + row_shift; row++)
        for (int k = 0; k < cells; k++) {
            SetCursorPos(cell_start_col(k) + 2, row, 0);
            if (GetCursorAttribute(0) == ATTR_RED)
                WriteCharAtt(GetCursorCharacter(0), ATTR_WHITE, 1, 0);
        }
}

void draw_pitch_rows() {
    short line = 2;
    short sharp = 0;
    int first = first_column_shown();
    int cells = columns_shown();
    const Song &song = edited_song();
    for (short p = TOP_PITCH; p >= LOW_PITCH; p--) {
        SetCursorPos(TEXT_FIRST_COL, line + 1 + row_shift, 0);
        for (int k = 0; k < cells; k++) {
            short col = (short)cell_start_col(k);
            bool found = false;
            for (short slot : song.at(first + k).pitch)
                if (slot == p) {
                    Print_Note(p, line, sharp, col);
                    found = true;
                }
            if (!found) Print_Note(NOT_HERE, line, sharp, col);
        }
        sharp = Find_Sharp(p);
        if (sharp != 1) line++;
    }
}

void draw_bars() {
    int first = first_column_shown();
    int cells = columns_shown();
    for (int k = 0; k < cells; k++)
        if (edited_song().at(first + k).is_staff_bar())
            put_staff_bar((short)(cell_start_col(k) + 2), STAFF_TOP_ROW + 1 + row_shift);
}

void draw_lyric() {
    int chars = COLUMN_TEXT * columns_shown();
    for (int i = 0; i < chars; i++) {
        int index = line_chars() * drawn_line + i;
        SetCursorPos(TEXT_FIRST_COL + i, STAFF_LYRIC_ROW + row_shift, 0);
        WriteCharAtt((uint8_t)Lyric.get(index), ATTR_YELLOW, 1, 0);
    }
}

} // namespace

void Print_Staff() {
    HideMouse();
    cursor(0);
    char text[24];
    SetCursorPos(9, bottom_row(23), 0);
    snprintf(text, sizeof text, "Line: %d", cur_Sta_line + 1);
    WriteStringAtt(text, ATTR_YELLOW, 0);
    if (cur_Sta_line >= 0 && cur_Sta_line <= last_staff_line()) {
        for (int i = 0; i < staff_lines_shown(); i++) {
            drawn_line = cur_Sta_line + i;
            row_shift = staff_top_row(i) - STAFF_TOP_ROW;
            clear_red_marks();
            draw_pitch_rows();
            draw_bars();
            draw_lyric();
        }
        drawn_line = row_shift = 0;
    }
    SetCursorPos(x_cor, y_cor, 0);
    MakeMouse();
    cursor(1);
}

void Print_Note(short note, short line, short sharp, short col) {
    enum { LINE, LEDGER, SPACE } kind;
    if (line == 3 || line == 5 || line == 17)
        kind = LEDGER;
    else
        kind = line % 2 ? LINE : SPACE;

    if (note == NOT_HERE) {
        // A natural that shares its row was drawn in the sharp's pass.
        if (sharp == 1) return;
        con_puts(kind == LINE ? "---" : kind == LEDGER ? " - " : "   ");
        return;
    }
    int n = abs(note) % 12;
    if (sharp == 0) {
        SetCursorPos(col + 2, line + 1 + row_shift, 0);
        setcar();
    }
    if (kind == LINE) {
        SetCursorPos(col, line + 1 + row_shift, 0);
        con_puts(NOTE_FORM[n]);
    } else {
        SetCursorPos(col + 2, line + 1 + row_shift, 0);
        con_printf("%c", NOTE_FORM[n][2]);
    }
}

short Find_Sharp(short num) {
    switch ((num % 12 + 12) % 12) {
    case 1:
    case 8:
        return 2;
    case 0:
    case 3:
    case 5:
    case 7:
    case 10:
        return 0;
    default:
        return 1;
    }
}

void setcar() {
    WriteCharAtt(' ', ATTR_RED, 1, 0);
}
