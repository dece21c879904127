// The A key: names the chord the cursor's column sounds, on the bottom
// border, the likeliest name first and the other readings after it.
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "song/global.h"
#include "song/tuning.h"
#include "voicing/chord_names.h"

#include <string>
#include <vector>

namespace {

// The MIDI notes of song column col as the view shown holds them: the
// tab's frets through the song's tuning and capo, or the staff's pitches.
std::vector<int> column_notes(int col) {
    std::vector<int> notes;
    const Song &song = edited_song();
    if (col < 0 || col >= song.size()) return notes;
    const Column &c = song.at(col);
    if (display == DISPLAY_TAB) {
        for (int s = 0; s < song.track().strings(); s++)
            if (is_fret(c.fret(s))) notes.push_back(sounding_note(song.track(), s, c.fret(s)));
    } else {
        for (short p : c.pitch)
            if (p >= 0 && p < BAR_REMOVED) notes.push_back(p + PITCH_ZERO_MIDI); // not a mark
    }
    return notes;
}

} // namespace

std::string chord_names_note(int col) {
    std::vector<ChordName> names = name_chord(column_notes(col));
    if (names.empty()) return "No chord to name in this column";
    // The likeliest first; the border cuts a long note after a whole name.
    std::string note = "Chord: " + names[0].name;
    for (size_t i = 1; i < names.size() && i < 8; i++) note += ", " + names[i].name;
    return note;
}

void name_cursor_chord() {
    set_border_note("%s", chord_names_note(cursor_song_column()).c_str());
}
