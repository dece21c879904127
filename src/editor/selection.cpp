// The selection's state, and its reverse video.
#include "editor/selection.h"

#include "console/asm.h"
#include "display/geometry.h"
#include "song/global.h"

// Resets the selection's state, and marks an active one by recolouring cells already on the
// screen: show_selection picks the rows, reverse_line the columns, reverse_cell the colours.
// Clearing redraws nothing, so the marks stay until the page is drawn again.
void clear_selection(Session &s) {
    s.selection = Selection{};
}

void clear_selection() {
    clear_selection(session());
}

namespace {

// Black on the cell's own colour. Cells already on a coloured background
// are left alone, so showing twice changes nothing.
void reverse_cell(int col, int row) {
    uint8_t a = screen.attr[row][col];
    // Black text is skipped too: it would turn black on black.
    if ((a & 0x70) != 0 || (a & 0x07) == 0) return;
    // The bright bit is lost: 0x0E becomes 0x60, which the test above then skips.
    set_cell_attr(col, row, (uint8_t)((a & 0x07) << 4));
}

void reverse_line(const Selection &sel, int line, int top, int bottom) {
    const int w = line_columns();
    for (int k = 0; k < w; k++) {
        int col = w * line + k;
        // Both ends of the selection are included.
        if (col < sel.first || col > sel.last || col >= page_columns()) continue;
        for (int row = top; row <= bottom; row++)
            for (int x = cell_start_col(k); x < cell_start_col(k) + 3; x++) reverse_cell(x, row);
    }
}

} // namespace

void show_selection(const Session &s) {
    const Selection &sel = s.selection;
    if (!sel.active()) return;
    if (display == DISPLAY_TAB) {
        for (int i = 0; i < tab_lines_shown(); i++)
            reverse_line(sel, cur_Tab_line + i, tab_7th_row(i) + OFF_7TH,
                         tab_7th_row(i) + off_lyric());
    } else if (display == DISPLAY_STAFF) {
        for (int i = 0; i < staff_lines_shown(); i++)
            reverse_line(sel, cur_Sta_line + i, staff_top_row(i),
                         staff_top_row(i) + STAFF_LYRIC_OFF);
    }
}
