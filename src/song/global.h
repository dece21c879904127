// The song and the editor's state: fixed-size global tables shared by every
// part of the program.
#pragma once

constexpr int NUM_COLUMNS = 432; // song columns 0..431
constexpr int LINE_COLUMNS = 22; // song columns per line
constexpr int TEXT_CHARS = 1296; // lyric and 7th-line characters
constexpr int LINE_CHARS = 66;   // text characters per line

// Cell values of TAB and test_chords.
constexpr short BAR_REMOVED = 70;
constexpr short SPACE_MARK = 71;
constexpr short NO_NOTE = 75;
constexpr short BAR_MARK = 80;

constexpr short DISPLAY_TAB = 5;
constexpr short DISPLAY_STAFF = 10;
constexpr short CHORD_MODE = 0;
constexpr short SOLO_MODE = 10;

// A tab cell that holds a fret (0..LAST_FRET) rather than a mark or nothing.
constexpr short LAST_FRET = 21;
constexpr bool is_fret(short cell) {
    return cell >= 0 && cell <= LAST_FRET;
}

// Open pitch of string s (0 = low E): 0, 5, 10, 15, 19, 24.
constexpr short open_pitch(int s) {
    return (short)(5 * s - s / 4);
}

// Work record of the voicing search.
typedef struct chor {
    short test[5][6];
    short low_fret[5];
    short high_fret[5];
    short occ;
    short diff[5];
} CHORD;

// One 7th-line symbol slot.
struct LEGEND {
    char aid[6];
};

// The effects of symbol slots 0..14 of top.prf (slot 15 names none).
extern const char *const EFFECT_NAMES[15];

extern short TAB[NUM_COLUMNS][6];
extern short test_chords[NUM_COLUMNS][5];
extern char Lyric[TEXT_CHARS];
extern char _7th[TEXT_CHARS];
extern CHORD chord;
extern short SEARCH[7];
extern short SEARCH1, SEARCH2, SEARCH3, SEARCH4, SEARCH5, SEARCH6;
extern short start_fret;
// The song's file: NAME.gtr from a prompt, or any path the command line
// named (its extension made .gtr).
constexpr int FILE_NAME_CHARS = 256;
extern char fil_name[FILE_NAME_CHARS];
extern short display;
extern short x_cor, y_cor;
extern short cur_Tab_line, cur_Sta_line;
extern short run_mode;
extern short num_chords;

void Init_TAB();
void Init_test_chords();
void Init_test();
short Calc_Chord_number();

// Preference files in the working folder.
void Get_Pref();
void Set_Pref(short *newones);
void Get_Top(LEGEND *oldones);
// The same without ending the program: a missing or short top.prf leaves
// all 16 slots empty and gives false. For imports and exports, to which the
// symbols are only a help.
bool read_top_symbols(LEGEND *slots);
void Save_Top(LEGEND *newones);

// Every global back to its value at program start (before start-up runs).
void reset_program_state();
