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
#include "song/passage_prefs.h"
#include "song/tuning.h"
#include "voicing/passage.h"

#include <vector>

namespace {

std::vector<Column> clipboard;
// The instrument the columns were copied from: its strings and tuning
// say what the frets sound when they go into a track of other strings.
Instrument clipboard_from;

// The clipboard's columns for a track of `into`'s strings: the same
// columns for the same string count; otherwise each column's notes by
// their pitch, fingered anew for the target's strings as one passage
// (as Tools/Finger fingers), its bar, space, pitches and text kept.
std::vector<Column> columns_for(const Instrument &into) {
    if (into.strings() == clipboard_from.strings()) return clipboard;
    std::vector<std::vector<int>> pitches;
    for (const Column &c : clipboard) {
        std::vector<int> p;
        if (c.kind() == ColumnKind::Notes)
            for (int s = 0; s < clipboard_from.strings(); s++)
                if (is_fret(c.fret(s)))
                    p.push_back(c.fret(s) + open_string_pitch(clipboard_from, s));
        pitches.push_back(std::move(p));
    }
    std::vector<int> open;
    for (int s = 0; s < into.strings(); s++) open.push_back(open_string_pitch(into, s));
    PassageFingering f =
        finger_passage(pitches, open, read_passage_weights().weights, search_limits());
    std::vector<Column> out;
    for (size_t i = 0; i < clipboard.size(); i++) {
        Column c = clipboard[i];
        ColumnKind kind = c.kind();
        short fill = kind == ColumnKind::Bar     ? BAR_MARK
                     : kind == ColumnKind::Space ? SPACE_MARK
                                                 : NO_NOTE;
        for (int s = 0; s < MAX_STRINGS; s++)
            c.set_fret(s, s < std::max(into.strings(), 6) ? fill : NO_NOTE);
        for (const NotePlace &np : f.notes[i])
            if (np.string >= 0) c.set_fret(np.string, (short)np.fret);
        out.push_back(c);
    }
    return out;
}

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

void copy_selection(const Session &s) {
    const Selection &sel = s.selection;
    if (!sel.active()) return;
    clipboard = read_columns(sel.first, sel.last - sel.first + 1);
    clipboard_from = s.song.track().instrument();
    copy_out(sel.first, sel.last);
}

void cut_selection(Session &s) {
    if (!s.selection.active()) return;
    int first = s.selection.first;
    copy_selection(s);
    delete_columns(first, (int)clipboard.size());
    clear_selection(s);
    goto_song_column(first);
    Setup_Page();
}

void empty_clipboard() {
    clipboard.clear();
}

void paste_columns() {
    if (clipboard.empty()) return;
    if (!insert_columns(column_under_cursor(), columns_for(edited_song().track()))) {
        message_wait(6, bottom_row(23), "Not enough room to paste!");
    }
    Setup_Page();
}
