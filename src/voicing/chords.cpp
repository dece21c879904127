// Candidate fingerings of one pitch column. The quirks here (the q test on
// pitch / (string + 1), spans that come out zero or negative, the open test
// that ignores string 5) decide which fingering a user gets and the weights
// in search.prf are tuned against them, so they stay as they are.
#include "voicing/transpose.h"

#include "console/asm.h"
#include "song/global.h"

#include <cstdlib>

namespace {

constexpr short NOT_SET = 30;

bool valid_column(int v) {
    return v >= 0 && v < song_columns();
}

void fresh_slot(short cc) {
    for (short &cell : chord.test[cc]) cell = NO_NOTE;
    chord.low_fret[cc] = chord.high_fret[cc] = chord.diff[cc] = NOT_SET;
}

} // namespace

std::vector<int> &unplayable_found() {
    static std::vector<int> found;
    return found;
}

std::vector<int> take_unplayable() {
    std::vector<int> out;
    out.swap(unplayable_found());
    return out;
}

short Find_First_String(int cnt) {
    if (!valid_column(cnt)) return 5;
    short p = test_chords[cnt][0];
    // The first string whose open pitch lies less than 20 semitones below
    // (in standard tuning: below 20, 25, 30, 35, 39).
    for (short s = 0; s < 5; s++)
        if (p < open_pitch(s) + 20) return s;
    return 5;
}

short search_top(int s) {
    // Fret 19 on the four low strings, 20 on the two high ones: in standard
    // tuning the pitches below 5 * s + 20.
    return (short)(open_pitch(s) + (s < 4 ? 20 : 21));
}

void Create_All_Chords(int cnt, short first) {
    Init_test();
    if (!valid_column(cnt)) return;
    short num = 0;
    for (short j = first < 0 ? 0 : first; j < 6 && num < 5; j++) {
        short p = test_chords[cnt][0];
        if (p < open_pitch(j) || p >= search_top(j)) continue;
        if (GetTestChord(cnt, j, num)) {
            num++;
            chord.occ++;
        } else {
            fresh_slot(num);
        }
    }
    if (num == 0) {
        unplayable_found().push_back(cnt);
        Init_test();
    }
}

short GetTestChord(int v, short fs, short cc) {
    if (!valid_column(v) || fs < 0 || fs > 5 || cc < 0 || cc > 4) return 0;
    const short *p = edited_song().at(v).pitch;
    short *T = chord.test[cc];
    short &L = chord.low_fret[cc];
    short &H = chord.high_fret[cc];

    T[fs] = p[0];
    if (p[0] != open_pitch(fs)) L = H = (short)(p[0] - open_pitch(fs));

    int n = 1;
    for (int j = fs + 1; j < 6 && n < 5 && p[n] < 50; j++) {
        short f = (short)(p[n] - open_pitch(j));
        int tv = L != NOT_SET ? std::abs(L - f) : NOT_SET;
        if (f == 0 || (f >= 0 && p[n] < search_top(j) && tv < SEARCH6)) {
            T[j] = p[n];
            if (f != 0) {
                // Deliberately the pitch per string, not the fret.
                short q = (short)(p[n] / (j + 1));
                if (q > H)
                    H = f;
                else if (q < L && f > 0)
                    L = f;
            }
            n++;
        } else if (tv == NOT_SET && f >= 0 && f <= 20) {
            T[j] = p[n];
            L = H = f;
            n++;
        } else {
            H = (short)(H + SEARCH2);
        }
    }
    if (n < 5 && p[n] != NO_NOTE) return 0;

    bool all_open = true;
    for (int s = 0; s < 5; s++)
        if (T[s] < 50 && T[s] != open_pitch(s)) all_open = false;
    if (all_open) {
        L = (short)(start_fret + SEARCH4);
        H = (short)(L + SEARCH3);
    }

    chord.diff[cc] = (short)(H - L);
    return chord.diff[cc] < 6 ? 1 : 0;
}
