#include "display/graph.h"

void Print_Staff() {}
void Print_Note(short, short, short, short) {}
short Find_Sharp(short) { return 0; }
void setcar() {}
