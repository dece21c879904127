// The 7th-line preferences dialog: the user's symbols for playing effects.
#include "console/asm.h"
#include "display/form.h"
#include "files/prefs_save.h"
#include "menus/menus.h"
#include "song/global.h"

#include <cstring>

namespace {

constexpr short FIRST_ROW = 5; // slot 0
constexpr short LAST_ROW = 19; // slot 14
constexpr short SYMBOL_COL = 52;
constexpr int SLOT_BYTES = 5; // what top.prf keeps of a slot

// A typed symbol is four characters; a slot read from the file may have
// shown a fifth, which must not stay behind it.
void show_typed(short row, const char *symbol) {
    for (short k = 0; k < 4; k++)
        form_char(SYMBOL_COL + k, row, (unsigned char)symbol[k], ATTR_YELLOW);
    form_char(SYMBOL_COL + 4, row, ' ', ATTR_RED);
}

const FormMarker MARKER{50, FIRST_ROW, LAST_ROW, FIRST_ROW, LAST_ROW};
} // namespace

void Dis7Val(LEGEND *newones) {
    for (short i = 0; i < 15; i++) {
        const char *aid = newones[i].aid;
        // A record from the file need not hold its NUL within the five bytes.
        for (short k = 0; k < SLOT_BYTES && aid[k]; k++)
            form_char(SYMBOL_COL + k, FIRST_ROW + i, (unsigned char)aid[k], ATTR_RED);
    }
}

short add_7char(short numb, short pos, LEGEND *newones) {
    if (pos < FIRST_ROW || pos > LAST_ROW) return 0;
    // The typed character padded with blanks: the old symbol is replaced.
    char symbol[SLOT_BYTES] = {(char)numb, ' ', ' ', ' ', '\0'};
    char *slot = newones[pos - FIRST_ROW].aid;
    for (short k = 1; k < 4; k++) {
        show_typed(pos, symbol);
        ushort key = GetKey();
        if (key < 31 || key > 127) {
            memcpy(slot, symbol, SLOT_BYTES);
            return (short)key;
        }
        symbol[k] = (char)key;
    }
    memcpy(slot, symbol, SLOT_BYTES);
    show_typed(pos, symbol);
    return 0;
}

void Set_7thLine() {
    LEGEND oldones[16] = {};
    LEGEND newones[16];
    Get_Top(oldones);
    memcpy(newones, oldones, sizeof newones);

    HideMouse();
    form_frame(17, 63, 2, 22, 30, "7th Line Preferences");
    for (short i = 0; i < 15; i++) form_text(20, FIRST_ROW + i, EFFECT_NAMES[i], ATTR_FORM);
    form_text(30, 21, "Return Saves Values", ATTR_YELLOW);
    Dis7Val(newones);
    MakeMouse();

    short pos = FIRST_ROW;
    bool entered = form_loop(MARKER, pos, [&](ushort key, short row) {
        return key >= 32 && key <= 126 ? (ushort)add_7char((short)key, row, newones) : key;
    });
    if (!entered) return;
    Save_Top(newones);
}
