// The menu bar, its pull-down menus and the two preference dialogs.
#pragma once

#include "song/global.h"

void menu(short select);
void Print_F(unsigned short sel, unsigned short numb);
void menu_Box(unsigned short x, unsigned short y, unsigned short len, unsigned short hi);
void Print_G(unsigned short size, unsigned short numb, const char *var, short x, short y);

// One pull-down menu, as the pattern shared by all four needs it.
struct PullDown {
    int left, top, right, bottom; // box, inclusive
    int item_col;                 // column of the items' first character
    const char *const *items;
    int count;
    bool wrap;
    bool mouse_every_pass; // ask the mouse also when a key came in that pass
};

// Runs the pull-down's loop; returns the chosen item 1..count, or 0 on Esc.
// The box is still on screen when it returns.
int run_pulldown(const PullDown &m);

void Print_File();
void Print_Display();
void Print_Tools();
void Print_Pref();

void Transpose_Pref();
void DisSearchVal();
short add_numb(short n, short pos, short *newones);

void Set_7thLine();
void Dis7Val(LEGEND *newones);
short add_7char(short numb, short pos, LEGEND *newones);
