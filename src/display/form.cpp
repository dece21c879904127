// The full-screen forms' frame, texts and '>' marker.
#include "display/form.h"

void form_text(short col, short row, const char *text, ushort attr) {
    SetCursorPos(col, row, 0);
    WriteStringAtt(text, attr, 0);
}

void form_char(short col, short row, ushort ch, ushort attr) {
    SetCursorPos(col, row, 0);
    WriteCharAtt(ch, attr, 1, 0);
}

// Text longer than `width` is cut off, and the blanks after shorter text wipe what a longer value
// left there.
void form_field(short col, short row, short width, const std::string &text, ushort attr) {
    for (short k = 0; k < width; k++)
        form_char(col + k, row,
                  k < (short)text.size() ? (unsigned char)text[(size_t)k] : (ushort)' ',
                  k < (short)text.size() ? attr : ATTR_FORM);
}

// `last` must not be less than `col` - 1, or the count wraps to a huge ushort. The text itself is
// not cut at `last`.
void form_note(short col, short last, short row, const char *text) {
    SetCursorPos(col, row, 0);
    WriteCharAtt(' ', ATTR_FORM, (ushort)(last - col + 1), 0);
    form_text(col, row, text, ATTR_FORM);
}

std::string form_digits(short col, short row, short width, ushort key, ushort &end) {
    std::string digits(1, (char)key);
    while (true) {
        form_field(col, row, width, digits);
        key = GetKey();
        // With three digits held, the next key ends the number even if it is a digit: 1, 2, 3, 4
        // returns "123" with '4' in `end`.
        if (key < '0' || key > '9' || digits.size() >= 3) break;
        digits += (char)key;
    }
    end = key;
    return digits;
}

void form_frame(short left, short right, short top, short bottom, short title_col,
                const char *title) {
    SetCursorPos(0, 0, 0);
    // Down to the bottom border's row and across, on a page of any size.
    ScrollBox(0, (ushort)bottom_row(23), 0, (ushort)(screen.cols - 1), 31);
    BoxandBorder(left, right, top, bottom, ATTR_RED, 0);
    form_text(title_col, top + 1, title, ATTR_FORM);
    SetCursorPos(left + 1, top + 2, 0);
    // The rule stays between the side borders: left 10 and right 69 give 58 cells, columns 11 to
    // 68.
    WriteCharAtt(205, ATTR_RED, right - left - 1, 0);
}

namespace {

void draw_marker(const FormMarker &m, short row) {
    form_char(m.col, row, '>', ATTR_RED);
}
// A '<' in black on black: the cell looks blank.
void erase_marker(const FormMarker &m, short row) {
    form_char(m.col, row, '<', 0);
}

} // namespace

ushort form_poll(const FormMarker &m, short &pos) {
    draw_marker(m, pos);
    ushort key = CheckKey();
    if (key != 0) return key;
    ushort y, x;
    if (MousePos(0, &y, &x)) {
        short row = (short)(y / MOUSE_UNITS_PER_CELL);
        if (row >= m.click_first && row <= m.click_last) {
            // The old marker goes before `pos` changes, while its row is still known; the next
            // poll draws the new one.
            erase_marker(m, pos);
            pos = row;
        }
    }
    return 0;
}

// Wrapping tests for the exact end rows: with rows 5 to 9, Up on 5 gives 9. From a `pos` outside
// them the marker just steps by one.
void form_move(const FormMarker &m, short &pos, ushort key) {
    if (key != KEY_UP && key != KEY_DOWN) return;
    erase_marker(m, pos);
    if (key == KEY_UP)
        pos = pos == m.first ? m.last : pos - 1;
    else
        pos = pos == m.last ? m.first : pos + 1;
}
