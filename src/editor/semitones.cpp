// + and -: the notes of the selection (or the song) a semitone up or down.
// The staff's pitches move as they are. In the tab every fret moves by one
// on its own string, as a guitarist moves the hand: chord and arpeggio
// shapes stay, and + then - gives the tab back. Only a note that would
// pass the nut or the last fret goes to another string of its column, near
// the frets around it; when no free string serves, the voicing search
// fingers that column afresh, reading its pitches from the pitch table.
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
#include <cstdlib>
#include <vector>

namespace {

constexpr short FIRST_MARK = BAR_REMOVED; // pitch cells from here on are marks
// Fretted notes a hand holds at once lie within this many frets, as the
// voicing search takes them (a span below 6).
constexpr int HAND_SPAN = 5;

// The strings of the track edited, and a cell of them.
int strings() {
    return edited_song().track().strings();
}
short cell_at(int col, int s) {
    return edited_song().at(col).fret(s);
}

// The pitches the keys reach: from the lowest open string to fret 21 of
// the highest, in the song's tuning and capo.
struct Neck {
    int low, high;
    Neck() : low(open_pitch(0)), high(open_pitch(0)) {
        for (int s = 1; s < strings(); s++) {
            low = std::min<int>(low, open_pitch(s));
            high = std::max<int>(high, open_pitch(s));
        }
        high += KEY_LAST_FRET;
    }
    bool holds(int p) const { return p >= low && p <= high; }
};

// A note that passed the nut or the last fret: its pitch, waiting for a
// string.
struct Homeless {
    int string;
    short pitch;
};

// The column's tab notes as pitches, lowest first, in a pitch column.
void stage_pitches(int col, const std::vector<short> &pitches) {
    std::vector<short> p = pitches;
    std::sort(p.begin(), p.end());
    for (int k = 0; k < 5; k++) test_chords[col][k] = k < (int)p.size() ? p[k] : NO_NOTE;
}

// Whether the search finds any fingering for the column, without the
// message it gives when it finds none.
bool fingering_exists(int col) {
    short first = std::max<short>(Find_First_String(col), 0);
    short low = test_chords[col][0];
    for (short j = first; j < 6; j++) {
        if (low < open_pitch(j) || low >= search_top(j)) continue;
        Init_test();
        if (GetTestChord(col, j, 0)) return true;
    }
    return false;
}

// The first column (song numbering from 1) with a note that would leave
// the guitar, or 0.
int out_of_range(int first, int last, int step) {
    const Neck neck;
    for (int c = first; c <= last; c++) {
        for (short cell : test_chords[c])
            if (cell < FIRST_MARK && !neck.holds(cell + step)) return c + 1;
        for (int s = 0; s < strings(); s++)
            if (is_fret(cell_at(c, s)) && !neck.holds(cell_at(c, s) + open_pitch(s) + step))
                return c + 1;
    }
    return 0;
}

bool holds_fret(int col) {
    for (int s = 0; s < strings(); s++)
        if (is_fret(cell_at(col, s))) return true;
    return false;
}

// Where the hand is around column col: the fretted notes of the column,
// else of the nearest column with frets on either side (the tab as it
// stands, notes still waiting for a string left out). Open strings say
// nothing about the hand but that it may be low; no frets at all, fret 0.
int hand_fret(int col) {
    std::vector<short> frets;
    auto take = [&](int c) {
        for (int s = 0; s < strings(); s++)
            if (is_fret(cell_at(c, s))) frets.push_back(cell_at(c, s));
    };
    take(col);
    if (frets.empty()) {
        for (int c = col - 1; c >= 0; c--)
            if (holds_fret(c)) {
                take(c);
                break;
            }
        for (int c = col + 1; c < song_columns(); c++)
            if (holds_fret(c)) {
                take(c);
                break;
            }
    }
    int sum = 0, n = 0;
    for (short f : frets)
        if (f > 0) {
            sum += f;
            n++;
        }
    return n ? (sum + n / 2) / n : 0;
}

// Fretted notes of a tab column within the hand's reach.
bool within_reach(const short *tab) {
    int lo = LAST_FRET + 1, hi = -1;
    for (int s = 0; s < strings(); s++)
        if (is_fret(tab[s]) && tab[s] > 0) {
            lo = std::min<int>(lo, tab[s]);
            hi = std::max<int>(hi, tab[s]);
        }
    return hi < 0 || hi - lo <= HAND_SPAN;
}

// Puts the homeless notes of column col on its free strings: of the
// placements the hand can hold with the notes that stayed, the one whose
// new frets lie nearest the hand (an open string is near anywhere), then
// the one nearest the strings the notes came from. False when none fits.
bool place_on_free_strings(int col, const std::vector<Homeless> &notes, int hand) {
    const int n = strings();
    short tab[MAX_STRINGS];
    for (int s = 0; s < n; s++) tab[s] = cell_at(col, s);
    short best[MAX_STRINGS];
    long best_cost = -1;
    std::vector<bool> used(n);
    for (int s = 0; s < n; s++) used[s] = is_fret(tab[s]);
    short trial[MAX_STRINGS];
    std::copy(tab, tab + n, trial);
    auto search = [&](auto &self, size_t k, long cost) -> void {
        if (k == notes.size()) {
            if (!within_reach(trial)) return;
            if (best_cost < 0 || cost < best_cost) {
                best_cost = cost;
                std::copy(trial, trial + n, best);
            }
            return;
        }
        for (int s = 0; s < n; s++) {
            int fret = notes[k].pitch - open_pitch(s);
            if (used[s] || fret < 0 || fret > KEY_LAST_FRET) continue;
            used[s] = true;
            short kept = trial[s];
            trial[s] = (short)fret;
            long near = fret == 0 ? 0 : std::abs(fret - hand);
            self(self, k + 1, cost + 8 * near + std::abs(s - notes[k].string));
            trial[s] = kept;
            used[s] = false;
        }
    };
    search(search, 0, 0);
    if (best_cost < 0) return false;
    for (int s = 0; s < n; s++) set_tab_cell(col, s, best[s]);
    return true;
}

// The voicing search fingers the whole column near the hand; false when
// it finds nothing (a pitch column holds five notes at most).
bool finger_by_search(int col, const std::vector<short> &pitches, int hand) {
    // The search fingers six strings; a track of other strings has none.
    if (pitches.size() > 5 || strings() != 6) return false;
    stage_pitches(col, pitches);
    start_fret = (short)hand; // where an all-open candidate counts as lying
    if (!fingering_exists(col)) return false;
    LoadTab(col, Find_Best_Tab((short)hand, col));
    take_unplayable(); // it has a fingering: found above
    return true;
}

void refuse(const char *format, int col) {
    message_wait(6, bottom_row(23), format, col);
}

} // namespace

