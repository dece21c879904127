// The A key: names the chord the cursor's column sounds, on the bottom
// border, the likeliest name first and the other readings after it.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "menus/menus.h"
#include "song/global.h"
#include "song/tuning.h"
#include "voicing/chord_names.h"

#include <cstring>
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

namespace {

// The spellings offered for a column by A, and the one kept last.
int offered_col = -1;
std::vector<ChordName> offered_names;
size_t offered = 0;

// The chord name of column col of the edited track; false when the table
// of marks is full.
bool set_chord_name(int col, const std::string &name) {
    Column *c = edited_song().edit(col);
    if (!c) return false;
    ColumnMarks m = c->marks();
    m.chord = name;
    return c->set_marks(m);
}

constexpr int MARKS_COL = 8, MARKS_ROW = 2, MARKS_WIDTH = 40; // on the frame's top border
constexpr size_t CHORD_TYPED_MAX = 20;

} // namespace

void name_cursor_chord(bool again) {
    const int col = cursor_song_column();
    std::vector<ChordName> names = name_chord(column_notes(col));
    if (!again || col != offered_col || names.empty() || names != offered_names) {
        set_border_note("%s", chord_names_note(col).c_str());
        offered_col = names.empty() ? -1 : col;
        offered_names = names;
        offered = names.size() - 1; // the next A keeps the first
        return;
    }
    offered = (offered + 1) % names.size();
    if (!set_chord_name(col, names[offered].name)) {
        set_border_note("The song holds as many different marks as it can");
        return;
    }
    set_border_note("Chord name: %s (A: the next spelling)", names[offered].name.c_str());
}

void type_cursor_chord() {
    const int col = cursor_song_column();
    std::string text = edited_song().at(col).marks().chord;
    const int row = bottom_row(23);
    const char *prompt = " Chord name: ";
    const int at = 6 + (int)strlen(prompt);
    while (true) {
        SetCursorPos(6, row, 0);
        WriteStringAtt(prompt, ATTR_YELLOW, 0);
        std::string shown =
            text.size() > CHORD_TYPED_MAX ? text.substr(text.size() - CHORD_TYPED_MAX) : text;
        SetCursorPos((ushort)at, row, 0);
        WriteStringAtt(shown.c_str(), ATTR_YELLOW, 0);
        WriteCharAtt(' ', ATTR_YELLOW, (ushort)(CHORD_TYPED_MAX + 1 - shown.size()), 0);
        SetCursorPos((ushort)(at + (int)shown.size()), row, 0);
        cursor(1);
        ushort key = GetKey();
        if (key == KEY_ESC) return;
        if (key == KEY_ENTER) break;
        if (key == KEY_BACKSPACE) {
            if (!text.empty()) text.pop_back();
        } else if (key >= 33 && key <= 126 && text.size() < MARK_TEXT_BYTES) {
            text += (char)key; // chord names have no spaces
        }
    }
    if (!set_chord_name(col, text))
        set_border_note("The song holds as many different marks as it can");
}

std::string marks_label(const ColumnMarks &m) {
    std::string s;
    auto add = [&](const std::string &t) {
        if (t.empty()) return;
        if (!s.empty()) s += ' ';
        s += t;
    };
    if (m.repeat_close) add(":|x" + std::to_string(m.repeat_close));
    if (m.repeat_open) add("|:");
    add(endings_text(m.endings));
    add(m.section);
    if (m.tempo) add("=" + std::to_string(m.tempo));
    if (m.beats) add(std::to_string(m.beats) + "/" + std::to_string(m.beat_type));
    if (m.segno) add("Segno");
    if (m.coda) add("Coda");
    if (m.fine) add("Fine");
    if (m.to_coda) add("To Coda");
    add(jump_text(m.jump));
    return s;
}

void show_cursor_marks() {
    if (display != DISPLAY_TAB) return;
    const Song &song = edited_song();
    const int col = cursor_song_column();
    std::string text = song.at(col).marks().chord;
    // Else what the Bar dialog would edit: the bar at or before the cursor.
    if (text.empty()) text = marks_label(song_marks(song, bar_dialog_column(song, col)));
    SetCursorPos(MARKS_COL, MARKS_ROW, 0);
    if (text.empty()) {
        WriteCharAtt(205, ATTR_WHITE, MARKS_WIDTH, 0);
        return;
    }
    text = " " + text.substr(0, MARKS_WIDTH - 2) + " ";
    WriteStringAtt(text.c_str(), ATTR_YELLOW, 0);
    if ((int)text.size() < MARKS_WIDTH)
        WriteCharAtt(205, ATTR_WHITE, (ushort)(MARKS_WIDTH - (int)text.size()), 0);
}
