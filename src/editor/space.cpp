// The S key: opens a space in the cursor's column of the view shown.
#include "console/message.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "song/columns.h"
#include "song/global.h"

void PutSpace() {
    if (display != DISPLAY_TAB && display != DISPLAY_STAFF) return;
    int n = cursor_song_column();
    bool opened = display == DISPLAY_TAB ? insert_tab_column(n) : insert_staff_column(n);
    if (!opened) {
        // The song is as long as a song can be: said as an import that
        // reaches the end says it.
        message_wait(6, bottom_row(23), "Maximum amount of memory reached!!!!");
        Setup_Page();
        return;
    }
    if (display == DISPLAY_TAB)
        Print_Tab();
    else
        Print_Staff();
}
