// The preference files: the search weights (search.prf) and the 7th-line
// symbols (top.prf), and where they (and the title picture) are found.
#include "song/prefs.h"
#include "console/asm.h"
#include "console/regular_file.h"
#include "song/global.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char *const EFFECT_NAMES[15] = {
    "Bend(half step)",
    "Bend(whole step)",
    "Pre-Bend",
    "Unison-Bend",
    "Release",
    "Vibrato",
    "Slide",
    "Hammer-on",
    "Pull-off",
    "Ghost Note",
    "Palm Muting",
    "Trill",
    "Natural Harmonic",
    "Artificial Harmonic",
    "Percussive Tone",
};

const char *pref_installed_override = nullptr;

namespace {

// search.prf is 11 bytes and top.prf 85; anything far larger, or not a
// plain file (a FIFO would hang the start), is not a preference file.
constexpr size_t PREF_FILE_LIMIT = 4096;
constexpr size_t SEARCH_BYTES = 11, TOP_HEAD = 5, TOP_SLOTS = 16, SLOT_BYTES = 5;

bool absolute(const char *path) {
    return path && path[0] == '/';
}

// The folder above the one the running program is in: prefix/bin/fretpad
// gives prefix. Empty when it cannot be told.
std::string executable_prefix() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "";
    std::string dir(exe, (size_t)n);
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return "";
    dir.resize(slash); // prefix/bin
    size_t up = dir.rfind('/');
    return up == std::string::npos ? "" : dir.substr(0, up);
}

bool holds(const std::string &folder, const char *name) {
    struct stat st;
    return stat((folder + "/" + name).c_str(), &st) == 0;
}

short get_short(const std::vector<unsigned char> &b, size_t at) {
    return at + 1 < b.size() ? (short)(b[at] | (b[at + 1] << 8)) : 0;
}

// The 16 five-byte symbol slots after top.prf's five-byte head, as far as
// the file goes; returns how many whole slots it holds.
int top_slots(const std::vector<unsigned char> &b, LEGEND *slots) {
    int i = 0;
    for (; i < (int)TOP_SLOTS && TOP_HEAD + (i + 1) * SLOT_BYTES <= b.size(); i++)
        memcpy(slots[i].aid, &b[TOP_HEAD + i * SLOT_BYTES], SLOT_BYTES);
    return i;
}

} // namespace

std::string config_folder(const char *xdg_config_home, const char *home) {
    // A relative XDG_CONFIG_HOME is to be ignored, as if it were unset.
    if (absolute(xdg_config_home)) return std::string(xdg_config_home) + "/fretpad";
    if (absolute(home)) return std::string(home) + "/.config/fretpad";
    return "";
}

