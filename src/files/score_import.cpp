// The score imports of File/open (Guitar Pro 6-8, MusicXML, MIDI): the
// score read whole, a track chosen as for Guitar Pro 3-5 files, and laid on
// the song with top.prf's 7th-line symbols. A part without tab (a piano, a
// voice, every MIDI track) is fingered for the guitar as a passage.
#include "display/geometry.h"
#include "files/files.h"

#include "formats/gpscore.h"
#include "formats/midi_read.h"
#include "formats/musicxml_read.h"
#include "formats/score_song.h"
#include "song/global.h"
#include "song/passage_prefs.h"
#include "song/tuning.h"
#include "voicing/passage.h"

#include <algorithm>

Instrument part_strings;

namespace {

// One part's notes on the strings `open` (MIDI notes, the capo counted).
void finger_one(ScoreImport &g, ScorePart &part, const short tuning[6], int capo) {
    Track &set = g.song.track(part.song_track);
    set.tuning.count = 6;
    std::copy(tuning, tuning + 6, set.tuning.notes);
    set.capo = capo;
    std::vector<int> open(6);
    for (int s = 0; s < 6; s++) open[(size_t)s] = set.tuning[s] + set.capo;
    const int lowest = *std::min_element(open.begin(), open.end());
    const PassageLimits limits = search_limits();
    const int highest = *std::max_element(open.begin(), open.end()) + limits.top_fret;
    auto in_range = [&](int p) {
        if (p < lowest || p > highest) {
            while (p < lowest) p += 12;
            while (p > highest) p -= 12;
            g.moved++;
        }
        return p;
    };
    // Each column's notes within the guitar's range, an octave's move at a
    // time; a note moved onto one the column has already sounds in it. A
    // tied note keeps the string of the note it goes on from, when the
    // column before has it; else it is played again.
    const size_t n = part.columns.size();
    std::vector<std::vector<int>> columns(n), held(n), tied(n), tied_held(n);
    size_t before = SIZE_MAX; // the last column with notes
    for (size_t c = 0; c < n; c++) {
        std::vector<int> &col = columns[c];
        for (const PartNote &note : part.columns[c]) {
            int p = in_range(note.pitch);
            bool goes_on = note.tied && before != SIZE_MAX &&
                           std::find(columns[before].begin(), columns[before].end(), p) !=
                               columns[before].end();
            if (goes_on) {
                (note.held ? tied_held : tied)[c].push_back(p);
                continue;
            }
            if (note.held) held[c].push_back(p);
            if (std::find(col.begin(), col.end(), p) == col.end()) col.push_back(p);
        }
        // More notes than strings: the lowest and the highest five stay.
        std::sort(col.begin(), col.end());
        if (col.size() > 6) {
            g.unplaced += (int)col.size() - 6;
            col.erase(col.begin() + 1, col.end() - 5);
        }
        // What the next column's ties find: what sounds here, tied on too.
        for (int p : tied[c]) col.push_back(p);
        for (int p : tied_held[c]) col.push_back(p);
        if (!col.empty()) before = c;
        std::sort(col.begin(), col.end());
        col.erase(std::unique(col.begin(), col.end()), col.end());
    }
    // The fingering takes the notes struck.
    std::vector<std::vector<int>> struck(n);
    for (size_t c = 0; c < n; c++)
        for (int p : columns[c])
            if (std::find(tied[c].begin(), tied[c].end(), p) == tied[c].end() &&
                std::find(tied_held[c].begin(), tied_held[c].end(), p) == tied_held[c].end())
                struck[c].push_back(p);
    PassageFingering f = finger_passage(struck, open, read_passage_weights().weights, limits);
    std::vector<std::pair<int, int>> sounding(6, {-1, -1}); // pitch and fret by string
    for (size_t c = 0; c < n; c++) {
        if (columns[c].empty()) continue;
        Column *e = set.edit((int)c);
        for (int s = 0; s < MAX_STRINGS; s++) e->set_fret(s, NO_NOTE);
        e->held = e->tie = 0;
        std::vector<std::pair<int, int>> now(6, {-1, -1});
        for (const NotePlace &np : f.notes[c]) {
            if (np.string < 0 || np.string > 5 || np.fret < 0 || np.fret > limits.top_fret) {
                g.unplaced++;
                continue;
            }
            e->tab[np.string] = (short)np.fret;
            int p = open[(size_t)np.string] + np.fret;
            now[(size_t)np.string] = {p, np.fret};
            if (std::find(held[c].begin(), held[c].end(), p) != held[c].end())
                e->held |= (unsigned char)(1u << np.string);
        }
        // A note struck on the string a tied note sounds on moves to a free
        // string that plays it, where there is one: the tied note keeps
        // its string (the fingering saw the struck notes alone).
        unsigned reserved = 0;
        for (const auto *list : {&tied[c], &tied_held[c]})
            for (int p : *list)
                for (int s = 0; s < 6; s++)
                    if (sounding[(size_t)s].first == p && !(reserved >> s & 1)) {
                        reserved |= 1u << s;
                        break;
                    }
        for (int s = 0; s < 6; s++) {
            if (!(reserved >> s & 1) || e->tab[s] == NO_NOTE) continue;
            int p = now[(size_t)s].first;
            for (int to = 0; to < 6; to++) {
                int fret = p - open[(size_t)to];
                if (e->tab[to] != NO_NOTE || (reserved >> to & 1) || fret < 0 ||
                    fret > limits.top_fret)
                    continue;
                e->tab[to] = (short)fret;
                now[(size_t)to] = {p, fret};
                if (e->held >> s & 1) e->held = (unsigned char)((e->held & ~(1u << s)) | 1u << to);
                e->tab[s] = NO_NOTE;
                now[(size_t)s] = {-1, -1};
                break;
            }
        }
        for (bool h : {false, true})
            for (int p : h ? tied_held[c] : tied[c]) {
                int s = 0;
                while (s < 6 && (sounding[(size_t)s].first != p || e->tab[s] != NO_NOTE)) s++;
                if (s == 6) {
                    g.unplaced++;
                    continue;
                }
                e->tab[s] = (short)sounding[(size_t)s].second;
                e->tie |= (unsigned char)(1u << s);
                if (h) e->held |= (unsigned char)(1u << s);
                now[(size_t)s] = sounding[(size_t)s];
            }
        if (!e->held) e->hold = Duration{};
        sounding = now;
    }
    part.columns.clear();
    g.fingered++;
}

} // namespace

