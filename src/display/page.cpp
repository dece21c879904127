// The editor's page: menu bar, frame, file name, and the tab view.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "song/columns.h"
#include "song/global.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char MENU_BAR[] = " File   Display   Tools   Preferences"
                        "                                           ";
static_assert(sizeof MENU_BAR - 1 == 80, "the menu bar fills row 0");

// One tab cell: frets right-aligned on the cursor column, everything else a
// string line. Negative values (only an import can store them) show as an
// empty cell.
void draw_tab_cell(short v, int x, int row) {
    SetCursorPos(x, row, 0);
    if (v >= 0 && v < 10) {
        WriteCharAtt(196, ATTR_WHITE, 2, 0);
        SetCursorPos(x + 2, row, 0);
        WriteCharAtt('0' + v, ATTR_WHITE, 1, 0);
    } else if (v >= 10 && v <= 21) {
        WriteCharAtt(196, ATTR_WHITE, 1, 0);
        SetCursorPos(x + 1, row, 0);
        WriteCharAtt('0' + v / 10, ATTR_WHITE, 1, 0);
        SetCursorPos(x + 2, row, 0);
        WriteCharAtt('0' + v % 10, ATTR_WHITE, 1, 0);
    } else {
        WriteCharAtt(196, ATTR_WHITE, 3, 0);
    }
}

void draw_tab_line(int line, int top_row) {
    clear_stray_cells(LINE_COLUMNS * line, LINE_COLUMNS);
    // Read, not written: drawing changes nothing the history looks at.
    const Song &song = edited_song();
    int cells = cells_in_line(line);
    for (int s = 5; s >= 0; s--) {
        int row = top_row + (5 - s);
        for (int k = 0; k < cells; k++) {
            const Column &c = song.at(LINE_COLUMNS * line + k);
            int x = cell_start_col(k);
            draw_tab_cell(c.tab[s], x, row);
            if (s == 0 && c.tab[0] == BAR_MARK) CalMeasure(x + 2, row);
        }
    }
}

void draw_text_rows(int line, int lyric_row, int seventh_row) {
    int chars = COLUMN_TEXT * cells_in_line(line);
    for (int i = 0; i < chars; i++) {
        int index = LINE_CHARS * line + i;
        SetCursorPos(TEXT_FIRST_COL + i, lyric_row, 0);
        WriteCharAtt((uint8_t)Lyric.get(index), ATTR_YELLOW, 1, 0);
        SetCursorPos(TEXT_FIRST_COL + i, seventh_row, 0);
        WriteCharAtt((uint8_t)_7th.get(index), ATTR_YELLOW, 1, 0);
    }
}

} // namespace

void cursor(short numb) {
    if (numb == 0)
        SetCursorShape(20, 0);
    else
        SetCursorShape(13, 14);
}

namespace {

std::string border_note;
constexpr int NOTE_COL = 6, NOTE_ROW = 23, NOTE_CHARS = 68; // inside the frame's corners

} // namespace

void set_border_note(const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    border_note = buf;
}

bool draw_border_note() {
    if (border_note.empty()) return false;
    // Appended, not joined with +: g++ 12 warns falsely (-Wrestrict) on the
    // joined form in a Release build.
    std::string text(" ");
    text.append(border_note, 0, NOTE_CHARS - 2);
    text += ' ';
    border_note.clear();
    SetCursorPos(NOTE_COL, NOTE_ROW, 0);
    WriteStringAtt(text.c_str(), ATTR_YELLOW, 0);
    return true;
}

void Print_File_Name() {
    if (!fil_name[0]) return;
    // A path from the command line shows its last part, up to the frame.
    const char *slash = strrchr(fil_name, '/');
    SetCursorPos(50, 22, 0);
    con_printf("%.24s", slash && slash[1] ? slash + 1 : fil_name);
}

namespace {

// The frame round the views.
void draw_frame() {
    BoxandBorder(4, 75, 2, 23, ATTR_WHITE, 0);
}

} // namespace

void scroll_staff_to(short line) {
    cur_Sta_line = line;
    draw_frame();
    Print_File_Name(); // the frame's redraw cleared it
    Print_Staff();
}

void Setup_Page() {
    HideMouse();
    SetCursorPos(0, 0, 0);
    WriteCharAtt(177, ATTR_MENU_BAR, 2000, 0);
    WriteStringAtt(MENU_BAR, ATTR_MENU_BAR, 0);
    draw_frame();
    if (display == DISPLAY_TAB)
        Print_Tab();
    else if (display == DISPLAY_STAFF)
        Print_Staff();
    Print_File_Name();
    MakeMouse();
    SetCursorPos(x_cor, y_cor, 0);
}

void Print_Tab() {
    char text[16];
    cursor(0);
    HideMouse();
    BlankCol(6, 5, 20, ATTR_WHITE);
    BlankCol(73, 5, 20, ATTR_WHITE);
    if (cur_Tab_line == 0) PutMeasure(20, 6, 5);
    SetCursorPos(9, 23, 0);
    snprintf(text, sizeof text, "Line: %d", cur_Tab_line + 1);
    WriteStringAtt(text, ATTR_YELLOW, 0);
    SetCursorPos(49, 23, 0);
    WriteStringAtt(run_mode == CHORD_MODE ? "Mode: Chord" : "Mode: Solo ", 5, 0);
    // The border again where a longer number stood.
    int digits = snprintf(nullptr, 0, "%d", page_lines());
    int end = 9 + 6 + digits, from = 9 + (int)strlen(text);
    if (from < end) {
        SetCursorPos(from, 23, 0);
        WriteCharAtt(205, ATTR_WHITE, end - from, 0);
    }
    draw_tab_line(cur_Tab_line, TAB_UPPER_TOP_ROW);
    draw_tab_line(cur_Tab_line + 1, TAB_LOWER_TOP_ROW);
    draw_text_rows(cur_Tab_line, TAB_UPPER_LYRIC_ROW, TAB_UPPER_7TH_ROW);
    draw_text_rows(cur_Tab_line + 1, TAB_LOWER_LYRIC_ROW, TAB_LOWER_7TH_ROW);
    cursor(1);
    MakeMouse();
}
