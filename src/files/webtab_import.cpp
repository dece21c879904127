// The web tab and Guitar Pro imports of File/open, with the 7th-line symbols
// of top.prf.
#include "display/geometry.h"
#include "files/files.h"

#include "formats/webtab.h"
#include "song/global.h"

ImportReport read_web_tab_file(const char *data, size_t n) {
    LEGEND slots[16];
    read_top_symbols(slots);
    WebTab tab = read_web_tab(data, n, slots);
    ImportReport r;
    std::string skips = web_tab_skips(tab);
    if (tab.systems == 0) {
        // Nothing to show: the song stays as it was.
        r.no_tab = true;
        r.skipped = skips;
        return r;
    }
    r.length = apply_web_tab(tab);
    display = DISPLAY_TAB;
    r.did_not_fit = tab.truncated;
    // The marks with no symbol are asked about; what else was left out is
    // named in the one-line summary with what was skipped.
    r.dropped = web_tab_symbolless(tab);
    r.skipped = web_tab_summary(tab, "Read");
    return r;
}

int import_web_tab(const char *data, size_t n) {
    return show_import(read_web_tab_file(data, n), ".txt");
}

int guitar_pro_track = 0;
bool guitar_pro_all_tracks = false;
GuitarProChooser guitar_pro_chooser = nullptr;

ImportReport read_guitar_pro_file(const char *data, size_t n) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    ImportReport r;
    int track = guitar_pro_track;
    if (track == 0 && guitar_pro_chooser && !guitar_pro_all_tracks) {
        // A file the list cannot be read from is refused by the read below.
        GuitarProTracks list = guitar_pro_tracks(bytes, n);
        // All the tracks the song can hold first (where the marker starts),
        // then each six-string track alone.
        std::vector<GuitarProTrack> rows{{ALL_GUITAR_PRO_TRACKS, "All tracks", 0, false}};
        int kept = 0;
        for (const GuitarProTrack &t : list.tracks) {
            if (t.six_string()) rows.push_back(t);
            if (t.percussion || (t.strings >= MIN_STRINGS && t.strings <= 7)) kept++;
        }
        if (kept > 1) {
            track = guitar_pro_chooser(rows);
            if (track == 0) {
                r.no_tab = true;
                r.cancelled = true;
                return r;
            }
        }
    }
    LEGEND slots[16];
    read_top_symbols(slots);
    GuitarProImport g = track == ALL_GUITAR_PRO_TRACKS || guitar_pro_all_tracks
                            ? read_guitar_pro_tracks(bytes, n, slots)
                            : read_guitar_pro(bytes, n, slots, track);
    if (!g.ok) {
        // Refused whole: the song stays as it was.
        r.no_tab = true;
        r.refused = g.error;
        return r;
    }
    g.song.format = SongFormat::IMPORT;
    edited_song() = std::move(g.song);
    display = DISPLAY_TAB;
    r.length = g.truncated ? MAX_COLUMNS : edited_song().used();
    r.did_not_fit = g.truncated;
    r.dropped = g.dropped;
    r.skipped = guitar_pro_summary(g);
    return r;
}
