// Typing lyric and 7th-line text at the cursor.
#include "console/asm.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "song/global.h"

namespace {

// One typed character on a text row, into `text` at `index`.
void type_text(const TextRow &text, int index, short numb) {
    if (x_cor > text_last_col()) { // the row was typed to its end: leave it
        x_cor = 9;
        y_cor = 5;
        SetCursorPos(x_cor, y_cor, 0);
        return;
    }
    if (numb == KEY_BACKSPACE) {
        if (x_cor > TEXT_FIRST_COL) x_cor--;
        SetCursorPos(x_cor, y_cor, 0);
        return;
    }
    if (numb < 32 || index < 0 || index >= COLUMN_TEXT * page_columns()) return;
    SetCursorPos(x_cor, y_cor, 0);
    WriteCharAtt((uint8_t)numb, ATTR_YELLOW, 1, 0);
    text[index] = (char)numb;
    x_cor++;
    SetCursorPos(x_cor, y_cor, 0);
}

} // namespace

void InputLyric(short numb, short dis) {
    (void)dis; // the view shown tells which line the cursor's row is on
    type_text(Lyric, cursor_text_index(), numb);
}

void Input_7th(short numb) {
    type_text(_7th, cursor_text_index(), numb);
}
