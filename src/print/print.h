// The print dialog and the ASCII printout.
#pragma once

#include "session/session.h"
#include "song/global.h"

#include <cstdio>
#include <vector>

// One print-dialog field.
struct LEGEND1 {
    char aid[42];
};

// The Print dialog, named after the session's song; without one, after the
// song of the session tests edit.
void print_it_well(const Session &s);
void print_it_well();
void DispVal(LEGEND1 *newones);
short add_pchar(short numb, short pos, LEGEND1 *newones);

void print_tab_pretty(const char *name, LEGEND1 *sets);
// The printout's bytes of a song for the five dialog fields; `slots` are the
// 7th-line symbols of its legend (read only when the legend is asked for).
std::vector<unsigned char> printout_image(const Song &song, LEGEND1 *sets, const LEGEND *slots);
// A printout's bytes as today's terminals read them: each code page 437
// character in UTF-8 (the line drawing as box-drawing characters), CR LF
// line ends as LF.
std::vector<unsigned char> printout_utf8(const std::vector<unsigned char> &cp437);
// The song columns a printout draws: up to the last that holds a fret or a
// mark (Calc_Chord_number's count), at least one.
int printout_columns(const Song &song);
void File_Print_Prefs(FILE *print);
