#include "menus/menus.h"

void Set_7thLine() {}
void Dis7Val(LEGEND *) {}
short add_7char(short, short, LEGEND *) { return 0; }
