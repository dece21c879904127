#include "files/files.h"

void save_file(const char *) {}
short Load_Input_File(const char *) { return 0; }
