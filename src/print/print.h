// The print dialog and the ASCII printout.
#pragma once

#include <cstdio>

// One print-dialog field.
struct LEGEND1 {
    char aid[42];
};

void print_it_well();
void DispVal(LEGEND1 *newones);
short add_pchar(short numb, short pos, LEGEND1 *newones);

void print_tab_pretty(const char *name, LEGEND1 *sets);
void File_Print_Prefs(FILE *print);
