// The web tab and Guitar Pro imports of File/open, with the 7th-line symbols
// of top.prf.
#include "display/geometry.h"
#include "files/files.h"

#include "formats/webtab.h"
#include "song/global.h"

#include <algorithm>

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
std::vector<int> guitar_pro_track_set;
GuitarProChooser guitar_pro_chooser = nullptr;

ImportReport read_guitar_pro_file(const char *data, size_t n) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    ImportReport r;
    int track = guitar_pro_track;
    bool all = guitar_pro_all_tracks;
    std::vector<int> keep = guitar_pro_track_set;
    if (track == 0 && keep.empty() && guitar_pro_chooser && !all) {
        // A file the list cannot be read from is refused by the read below.
        GuitarProTracks list = guitar_pro_tracks(bytes, n);
        // All the tracks the song can hold first (where the marker starts),
        // then each of them.
        std::vector<GuitarProTrack> rows{{ALL_GUITAR_PRO_TRACKS, "All tracks", 0, false}};
        for (const GuitarProTrack &t : list.tracks)
            if (t.percussion || (t.strings >= MIN_STRINGS && t.strings <= 7)) rows.push_back(t);
        if (rows.size() > 2) {
            std::vector<int> picked = guitar_pro_chooser(rows, true);
            if (picked.empty()) {
                r.no_tab = true;
                r.cancelled = true;
                return r;
            }
            // One six-string track is read alone, as --track reads it.
            auto six = [&](int number) {
                return std::any_of(rows.begin(), rows.end(), [&](const GuitarProTrack &t) {
                    return t.number == number && t.six_string();
                });
            };
            if (picked.front() == ALL_GUITAR_PRO_TRACKS)
                all = true;
            else if (picked.size() == 1 && six(picked.front()))
                track = picked.front();
            else
                keep = picked;
        }
    }
    LEGEND slots[16];
    read_top_symbols(slots);
    GuitarProImport g = all             ? read_guitar_pro_tracks(bytes, n, slots)
                        : !keep.empty() ? read_guitar_pro_tracks(bytes, n, slots, keep)
                                        : read_guitar_pro(bytes, n, slots, track);
    if (!g.ok) {
        // Refused whole: the song stays as it was.
        r.no_tab = true;
        r.refused = g.error;
        return r;
    }
    std::string summary = guitar_pro_summary(g);
    return take_import(std::move(g.song), g.truncated, g.dropped, summary);
}

ImportReport take_import(Song &&song, bool truncated, int dropped, std::string summary) {
    ImportReport r;
    song.format = SongFormat::IMPORT;
    edited_song() = std::move(song);
    display = DISPLAY_TAB;
    r.length = truncated ? MAX_COLUMNS : edited_song().used();
    r.did_not_fit = truncated;
    r.dropped = dropped;
    r.skipped = std::move(summary);
    return r;
}
