// The preference files: the search weights (search.prf) and the 7th-line symbols (top.prf).
#include "console/asm.h"
#include "console/regular_file.h"
#include "song/global.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

namespace {

// search.prf is 11 bytes and top.prf 85; anything far larger, or not a
// plain file (a FIFO would hang the start), is not a preference file.
constexpr size_t PREF_FILE_LIMIT = 4096;

FILE *open_pref(const char *name, int flags) {
    FileCheck why;
    return fopen_regular(name, flags, PREF_FILE_LIMIT, why);
}

bool holds_defaults(const std::string &folder) {
    struct stat st;
    return stat((folder + "/search.prf").c_str(), &st) == 0;
}

// The folder of the program's own default files: beside an installed
// program (prefix/bin and prefix/share/fretpad), the prefix it was built
// for, or the data folder of the source tree it was built from.
std::string default_files_folder() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, (size_t)n);
        dir = dir.substr(0, dir.rfind('/'));
        char beside[PATH_MAX];
        if (realpath((dir + "/../share/fretpad").c_str(), beside) && holds_defaults(beside))
            return beside;
    }
    if (holds_defaults(FRETPAD_DATA_DIR)) return FRETPAD_DATA_DIR;
    if (holds_defaults(FRETPAD_SOURCE_DATA_DIR)) return FRETPAD_SOURCE_DATA_DIR;
    return FRETPAD_DATA_DIR;
}

// The message stays the program's own; when the file is not there at all,
// the restored terminal also gets a line on where the defaults are.
[[noreturn]] void fatal(const char *message, const char *file) {
    con_printf("%s", message);
    std::string text = message;
    struct stat st;
    if (stat(file, &st) != 0)
        text += std::string("\n") + file + " not found here: copy the default files from " +
                default_files_folder();
    SetExitMessage(text.c_str());
    KillWith(1);
}

short read_short(FILE *f) {
    unsigned char b[2] = {0, 0};
    if (fread(b, 1, 2, f) != 2) return 0;
    return (short)(b[0] | (b[1] << 8));
}

void write_short(FILE *f, short v) {
    unsigned char b[2] = {(unsigned char)(v & 0xFF), (unsigned char)((unsigned short)v >> 8)};
    fwrite(b, 1, 2, f);
}

} // namespace

void Get_Pref() {
    FILE *f = open_pref("search.prf", O_RDONLY);
    if (!f) fatal("Fatal error opening file!!!!  Terminating program!", "search.prf");
    fgetc(f); // sync byte
    for (int i = 0; i < 5; i++) SEARCH[i] = read_short(f);
    fclose(f);
    SEARCH1 = SEARCH[4];
    SEARCH2 = SEARCH[3];
    SEARCH3 = SEARCH[1];
    SEARCH4 = (short)(SEARCH[1] + 1);
    SEARCH5 = SEARCH[0];
    SEARCH6 = SEARCH[2];
}

void Set_Pref(short *newones) {
    FILE *f = open_pref("search.prf", O_RDWR);
    if (!f) fatal("Fatal error opening file!!!! Terminating program!", "search.prf");
    fseek(f, 1, SEEK_SET);
    for (int i = 0; i < 5; i++) write_short(f, newones[i]);
    fclose(f);
}

namespace {

// Reads the 16 five-byte symbol slots after top.prf's five-byte head into
// `slots`, as far as the file goes; returns how many it read.
int read_top_slots(FILE *f, LEGEND *slots) {
    fseek(f, 5, SEEK_SET);
    int i = 0;
    while (i < 16 && fread(slots[i].aid, 1, 5, f) == 5) i++;
    return i;
}

} // namespace

// Only reads, so a read-only top.prf is fine here.
void Get_Top(LEGEND *oldones) {
    FILE *f = open_pref("top.prf", O_RDONLY);
    if (!f) fatal("Fatal error opeing file!!!! Terminating program!", "top.prf");
    read_top_slots(f, oldones);
    fclose(f);
}

bool read_top_symbols(LEGEND *slots) {
    memset(slots, 0, 16 * sizeof(LEGEND));
    FILE *f = open_pref("top.prf", O_RDONLY);
    if (!f) return false;
    bool whole = read_top_slots(f, slots) == 16;
    fclose(f);
    if (!whole) memset(slots, 0, 16 * sizeof(LEGEND));
    return whole;
}

void Save_Top(LEGEND *newones) {
    FILE *f = open_pref("top.prf", O_RDWR);
    if (!f) fatal("Fatal error opening file!!!! Terminating program!", "top.prf");
    fseek(f, 5, SEEK_SET);
    for (int i = 0; i < 16; i++) fwrite(newones[i].aid, 1, 5, f);
    fclose(f);
}
