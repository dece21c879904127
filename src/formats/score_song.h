// A score (score.h) laid on the song as its page holds it: every track the
// caller keeps (4 to 8 strings of tab, drums for playback, parts without
// tab on the staff's pitches or waiting to be fingered), each beat with its
// own duration, or on a grid where every onset lands on it and every note
// lasts to the next; with a report of what the song could not hold. For any
// reader of score files.
#pragma once

#include "formats/guitarpro.h"
#include "formats/score.h"
#include "song/global.h"
#include "song/song.h"

#include <string>
#include <vector>

// A note of a part without tab, laid for the fingering: its pitch as
// written (MIDI, not moved), whether it is of the second voice (held for
// the column's `hold`) and whether it goes on tied from the column before.
struct PartNote {
    int pitch;
    bool held = false, tied = false;
    bool operator==(const PartNote &) const = default;
};
// A part without tab waiting for a fingering: the song track it is laid
// on, and its notes by that track's column.
struct ScorePart {
    int song_track = 0;
    std::vector<std::vector<PartNote>> columns;
};

struct ScoreImport {
    bool ok = false;
    std::string error; // why the score was refused, one line
    Song song;         // the song made (settings and tracks, the first active), when ok
    std::string format;
    int track = -1;        // the first track laid, from 0
    std::vector<int> laid; // the score's track (from 0) of each song track
    std::string track_name;
    int tracks = 0;            // tracks in the score
    int kept_tracks = 0;       // tracks of the song
    int percussion_tracks = 0; // of them, drum tracks: kept for playback
    int other_strings = 0;     // tracks of strings the song cannot hold, left out
    bool staff = false;        // a part without tab laid on the staff's pitches
    bool rhythm = false;       // every beat kept with its own duration (no grid holds them)
    int dropped = 0;           // marks with no symbol, frets past 24, notes on a taken string
    int voices_left_out =
        0; // notes of third voices, or of a second none of the first's beats meets
    int graces_left_out = 0;       // grace notes: no column takes them
    int moved = 0;                 // pitches moved by octaves into the staff's or guitar's range
    int repeats = 0;               // bars with repeat marks or alternate endings, kept as marks
    int chords = 0;                // chord names kept over their columns
    bool marks_full = false;       // the table of marks was full: some left out
    int lyrics_unfit = 0;          // syllables with no room on the lyric line
    int long_measures = 0;         // bars holding more than their time signature, grown to hold it
    bool truncated = false;        // cut at the longest song
    std::string tempo_note;        // a tempo the song could not take, or ""
    std::vector<std::string> left; // what the reader could not keep ("3 taps")
    // With `for_tab`, the parts without tab, their tracks' tab empty and
    // their pitch tables too: for finger_part (files/score_import.cpp).
    std::vector<ScorePart> parts;
    // Filled in by whoever fingers `parts`:
    int fingered = 0; // parts fingered for the tab
    int unplaced = 0; // notes no string could take, left out
};

// `legend` holds the 16 symbol slots of top.prf (nullptr: no symbols);
// `keep` the tracks laid (numbers from 1, in any order; laid in the score's
// order), empty for every one the song can hold. A track of strings the
// song cannot hold is refused when asked for and left out (counted)
// otherwise. `for_tab`: a part without tab keeps its notes in `parts` to
// be fingered, instead of going on the staff.
ScoreImport score_song(const ScoreRead &read, const LEGEND *legend, const std::vector<int> &keep,
                       bool for_tab = false);
// One track: `track` from 1, or 0 for the first six-string one (else the
// first part without tab, else the first of other strings).
ScoreImport score_song(const ScoreRead &read, const LEGEND *legend, int track = 0,
                       bool for_tab = false);

// The tracks of a score as File/open's track list takes them; a part
// without tab has 0 strings.
std::vector<GuitarProTrack> score_tracks(const Score &score);

// The one-line summary of the import ("Guitar Pro 7, track 1 "Lead" of 3,
// grid 1/16, durations as written, ..."), as guitar_pro_summary words it.
std::string score_summary(const ScoreImport &r);