bool shift_semitones(const Session &session, int step) {
    int first = 0, last = last_used_column();
    if (session.selection.active()) {
        first = session.selection.first;
        last = session.selection.last;
    }
    if (last < first) return false;
    if (int bad = out_of_range(first, last, step)) {
        refuse("Column %d would leave the guitar!", bad);
        Setup_Page();
        return false;
    }
    const std::vector<Column> before = read_columns(first, last - first + 1);

    // Every fret a fret along its own string; the notes that fall off the
    // neck wait, their strings empty, until the whole range has moved, so
    // that they are placed near where the hand now is.
    std::vector<std::vector<Homeless>> homeless(last - first + 1);
    for (int c = first; c <= last; c++)
        for (int s = 0; s < strings(); s++) {
            short cell = cell_at(c, s);
            if (!is_fret(cell)) continue;
            short moved = (short)(cell + step);
            if (moved >= 0 && moved <= KEY_LAST_FRET) {
                set_tab_cell(c, s, moved);
            } else {
                homeless[c - first].push_back({s, (short)(cell + open_pitch(s) + step)});
                set_tab_cell(c, s, NO_NOTE);
            }
        }
    for (int c = first; c <= last; c++) {
        const std::vector<Homeless> &notes = homeless[c - first];
        if (notes.empty()) continue;
        int hand = hand_fret(c);
        if (place_on_free_strings(c, notes, hand)) continue;
        std::vector<short> pitches;
        for (const Homeless &h : notes) pitches.push_back(h.pitch);
        for (int s = 0; s < strings(); s++)
            if (is_fret(cell_at(c, s))) pitches.push_back((short)(cell_at(c, s) + open_pitch(s)));
        if (!finger_by_search(c, pitches, hand)) {
            write_columns(first, before);
            refuse("Column %d has no playable fingering!", c + 1);
            Setup_Page();
            return false;
        }
    }
    // The staff's own pitches, moved; marks stay. (This also puts back the
    // pitch columns the search read.)
    for (int c = first; c <= last; c++) {
        const short *old = before[c - first].pitch;
        for (int k = 0; k < 5; k++)
            test_chords[c][k] = old[k] < FIRST_MARK ? (short)(old[k] + step) : old[k];
    }
    Setup_Page();
    return true;
}
