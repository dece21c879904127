#include "files/files.h"

void Create_new_song() {}
void Save_new_song() {}
void Load_new_song() {}
