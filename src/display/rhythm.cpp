// The rhythm rows under the tab lines and the cursor's duration on the
// bottom border.
#include "display/rhythm.h"

#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "session/session.h"
#include "song/global.h"
#include "song/practice.h"
#include "song/rhythm.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr ushort ATTR_RHYTHM = 11; // bright cyan: apart from the yellow lyric above it

bool shown = false;
std::vector<int> rows_drawn; // the rhythm rows the last draw wrote

bool column_sounds(const Track &t, const Column &c) {
    for (int s = 0; s < t.strings(); s++)
        if (cell_sounds(t, c, s)) return true;
    return false;
}

void blank_row(int row) {
    SetCursorPos(5, (ushort)row, 0);
    WriteCharAtt(' ', ATTR_WHITE, (ushort)(screen.cols - 10), 0);
}

} // namespace

bool rhythm_row_shown() {
    return shown;
}

int rhythm_rows() {
    return shown ? 1 : 0;
}

bool update_rhythm_row() {
    const int mode = practice.rhythm_row;
    bool on =
        display == DISPLAY_TAB &&
        (mode == RHYTHM_ROW_ALWAYS || (mode == RHYTHM_ROW_TALL && screen.rows > SCREEN_ROWS)) &&
        song_has_durations(edited_song());
    bool changed = on != shown;
    shown = on;
    return changed;
}

void forget_rhythm_rows() {
    rows_drawn.clear();
}

void draw_rhythm_rows() {
    for (int row : rows_drawn) blank_row(row);
    rows_drawn.clear();
    if (!shown) return;
    const Song &song = edited_song();
    const Track &t = song.track();
    for (int i = 0, lines = tab_lines_shown(); i < lines; i++) {
        const int row = tab_7th_row(i) + off_lyric() + 1;
        const int line = cur_Tab_line + i;
        blank_row(row);
        rows_drawn.push_back(row);
        for (int k = 0, cells = cells_in_line(line); k < cells; k++) {
            const Column &c = song.at(line_columns() * line + k);
            const Duration &d = c.duration;
            if (!d.is_set() || c.is_bar()) continue;
            const int x = cell_start_col(k);
            char letter = duration_letter(d.value);
            if (!column_sounds(t, c)) letter = (char)(letter - 'A' + 'a'); // a rest
            if (d.tuplet() && d.tuplet_n < 10) {
                SetCursorPos((ushort)(x + 1), (ushort)row, 0);
                WriteCharAtt('0' + d.tuplet_n, ATTR_RHYTHM, 1, 0);
            }
            SetCursorPos((ushort)(x + 2), (ushort)row, 0);
            WriteCharAtt((uint8_t)letter, ATTR_RHYTHM, 1, 0);
            if (d.dots) {
                SetCursorPos((ushort)(x + 3), (ushort)row, 0);
                WriteCharAtt(d.dots == 1 ? '.' : ':', ATTR_RHYTHM, 1, 0);
            }
        }
    }
}

namespace {

// The places of the bottom border the words may take, as columns from..to
// inclusive, and the one the last draw took (-1: none).
struct Slot {
    int from, to;
};
int slot_drawn_from = -1, slot_drawn_to = -1, slot_drawn_row = -1;

// The border back where the words stood, but for a border note over it.
void restore_slot() {
    if (slot_drawn_from < 0) return;
    const int from = std::max(slot_drawn_from, border_note_end());
    if (from <= slot_drawn_to) {
        SetCursorPos((ushort)from, (ushort)slot_drawn_row, 0);
        WriteCharAtt(205, ATTR_WHITE, (ushort)(slot_drawn_to - from + 1), 0);
    }
    slot_drawn_from = -1;
}

} // namespace

void show_cursor_rhythm() {
    const int row = bottom_row(23);
    const Song &song = edited_song();
    const int col = cursor_song_column();
    if (display != DISPLAY_TAB || !song_has_durations(song) || col < 0 || col >= song.size()) {
        // Only what this drew goes: a song without durations keeps its border.
        if (slot_drawn_from >= 0 && slot_drawn_row == row) restore_slot();
        slot_drawn_from = -1;
        return;
    }
    std::vector<Slot> slots;
    // The track label's place, free on a one-track song; a border note
    // left of the mode stands over it until the next key.
    if (song.track_count() < 2 && !border_note_end()) slots.push_back({21, 48});
    if (tuning_note(song.track().tuning).empty()) slots.push_back({61, 74});
    if (screen.cols - 6 >= 78) slots.push_back({76, screen.cols - 6});
    const Column &c = song.at(col);
    std::string value = c.is_bar()            ? ""
                        : c.duration.is_set() ? duration_label(c.duration)
                                              : "(" + duration_label(grid_duration(song)) + ")";
    std::string bar = bar_length_label(bar_length(song, col));
    std::string both = value.empty() ? bar : bar.empty() ? value : value + "  " + bar;
    if (slot_drawn_row == row) restore_slot();
    slot_drawn_from = -1;
    if (both.empty()) return;
    for (const std::string &text : {both, value}) {
        if (text.empty()) continue;
        for (const Slot &s : slots) {
            if ((int)text.size() + 2 > s.to - s.from + 1) continue;
            std::string shown_text = " " + text + " ";
            SetCursorPos((ushort)s.from, (ushort)row, 0);
            WriteStringAtt(shown_text.c_str(), ATTR_YELLOW, 0);
            // The rest of the place is border.
            const int after = s.from + (int)shown_text.size();
            if (after <= s.to) {
                SetCursorPos((ushort)after, (ushort)row, 0);
                WriteCharAtt(205, ATTR_WHITE, (ushort)(s.to - after + 1), 0);
            }
            slot_drawn_from = s.from;
            slot_drawn_to = s.to;
            slot_drawn_row = row;
            return;
        }
    }
}
