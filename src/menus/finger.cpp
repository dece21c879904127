// Tools/Finger: the selection (or the whole song) fingered anew as one
// passage, with the weights of passage.prf.
#include "console/message.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "menus/menus.h"
#include "song/global.h"
#include "song/passage_prefs.h"
#include "voicing/passage.h"
#include "voicing/transpose.h"

#include <algorithm>

namespace {

int range_first = -1, range_last = -1;

} // namespace

void set_finger_range(int first, int last) {
    range_first = first;
    range_last = last;
}

bool Finger_Passage() {
    int extent = edited_song().used();
    int first = 0, end = extent;
    if (range_first >= 0 && range_last >= range_first) {
        first = range_first;
        end = std::min(range_last + 1, extent);
    }
    bool from_tab = display == DISPLAY_TAB;
    Song &song = edited_song();
    // Something to finger: a fret in the tab view, a pitch in the staff.
    bool any = false;
    for (int c = first; c < end && !any; c++) {
        const Column &col = song.at(c);
        any = from_tab
                  ? std::any_of(col.tab, col.tab + 6, is_fret)
                  : std::any_of(col.pitch, col.pitch + 5, [](short p) { return p < BAR_REMOVED; });
    }
    if (!any) {
        message_wait(5, bottom_row(24), "No notes Loaded.");
        return false;
    }
    PassageWeightsRead prefs = read_passage_weights();
    // The first line it could not take; the fingering goes on without it.
    if (!prefs.errors.empty())
        message_wait(6, bottom_row(23), "passage.prf %.60s", prefs.errors.front().c_str());
    VoicingReport report;
    report.unplayable = finger_song(song, first, end, from_tab, prefs.weights, search_limits());
    display = DISPLAY_TAB;
    tell_voicing(report);
    return true;
}
