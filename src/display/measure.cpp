// Measure bars: their drawing, and the bar the cursor's column takes.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "song/columns.h"
#include "song/global.h"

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
        for (int row = 4; row <= 19; row++) {
            SetCursorPos(x, row, 0);
            WriteCharAtt(179, ATTR_WHITE, 1, 0);
        }
        return;
    default:
        return;
    }
    SetCursorPos(x, y, 0);
    WriteCharAtt(top, ATTR_WHITE, 1, 0);
    for (int row = y + 1; row <= y + 4; row++) {
        SetCursorPos(x, row, 0);
        WriteCharAtt(179, ATTR_WHITE, 1, 0);
    }
    SetCursorPos(x, y + 5, 0);
    WriteCharAtt(bottom, ATTR_WHITE, 1, 0);
}

void CalMeasure(short x, short y) {
    if (display != DISPLAY_TAB) {
        PutMeasure(display, x, 3);
        return;
    }
    bool upper = y >= 5 && y <= 10;
    bool lower = y >= 14 && y <= 19;
    if (x <= 9) {
        if (upper) PutMeasure(20, 6, 5);
        if (lower) PutMeasure(20, 6, 14);
    } else if (x < 72) {
        if (upper) PutMeasure(5, x, 5);
        if (lower) PutMeasure(5, x, 14);
    } else {
        if (upper) PutMeasure(25, 73, 5);
        if (lower || (y >= 11 && y <= 13)) PutMeasure(25, 73, 14);
    }
}

void RecordMeasure() {
    mark_bar(cursor_song_column(), display != DISPLAY_TAB);
}
