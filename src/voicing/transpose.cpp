// Staff-to-tab conversion: a centre fret from the song's average pitch, then
// per column the playable candidate nearest to it. Also the way back from
// tab frets to pitches, for re-fingering an existing tab.
#include "voicing/transpose.h"

#include "voicing/passage.h"

#include "console/asm.h"
#include "song/columns.h"
#include "song/global.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr short NO_PITCH = 101; // Find_Best_Tab: nothing to search, copy the column
constexpr short NOT_SET = 30;

// Tab columns with six notes: their pitches do not fit a pitch column, so
// convert_Tab_test marks them and the next Transpose leaves them as they are.
std::vector<bool> keep_tab;
// Columns whose pitches convert_Tab_test took from frets.
std::vector<bool> from_tab;

bool marked(const std::vector<bool> &marks, int c) {
    return c >= 0 && (size_t)c < marks.size() && marks[(size_t)c];
}

bool has_pitch(int c) {
    for (short cell : test_chords[c])
        if (cell < BAR_REMOVED) return true; // the marks lie from BAR_REMOVED up
    return false;
}

bool anything_to_convert(int num) {
    int end = std::min(num, song_columns());
    for (int c = 0; c < end; c++)
        if (has_pitch(c)) return true;
    return false;
}

void forget_kept_columns() {
    keep_tab.assign((size_t)song_columns(), false);
    from_tab.assign((size_t)song_columns(), false);
}

// Re-fingering: pitch column i from tab column i alone, so nothing the user
// took out of the tab can come back from what the staff held before.
// Returns how many frets the column holds.
int column_pitches(const short *tab, int strings, ColumnKind kind, short *pitch) {
    std::fill(pitch, pitch + 5, NO_NOTE);
    if (kind == ColumnKind::Bar) {
        std::fill(pitch, pitch + 5, BAR_MARK);
        return 0;
    }
    // Only what the tab view shows as a fret is a note. The pitches go in
    // ascending order: the search places the lowest one first.
    short notes[MAX_STRINGS];
    int n = 0;
    for (int s = 0; s < strings; s++) {
        if (!is_fret(tab[s])) continue;
        short p = (short)(tab[s] + open_pitch(s));
        int k = n++;
        for (; k > 0 && notes[k - 1] > p; k--) notes[k] = notes[k - 1];
        notes[k] = p;
    }
    if (n == 0) {
        // An opened space stays one; anything else without frets (an empty
        // column, a bar taken out) holds no note and shows no bar.
        if (kind == ColumnKind::Space) std::fill(pitch, pitch + 5, SPACE_MARK);
        return 0;
    }
    // A pitch column holds five: a six-note chord gets its five lowest.
    std::copy(notes, notes + std::min(n, 5), pitch);
    return n;
}

void tab_to_pitches(int i) {
    const int strings = edited_song().track().strings();
    const Column col = edited_song().at(i);
    short cells[MAX_STRINGS];
    for (int s = 0; s < MAX_STRINGS; s++) cells[s] = s < strings ? col.fret(s) : NO_NOTE;
    short pitch[5];
    int n = column_pitches(cells, strings, col.kind(), pitch);
    test_chords[i].assign(pitch);
    if (n == 0) return;
    // A chord of six notes or more keeps its tab column. The other fretted
    // columns are marked so that one the search finds no fingering for
    // keeps its own.
    if (n > 5) keep_tab[(size_t)i] = true;
    from_tab[(size_t)i] = true;
}

} // namespace

void tab_column_pitches(const short *tab, short *pitch) {
    Column c = blank_column();
    std::copy(tab, tab + 6, c.tab);
    column_pitches(tab, 6, c.cells_kind(), pitch);
}

