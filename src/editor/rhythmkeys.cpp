// The rhythm keys: a column's (or the selection's) value, dots and
// tuplet, a tie to the column before, a rest; and the duration a typed
// column takes once the song has durations.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"
#include "song/rhythm.h"

#include <algorithm>
#include <functional>

namespace {

// The columns a key changes: those of `sel` when it is active, else the
// cursor's; a bar takes no time, so it takes no duration either.
std::vector<int> target_columns(const Selection &sel) {
    std::vector<int> cols;
    const int end = page_columns();
    if (sel.active()) {
        for (int c = sel.first; c <= sel.last && c < end; c++)
            if (!read_column(c).is_bar()) cols.push_back(c);
        return cols;
    }
    int c = cursor_song_column();
    if (c >= 0 && c < end && !read_column(c).is_bar()) cols.push_back(c);
    return cols;
}

// Each column's duration through `step`, from what the column lasts now.
// A step that gives no duration (past the 64th or the whole) for any
// column changes none: the selection keeps its proportions.
void change_durations(const Selection &sel, const std::function<Duration(Duration)> &step,
                      const char *refused) {
    std::vector<int> cols = target_columns(sel);
    if (cols.empty()) {
        int c = cursor_song_column();
        if (c >= 0 && c < page_columns()) set_border_note("A bar takes no time");
        return;
    }
    const Song &song = edited_song();
    std::vector<Duration> next;
    for (int c : cols) {
        Duration d = step(base_duration(song, c));
        if (!d.is_set() || !d.valid()) {
            set_border_note("%s", refused);
            return;
        }
        next.push_back(d);
    }
    for (size_t i = 0; i < cols.size(); i++) {
        Column k = read_column(cols[i]);
        k.duration = next[i];
        write_column(cols[i], k);
    }
}

// D then a value: 1, 2, 4, 8, 16, 32 or 64. A key that makes none is a
// key of its own, as after a fret's first digit.
void set_value_key(const Selection &sel) {
    int value = 0;
    ushort k = GetKey();
    switch (k) {
    case '2':
    case '4':
    case '8':
        value = k - '0';
        break;
    case '1':
    case '3':
    case '6': {
        // 1 is a whole unless a 6 follows; 3 and 6 wait for 2 and 4.
        ushort e = GetKey();
        const ushort second = k == '1' ? '6' : k == '3' ? '2' : '4';
        if (e == second) {
            value = k == '1' ? 16 : k == '3' ? 32 : 64;
        } else if (k == '1') {
            value = 1;
            unget_key((short)e);
        } else {
            unget_key((short)e);
            set_border_note("D takes 1, 2, 4, 8, 16, 32 or 64");
            return;
        }
        break;
    }
    default:
        unget_key((short)k);
        set_border_note("D takes 1, 2, 4, 8, 16, 32 or 64");
        return;
    }
    change_durations(
        sel, [value](Duration) { return plain_value(value); }, "");
}

// R: the cursor's column a rest, its notes cleared in the view shown.
void rest_key() {
    std::vector<int> cols = target_columns(Selection{});
    if (cols.empty()) {
        if (valid_column(cursor_song_column())) set_border_note("A bar takes no time");
        return;
    }
    const int c = cols[0];
    Column k = read_column(c);
    k.duration = base_duration(edited_song(), c);
    if (display == DISPLAY_TAB) {
        for (int s = 0; s < MAX_STRINGS; s++) k.set_fret(s, NO_NOTE);
        k.tie = k.ring = k.held = 0;
        k.hold = {};
    } else {
        for (short &p : k.pitch) p = NO_NOTE;
    }
    write_column(c, k);
}

// The column before c that takes time (bars are passed over: a tie goes
// across a bar line), -1 for none.
int column_before(int c) {
    for (int b = c - 1; b >= 0; b--)
        if (!read_column(b).is_bar()) return b;
    return -1;
}

// L: the cursor's string note tied to (or loosed from) that string's note
// of the column before; the tied note is the same fret.
void tie_key() {
    const int s = cursor_string();
    std::vector<int> cols = target_columns(Selection{});
    if (display != DISPLAY_TAB || s < 0 || cols.empty()) return;
    const int c = cols[0];
    Column k = read_column(c);
    if (k.tie >> s & 1) {
        k.tie = (unsigned char)(k.tie & ~(1u << s));
        write_column(c, k);
        return;
    }
    int b = column_before(c);
    short from = b >= 0 ? read_column(b).fret(s) : NO_NOTE;
    if (!is_fret(from)) {
        set_border_note("No note to tie to on this string");
        return;
    }
    k.set_fret(s, from);
    k.tie = (unsigned char)(k.tie | (1u << s));
    if (!k.duration.is_set()) {
        Duration d = carried_duration(edited_song(), c);
        if (d.is_set()) k.duration = d;
    }
    write_column(c, k);
}

} // namespace

bool is_rhythm_key(short k) {
    if (is_text_row(y_cor)) return false;
    switch (k) {
    case 'D':
    case 'd':
    case '<':
    case '>':
    case '.':
    case '/':
    case 'L':
    case 'l':
    case 'R':
    case 'r':
        return true;
    default:
        return false;
    }
}

bool rhythm_key_keeps_selection(short k) {
    return is_rhythm_key(k) && k != 'L' && k != 'l' && k != 'R' && k != 'r';
}

void rhythm_key(const Session &s, short k) {
    const Selection &sel = s.selection;
    switch (k) {
    case 'D':
    case 'd':
        set_value_key(sel);
        break;
    case '<':
        change_durations(sel, halved, "The shortest value is a 64th");
        break;
    case '>':
        change_durations(sel, doubled, "The longest value is a whole note");
        break;
    case '.':
        change_durations(sel, next_dots, "");
        break;
    case '/':
        change_durations(sel, next_tuplet, "");
        break;
    case 'L':
    case 'l':
        tie_key();
        break;
    case 'R':
    case 'r':
        rest_key();
        break;
    default:
        return;
    }
    if (display == DISPLAY_TAB)
        Print_Tab();
    else
        Print_Staff();
}

void carry_duration(int col) {
    if (!valid_column(col)) return;
    Column k = read_column(col);
    if (k.duration.is_set() || k.is_bar()) return;
    Duration d = carried_duration(edited_song(), col);
    if (!d.is_set()) return;
    k.duration = d;
    write_column(col, k);
}
