#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "song/global.h"

namespace {

// Opens column n of a table of `width` cells per column; column 431 drops.
template <int width> void open_column(short (&table)[NUM_COLUMNS][width], int n) {
    for (int j = NUM_COLUMNS - 1; j > n; j--)
        for (int s = 0; s < width; s++) table[j][s] = table[j - 1][s];
    for (int s = 0; s < width; s++) table[n][s] = SPACE_MARK;
}

} // namespace

void PutSpace() {
    if (display != DISPLAY_TAB && display != DISPLAY_STAFF) return;
    int n = cursor_song_column();
    bool inside = n >= 0 && n < NUM_COLUMNS;
    if (display == DISPLAY_TAB) {
        if (inside) open_column(TAB, n);
        Print_Tab();
    } else {
        if (inside) open_column(test_chords, n);
        Print_Staff();
    }
}
