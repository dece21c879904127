#include "print/print.h"

void print_it_well() {}
void DispVal(LEGEND1 *) {}
short add_pchar(short, short, LEGEND1 *) { return 0; }
