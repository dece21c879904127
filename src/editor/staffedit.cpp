#include "editor/tool.h"

short add_stff_note(short) { return 0; }
void remove_staff() {}
void staff_up() {}
void staff_down() {}