// The installed defaults are looked for beside the program first
// (prefix/bin/fretpad and prefix/share/fretpad), so an installed tree
// works wherever it was installed or moved to (cmake --install --prefix,
// a staged package); then in the data folder of the prefix it was built
// for, for a program copied out of its prefix. A program that was never
// installed (run from its build tree, where neither folder is) takes the
// preference files of the source tree it was built from.
PrefFolders pref_folders() {
    PrefFolders f;
    const char *home = getenv("HOME");
    std::string pw_home;
    if (!absolute(home)) {
        if (struct passwd *pw = getpwuid(getuid())) pw_home = pw->pw_dir ? pw->pw_dir : "";
        home = pw_home.c_str();
    }
    f.config = config_folder(getenv("XDG_CONFIG_HOME"), home);
    if (pref_installed_override) {
        if (*pref_installed_override) f.installed.push_back(pref_installed_override);
        return f;
    }
    std::string prefix = executable_prefix();
    if (!prefix.empty()) f.installed.push_back(prefix + "/share/fretpad");
    if (f.installed.empty() || f.installed[0] != FRETPAD_DATA_DIR)
        f.installed.push_back(FRETPAD_DATA_DIR);
    bool installed = false;
    for (const std::string &d : f.installed) {
        struct stat st;
        installed = installed || (stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    if (!installed) f.source = FRETPAD_SOURCE_DATA_DIR;
    return f;
}

std::string find_pref_file(const std::string &name, const PrefFolders &folders, FileCheck &why) {
    std::vector<std::string> places = {name};
    if (!folders.config.empty()) places.push_back(folders.config + "/" + name);
    for (const std::string &d : folders.installed) places.push_back(d + "/" + name);
    bool preference = name.size() > 4 && name.compare(name.size() - 4, 4, ".prf") == 0;
    if (!folders.source.empty() && preference) places.push_back(folders.source + "/" + name);
    for (const std::string &p : places) {
        int fd = open_regular_file(p.c_str(), O_RDONLY, SIZE_MAX, why);
        if (fd >= 0) close(fd);
        if (why != FileCheck::MISSING) return p;
    }
    return "";
}

std::vector<std::string> pref_save_paths(const std::string &name, const std::string &read_from,
                                         const PrefFolders &folders) {
    std::vector<std::string> paths;
    std::string in_config = folders.config.empty() ? "" : folders.config + "/" + name;
    if (read_from == name || (!in_config.empty() && read_from == in_config))
        paths.push_back(read_from);
    if (!in_config.empty() && read_from != in_config) paths.push_back(in_config);
    if (read_from != name) paths.push_back(name);
    return paths;
}

bool make_folders(const std::string &folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !make_folders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The message stays the program's own; when the file is nowhere, the
// restored terminal also gets a line on where it was looked for.
void pref_fatal(const char *message, const char *name) {
    con_printf("%s", message);
    std::string text = message;
    PrefFolders folders = pref_folders();
    FileCheck why;
    std::string found = find_pref_file(name, folders, why);
    if (!found.empty()) {
        // There, but no preference file: say which and why.
        struct stat st;
        text += "\n" + found + ": ";
        if (stat(found.c_str(), &st) != 0)
            text += strerror(errno);
        else if (S_ISFIFO(st.st_mode))
            text += "a FIFO, not a file";
        else if (!S_ISREG(st.st_mode))
            text += "a device, not a file";
        else if ((size_t)st.st_size > PREF_FILE_LIMIT)
            text += "too large for a preference file";
        else
            text += "cannot be read";
    } else {
        std::vector<std::string> looked;
        if (!folders.config.empty()) looked.push_back(folders.config);
        for (const std::string &d : folders.installed) looked.push_back(d);
        if (!folders.source.empty()) looked.push_back(folders.source);
        text += "\n";
        text += name;
        text += " not found here";
        for (size_t i = 0; i < looked.size(); i++) {
            text += i + 1 == looked.size() ? " or in " : ", in ";
            text += looked[i];
        }
        if (holds(FRETPAD_SOURCE_DATA_DIR, name)) {
            text += ": copy the default files from ";
            text += FRETPAD_SOURCE_DATA_DIR;
        } else {
            text += ": reinstall the program to get its default files";
        }
    }
    SetExitMessage(text.c_str());
    KillWith(1);
}

std::vector<unsigned char> read_pref_or_die(const char *name, const char *message,
                                            std::string &read_from) {
    FileCheck why;
    read_from = find_pref_file(name, pref_folders(), why);
    std::vector<unsigned char> bytes;
    if (read_from.empty() || read_whole_file(read_from, PREF_FILE_LIMIT, bytes) != FileCheck::OK)
        pref_fatal(message, name);
    return bytes;
}

void Get_Pref() {
    std::string from;
    std::vector<unsigned char> b =
        read_pref_or_die("search.prf", "Fatal error opening file!!!!  Terminating program!", from);
    // A sync byte, then five little-endian shorts.
    for (int i = 0; i < 5; i++) SEARCH[i] = get_short(b, 1 + 2 * i);
    SEARCH1 = SEARCH[4];
    SEARCH2 = SEARCH[3];
    SEARCH3 = SEARCH[1];
    SEARCH4 = (short)(SEARCH[1] + 1);
    SEARCH5 = SEARCH[0];
    SEARCH6 = SEARCH[2];
}

std::vector<unsigned char> search_pref_bytes(std::vector<unsigned char> bytes,
                                             const short *values) {
    if (bytes.size() < SEARCH_BYTES) bytes.resize(SEARCH_BYTES, 0);
    for (int i = 0; i < 5; i++) {
        bytes[1 + 2 * i] = (unsigned char)(values[i] & 0xFF);
        bytes[2 + 2 * i] = (unsigned char)((unsigned short)values[i] >> 8);
    }
    return bytes;
}

std::vector<unsigned char> top_pref_bytes(std::vector<unsigned char> bytes, const LEGEND *slots) {
    size_t whole = TOP_HEAD + TOP_SLOTS * SLOT_BYTES;
    if (bytes.size() < whole) bytes.resize(whole, 0);
    for (size_t i = 0; i < TOP_SLOTS; i++)
        memcpy(&bytes[TOP_HEAD + i * SLOT_BYTES], slots[i].aid, SLOT_BYTES);
    return bytes;
}

// Only reads, so a read-only top.prf is fine here.
void Get_Top(LEGEND *oldones) {
    std::string from;
    std::vector<unsigned char> b =
        read_pref_or_die("top.prf", "Fatal error opeing file!!!! Terminating program!", from);
    top_slots(b, oldones);
}

bool read_top_symbols(LEGEND *slots) {
    memset(slots, 0, TOP_SLOTS * sizeof(LEGEND));
    FileCheck why;
    std::string from = find_pref_file("top.prf", pref_folders(), why);
    std::vector<unsigned char> b;
    if (from.empty() || read_whole_file(from, PREF_FILE_LIMIT, b) != FileCheck::OK) return false;
    bool whole = top_slots(b, slots) == (int)TOP_SLOTS;
    if (!whole) memset(slots, 0, TOP_SLOTS * sizeof(LEGEND));
    return whole;
}
