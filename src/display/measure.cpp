// Measure bars: their drawing, and the bar the cursor's column takes.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "song/columns.h"
#include "song/global.h"

// Draws measure bars and, separately, records them in the song. CalMeasure turns a screen position
// in the current view into a bar kind and place, then hands it to PutMeasure or, for lower staff
// lines, to put_staff_bar. RecordMeasure takes the cursor's song column instead and draws nothing,
// so neither step does the other's work.
void put_staff_bar(short x, int top) {
    for (int row = top; row <= top + 15; row++) {
        SetCursorPos(x, row, 0);
        WriteCharAtt(179, ATTR_WHITE, 1, 0);
    }
}

void PutMeasure(short dis, short x, short y) {
    ushort top, bottom;
    switch (dis) {
    case 5:
        top = 194, bottom = 193;
        break;
    case 20:
        top = 218, bottom = 192;
        break;
    case 25:
        top = 191, bottom = 217;
        break;
    case 10:
        put_staff_bar(x, 4);
        return;
    default:
        return;
    }
    // The lowest string's row: with 6 strings and y = 5 it is 10, so the loop fills rows 6 to 9
    // between the end pieces.
    const int low = y + tab_strings() - 1;
    SetCursorPos(x, y, 0);
    WriteCharAtt(top, ATTR_WHITE, 1, 0);
    for (int row = y + 1; row < low; row++) {
        SetCursorPos(x, row, 0);
        WriteCharAtt(179, ATTR_WHITE, 1, 0);
    }
    SetCursorPos(x, low, 0);
    WriteCharAtt(bottom, ATTR_WHITE, 1, 0);
}

void CalMeasure(short x, short y) {
    if (display != DISPLAY_TAB) {
        int line = shown_staff_index(y);
        // PutMeasure's staff bar is fixed to start at row 4, so a staff line below the first
        // passes its own top row.
        if (display == DISPLAY_STAFF && line > 0)
            put_staff_bar(x, staff_top_row(line) + 1);
        else
            PutMeasure(display, x, 3);
        return;
    }
    // The tab line shown whose strings hold row y.
    int line = shown_tab_index(y);
    int off = y - tab_7th_row(line);
    bool on_strings = y >= TAB_UPPER_TOP_ROW && off >= OFF_TOP_STRING && off <= off_low_string();
    short top = (short)(tab_7th_row(line) + OFF_TOP_STRING);
    if (x <= 9) {
        if (on_strings) PutMeasure(20, 6, top);
    } else if (x < last_cell_col()) {
        if (on_strings) PutMeasure(5, x, top);
    } else if (on_strings) {
        PutMeasure(25, (short)line_end_col(), top);
    } else {
        // Between two lines (the lyric and gap rows above a line, and its
        // 7th line) the closing bar is that lower line's.
        int below = off >= off_lyric() ? line + 1 : line;
        bool between = off >= off_lyric() || off == -1 || off == OFF_7TH;
        // Rows above the first line give below = 0 and rows under the last give tab_lines_shown();
        // neither has a lower line to close.
        if (between && below >= 1 && below < tab_lines_shown())
            PutMeasure(25, (short)line_end_col(), (short)(tab_7th_row(below) + OFF_TOP_STRING));
    }
}

void RecordMeasure() {
    mark_bar(cursor_song_column(), display != DISPLAY_TAB);
}
