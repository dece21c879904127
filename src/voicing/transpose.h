// The voicing search: candidate fingerings for a pitch column and the
// conversion of the pitch table into tab.
#pragma once

short Find_First_String(short cnt);
void Create_All_Chords(short cnt, short first);
short GetTestChord(short v, short fs, short cc);

void Transpose(short num);
short Find_Avg_Loc(short beg, short end);
short Find_Start_String(short note);
short Find_Fret(short string, short loc);
short Find_Best_Tab(short c_fret, short cnt);
void LoadTab(short v, short good);
void convert_Tab_test();

// One more than the last song column of the pitch table holding anything
// but NO_NOTE: the extent that a conversion must cover (num_chords falls
// short of it, and is 0 after a song file is loaded).
short song_extent();
