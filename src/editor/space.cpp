// The S key: opens a space in the cursor's column of the view shown.
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "song/columns.h"
#include "song/global.h"

void PutSpace() {
    if (display != DISPLAY_TAB && display != DISPLAY_STAFF) return;
    int n = cursor_song_column();
    if (display == DISPLAY_TAB) {
        insert_tab_column(n);
        Print_Tab();
    } else {
        insert_staff_column(n);
        Print_Staff();
    }
}
