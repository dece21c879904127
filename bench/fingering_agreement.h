// How often a fingering agrees with a human tabber: the six-string tracks
// of Guitar Pro 3-8 and MusicXML files stripped of their strings and frets, fingered again
// from their pitches, and each note compared with the string and fret the
// file has. For bench_fingering and the agreement test.
#pragma once

#include "formats/gpscore.h"
#include "formats/guitarpro.h"
#include "formats/musicxml_read.h"
#include "formats/score_song.h"
#include "song/global.h"
#include "song/tuning.h"
#include "voicing/passage.h"
#include "voicing/transpose.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// The ways of fingering compared.
enum Fingerer { PASSAGE, LOWEST_FRET, COLUMN_SEARCH, FINGERERS };
inline const char *const FINGERER_NAMES[FINGERERS] = {"passage", "lowest fret", "column search"};

// Why a note missed the tabber's place: the hand in another position (by
// up to 8 frets), an octave's worth away (9 or more: open position against
// the 12th fret), in the same position on another string, or nowhere.
enum Miss { MISS_POSITION, MISS_OCTAVE, MISS_STRING, MISS_UNPLACED, MISSES };
inline const char *const MISS_NAMES[MISSES] = {"position", "octave", "string", "unplaced"};

struct Agreement {
    long notes = 0;
    long same[FINGERERS] = {};
    long misses[FINGERERS][MISSES] = {};
    long columns = 0;
    long unplayable = 0; // passage columns no fingering played whole
    long beyond = 0;     // notes of the tabber's columns that span more than the reach
    void add(const Agreement &o) {
        notes += o.notes;
        beyond += o.beyond;
        columns += o.columns;
        unplayable += o.unplayable;
        for (int f = 0; f < FINGERERS; f++) {
            same[f] += o.same[f];
            for (int m = 0; m < MISSES; m++) misses[f][m] += o.misses[f][m];
        }
    }
    double percent(int f) const { return notes ? 100.0 * (double)same[f] / (double)notes : 0; }
};

// Each note on the free string where its fret is lowest, the highest note
// first (what other editors do).
inline void lowest_fret(const std::vector<int> &pitches, const std::vector<int> &open, short *tab) {
    std::fill(tab, tab + 6, NO_NOTE);
    std::vector<int> sorted = pitches;
    std::sort(sorted.rbegin(), sorted.rend());
    for (int p : sorted) {
        int best = -1;
        for (int s = 0; s < 6; s++) {
            int f = p - open[(size_t)s];
            if (tab[s] != NO_NOTE || f < 0 || f > LAST_FRET) continue;
            if (best < 0 || f < p - open[(size_t)best]) best = s;
        }
        if (best >= 0) tab[best] = (short)(p - open[(size_t)best]);
    }
}

// The hand's position for a column: its lowest fretted fret, 0 when open.
inline int column_position(const short *tab) {
    int lo = 0;
    for (int s = 0; s < 6; s++)
        if (is_fret(tab[s]) && tab[s] > 0) lo = lo == 0 ? tab[s] : std::min(lo, (int)tab[s]);
    return lo;
}

inline void compare(const short *human, const short *ours, const std::vector<int> &open,
                    Agreement &a, int f) {
    int hp = column_position(human), op = column_position(ours);
    for (int s = 0; s < 6; s++) {
        if (!is_fret(human[s])) continue;
        if (ours[s] == human[s]) {
            a.same[f]++;
            continue;
        }
        int pitch = human[s] + open[(size_t)s];
        int at = -1;
        for (int t = 0; t < 6; t++)
            if (is_fret(ours[t]) && ours[t] + open[(size_t)t] == pitch) at = t;
        Miss m = at < 0                   ? MISS_UNPLACED
                 : std::abs(hp - op) >= 9 ? MISS_OCTAVE
                 : hp != op               ? MISS_POSITION
                                          : MISS_STRING;
        a.misses[f][m]++;
    }
}

