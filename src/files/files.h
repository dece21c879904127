// Song files, text imports and the file-name prompts.
#pragma once

void save_file(const char *name);
short Load_Input_File(const char *file_name);

void Create_new_song();
void Save_new_song();
void Load_new_song();
