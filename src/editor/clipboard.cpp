// Copy, cut and paste of song columns. A column goes with all that belongs
// to it (frets, pitches, bar, lyric and 7th line), through song/columns.
#include "editor/clipboard.h"

#include "console/asm.h"
#include "console/backend.h"
#include "console/message.h"
#include "console/term_render.h"
#include "display/graph.h"
#include "editor/navigate.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "formats/webtab.h"
#include "song/columns.h"
#include "song/global.h"

#include <vector>

namespace {

std::vector<Column> clipboard;

// The selection as a web tab on the system clipboard too, so it pastes into
// other programs (over SSH as well: the terminal holds the clipboard).
void copy_out(int first, int last) {
    Backend *b = current_backend();
    if (!b) return;
    std::vector<unsigned char> image = web_tab_image(first, last);
    if (image.size() > OSC52_MAX_TEXT) {
        set_border_note("Too long for the system clipboard: copied for Alt+V only");
        return;
    }
    b->clipboard(std::string(image.begin(), image.end()));
}

} // namespace

void copy_selection() {
    if (!session().selection.active()) return;
    clipboard = read_columns(session().selection.first,
                             session().selection.last - session().selection.first + 1);
    copy_out(session().selection.first, session().selection.last);
}

void cut_selection() {
    if (!session().selection.active()) return;
    int first = session().selection.first;
    copy_selection();
    delete_columns(first, (int)clipboard.size());
    clear_selection();
    goto_song_column(first);
    Setup_Page();
}

void empty_clipboard() {
    clipboard.clear();
}

void paste_columns() {
    if (clipboard.empty()) return;
    if (!insert_columns(column_under_cursor(), clipboard)) {
        message_wait(6, bottom_row(23), "Not enough room to paste!");
    }
    Setup_Page();
}
