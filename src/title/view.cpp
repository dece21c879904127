#include "title/view.h"

void Get_Title() {}
void Unpack_PCX_File() {}
void Read_PCX_Line(unsigned short) {}
