// The file-name prompts of the File menu: new, open and save.
#include "files/files.h"

#include "console/asm.h"
#include "console/message.h"
#include "console/paste.h"
#include "formats/notes.h"
#include "history/history.h"
#include "song/columns.h"
#include "song/global.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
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

// The song's name with the extension of the file it saves to.
const char *song_extension() {
    return edited_song().format == SongFormat::FRET ? ".fret" : ".gtr";
}

void set_song_name(const char *name) {
    snprintf(fil_name, sizeof fil_name, "%.8s%s", name, song_extension());
}

// A file as a question names it: a long path by its end.
std::string shown_name(std::string name, size_t room) {
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    return name;
}

std::string shown_file_name() {
    return shown_name(fil_name, 44);
}

// A question in the prompt box, the box as wide as it needs.
void ask(const std::string &question) {
    prompt_box((int)question.size());
    SetCursorPos(9, INPUT_ROW, 0);
    con_printf("%s", question.c_str());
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
    std::string pasted; // a pasted name's characters, typed one by one
    while (true) {
        ushort k;
        if (!pasted.empty()) {
            k = (unsigned char)pasted[0];
            pasted.erase(0, 1);
        } else {
            k = GetKey();
        }
        // A paste types its first line up to a dot, which ends the name as
        // a typed one does; the rest of it is never taken for keys.
        if (is_paste_key(k)) {
            pasted = paste_first_line(k, 64);
            size_t dot = pasted.find('.');
            if (dot != std::string::npos) pasted.resize(dot + 1);
            continue;
        }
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

bool Ask_fret_save(const std::string &fret_name) {
    ask("Song needs " + fret_name + ". Save it?(y/n)");
    while (true) {
        ushort k = GetKey();
        if (k == 'Y' || k == 'y') return true;
        if (k == 'N' || k == 'n' || k == KEY_ESC) return false;
    }
}

bool Ask_overwrite_changed(const std::string &path) {
    // The widest box holds 70 characters: the name gets what the words leave.
    ask(shown_name(path, 37) + " changed on disk. Overwrite?(y/n)");
    while (true) {
        ushort k = GetKey();
        if (k == 'Y' || k == 'y') return true;
        if (k == 'N' || k == 'n' || k == KEY_ESC) return false;
    }
}

void Create_new_song() {
    char temp[15];
    if (read_name(temp) == KEY_ESC) return;
    edited_song().format = SongFormat::GTR;
    set_song_name(temp);
    Init_test_chords();
    Init_TAB();
    history_mark_saved();  // a new song has nothing unsaved, yet File/new can be undone
    remember_song_files(); // a file that appears under the name later is another's
}

void Save_new_song() {
    prompt_box();
    if (fil_name[0]) {
        ask("Save " + shown_file_name() + "?(y/n)");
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
    int kept_length = num_chords;
    snprintf(fil_name, sizeof fil_name, "%s", temp);
    Loaded kind;
    num_chords = Load_Input_File(fil_name, &kind);
    if (kind == Loaded::REFUSED || kind == Loaded::NOTHING) {
        // The song stays, so does its name: a save must land neither on the
        // file just refused nor on a name the user only meant to read.
        memcpy(fil_name, kept, sizeof kept);
        num_chords = kept_length;
        return;
    }
    set_song_name(temp);
    remember_song_files();
    // Another song starts its own history; an import is one step of this one.
    if (kind == Loaded::SONG) history_reset();
}

bool Save_changes_first() {
    if (!song_modified()) return true;
    if (fil_name[0])
        ask("Save changes to " + shown_file_name() + "?(y/n)");
    else
        ask("Save changes?(y/n)");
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
        if (arg.size() >= n && arg.compare(arg.size() - n, n, k.extension) == 0) return k.extension;
    }
    return nullptr;
}

} // namespace

namespace {

// The folder a path stands in ("." for none).
std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool any_kind_there(const std::string &base) {
    for (const OpenKind &k : OPEN_KINDS)
        if (access((base + k.extension).c_str(), F_OK) == 0) return true;
    return false;
}

} // namespace

bool Start_file_base(const std::string &arg, std::string &base, std::string &why) {
    base = arg;
    if (const char *ext = start_file_ext(arg)) base.resize(base.size() - strlen(ext));
    // Any path the song's file name can hold: its saves and its emergency
    // save (".save.NNN") go beside it.
    size_t slash = base.rfind('/');
    if (base.empty() || slash == base.size() - 1) {
        why = arg + ": no song name in it";
        return false;
    }
    if (base.size() + strlen(".gtr") >= (size_t)FILE_NAME_CHARS) {
        why = arg + ": a path of at most " + std::to_string(FILE_NAME_CHARS - 5) + " characters";
        return false;
    }
    struct stat st;
    if (!any_kind_there(base) &&
        (stat(folder_of(base).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        why = arg + ": no folder " + folder_of(base) + " to make it in";
        return false;
    }
    return true;
}

bool Open_start_file(const std::string &arg, std::string &why) {
    std::string base;
    if (!Start_file_base(arg, base, why)) return false;
    if (any_kind_there(base)) {
        int kept_length = num_chords;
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
    // The song keeps the path it came from: File/save writes there.
    snprintf(fil_name, sizeof fil_name, "%s%s", base.c_str(), song_extension());
    remember_song_files();
    return true;
}
