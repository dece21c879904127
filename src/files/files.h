// Song files, text imports and the file-name prompts.
#pragma once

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

// Writes `bytes` to `path` through a temporary file in the same folder that
// replaces the target only once everything reached the disk; on failure the
// old file is left as it was. Returns whether the file was written.
bool write_whole_file(const std::string &path, const std::vector<unsigned char> &bytes);

// Reads a file whole; false when it cannot be opened or read.
bool read_whole_file(const std::string &path, std::vector<unsigned char> &bytes);

// The readers of Load_Input_File, each on the whole file in memory. They set
// `display` and the tables and return what Load_Input_File returns.
// A song file that is neither a whole "tab" nor a whole "stf" song is refused
// ("Error opening <file_name> ") and changes nothing but `fil_name`.
short load_song_data(const unsigned char *data, size_t n, const char *file_name);
short import_tab_list(const char *data, size_t n);   // ".tab": six numbers a column
short import_staff_list(const char *data, size_t n); // ".stf": five numbers a column
short import_ascii(const char *data, size_t n);      // ".asc": ASCII tab drawing
short import_web_tab(const char *data, size_t n);    // ".txt": web tab

struct LEGEND;
// The 16 symbol slots of top.prf, all empty (and false) when it cannot be
// read.
bool read_top_symbols(LEGEND *slots);

// The export prompt: a name, then the format (.txt, .mid or .musicxml).
void Export_song();
