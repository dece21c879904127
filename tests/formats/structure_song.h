// A short song with the structure a real one has: a repeat with a first
// and a second ending, two sections, a tempo change and chord names.
#pragma once

#include "song/song.h"

#include <vector>

// Columns: 0 1 | 3 |(1.) 5 :|(2.) ... laid out as
//   0 Am, Verse, repeat open   1   2 bar
//   3 (first ending)           4 bar, close x2, second ending after
//   5 (second ending)          6 bar, Chorus, tempo 140
//   7 G/B                      8 bar
inline Song structured_song() {
    Song song;
    auto note = [&](int c, int fret) { song.edit(c)->tab[0] = (short)fret; };
    auto bar = [&](int c) {
        for (short &v : song.edit(c)->tab) v = BAR_MARK;
        song.edit(c)->set_kind(ColumnKind::Bar);
    };
    for (int c : {0, 1, 3, 5, 7}) note(c, c);
    for (int c : {2, 4, 6, 8}) bar(c);
    ColumnMarks start;
    start.repeat_open = true;
    start.section = "Verse";
    start.chord = std::string("Am");
    song.edit(0)->set_marks(start);
    ColumnMarks first;
    first.endings = 1;
    song.edit(2)->set_marks(first);
    ColumnMarks close;
    close.repeat_close = 2;
    close.endings = 2;
    song.edit(4)->set_marks(close);
    ColumnMarks chorus;
    chorus.section = "Chorus";
    chorus.tempo = 140;
    song.edit(6)->set_marks(chorus);
    ColumnMarks named;
    named.chord = "G/B";
    song.edit(7)->set_marks(named);
    song.take_touched();
    return song;
}

// The columns structured_song() plays, in order.
inline std::vector<int> structured_song_played() {
    return {0, 1, 2, 3, 4, 0, 1, 2, 5, 6, 7, 8};
}
