// Fuzzes the Guitar Pro reader on any bytes: it refuses with a message or
// gives a song whose cells are frets of 0 to 24, bars or empty, and a lyric
// line of printable characters; the track list agrees with the read.
#include "formats/guitarpro.h"
#include "song/tuning.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LEGEND legend[16] = {};
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
    GuitarProTracks list = guitar_pro_tracks(data, size);
    if (list.ok != list.error.empty()) abort();
    for (int track : {0, 2}) {
        GuitarProImport r = read_guitar_pro(data, size, legend, track);
        if (!r.ok) {
            if (r.error.empty() || r.song.used() != 0) abort();
            continue;
        }
        if (r.song.used() > MAX_COLUMNS || !list.ok || (size_t)r.tracks != list.tracks.size())
            abort();
        const SongSettings &s = r.song.settings;
        const Track &t = r.song.track();
        if (t.capo < 0 || t.capo > CAPO_MAX || s.tempo < 20 || s.tempo > 400 || !valid_grid(s.grid))
            abort();
        for (short n : t.tuning)
            if (n < LOWEST_OPEN_NOTE || n > HIGHEST_OPEN_NOTE) abort();
        for (int c = 0; c < r.song.used(); c++)
            for (short v : r.song.at(c).tab)
                if (v != NO_NOTE && v != BAR_MARK && (v < 0 || v > LAST_FRET)) abort();
        for (int c = 0; c < r.song.used(); c++)
            for (char ch : r.song.at(c).lyric)
                if ((unsigned char)ch < 32 || ch == 127) abort();
    }
    // Every track at once, and tracks 1 and 3 alone: each a valid tuning,
    // its cells frets, drum notes (on a percussion track), bars or empty.
    for (const std::vector<int> &keep : {std::vector<int>{}, std::vector<int>{1, 3}}) {
        GuitarProImport all = read_guitar_pro_tracks(data, size, legend, keep);
        if (all.ok != all.error.empty()) abort();
        if (all.ok) {
            if (all.song.track_count() != all.kept_tracks) abort();
            if (!keep.empty() && all.kept_tracks != 2) abort();
            for (int k = 0; k < all.song.track_count(); k++) {
                const Track &t = all.song.track(k);
                if (!t.percussion && !valid_tuning(t.tuning)) abort();
                for (int c = 0; c < t.used(); c++)
                    for (int s = 0; s < MAX_STRINGS; s++) {
                        short v = t.at(c).fret(s);
                        bool sound = t.percussion ? cell_drum(v) >= 0 : v >= 0 && v <= LAST_FRET;
                        if (v != NO_NOTE && v != BAR_MARK && !sound) abort();
                    }
            }
        }
    }
    return 0;
}
