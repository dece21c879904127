// The full-screen forms (the two preference dialogs and the print dialog)
// share a backdrop, a framed box with a title and a rule under it, and a '>'
// marker moved by Up and Down (wrapping) and by presses on its rows.
#pragma once

#include "console/asm.h"

#include <string>

struct FormMarker {
    short col;                     // column of the '>'
    short first, last;             // rows the marker takes
    short click_first, click_last; // rows a press moves it to
};

void form_text(short col, short row, const char *text, ushort attr);
void form_char(short col, short row, ushort ch, ushort attr);
// `text` in `attr` from col on, blanks in the form's colour to `width`.
void form_field(short col, short row, short width, const std::string &text,
                ushort attr = ATTR_YELLOW);
// A note on a form's row: the row blanked from col to last, then `text`.
void form_note(short col, short last, short row, const char *text);
// The digits of a number typed on a form's value from its first digit
// `key`, shown as they come (three at most); `end` is the key after them.
std::string form_digits(short col, short row, short width, ushort key, ushort &end);

// Backdrop over rows 0..23, the red box, its title on the box's first inner
// row and a rule of double lines across the next.
void form_frame(short left, short right, short top, short bottom, short title_col,
                const char *title);

// One pass of a form's loop: draws the marker and polls the keyboard; when
// no key came, a press on the marker's rows moves it there. Returns the
// key, or 0 when there was none.
ushort form_poll(const FormMarker &m, short &pos);

// Up and Down move the marker, wrapping at the ends; other keys do nothing.
void form_move(const FormMarker &m, short &pos, ushort key);

// Runs a form's loop from the marker on `pos` until Enter (true, the marker
// where it stands) or Esc (false). Each key goes to `typed` first, which
// may read more keys and returns the key the loop goes on with.
template <class Typed> bool form_loop(const FormMarker &m, short &pos, Typed typed) {
    ushort input = 0;
    while (input != KEY_ENTER) {
        input = form_poll(m, pos);
        if (input == 0) continue;
        input = typed(input, pos);
        if (input == KEY_ESC) return false;
        form_move(m, pos, input);
    }
    return true;
}
