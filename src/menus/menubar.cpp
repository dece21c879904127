// The menu bar, its titles, the box of a pull-down menu and the loop that runs one.
#include "console/asm.h"
#include "display/graph.h"
#include "menus/menus.h"

#include <cstring>

namespace {

// Draws the menu bar and the pull-down boxes and runs their key loops. menu moves the highlight
// over the four titles and calls the chosen title's function, while run_pulldown handles one box
// and returns an item number for its caller to act on. Item k is drawn on screen row k + 1, and
// the mouse test turns a row back into an item by the same rule, so the two must change together.
struct Title {
    const char *text;
    int col;
};
// Entry 0 only fills the place, so that titles are numbered from 1; Print_F refuses 0.
const Title TITLES[5] = {{"", 0}, {"File", 1}, {"Display", 8}, {"Tools", 18}, {"Preferences", 26}};

bool in_item_area(const PullDown &m, int col, int row) {
    // Leaves out the side columns of the frame. With three items, rows 2 to 4 count.
    return col >= m.left + 1 && col <= m.right - 1 && row >= 2 && row <= m.count + 1;
}

void draw_item(const PullDown &m, int k, unsigned short attr) {
    Print_G((unsigned short)strlen(m.items[k - 1]), attr, m.items[k - 1], (short)m.item_col,
            (short)(k + 1));
}

// The item a pending press chooses, or 0.
int clicked_item(const PullDown &m) {
    ushort y, x;
    if (!MousePos(0, &y, &x)) return 0;
    int col = x / MOUSE_UNITS_PER_CELL, row = y / MOUSE_UNITS_PER_CELL;
    return in_item_area(m, col, row) ? row - 1 : 0;
}

} // namespace

void Print_F(unsigned short sel, unsigned short numb) {
    if (sel < 1 || sel > 4) return;
    const Title &t = TITLES[sel];
    for (int i = 0; t.text[i]; i++) {
        SetCursorPos(t.col + i, 0, 0);
        WriteCharAtt((uint8_t)t.text[i], numb, 1, 0);
    }
}

void menu_Box(unsigned short x, unsigned short y, unsigned short len, unsigned short hi) {
    BoxandBorder(x, len, y, hi, ATTR_MENU, 0);
}

void Print_G(unsigned short, unsigned short numb, const char *var, short x, short y) {
    for (int i = 0; var[i]; i++) {
        SetCursorPos(x + i, y, 0);
        WriteCharAtt((uint8_t)var[i], numb, 1, 0);
    }
}

void menu(Session &s, short select) {
    cursor(0);
    Print_F(select, ATTR_CHOSEN);
    short chosen;
    while (true) {
        ushort b = ReadConsoleByte();
        // An extended key arrives as a zero byte followed by its scan code, so the second read
        // fetches the code that the arrow tests need.
        if (b == 0) b = ReadConsoleByte();
        if (b == KEY_ENTER || b == SCAN_DOWN) {
            Print_F(select, ATTR_MENU_BAR);
            chosen = select;
            break;
        }
        if (b == KEY_ESC) {
            chosen = 0;
            break;
        }
        if (b == SCAN_LEFT) {
            Print_F(select, ATTR_MENU_BAR);
            select = select > 1 ? select - 1 : 4;
            Print_F(select, ATTR_CHOSEN);
        } else if (b == SCAN_RIGHT) {
            Print_F(select, ATTR_MENU_BAR);
            select = select < 4 ? select + 1 : 1;
            Print_F(select, ATTR_CHOSEN);
        }
    }
    switch (chosen) {
    case 0:
        Setup_Page();
        break;
    case 1:
        Print_File(s);
        break;
    case 2:
        Print_Display();
        break;
    case 3:
        Print_Tools(s);
        break;
    case 4:
        Print_Pref();
        break;
    }
    cursor(1);
}

int run_pulldown(const PullDown &m) {
    HideMouse();
    cursor(0);
    menu_Box(m.left, m.top, m.right, m.bottom);
    for (int k = 1; k <= m.count; k++) draw_item(m, k, k == 1 ? 36 : 112);
    MakeMouse();
    int sel = 1;
    while (true) {
        ushort key = CheckKey();
        // The click is tested before the key, so with mouse_every_pass a press on an item wins
        // over a key read in the same pass.
        if (key == 0 || m.mouse_every_pass) {
            if (int item = clicked_item(m)) return item;
        }
        if (key == KEY_ENTER) return sel;
        if (key == KEY_ESC) return 0;
        if (key == KEY_UP || key == KEY_DOWN) {
            int next = sel + (key == KEY_UP ? -1 : 1);
            // Up from the first of five items goes to 5 with wrap and stays at 1 without it.
            if (next < 1) next = m.wrap ? m.count : 1;
            if (next > m.count) next = m.wrap ? 1 : m.count;
            // The old item is drawn first: when next equals sel, at an end without wrap, the
            // second draw restores the highlight.
            draw_item(m, sel, ATTR_MENU);
            draw_item(m, next, ATTR_CHOSEN);
            sel = next;
        }
    }
}
