// The transpose preferences dialog: the five weights of the voicing search.
#include "console/asm.h"
#include "display/form.h"
#include "files/prefs_save.h"
#include "menus/menus.h"
#include "song/global.h"

#include <cstdio>

namespace {

constexpr short FIRST_ROW = 8;   // "Starting Fret"
constexpr short LAST_VALUE = 12; // "Size vs. Position"
constexpr short RESET_ROW = 13;  // "Reset to Default"
constexpr short VALUE_COL = 56;
constexpr short LAST_INSIDE = 59; // the box's last inner column

const char *const LABELS[6] = {
    "Starting Fret (0-20)", "Open String (0-5)",       "Chord Size (2-?)",
    "Skipped String (0-5)", "Size vs. Position (0-5)", "Reset to Default",
};
const short DEFAULTS[5] = {8, 0, 4, 2, 4};

const FormMarker MARKER{54, FIRST_ROW, RESET_ROW, FIRST_ROW, RESET_ROW};
} // namespace

void DisSearchVal() {
    for (short i = 0; i < 5; i++) {
        // The dialog only stores 0..99, but search.prf may hold anything:
        // show it whole as far as the box allows.
        char text[8];
        snprintf(text, sizeof text, "%d", SEARCH[i]);
        for (short k = 0; text[k] && VALUE_COL + k <= LAST_INSIDE; k++)
            form_char(VALUE_COL + k, FIRST_ROW + i, (unsigned char)text[k], ATTR_YELLOW);
    }
}

short add_numb(short n, short pos, short *newones) {
    if (pos < FIRST_ROW || pos > LAST_VALUE) return 0; // digits do nothing on the reset row
    short value = n - 48;
    SetCursorPos(VALUE_COL, pos, 0);
    WriteCharAtt(60, 0, 3, 0);
    // A wide value read from the file may also stand in the last inner column.
    form_char(LAST_INSIDE, pos, ' ', ATTR_RED);
    form_char(VALUE_COL, pos, n, ATTR_YELLOW);
    ushort key = GetKey();
    if (key >= 48 && key <= 57) {
        value = value * 10 + (key - 48);
        form_char(VALUE_COL + 1, pos, key, ATTR_YELLOW);
        newones[pos - FIRST_ROW] = value;
        return 0;
    }
    newones[pos - FIRST_ROW] = value;
    return key;
}

void Transpose_Pref() {
    short newones[7] = {};
    for (int i = 0; i < 5; i++) newones[i] = SEARCH[i];

    HideMouse();
    form_frame(20, 60, 5, 17, 30, "Transpose Preferences");
    for (short i = 0; i < 6; i++) form_text(23, FIRST_ROW + i, LABELS[i], ATTR_FORM);
    form_text(VALUE_COL, RESET_ROW, "Yes", ATTR_YELLOW);
    form_text(30, 16, "Return Saves Values", ATTR_YELLOW);
    DisSearchVal();
    MakeMouse();

    short pos = FIRST_ROW;
    bool entered = form_loop(MARKER, pos, [&](ushort key, short row) {
        return key >= 48 && key <= 57 ? (ushort)add_numb((short)key, row, newones) : key;
    });
    if (!entered) return;
    if (pos == RESET_ROW)
        for (int i = 0; i < 5; i++) newones[i] = DEFAULTS[i];
    Set_Pref(newones);
    Get_Pref();
}
