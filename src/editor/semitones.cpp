// + and -: the notes of the selection (or the song) a semitone up or down.
// The staff's pitches move as they are; the tab's frets become pitches,
// move, and are fingered anew by the voicing search, which reads a column's
// pitches from the pitch table: they stand there while it works.
#include "console/asm.h"
#include "console/message.h"
#include "display/graph.h"
#include "editor/clipboard.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "song/columns.h"
#include "song/global.h"
#include "voicing/transpose.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int TOP_PITCH = open_pitch(5) + LAST_FRET; // fret 21 of the high E
constexpr short FIRST_MARK = BAR_REMOVED;            // pitch cells from here on are marks

bool playable_pitch(int p) {
    return p >= 0 && p <= TOP_PITCH;
}

int fret_count(int col) {
    int n = 0;
    for (short cell : TAB[col])
        if (is_fret(cell)) n++;
    return n;
}

// The column's tab notes as pitches, lowest first, in a pitch column.
void stage_tab_pitches(int col, int step) {
    std::vector<short> p;
    for (int s = 0; s < 6; s++)
        if (is_fret(TAB[col][s])) p.push_back((short)(TAB[col][s] + open_pitch(s) + step));
    std::sort(p.begin(), p.end());
    for (int k = 0; k < 5; k++) test_chords[col][k] = k < (int)p.size() ? p[k] : NO_NOTE;
}

// Whether the search finds any fingering for the column, without the
// message it gives when it finds none.
bool fingering_exists(short col) {
    short first = std::max<short>(Find_First_String(col), 0);
    short low = test_chords[col][0];
    for (short j = first; j < 6; j++) {
        if (low < open_pitch(j) || low >= 5 * j + 20) continue;
        Init_test();
        if (GetTestChord(col, j, 0)) return true;
    }
    return false;
}

// The first column (song numbering from 1) with a note that would leave
// the guitar, or 0.
int out_of_range(int first, int last, int step) {
    for (int c = first; c <= last; c++) {
        for (short cell : test_chords[c])
            if (cell < FIRST_MARK && !playable_pitch(cell + step)) return c + 1;
        for (int s = 0; s < 6; s++)
            if (is_fret(TAB[c][s]) && !playable_pitch(TAB[c][s] + open_pitch(s) + step))
                return c + 1;
    }
    return 0;
}

void refuse(const char *format, int col) {
    message_wait(6, 23, format, col);
}

} // namespace

bool shift_semitones(int step) {
    int first = 0, last = last_used_column();
    if (selection.active()) {
        first = selection.first;
        last = selection.last;
    }
    if (last < first) return false;
    if (int bad = out_of_range(first, last, step)) {
        refuse("Column %d would leave the guitar!", bad);
        Setup_Page();
        return false;
    }
    const std::vector<Column> before = read_columns(first, last - first + 1);

    // The tab: six-note chords move fret by fret (a pitch column holds five);
    // the rest are fingered by the search around one centre fret.
    long sum = 0, count = 0;
    int unplayable = 0;
    for (int c = first; c <= last && !unplayable; c++) {
        int n = fret_count(c);
        if (n == 6) {
            for (short cell : TAB[c])
                if (!is_fret((short)(cell + step))) unplayable = c + 1;
            continue;
        }
        if (n == 0) continue;
        stage_tab_pitches(c, step);
        if (!fingering_exists((short)c)) unplayable = c + 1;
        for (int k = 0; k < n; k++) {
            sum += test_chords[c][k];
            count++;
        }
    }
    if (unplayable) {
        write_columns(first, before);
        refuse("Column %d has no playable fingering!", unplayable);
        Setup_Page();
        return false;
    }
    if (count > 0) {
        short average = (short)(sum / count);
        start_fret = Find_Fret(Find_Start_String(average), average);
    }
    for (int c = first; c <= last; c++) {
        int n = fret_count(c);
        if (n == 6) {
            for (short &cell : TAB[c]) cell = (short)(cell + step);
        } else if (n > 0) {
            LoadTab((short)c, Find_Best_Tab(start_fret, (short)c));
        }
        // The staff's own pitches, moved; marks stay.
        const short *old = before[c - first].pitch;
        for (int k = 0; k < 5; k++)
            test_chords[c][k] = old[k] < FIRST_MARK ? (short)(old[k] + step) : old[k];
    }
    Setup_Page();
    return true;
}
