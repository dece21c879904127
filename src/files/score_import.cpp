// The Guitar Pro 6-8 imports of File/open: the score read whole, a track
// chosen as for Guitar Pro 3-5 files, and laid on the song with top.prf's
// 7th-line symbols.
#include "display/geometry.h"
#include "files/files.h"

#include "formats/gpscore.h"
#include "formats/score_song.h"
#include "song/global.h"

namespace {

ImportReport import_score(const ScoreRead &read) {
    ImportReport r;
    if (!read.ok) {
        // Refused whole: the song stays as it was.
        r.no_tab = true;
        r.refused = read.error;
        return r;
    }
    int track = guitar_pro_track;
    if (track == 0 && guitar_pro_chooser) {
        std::vector<GuitarProTrack> six;
        for (const GuitarProTrack &t : score_tracks(read.score))
            if (t.six_string()) six.push_back(t);
        if (six.size() > 1) {
            track = guitar_pro_chooser(six);
            if (track == 0) {
                r.no_tab = true;
                r.cancelled = true;
                return r;
            }
        }
    }
    LEGEND slots[16];
    read_top_symbols(slots);
    ScoreImport g = score_song(read, slots, track);
    if (!g.ok) {
        r.no_tab = true;
        r.refused = g.error;
        return r;
    }
    g.song.format = SongFormat::IMPORT;
    edited_song() = std::move(g.song);
    display = g.staff ? DISPLAY_STAFF : DISPLAY_TAB;
    r.length = g.truncated ? MAX_COLUMNS : edited_song().used();
    r.did_not_fit = g.truncated;
    r.dropped = g.dropped;
    r.skipped = score_summary(g);
    return r;
}

} // namespace

ImportReport read_gp7_file(const char *data, size_t n) {
    return import_score(read_gp7(reinterpret_cast<const unsigned char *>(data), n));
}

ImportReport read_gpx_file(const char *data, size_t n) {
    return import_score(read_gpx(reinterpret_cast<const unsigned char *>(data), n));
}
