// Staff note entry and removal, and the staff cursor's up and down moves,
// which scroll the staff line at the top and the bottom.
#include "console/asm.h"
#include "console/message.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"

namespace {

constexpr int SLOTS = 5;

// The natural and the sharp of each cursor row, 3 (top) to 21 (lyric row).
// A sharp shares the row of the natural a semitone below it.
constexpr short ROW_NATURAL[] = {34, 32, 31, 29, 27, 25, 24, 22, 20, 19,
                                 17, 15, 13, 12, 10, 8,  7,  5,  3};
constexpr short ROW_SHARP[] = {33, 33, 31, 30, 28, 26, 24, 23, 21, 19,
                               18, 16, 14, 12, 11, 9,  7,  6,  4};
static_assert(sizeof ROW_NATURAL / sizeof ROW_NATURAL[0] == STAFF_LYRIC_ROW - STAFF_TOP_ROW + 1);
static_assert(sizeof ROW_SHARP / sizeof ROW_SHARP[0] == STAFF_LYRIC_ROW - STAFF_TOP_ROW + 1);

// The top row's red note is D# (35), drawn there though no key enters it.
constexpr short TOP_ROW_SHARP = 35;

constexpr ushort RED = ATTR_RED;

bool on_staff_row(int row) {
    return is_staff_row(row);
}

// Rows whose sharp would be a pitch drawn elsewhere (or the natural itself),
// as offsets from a staff line's top row.
bool row_takes_no_sharp(int row) {
    int off = row_in_staff_line(row);
    return off == 0 || off == 2 || off == 6 || off == 9 || off == 13 || off == 16;
}

void refuse(const char *message, short row) {
    message_wait(6, (ushort)bottom_row(row), "%s", message);
    Setup_Page();
}

void insert_pitch(short (&column)[SLOTS], short p) {
    short carried = p;
    for (short &slot : column)
        if (slot > carried) {
            short old = slot;
            slot = carried;
            carried = old;
        }
}

// Neighbour swaps until the column is in order again. After one pitch is
// taken out a single pass does it; a pitch entered twice leaves two holes,
// which a single pass would leave in front of the remaining notes.
void restore_order(short (&column)[SLOTS]) {
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int i = 0; i + 1 < SLOTS; i++)
            if (column[i + 1] < column[i]) {
                short t = column[i];
                column[i] = column[i + 1];
                column[i + 1] = t;
                swapped = true;
            }
    }
}

} // namespace

short add_stff_note(Session &s, short sharp) {
    if (display == DISPLAY_TAB) {
        remove_tab();
        return 0;
    }
    if (display != DISPLAY_STAFF) return 0;
    int x = cursor_song_column();
    int r = y_cor;
    if (x < 0 || x >= page_columns() || !on_staff_row(r)) return 0;

    // Marks fill a column too: a bar or an opened space takes no note.
    if (test_chords[x][SLOTS - 1] != NO_NOTE) {
        refuse("Can't have more then 5 notes per chord!", 23);
        return 0;
    }
    short p;
    if (sharp == 0) {
        p = ROW_NATURAL[row_in_staff_line(r)];
    } else if (row_takes_no_sharp(r)) {
        refuse("Can't have a sharp for that note!", 22);
        return 0;
    } else {
        p = ROW_SHARP[row_in_staff_line(r)];
    }
    if (x > s.num_chords) s.num_chords = (short)x;
    short column[SLOTS];
    test_chords[x].copy_to(column);
    insert_pitch(column, p);
    test_chords[x].assign(column);
    Print_Staff();
    return 0;
}

void remove_staff(Session &s) {
    // The cell's colour is the only record of which of the row's two
    // pitches the user is pointing at.
    SetCursorPos(x_cor, y_cor, 0);
    bool red = GetCursorAttribute(0) == RED;
    if (display != DISPLAY_STAFF) return;
    int x = cursor_song_column();
    int r = y_cor;
    if (x < 0 || x >= page_columns() || !on_staff_row(r)) return;
    short p;
    if (!red)
        p = ROW_NATURAL[row_in_staff_line(r)];
    else if (row_in_staff_line(r) == 0)
        p = TOP_ROW_SHARP;
    else
        p = ROW_SHARP[row_in_staff_line(r)];

    short column[SLOTS];
    test_chords[x].copy_to(column);
    if (column[0] == NO_NOTE || column[0] == SPACE_MARK) {
        delete_staff_column(x);
        Print_Staff();
        return;
    }
    // What is left of a bar taken out is cleared, so the column empties
    // like a tab column does; otherwise it would stay full for good. Notes
    // (only a file can put them beside the mark) close up in order.
    if (column[0] == BAR_REMOVED) {
        for (short &slot : column)
            if (slot == BAR_REMOVED || slot == BAR_MARK) slot = NO_NOTE;
        restore_order(column);
        test_chords[x].assign(column);
        Print_Staff();
        return;
    }
    for (short &slot : column)
        if (slot == p) slot = NO_NOTE;
    restore_order(column);
    test_chords[x].assign(column);
    if (red) {
        SetCursorPos(x_cor, y_cor, 0);
        WriteCharAtt(' ', 7, 1, 0);
    }
    Print_Staff();
    if (x > s.num_chords) s.num_chords = (short)x;
}

short add_stff_note(short sharp) {
    return add_stff_note(session(), sharp);
}

// Up and Down step from one staff line's lyric to the next line's top row;
// past the top or bottom row shown they scroll by one line.
void staff_up() {
    if (y_cor > STAFF_TOP_ROW) {
        y_cor--;
        if (!is_staff_row(y_cor)) y_cor--; // the gap row
        return;
    }
    y_cor = STAFF_TOP_ROW;
    if (cur_Sta_line > 0) scroll_staff_to((short)(cur_Sta_line - 1));
}

void staff_down() {
    const int last = staff_lines_shown() - 1;
    if (y_cor < staff_top_row(last) + STAFF_LYRIC_OFF) {
        y_cor++;
        if (!is_staff_row(y_cor)) y_cor++; // the gap row
        return;
    }
    y_cor = (short)staff_top_row(last);
    if (cur_Sta_line < last_staff_line()) scroll_staff_to((short)(cur_Sta_line + 1));
}