void finger_part(ScoreImport &g, const short tuning[6], int capo) {
    if (!g.ok) return;
    for (ScorePart &part : g.parts) finger_one(g, part, tuning, capo);
    g.parts.clear();
    g.staff = false;
}

namespace {

// The tracks of a score File/open lays: what the chooser picked, --track
// or --track N,M,..., or all the song holds.
ImportReport import_score(const ScoreRead &read) {
    ImportReport r;
    if (!read.ok) {
        // Refused whole: the song stays as it was.
        r.no_tab = true;
        r.refused = read.error;
        return r;
    }
    std::vector<int> keep = guitar_pro_track_set;
    if (guitar_pro_track > 0) keep = {guitar_pro_track};
    if (keep.empty() && !guitar_pro_all_tracks && guitar_pro_chooser) {
        // All the tracks the song can hold first, then each of them.
        std::vector<GuitarProTrack> rows{{ALL_GUITAR_PRO_TRACKS, "All tracks", 0, false}};
        for (const GuitarProTrack &t : score_tracks(read.score))
            if (t.percussion || t.strings == 0 ||
                (t.strings >= MIN_STRINGS && t.strings <= MAX_STRINGS))
                rows.push_back(t);
        if (rows.size() > 2) {
            std::vector<int> picked = guitar_pro_chooser(rows, true);
            if (picked.empty()) {
                r.no_tab = true;
                r.cancelled = true;
                return r;
            }
            if (picked.front() != ALL_GUITAR_PRO_TRACKS) keep = picked;
        }
    }
    LEGEND slots[16];
    read_top_symbols(slots);
    ScoreImport g = score_song(read, slots, keep, true);
    if (!g.ok) {
        r.no_tab = true;
        r.refused = g.error;
        return r;
    }
    finger_part(g, part_strings.tuning.notes, part_strings.capo);
    std::string summary = score_summary(g);
    return take_import(std::move(g.song), g.truncated, g.dropped, summary);
}

const unsigned char *bytes_of(const char *data) {
    return reinterpret_cast<const unsigned char *>(data);
}

} // namespace

ImportReport read_gp7_file(const char *data, size_t n) {
    return import_score(read_gp7(bytes_of(data), n));
}

ImportReport read_gpx_file(const char *data, size_t n) {
    return import_score(read_gpx(bytes_of(data), n));
}

ImportReport read_musicxml_file(const char *data, size_t n) {
    return import_score(read_musicxml(bytes_of(data), n));
}

ImportReport read_midi_file(const char *data, size_t n) {
    return import_score(read_midi(bytes_of(data), n));
}
