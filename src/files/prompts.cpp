// The file-name prompts of the File menu: new, open and save.
#include "display/geometry.h"
#include "files/files.h"

#include "console/asm.h"
#include "console/message.h"
#include "console/paste.h"
#include "formats/notes.h"
#include "session/session.h"
#include "song/columns.h"
#include "song/global.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int INPUT_ROW = 6;
constexpr int INPUT_COL = 19;

// The characters a name may hold: '0' to '|' as always, and '-'; one '.'
// starts its extension.
bool name_char(int c) {
    return (c >= 48 && c <= 124) || c == '-';
}

// The extensions each prompt's name may carry.
std::vector<std::string> extensions_for(NameFor what) {
    switch (what) {
    case NameFor::SONG:
        return {".gtr", ".fret"};
    case NameFor::OPEN: {
        std::vector<std::string> all;
        for (const OpenKind &k : OPEN_KINDS) all.emplace_back(k.extension);
        return all;
    }
    case NameFor::EXPORT:
        break;
    }
    return {".txt", ".mid", ".musicxml", ".wav", ".pnt", ".ly", ".pdf"};
}

// The song's name with the extension of the file it saves to: an import's
// is the file that holds it whole.
const char *song_extension(const Song &song) {
    if (song.format == SongFormat::FRET) return ".fret";
    if (song.format == SongFormat::IMPORT && !gtr_holds(song, display == DISPLAY_STAFF))
        return ".fret";
    return ".gtr";
}

void set_song_name(Session &s, const std::string &base) {
    snprintf(s.fil_name, sizeof s.fil_name, "%s%s", base.c_str(), song_extension(s.song));
}

// The file a typed song name stands for: its own extension, else the song's.
std::string song_file_name(const Song &song, const TypedName &n) {
    if (n.extension == ".gtr" || n.extension == ".fret") return n.base + n.extension;
    return n.base + song_extension(song);
}

// A file as a question names it: a long path by its end.
std::string shown_name(std::string name, size_t room) {
    if (name.size() > room) name = "..." + name.substr(name.size() - (room - 3));
    return name;
}

std::string shown_file_name(const Session &s) {
    return shown_name(s.fil_name, 44);
}

// A question in the prompt box, the box as wide as it needs.
void ask(const std::string &question) {
    prompt_box((int)question.size());
    SetCursorPos(9, INPUT_ROW, 0);
    con_printf("%s", question.c_str());
}

bool yes_or_no() {
    while (true) {
        ushort k = GetKey();
        if (k == 'Y' || k == 'y') return true;
        if (k == 'N' || k == 'n' || k == KEY_ESC) return false;
    }
}

// The box with "filename: " and what is typed so far.
void draw_name_input(const std::string &typed) {
    prompt_box((int)typed.size() + 10);
    SetCursorPos(9, INPUT_ROW, 0);
    con_printf("filename: ");
    for (size_t i = 0; i < typed.size(); i++) {
        SetCursorPos((ushort)(INPUT_COL + i), INPUT_ROW, 0);
        WriteCharAtt((unsigned char)typed[i], ATTR_NAME_TYPED, 1, 0);
    }
    SetCursorPos((ushort)(INPUT_COL + typed.size()), INPUT_ROW, 0);
}

} // namespace

void prompt_box(int chars) {
    // The menus' box, widened for a question that would not fit in it.
    BoxandBorder(8, (ushort)std::min(79, std::max(40, 10 + chars)), 5, 7, ATTR_MENU, 0);
}

