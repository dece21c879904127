// Fingering a whole passage as a guitarist would: every column's notes on
// strings and frets so that the passage as a whole costs least (the hand
// staying in position, open strings, few string crossings and stretches),
// where the voicing search of transpose.h looks at one column at a time.
// Tools/Staff-->Tab keeps that search; Tools/Finger uses this.
#pragma once

#include "song/passage_prefs.h"
#include "song/song.h"

#include <vector>

// What every column's fingering must keep to.
struct PassageLimits {
    int hand = 4;      // frets the hand covers without a stretch (search.prf's span)
    int reach = 5;     // the most frets one column may span, lowest fretted to highest
    int top_fret = 21; // the highest fret
};

struct NotePlace {
    int string = -1; // from 0, the lowest string; -1: the note could not be placed
    int fret = -1;
};

struct PassageFingering {
    // Per column, per note in the order given: where it is played.
    std::vector<std::vector<NotePlace>> notes;
    // Columns (from 0) that no fingering within the limits could play
    // whole: the best the strings allow is given, and an unplaceable note
    // (below the lowest open string, past the top fret, more notes than
    // strings) has string -1.
    std::vector<int> unplayable;
};

// Fingers `columns` (each a column's pitches, any order, any unit: the same
// as `open_strings`, the pitch of each string played open with the capo,
// the lowest string first, 1 to 8 strings). An empty column is a rest: the
// hand keeps where it was. Each column's notes sound until the next column
// that sounds, so a note never has to be held across another column.
// Linear in the number of columns: each has a bounded number of candidates.
PassageFingering finger_passage(const std::vector<std::vector<int>> &columns,
                                const std::vector<int> &open_strings, const PassageWeights &w,
                                const PassageLimits &limits = {});

// The limits of the edited song's voicing search (search.prf's hand span).
PassageLimits search_limits();

// The song's columns first..end-1 fingered as a passage into their tab:
// the pitches from the pitch table (`from_tab` false: the staff) or from
// the tab's own frets (true: a refingering), the song's tuning and capo.
// From the tab a column without frets keeps its tab; from the staff a
// column without pitches comes over as Staff-->Tab brings it (its bar or
// space mark, or an empty column). Returns the
// columns (song columns) no fingering could play whole.
std::vector<int> finger_song(Song &song, int first, int end, bool from_tab, const PassageWeights &w,
                             const PassageLimits &limits = {});

// For the exports of a staff song: its pitch columns first..end-1 fingered
// into its tab as a passage, with the weights of passage.prf (found as the
// preference files are; the shipped ones without it) and the hand span of
// search.prf as read last (search_limits).
std::vector<int> finger_staff_song(Song &song, int first, int end);
