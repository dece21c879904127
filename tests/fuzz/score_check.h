// What the score fuzz targets check of a read: refused with a message and
// nothing half-read, or a score whose references all hold, laid on a song
// whose cells are frets of 0 to 21, bars or empty.
#pragma once

#include "formats/score_song.h"
#include "song/tuning.h"

#include <cstdlib>
#include <cstring>

inline void check_score_read(const ScoreRead &r) {
    if (!r.ok) {
        if (r.error.empty() || r.error.find('\n') != std::string::npos || !(r.score == Score{}))
            abort();
        return;
    }
    const Score &s = r.score;
    if (s.bars.empty() || s.tracks.empty()) abort();
    for (const ScoreTrack &t : s.tracks) {
        if (t.bars.size() != s.bars.size()) abort();
        for (const ScoreTrackBar &b : t.bars)
            for (const auto &voice : b.voices)
                for (const ScoreBeat &beat : voice) {
                    if (beat.start < 0 || beat.length < 0) abort();
                    for (const ScoreNote &n : beat.notes) {
                        if (n.string >= (int)t.tuning.size() || n.pitch > 127) abort();
                        if (n.string >= 0 && (n.fret < 0 || n.fret > 99)) abort();
                    }
                }
    }
    LEGEND legend[16] = {};
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
    for (int track : {0, 2}) {
        ScoreImport g = score_song(r, legend, track);
        if (!g.ok) {
            if (g.error.empty() || g.song.used() != 0) abort();
            continue;
        }
        if (g.song.used() > MAX_COLUMNS || !valid_grid(g.song.settings.grid)) abort();
        for (int c = 0; c < g.song.used(); c++) {
            for (short v : g.song.at(c).tab)
                if (v != NO_NOTE && v != BAR_MARK && (v < 0 || v > 21)) abort();
            for (short v : g.song.at(c).pitch)
                if (v != NO_NOTE && v != BAR_MARK && (v < 0 || v > 35)) abort();
            for (char ch : g.song.at(c).lyric)
                if ((unsigned char)ch < 32 || ch == 127) abort();
        }
        score_summary(g);
    }
}