// The three fingerings of one song's tab, compared note by note with it.
inline Agreement song_agreement(const Song &tabbed, const PassageWeights &w) {
    Agreement a;
    const Instrument &st = tabbed.track();
    std::vector<int> open(6);
    for (int s = 0; s < 6; s++) open[(size_t)s] = open_string_pitch(st, s);
    int end = tabbed.used();

    Song passage = tabbed;
    PassageLimits lim; // search.prf's defaults: a hand of four frets
    a.unplayable = (long)finger_song(passage, 0, end, true, w, lim).size();

    // Today's search, from the staff as Tools/Staff-->Tab takes it.
    Song staff = tabbed;
    for (int c = 0; c < end; c++) tab_column_pitches(tabbed.at(c).tab, staff.edit(c)->pitch);
    Song *was = &edited_song();
    set_edited_song(&staff);
    SEARCH1 = 4, SEARCH2 = 2, SEARCH3 = 0, SEARCH4 = 1, SEARCH5 = 8, SEARCH6 = 4;
    convert_staff_to_tab(song_extent());
    set_edited_song(was);

    for (int c = 0; c < end; c++) {
        const short *human = tabbed.at(c).tab;
        std::vector<int> pitches;
        for (int s = 0; s < 6; s++)
            if (is_fret(human[s])) pitches.push_back(human[s] + open[(size_t)s]);
        if (pitches.empty()) continue;
        a.columns++;
        a.notes += (long)pitches.size();
        int lo = 99, hi = 0;
        for (int s = 0; s < 6; s++)
            if (is_fret(human[s]) && human[s] > 0)
                lo = std::min(lo, (int)human[s]), hi = std::max(hi, (int)human[s]);
        if (hi > 0 && hi - lo > lim.reach) a.beyond += (long)pitches.size();
        short low[6];
        lowest_fret(pitches, open, low);
        compare(human, passage.at(c).tab, open, a, PASSAGE);
        compare(human, low, open, a, LOWEST_FRET);
        compare(human, staff.at(c).tab, open, a, COLUMN_SEARCH);
    }
    return a;
}

struct FileAgreement {
    std::string name;
    int tracks = 0;
    std::string why_none; // when tracks is 0
    Agreement agreement;
};

inline bool ends_with(const std::string &s, const char *end) {
    std::string e = end;
    return s.size() > e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Every six-string tab track of a score file (Guitar Pro 6-8, MusicXML),
// laid on the song as File/open lays it.
inline FileAgreement score_agreement(const std::string &name, const std::string &bytes,
                                     const PassageWeights &w) {
    FileAgreement out;
    out.name = name;
    const auto *data = (const unsigned char *)bytes.data();
    ScoreRead read = ends_with(name, ".gpx")  ? read_gpx(data, bytes.size())
                     : ends_with(name, ".gp") ? read_gp7(data, bytes.size())
                                              : read_musicxml(data, bytes.size());
    if (!read.ok) {
        out.why_none = read.error;
        return out;
    }
    out.why_none = "no six-string track";
    for (size_t t = 0; t < read.score.tracks.size(); t++) {
        const ScoreTrack &tr = read.score.tracks[t];
        if (tr.percussion || tr.tuning.size() != 6) continue;
        ScoreImport g = score_song(read, nullptr, (int)t + 1);
        if (!g.ok) {
            out.why_none = g.error;
            continue;
        }
        out.tracks++;
        out.agreement.add(song_agreement(g.song, w));
    }
    return out;
}

// Every six-string track of a Guitar Pro file; tracks 0 when it has none
// or cannot be read.
inline FileAgreement file_agreement(const std::string &name, const std::string &bytes,
                                    const PassageWeights &w) {
    if (ends_with(name, ".gp") || ends_with(name, ".gpx") || ends_with(name, ".xml") ||
        ends_with(name, ".musicxml") || ends_with(name, ".mxl"))
        return score_agreement(name, bytes, w);
    FileAgreement out;
    out.name = name;
    const auto *data = (const unsigned char *)bytes.data();
    GuitarProTracks list = guitar_pro_tracks(data, bytes.size());
    if (!list.ok) {
        out.why_none = list.error;
        return out;
    }
    out.why_none = "no six-string track";
    for (const GuitarProTrack &t : list.tracks) {
        if (!t.six_string()) continue;
        GuitarProImport r = read_guitar_pro(data, bytes.size(), nullptr, t.number);
        if (!r.ok) {
            out.why_none = r.error;
            continue;
        }
        out.tracks++;
        out.agreement.add(song_agreement(r.song, w));
    }
    return out;
}
