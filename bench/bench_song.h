// The songs the benchmarks work on: common chord shapes as staff pitches,
// a full song of tab, bars and text of any length, and the voicing search's
// default weights.
#pragma once

#include "song/global.h"

#include <algorithm>
#include <cstring>

// Pitches of common open and barre shapes, lowest first.
inline const short BENCH_CHORDS[][5] = {
    {8, 12, 15, 20, 24},       // C
    {3, 7, 10, 15, 19},        // G
    {5, 12, 17, 21, NO_NOTE},  // A
    {10, 17, 22, 26, NO_NOTE}, // D
    {0, 7, 12, 16, 19},        // E
    {5, 12, 17, 20, NO_NOTE},  // Am
    {0, 7, 12, 15, 19},        // Em
    {10, 17, 22, 25, NO_NOTE}, // Dm
    {1, 8, 13, 17, 20},        // F
    {7, 14, 19, 23, 26},       // B
};
constexpr int BENCH_SHAPES = sizeof BENCH_CHORDS / sizeof BENCH_CHORDS[0];

inline void default_weights() {
    SEARCH1 = 4;
    SEARCH2 = 2;
    SEARCH3 = 0;
    SEARCH4 = 1;
    SEARCH5 = 8;
    SEARCH6 = 4;
}

// A new song of `columns` columns: an empty tab under a staff of chords in
// every column. A new song, so nothing an earlier benchmark left (a longer
// song, text) stays in it.
inline void fill_song_pitches(int columns = NUM_COLUMNS) {
    Song song;
    for (int c = 0; c < columns; c++)
        std::copy(BENCH_CHORDS[c % BENCH_SHAPES], BENCH_CHORDS[c % BENCH_SHAPES] + 5,
                  song.edit(c)->pitch);
    edited_song() = std::move(song);
}

// The 7th-line symbols the full song uses, as top.prf's 16 slots.
inline void bench_legend(LEGEND *legend) {
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    memset(legend, 0, 16 * sizeof(LEGEND));
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
}

// A song with something in every one of its `columns` columns: a bar every
// nine, otherwise a G chord and single notes with two-digit frets taking
// turns, the staff pitches of the first five strings, a 7th-line symbol on
// every third column and a lyric throughout. Its last column holds a chord,
// so the song is exactly that long.
inline Song full_song(int columns) {
    Song song;
    const char *symbols[] = {"h", "p", "b", "~", "/", "pm"};
    for (int c = 0; c < columns; c++) {
        Column &col = *song.edit(c);
        if (c % 9 == 0) {
            for (short &v : col.tab) v = BAR_MARK;
            for (short &v : col.pitch) v = BAR_MARK;
            col.set_kind(ColumnKind::Bar);
            continue;
        }
        if (c % 2) {
            const short g[6] = {3, 2, 0, 0, 0, 3};
            memcpy(col.tab, g, sizeof g);
        } else {
            col.tab[c % 6] = (short)(c % 22);
        }
        int k = 0;
        for (int s = 0; s < 6 && k < 5; s++)
            if (is_fret(col.tab[s])) col.pitch[k++] = (short)(col.tab[s] + open_pitch(s));
        if (c % 3 == 0) memcpy(col.seventh, symbols[c % 6], strlen(symbols[c % 6]));
        memcpy(col.lyric, "la ", 3);
    }
    song.take_touched();
    return song;
}

// The full song, each measure's eight columns 8 8 (8 8 8 in 3:2) 8. 16 4,
// its first column's low string held for a half, its last column's first
// sounding string tied from the one before where both have it.
inline Song timed_song(int columns) {
    Song song = full_song(columns);
    const Duration values[8] = {{8, 0, 1, 1}, {8, 0, 1, 1}, {8, 0, 3, 2},  {8, 0, 3, 2},
                                {8, 0, 3, 2}, {8, 1, 1, 1}, {16, 0, 1, 1}, {4, 0, 1, 1}};
    for (int c = 0; c < columns; c++) {
        if (c % 9 == 0) continue;
        Column &col = *song.edit(c);
        int k = c % 9 - 1;
        col.duration = values[k];
        if (k == 0 && is_fret(col.tab[0])) {
            col.held = 1;
            col.hold = {2, 0, 1, 1};
        }
        if (k == 7) col.tie = 0x3f;
    }
    song.take_touched();
    return song;
}
