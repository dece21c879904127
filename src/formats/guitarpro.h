// Guitar Pro 3, 4 and 5 files (.gp3, .gp4, .gp5): a pure reader from the
// file's bytes to a song of one six-string track and its lyrics, with a
// report of what the page could not hold. No screen, no files: the callers show the report.
#pragma once

#include "song/global.h"
#include "song/song.h"

#include <cstddef>
#include <string>
#include <vector>

// Real Guitar Pro files of whole albums stay under a few megabytes.
constexpr size_t GUITAR_PRO_LIMIT = 8 * 1024 * 1024;

struct GuitarProImport {
    bool ok = false;
    std::string error; // why the file was refused, one line
    Song song;         // the song read (settings and columns), when ok
    int version = 0;   // 3, 4 or 5
    int track = -1;    // the track read, from 0
    std::string track_name;
    int tracks = 0;          // tracks in the file
    int six_string = 0;      // of them, six-string tracks that are not percussion
    int rounded = 0;         // beats moved to the nearest column of the grid
    bool rhythm = false;     // every beat kept with its own duration (no grid holds them)
    int voices_left_out = 0; // second-voice notes between first-voice beats no split makes
    int dropped = 0; // effects with no 7th-line symbol, frets past 24, notes on a taken string
    int repeats = 0; // bars with a repeat's open or close, or alternate endings
    int chords = 0;  // chord names kept over their columns
    bool marks_full = false;     // marks past the most a song holds, left out
    int directions_left_out = 0; // double codas, second segnos, a second jump on a bar
    int lyrics_unfit = 0;        // syllables with no beat or no room on the lyric line
    int graces_left_out = 0;     // grace notes with no free column before their note
    int long_measures = 0;     // measures holding more than their time signature, grown to hold it
    bool truncated = false;    // cut at the longest song
    std::string tempo_note;    // a tempo the song could not take, or ""
    int kept_tracks = 1;       // tracks of the song (read_guitar_pro_tracks)
    int percussion_tracks = 0; // of them, drum tracks: kept for playback
};

// `legend` holds the 16 symbol slots of top.prf (nullptr: no symbols);
// `track` chooses a track from 1 (0: the first six-string one).
GuitarProImport read_guitar_pro(const unsigned char *data, size_t n, const LEGEND *legend,
                                int track = 0);

// Every track of 4 to 7 strings and every percussion track, at one grid,
// the first in the file active; tracks of fewer strings are left out.
// `keep` (numbers from 1, in any order) reads those tracks alone, in the
// file's order: one it cannot hold refuses the file.
GuitarProImport read_guitar_pro_tracks(const unsigned char *data, size_t n, const LEGEND *legend,
                                       const std::vector<int> &keep = {});

struct GuitarProTrack {
    int number; // from 1, as --track takes it
    std::string name;
    int strings;
    bool percussion;
    bool six_string() const { return strings == 6 && !percussion; }
};
struct GuitarProTracks {
    bool ok = false;
    std::string error; // why the file cannot be read, one line
    std::vector<GuitarProTrack> tracks;
};
// The tracks of a Guitar Pro file, read no further than their headers: what
// a caller offers to choose from before the read.
GuitarProTracks guitar_pro_tracks(const unsigned char *data, size_t n);

// The one-line summary of an import ("Track 1 "Guitar" of 3, grid 1/16,
// 2 beats rounded, 4 effects dropped, 3 chord names"), or "" when
// nothing needs saying.
std::string guitar_pro_summary(const GuitarProImport &r);
