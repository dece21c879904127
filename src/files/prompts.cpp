// The file-name prompts of the File menu: new, open and save.
#include "files/files.h"

#include "console/asm.h"
#include "editor/tool.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/webtab.h"
#include "menus/menus.h"
#include "song/columns.h"
#include "song/global.h"

#include <cstdio>
#include <string>

namespace {

constexpr int NAME_CHARS = 8;
constexpr int INPUT_ROW = 6;
constexpr int INPUT_COL = 19;

constexpr ushort KEY_ENTER = 13;
constexpr ushort KEY_ESC = 27;
constexpr ushort KEY_DOT = 46;

void prompt_box() {
    menu_Box(8, 5, 40, 7);
}

// Reads a song name of up to eight characters into `temp` in the prompt box.
// Returns the key that ended it: Enter, '.' or Esc.
ushort read_name(char (&temp)[15]) {
    prompt_box();
    SetCursorPos(9, INPUT_ROW, 0);
    con_printf("filename: ");
    short x = INPUT_COL, cnt = 0;
    SetCursorPos(x, INPUT_ROW, 0);
    while (true) {
        ushort k = GetKey();
        if (k == KEY_ESC) return k;
        if (k == KEY_ENTER || k == KEY_DOT) {
            temp[cnt] = 0;
            return k;
        }
        if (k == 8 || k == 227) {
            if (cnt == 0) continue;
            WriteCharAtt(79, 119, 1, 0);
            x--;
            cnt--;
            SetCursorPos(x, INPUT_ROW, 0);
            WriteCharAtt(79, 119, 1, 0);
        } else if (k >= 48 && k <= 124 && cnt < NAME_CHARS) {
            WriteCharAtt(k, 116, 1, 0);
            temp[cnt++] = (char)k;
            x++;
            SetCursorPos(x, INPUT_ROW, 0);
        }
    }
}

void set_song_name(const char *name) {
    snprintf(fil_name, sizeof fil_name, "%.8s.gtr", name);
}

} // namespace

void Create_new_song() {
    char temp[15];
    if (read_name(temp) == KEY_ESC) return;
    set_song_name(temp);
    Init_test_chords();
    Init_TAB();
}

void Save_new_song() {
    prompt_box();
    if (fil_name[0]) {
        SetCursorPos(9, INPUT_ROW, 0);
        con_printf("Save %s?(y/n)", fil_name);
        ushort k = GetKey();
        if (k == 'Y' || k == 'y') {
            save_file(fil_name);
            return;
        }
    }
    char temp[15];
    ushort end = read_name(temp);
    if (end == KEY_ESC) return;
    set_song_name(temp);
    if (end == KEY_ENTER) save_file(fil_name);
}

void Load_new_song() {
    char temp[15];
    if (read_name(temp) == KEY_ESC) return;
    snprintf(fil_name, sizeof fil_name, "%s", temp);
    num_chords = Load_Input_File(fil_name);
    set_song_name(temp);
}

void Export_song() {
    char temp[15];
    if (read_name(temp) == KEY_ESC) return;
    prompt_box();
    SetCursorPos(9, INPUT_ROW, 0);
    con_printf("txt, mid or musicxml? (t/m/x)");
    ushort k = GetKey();
    LEGEND slots[16];
    read_top_symbols(slots);
    int last = last_tab_column();
    std::string name = temp;
    std::vector<unsigned char> bytes;
    if (k == 't' || k == 'T') {
        name += ".txt";
        bytes = web_tab_image(0, last);
    } else if (k == 'm' || k == 'M') {
        name += ".mid";
        bytes = midi_file_image(0, 0, last);
    } else if (k == 'x' || k == 'X') {
        name += ".musicxml";
        bytes = musicxml_image(slots, 0, 0, last);
    } else {
        return;
    }
    if (write_whole_file(name, bytes)) return;
    SetCursorPos(5, 23, 0);
    con_printf("Error saving %s ", name.c_str());
    wait_in();
}
