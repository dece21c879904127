// The file-name prompts of the File menu: new, open and save.
#include "files/files.h"

#include "console/asm.h"
#include "console/message.h"
#include "formats/notes.h"
#include "history/history.h"
#include "song/columns.h"
#include "song/global.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int NAME_CHARS = 8;
constexpr int INPUT_ROW = 6;
constexpr int INPUT_COL = 19;

constexpr ushort KEY_DOT = '.';

// The characters a song name may hold: '0' to '|', as the prompt takes them.
bool name_char(int c) {
    return c >= 48 && c <= 124;
}

void set_song_name(const char *name) {
    snprintf(fil_name, sizeof fil_name, "%.8s.gtr", name);
}

} // namespace

void prompt_box(int chars) {
    // The menus' box, widened for a question that would not fit in it.
    BoxandBorder(8, (ushort)std::min(79, std::max(40, 10 + chars)), 5, 7, ATTR_MENU, 0);
}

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
        if (k == KEY_BACKSPACE || k == 227) {
            if (cnt == 0) continue;
            WriteCharAtt(79, ATTR_NAME_BLANK, 1, 0);
            x--;
            cnt--;
            SetCursorPos(x, INPUT_ROW, 0);
            WriteCharAtt(79, ATTR_NAME_BLANK, 1, 0);
        } else if (name_char(k) && cnt < NAME_CHARS) {
            WriteCharAtt(k, ATTR_NAME_TYPED, 1, 0);
            temp[cnt++] = (char)k;
            x++;
            SetCursorPos(x, INPUT_ROW, 0);
        }
    }
}

void Create_new_song() {
    char temp[15];
    if (read_name(temp) == KEY_ESC) return;
    set_song_name(temp);
    Init_test_chords();
    Init_TAB();
    history_mark_saved(); // a new song has nothing unsaved, yet File/new can be undone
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
    char kept[sizeof fil_name];
    memcpy(kept, fil_name, sizeof kept);
    short kept_length = num_chords;
    snprintf(fil_name, sizeof fil_name, "%s", temp);
    Loaded kind;
    num_chords = Load_Input_File(fil_name, &kind);
    if (kind == Loaded::REFUSED) {
        // The song stays, so does its name: a save must not land on the
        // file just refused.
        memcpy(fil_name, kept, sizeof kept);
        num_chords = kept_length;
        return;
    }
    set_song_name(temp);
    // Another song starts its own history; an import is one step of this one.
    if (kind == Loaded::SONG) history_reset();
}

bool Save_changes_first() {
    if (!song_modified()) return true;
    prompt_box();
    SetCursorPos(9, INPUT_ROW, 0);
    if (fil_name[0])
        con_printf("Save changes to %.12s?(y/n)", fil_name);
    else
        con_printf("Save changes?(y/n)");
    while (true) {
        ushort k = GetKey();
        if (k == KEY_ESC) return false;
        if (k == 'N' || k == 'n') return true;
        if (k == 'Y' || k == 'y') break;
    }
    if (fil_name[0]) return save_file(fil_name);
    // As the save prompt's name input: '.' only names the song.
    char temp[15];
    ushort end = read_name(temp);
    if (end == KEY_ESC) return false;
    set_song_name(temp);
    return end == KEY_ENTER && save_file(fil_name);
}

namespace {

// The extension of a command-line FILE, or nullptr when it has none of ours.
const char *start_file_ext(const std::string &arg) {
    for (const OpenKind &k : OPEN_KINDS) {
        size_t n = strlen(k.extension);
        if (arg.size() > n && arg.compare(arg.size() - n, n, k.extension) == 0) return k.extension;
    }
    return nullptr;
}

} // namespace

bool Start_file_base(const std::string &arg, std::string &base, std::string &why) {
    base = arg;
    if (const char *ext = start_file_ext(arg)) base.resize(base.size() - strlen(ext));
    // What the name prompt takes: up to eight characters, no folder.
    bool fits = !base.empty() && base.size() <= NAME_CHARS;
    for (char c : base)
        if (!name_char((unsigned char)c)) fits = false;
    if (!fits) {
        why = arg + ": a song name is one to eight letters or digits, in the working folder";
        return false;
    }
    return true;
}

bool Open_start_file(const std::string &arg, std::string &why) {
    std::string base;
    if (!Start_file_base(arg, base, why)) return false;
    bool any = false;
    for (const OpenKind &k : OPEN_KINDS)
        if (access((base + k.extension).c_str(), F_OK) == 0) any = true;
    if (any) {
        short kept_length = num_chords;
        snprintf(fil_name, sizeof fil_name, "%s", base.c_str());
        // A file named with its extension is that file, not another kind
        // under the same name.
        const char *ext = start_file_ext(arg);
        if (ext && access(arg.c_str(), F_OK) != 0) ext = nullptr;
        Loaded kind;
        num_chords = Load_Input_File(fil_name, &kind, ext);
        if (kind == Loaded::REFUSED) {
            // As File/open: a refused file does not lend the song its name.
            fil_name[0] = 0;
            num_chords = kept_length;
            return true;
        }
        if (kind == Loaded::SONG) history_reset();
    }
    set_song_name(base.c_str());
    return true;
}