ushort read_name(TypedName &name, NameFor what) {
    const std::vector<std::string> extensions = extensions_for(what);
    const size_t base_chars = what == NameFor::OPEN ? OPEN_NAME_CHARS : SONG_NAME_CHARS;
    // A key the name cannot take now is passed over, as a ninth character
    // always was: nothing typed in the prompt ever reaches the song.
    auto takes = [&](const std::string &typed, ushort k) {
        size_t dot = typed.find('.');
        if (dot == std::string::npos) {
            if (k == '.') return !typed.empty();
            return name_char(k) && typed.size() < base_chars;
        }
        std::string ext = typed.substr(dot) + (char)k;
        return std::any_of(extensions.begin(), extensions.end(), [&](const std::string &e) {
            return e.compare(0, ext.size(), ext) == 0;
        });
    };
    auto complete = [&](const std::string &typed) {
        // Alt+E says itself that an empty name is none.
        if (typed.empty()) return what == NameFor::EXPORT;
        size_t dot = typed.find('.');
        if (dot == std::string::npos || dot == typed.size() - 1) return true;
        return std::find(extensions.begin(), extensions.end(), typed.substr(dot)) !=
               extensions.end();
    };
    std::string typed;
    draw_name_input(typed);
    size_t box_holds = 20; // characters the box shows before it widens
    std::string pasted;    // a pasted name's characters, typed one by one
    while (true) {
        ushort k;
        if (!pasted.empty()) {
            k = (unsigned char)pasted[0];
            pasted.erase(0, 1);
        } else {
            k = GetKey();
        }
        // A paste types its first line; the rest of it is never taken for keys.
        if (is_paste_key(k)) {
            pasted = paste_first_line(k, 64);
            continue;
        }
        if (k == KEY_ESC) return k;
        if (k == KEY_ENTER) {
            // An empty name is no file's: Enter waits for one.
            if (!complete(typed)) continue;
            size_t dot = typed.find('.');
            name.base = typed.substr(0, dot);
            name.extension = dot == std::string::npos ? "" : typed.substr(dot);
            return k;
        }
        if (k == KEY_BACKSPACE || k == 227) {
            if (typed.empty()) continue;
            typed.pop_back();
            // Rubbed out with a blank of the box's own colours.
            SetCursorPos((ushort)(INPUT_COL + typed.size()), INPUT_ROW, 0);
            WriteCharAtt(' ', ATTR_MENU, 1, 0);
        } else if (k < 128 && takes(typed, k)) {
            typed += (char)k;
            if (typed.size() > box_holds) {
                // A long name of File/open widens the box as it grows.
                box_holds = typed.size();
                draw_name_input(typed);
                continue;
            }
            SetCursorPos((ushort)(INPUT_COL + typed.size() - 1), INPUT_ROW, 0);
            WriteCharAtt(k, ATTR_NAME_TYPED, 1, 0);
            SetCursorPos((ushort)(INPUT_COL + typed.size()), INPUT_ROW, 0);
        }
    }
}

ushort read_name(char (&temp)[15]) {
    TypedName n;
    ushort end = read_name(n, NameFor::EXPORT);
    snprintf(temp, sizeof temp, "%s", end == KEY_ESC ? "" : n.base.c_str());
    return end;
}

bool Ask_fret_save(const std::string &fret_name) {
    ask("Song needs " + fret_name + ". Save it?(y/n)");
    return yes_or_no();
}

bool Ask_overwrite_changed(const std::string &path) {
    // The widest box holds 70 characters: the name gets what the words leave.
    ask(shown_name(path, 37) + " changed on disk. Overwrite?(y/n)");
    return yes_or_no();
}

bool Ask_overwrite_other(const std::string &path) {
    ask(shown_name(path, 45) + " exists. Overwrite?(y/n)");
    return yes_or_no();
}

void Create_new_song(Session &s) {
    TypedName n;
    if (read_name(n, NameFor::SONG) == KEY_ESC) return;
    s.song.format = n.extension == ".fret" ? SongFormat::FRET : SongFormat::GTR;
    set_song_name(s, n.base);
    Init_test_chords();
    Init_TAB();
    Init_song();
    s.cursor.track = 0; // the new song's one track
    // A new song has nothing unsaved, yet File/new can be undone.
    s.history.mark_saved(s.song);
    remember_song_files(s.fil_name); // a file that appears under the name later is another's
}

