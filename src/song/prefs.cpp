#include "console/asm.h"
#include "console/regular_file.h"
#include "song/global.h"

#include <cstdio>
#include <fcntl.h>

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

[[noreturn]] void fatal(const char *message) {
    con_printf("%s", message);
    SetExitMessage(message);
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
    if (!f) fatal("Fatal error opening file!!!!  Terminating program!");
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
    if (!f) fatal("Fatal error opening file!!!! Terminating program!");
    fseek(f, 1, SEEK_SET);
    for (int i = 0; i < 5; i++) write_short(f, newones[i]);
    fclose(f);
}

// Only reads, so a read-only top.prf is fine here.
void Get_Top(LEGEND *oldones) {
    FILE *f = open_pref("top.prf", O_RDONLY);
    if (!f) fatal("Fatal error opeing file!!!! Terminating program!");
    fseek(f, 5, SEEK_SET);
    for (int i = 0; i < 16; i++)
        if (fread(oldones[i].aid, 1, 5, f) != 5) break;
    fclose(f);
}

void Save_Top(LEGEND *newones) {
    FILE *f = open_pref("top.prf", O_RDWR);
    if (!f) fatal("Fatal error opening file!!!! Terminating program!");
    fseek(f, 5, SEEK_SET);
    for (int i = 0; i < 16; i++) fwrite(newones[i].aid, 1, 5, f);
    fclose(f);
}
