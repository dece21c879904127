#include "menus/menus.h"

void Transpose_Pref() {}
void DisSearchVal() {}
short add_numb(short, short, short *) { return 0; }
