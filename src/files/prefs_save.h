// Writing the preference files the Preferences dialogs change.
#pragma once

#include "song/global.h"
#include "song/practice.h"

// Writes the five search weights into search.prf and the 16 7th-line
// symbols into top.prf, each the whole file, the rest of it as it was read:
// to the first that takes it of the file read (when it is in the current
// or the configuration folder), the configuration folder (made when
// missing) and the current folder; never into the installed defaults. A
// file that cannot be read, or written anywhere, ends the program with its
// message.
void Set_Pref(short *newones);
void Save_Top(LEGEND *newones);

// Writes the practice settings into practice.prf, to the first place that
// takes it as above. Unlike the two files of the original program a
// practice.prf is not needed: false when no place takes it, and the
// settings hold for the session.
bool save_practice(const PracticeSettings &p);
