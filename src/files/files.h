// Song files, text imports and the file-name prompts.
#pragma once

#include "files/safe_write.h"

#include <cstddef>
#include <string>
#include <vector>

void save_file(const char *name);
short Load_Input_File(const char *file_name);

void Create_new_song();
void Save_new_song();
void Load_new_song();

// Sizes of the two kinds of song file: the tag, the table of the view, then
// the first SONG_TEXT_CHARS characters of the lyric and of the 7th line.
constexpr int SONG_TEXT_CHARS = 1295;
constexpr size_t TAB_SONG_BYTES = 3 + 432 * 6 * 2 + 2 * SONG_TEXT_CHARS; // 7,777
constexpr size_t STF_SONG_BYTES = 3 + 432 * 5 * 2 + 2 * SONG_TEXT_CHARS; // 6,913

// The song file of the view shown, as save_file writes it.
std::vector<unsigned char> song_file_image();

// The largest files Load_Input_File reads; larger ones are refused before
// anything is read. A whole song is 7,777 bytes. A full numeric list is
// 2,592 numbers (about 10 KiB); real ASCII tabs, lyrics and many verses
// included, stay well under 1 MiB.
constexpr size_t SONG_FILE_LIMIT = 64 * 1024;
constexpr size_t NUMERIC_LIST_LIMIT = 4 * 1024 * 1024;
constexpr size_t ASCII_TAB_LIMIT = 16 * 1024 * 1024;

// The readers of Load_Input_File, each on the whole file in memory. They set
// `display` and the tables and return what Load_Input_File returns.
// A song file that is neither a whole "tab" nor a whole "stf" song is refused
// ("Error opening <file_name> ") and changes nothing but `fil_name`.
short load_song_data(const unsigned char *data, size_t n, const char *file_name);
short import_tab_list(const char *data, size_t n);   // ".tab": six numbers a column
short import_staff_list(const char *data, size_t n); // ".stf": five numbers a column
short import_ascii(const char *data, size_t n);      // ".asc": ASCII tab drawing