VoicingReport convert_staff_to_tab(int num) {
    VoicingReport report;
    take_unplayable();
    if (!anything_to_convert(num)) {
        report.nothing_to_convert = true;
        forget_kept_columns();
        return report;
    }
    if (edited_song().track().strings() != 6) {
        // The voicing search knows six strings: a bass or a seven-string
        // track is fingered as a passage for its own strings instead.
        int end = std::min(num, song_columns());
        report.unplayable = finger_song(edited_song(), 0, end, false,
                                        read_passage_weights().weights, search_limits());
        forget_kept_columns();
        return report;
    }
    short average_location = Find_Avg_Loc(0, num);
    short start_string = Find_Start_String(average_location);
    start_fret = Find_Fret(start_string, average_location);

    int end = std::min(num, song_columns());
    for (int i = 0; i < end; i++) {
        if (marked(keep_tab, i)) continue;
        short best = Find_Best_Tab(start_fret, i);
        // Frets the user typed are a fingering: when the search finds
        // none, re-fingering keeps them rather than emptying the column.
        if (marked(from_tab, i) && best != NO_PITCH && chord.occ == 0) continue;
        LoadTab(i, best);
    }
    forget_kept_columns();
    report.unplayable = take_unplayable();
    return report;
}

short Find_Avg_Loc(int beg, int end) {
    int first = std::max(beg, 0);
    int last = std::min(end, song_columns() - 1);
    long sum = 0;
    long count = 0;
    for (int c = first; c <= last; c++)
        for (short cell : test_chords[c])
            if (cell < 75) {
                sum += cell;
                count++;
            }
    if (count == 0) return 0;
    return (short)(sum / count);
}

short Find_Start_String(short note) {
    // Below open_pitch(s) + 5 + s: in standard tuning 5, 11, 17, 23, 28.
    for (short s = 0; s < 5; s++)
        if (note < open_pitch(s) + 5 + s) return s;
    return 5;
}

short Find_Fret(short string, short loc) {
    // 5.3 semitones a string approximates standard tuning; another tuning
    // or a capo moves the string by how far it lies from standard.
    int moved = 0;
    if (string >= 0 && string < 6)
        moved = open_pitch(string) - (TUNING_PRESETS[0].notes[string] - PITCH_ZERO_MIDI);
    int t = (int)(loc - moved - 5.3 * string);
    return (short)(std::abs(t + SEARCH5) / 2);
}

short Find_Best_Tab(short c_fret, int cnt) {
    if (!valid_column(cnt) || !has_pitch(cnt)) return NO_PITCH;

    int smallest = NOT_SET;
    int span = NOT_SET;
    short best = 0;
    short string = Find_First_String(cnt);
    Create_All_Chords(cnt, string);

    for (short i = 0; i < chord.occ && i < 5; i++) {
        int d = std::abs(chord.low_fret[i] - c_fret);
        int s = chord.diff[i];
        bool take;
        if (d < smallest)
            take = true;
        else if (d == smallest)
            take = s <= span;
        else
            take = d < smallest + SEARCH1 && s < span;
        if (take) {
            smallest = d;
            span = s;
            best = i;
        }
    }
    return best;
}

void LoadTab(int v, short good) {
    if (!valid_column(v)) return;
    if (good == NO_PITCH) {
        for (int s = 0; s < 5; s++) TAB[v][s] = test_chords[v][s];
        TAB[v][5] = test_chords[v][4];
        return;
    }
    if (good < 0 || good > 4) return;
    for (int s = 0; s < 6; s++) {
        short c = chord.test[good][s];
        TAB[v][s] = c < 50 ? (short)(c - open_pitch(s)) : NO_NOTE;
    }
}

void convert_Tab_test() {
    forget_kept_columns();
    for (int i = 0; i < song_columns(); i++) tab_to_pitches(i);
}

int song_extent() {
    const Song &song = edited_song();
    for (int c = song.size() - 1; c >= 0; c--)
        for (short cell : song.at(c).pitch)
            if (cell != NO_NOTE) return c + 1;
    return 0;
}
