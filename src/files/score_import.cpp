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

void finger_part(ScoreImport &g, const short tuning[6], int capo) {
    if (!g.ok || !g.staff) return;
    Instrument &set = g.song.track();
    std::copy(tuning, tuning + 6, set.tuning.notes);
    set.capo = capo;
    std::vector<int> open(6);
    for (int s = 0; s < 6; s++) open[(size_t)s] = set.tuning[s] + set.capo;
    const int lowest = *std::min_element(open.begin(), open.end());
    const PassageLimits limits = search_limits();
    const int highest = *std::max_element(open.begin(), open.end()) + limits.top_fret;
    // Each column's notes within the guitar's range, an octave's move at a
    // time; a note moved onto one the column has already sounds in it.
    std::vector<std::vector<int>> columns(g.sounding.size());
    for (size_t c = 0; c < g.sounding.size(); c++) {
        std::vector<int> &col = columns[c];
        for (int p : g.sounding[c]) {
            if (p < lowest || p > highest) {
                while (p < lowest) p += 12;
                while (p > highest) p -= 12;
                g.moved++;
            }
            if (std::find(col.begin(), col.end(), p) == col.end()) col.push_back(p);
        }
        // More notes than strings: the lowest and the highest five stay.
        std::sort(col.begin(), col.end());
        if (col.size() > 6) {
            g.unplaced += (int)col.size() - 6;
            col.erase(col.begin() + 1, col.end() - 5);
        }
    }
    PassageFingering f = finger_passage(columns, open, read_passage_weights().weights, limits);
    for (size_t c = 0; c < columns.size(); c++) {
        if (columns[c].empty()) continue;
        Column *e = g.song.edit((int)c);
        for (short &t : e->tab) t = NO_NOTE;
        for (const NotePlace &np : f.notes[c]) {
            if (np.string < 0 || np.string > 5 || np.fret < 0 || np.fret > limits.top_fret) {
                g.unplaced++;
                continue;
            }
            e->tab[np.string] = (short)np.fret;
        }
    }
    g.sounding.clear();
    g.staff = false;
    g.fingered = true;
}

namespace {

ImportReport import_score(const ScoreRead &read) {
    ImportReport r;
    if (!read.ok) {
        // Refused whole: the song stays as it was.
        r.no_tab = true;
        r.refused = read.error;
        return r;
    }
    if (!guitar_pro_track_set.empty()) {
        // Several tracks stand together in a song read from Guitar Pro 3-5.
        r.no_tab = true;
        r.refused = "several tracks are read of a .gp5, .gp4 or .gp3; --track N reads one";
        return r;
    }
    int track = guitar_pro_track;
    if (track == 0 && guitar_pro_chooser) {
        // The tracks the tab can take: six strings, or none to be fingered.
        std::vector<GuitarProTrack> open;
        for (const GuitarProTrack &t : score_tracks(read.score))
            if (t.six_string() || (!t.percussion && t.strings == 0)) open.push_back(t);
        if (open.size() > 1) {
            std::vector<int> picked = guitar_pro_chooser(open, false);
            track = picked.empty() ? 0 : picked.front();
            if (track == 0) {
                r.no_tab = true;
                r.cancelled = true;
                return r;
            }
        }
    }
    LEGEND slots[16];
    read_top_symbols(slots);
    ScoreImport g = score_song(read, slots, track, true);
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
