// The voicing search: candidate fingerings for a pitch column and the
// conversion of the pitch table into tab.
#pragma once

#include <vector>

short Find_First_String(int cnt);
// One past the highest pitch the search fingers on string s.
short search_top(int s);
void Create_All_Chords(int cnt, short first);
short GetTestChord(int v, short fs, short cc);

// What a conversion has to tell: that the pitch table held nothing to
// convert, or the columns (from 0) the search found no playable fingering
// for, in order. The search says nothing itself; the editor shows it.
struct VoicingReport {
    bool nothing_to_convert = false;
    std::vector<int> unplayable;
};
// Staff to tab: the pitch columns 0..num-1 fingered as the search finds
// them best (what Tools/Staff-->Tab and Tools/Transpose do).
VoicingReport convert_staff_to_tab(int num);
// The columns Create_All_Chords found unplayable since the last call.
std::vector<int> take_unplayable();
// Where Create_All_Chords records them.
std::vector<int> &unplayable_found();
short Find_Avg_Loc(int beg, int end);
short Find_Start_String(short note);
short Find_Fret(short string, short loc);
short Find_Best_Tab(short c_fret, int cnt);
void LoadTab(int v, short good);
void convert_Tab_test();

// The pitches a tab column sounds, as convert_Tab_test puts them into the
// staff: ascending, the five lowest of a six-note chord; a bar or a space
// as its mark, anything else NO_NOTE.
void tab_column_pitches(const short *tab, short *pitch);

// One more than the last song column of the pitch table holding anything
// but NO_NOTE: the extent that a conversion must cover (num_chords falls
// short of it, and is 0 after a song file is loaded).
int song_extent();
