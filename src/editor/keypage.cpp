// The F1 page: every key of the editor, in the page's colours, over the
// whole screen; the screen underneath comes back as it was.
#include "console/asm.h"
#include "display/graph.h"
#include "editor/keyguide.h"

#include <cstring>
#include <string>

namespace {

constexpr int LEFT = 0, RIGHT = 79, TOP = 1, BOTTOM = 24;
constexpr int KEYS_COL = 2, DOES_COL = 22;
constexpr int DOES_WIDTH = RIGHT - DOES_COL; // up to the frame

ScreenModel saved; // the page under the guide (too big for the stack)

void text_at(int col, int row, const std::string &text, ushort attr) {
    SetCursorPos((ushort)col, (ushort)row, 0);
    WriteStringAtt(text.c_str(), attr, 0);
}

// A description too long for its column goes on under itself, broken at a
// blank. Returns the rows it took.
int draw_does(int row, const char *does) {
    std::string rest = does;
    int rows = 0;
    while (!rest.empty() && row + rows < BOTTOM) {
        size_t cut = rest.size();
        if (cut > (size_t)DOES_WIDTH) {
            cut = rest.rfind(' ', DOES_WIDTH);
            if (cut == std::string::npos || cut == 0) cut = DOES_WIDTH;
        }
        text_at(DOES_COL, row + rows, rest.substr(0, cut), ATTR_WHITE);
        rest.erase(0, cut);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        rows++;
    }
    return rows;
}

} // namespace

void show_key_guide() {
    memcpy(&saved, &screen, sizeof saved);
    HideMouse();
    cursor(0);
    for (int r = 0; r < screen.rows; r++) { // a row at a time: see Setup_Page
        SetCursorPos(0, (ushort)r, 0);
        WriteCharAtt(177, ATTR_MENU_BAR, (ushort)screen.cols, 0);
    }
    text_at(1, 0, "Keys of the editor", ATTR_MENU_BAR);
    BoxandBorder(LEFT, RIGHT, TOP, BOTTOM, ATTR_WHITE, 0);
    text_at(LEFT + 2, TOP, " Any key returns ", ATTR_YELLOW);
    int row = TOP + 1;
    for (const KeyGuideEntry *e = KEY_GUIDE; e->keys && row < BOTTOM; e++) {
        text_at(KEYS_COL, row, e->keys, ATTR_YELLOW);
        row += draw_does(row, e->does);
    }
    MakeMouse();
    GetKey();
    restore_screen(saved);
}
