#include "print/print.h"

void print_tab_pretty(const char *, LEGEND1 *) {}
void File_Print_Prefs(FILE *) {}
