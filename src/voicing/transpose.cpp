#include "voicing/transpose.h"

short Find_First_String(short) { return 0; }
void Create_All_Chords(short, short) {}
short GetTestChord(short, short, short) { return 0; }
void Transpose(short) {}
short Find_Avg_Loc(short, short) { return 0; }
short Find_Start_String(short) { return 0; }
short Find_Fret(short, short) { return 0; }
short Find_Best_Tab(short, short) { return 101; }
void LoadTab(short, short) {}
void convert_Tab_test() {}
short song_extent() { return 0; }