void Save_new_song(Session &s) {
    prompt_box();
    if (s.fil_name[0]) {
        ask("Save " + shown_file_name(s) + "?(y/n)");
        ushort k = GetKey();
        if (k == 'Y' || k == 'y') {
            save_file(s.fil_name);
            return;
        }
    }
    TypedName n;
    if (read_name(n, NameFor::SONG) == KEY_ESC) return;
    snprintf(s.fil_name, sizeof s.fil_name, "%s", song_file_name(s.song, n).c_str());
    // A name ended with a dot alone only names the song, as '.' always did.
    if (n.extension != ".") save_file(s.fil_name);
}

void Load_new_song(Session &s) {
    TypedName n;
    if (read_name(n, NameFor::OPEN) == KEY_ESC) return;
    // A name with its extension opens that very file.
    const char *only = n.extension.size() > 1 ? n.extension.c_str() : nullptr;
    char kept[sizeof s.fil_name];
    memcpy(kept, s.fil_name, sizeof kept);
    int kept_length = s.num_chords;
    snprintf(s.fil_name, sizeof s.fil_name, "%s", n.base.c_str());
    Loaded kind;
    s.num_chords = Load_Input_File(s.fil_name, &kind, only);
    if (kind == Loaded::REFUSED || kind == Loaded::NOTHING) {
        // The song stays, so does its name: a save must land neither on the
        // file just refused nor on a name the user only meant to read.
        memcpy(s.fil_name, kept, sizeof kept);
        s.num_chords = kept_length;
        return;
    }
    set_song_name(s, n.base);
    // The file it came from is this session's to save.
    remember_song_files(s.fil_name, kind == Loaded::SONG ? s.fil_name : nullptr);
    if (kind == Loaded::SONG) {
        // Another song starts its own history.
        history_reset();
    } else {
        // An import is one step of this one, and unchanged until edited.
        s.history.mark_saved(s.song);
    }
}

bool Save_changes_first(Session &s) {
    if (!s.history.modified(s.song)) return true;
    if (s.fil_name[0])
        ask("Save changes to " + shown_file_name(s) + "?(y/n)");
    else
        ask("Save changes?(y/n)");
    while (true) {
        ushort k = GetKey();
        if (k == KEY_ESC) return false;
        if (k == 'N' || k == 'n') return true;
        if (k == 'Y' || k == 'y') break;
    }
    if (s.fil_name[0]) return save_file(s.fil_name);
    // As the save prompt's name input: a dot alone only names the song.
    TypedName n;
    if (read_name(n, NameFor::SONG) == KEY_ESC) return false;
    snprintf(s.fil_name, sizeof s.fil_name, "%s", song_file_name(s.song, n).c_str());
    return n.extension != "." && save_file(s.fil_name);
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

bool Open_start_file(Session &s, const std::string &arg, std::string &why) {
    std::string base;
    if (!Start_file_base(arg, base, why)) return false;
    const char *ext = start_file_ext(arg);
    Loaded kind = Loaded::NOTHING;
    if (any_kind_there(base)) {
        int kept_length = s.num_chords;
        snprintf(s.fil_name, sizeof s.fil_name, "%s", base.c_str());
        // A file named with its extension is that file, not another kind
        // under the same name.
        const char *only = ext && access(arg.c_str(), F_OK) == 0 ? ext : nullptr;
        s.num_chords = Load_Input_File(s.fil_name, &kind, only);
        if (kind == Loaded::REFUSED) {
            // As File/open: a refused file does not lend the song its name.
            s.fil_name[0] = 0;
            s.num_chords = kept_length;
            return true;
        }
        if (kind == Loaded::SONG) history_reset();
        if (kind == Loaded::IMPORT) s.history.mark_saved(s.song); // unchanged until edited
    }
    if (kind == Loaded::NOTHING && ext && strcmp(ext, ".fret") == 0) {
        // A new song named NAME.fret is saved as that.
        s.song.format = SongFormat::FRET;
    }
    // The song keeps the path it came from: File/save writes there.
    snprintf(s.fil_name, sizeof s.fil_name, "%s%s", base.c_str(), song_extension(s.song));
    remember_song_files(s.fil_name, kind == Loaded::SONG ? s.fil_name : nullptr);
    return true;
}
