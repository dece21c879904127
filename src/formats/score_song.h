// A score (score.h) laid on the song as its page holds it: one six-string
// track's first voice on the tab, or a part without tab on the staff's
// pitches, at the coarsest grid every onset lands on, with a report of what
// the page could not hold. For any reader of score files.
#pragma once

#include "formats/guitarpro.h"
#include "formats/score.h"
#include "song/global.h"
#include "song/song.h"

#include <string>
#include <vector>

struct ScoreImport {
    bool ok = false;
    std::string error; // why the score was refused, one line
    Song song;         // the song made (settings and columns), when ok
    std::string format;
    int track = -1; // the track laid, from 0
    std::string track_name;
    int tracks = 0;          // tracks in the score
    bool staff = false;      // a part without tab, laid on the staff's pitches
    int rounded = 0;         // beats moved to the nearest column of the grid
    int dropped = 0;         // marks with no symbol, frets past 24, further voices, grace notes
    int moved = 0;           // pitches moved by octaves into the staff's range
    int repeats = 0;         // bars with repeat marks or alternate endings, kept as marks
    int chords = 0;          // chord names kept over their columns
    bool marks_full = false; // the table of marks was full: some left out
    int lyrics_unfit = 0;    // syllables with no room on the lyric line
    int long_measures = 0;   // bars holding more than their time signature, grown to hold it
    bool truncated = false;  // cut at the longest song
    std::string tempo_note;  // a tempo the song could not take, or ""
    std::vector<std::string> left; // what the reader could not keep ("3 let ring")
    // With `for_tab`, a part without tab is not laid on the staff: each
    // column's sounding notes (MIDI, as written: not moved, any number of
    // them) wait here for a fingering, and the pitch table stays empty.
    std::vector<std::vector<int>> sounding;
    // Filled in by whoever fingers `sounding` (files/score_import.cpp):
    bool fingered = false; // the part was fingered for the tab
    int unplaced = 0;      // notes no string could take, left out
};

// `legend` holds the 16 symbol slots of top.prf (nullptr: no symbols);
// `track` chooses a track from 1 (0: the first six-string one, else the
// first part without tab). A track of another string count or a percussion
// track is refused as the Guitar Pro 3-5 reader refuses it. `for_tab`: a
// part without tab keeps its pitches in `sounding` to be fingered, instead
// of going on the staff.
ScoreImport score_song(const ScoreRead &read, const LEGEND *legend, int track = 0,
                       bool for_tab = false);

// The tracks of a score as File/open's track list takes them; a part
// without tab has 0 strings.
std::vector<GuitarProTrack> score_tracks(const Score &score);

// The one-line summary of the import ("Guitar Pro 7, track 1 "Lead" of 3,
// grid 1/16, 2 beats rounded, ..."), as guitar_pro_summary words it.
std::string score_summary(const ScoreImport &r);
