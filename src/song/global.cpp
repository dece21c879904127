// The song tables and the editor's state, and how a new song starts.
#include "song/global.h"

#include "song/columns.h"

#include <cstring>

short TAB[NUM_COLUMNS][6];
short test_chords[NUM_COLUMNS][5];
char Lyric[TEXT_CHARS];
char _7th[TEXT_CHARS];
CHORD chord;
short SEARCH[7];
short SEARCH1, SEARCH2, SEARCH3, SEARCH4, SEARCH5, SEARCH6;
short start_fret;
char fil_name[FILE_NAME_CHARS];
short display = DISPLAY_TAB;
short x_cor = 9, y_cor = 5;
short cur_Tab_line, cur_Sta_line;
short run_mode = CHORD_MODE;
short num_chords;

void reset_program_state() {
    memset(TAB, 0, sizeof TAB);
    memset(test_chords, 0, sizeof test_chords);
    memset(Lyric, 0, sizeof Lyric);
    memset(_7th, 0, sizeof _7th);
    memset(&chord, 0, sizeof chord);
    memset(SEARCH, 0, sizeof SEARCH);
    SEARCH1 = SEARCH2 = SEARCH3 = SEARCH4 = SEARCH5 = SEARCH6 = 0;
    start_fret = 0;
    memset(fil_name, 0, sizeof fil_name);
    display = DISPLAY_TAB;
    x_cor = 9;
    y_cor = 5;
    cur_Tab_line = cur_Sta_line = 0;
    run_mode = CHORD_MODE;
    num_chords = 0;
}

void Init_TAB() {
    for (auto &col : TAB)
        for (short &cell : col) cell = NO_NOTE;
}

void Init_test_chords() {
    for (auto &col : test_chords)
        for (short &cell : col) cell = NO_NOTE;
    memset(Lyric, ' ', sizeof Lyric);
    memset(_7th, ' ', sizeof _7th);
    x_cor = 9;
    y_cor = 5;
    // The opening bar, in the first column of the line in view: where the
    // cursor now stands.
    short line = display == DISPLAY_TAB ? cur_Tab_line : cur_Sta_line;
    mark_bar(LINE_COLUMNS * line, display != DISPLAY_TAB);
}

void Init_test() {
    chord.occ = 0;
    for (int v = 0; v < 5; v++) {
        chord.low_fret[v] = chord.high_fret[v] = chord.diff[v] = 30;
        for (int s = 0; s < 6; s++) chord.test[v][s] = NO_NOTE;
    }
}

short Calc_Chord_number() {
    for (int c = NUM_COLUMNS - 1; c >= 0; c--)
        for (int s = 0; s < 6; s++)
            if (TAB[c][s] < 22) return (short)(c + 1);
    return 1;
}
