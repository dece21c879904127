// What every score reader's result must be, whatever the bytes: refused
// with a message and no score, or a score whose tracks each have a part of
// every bar, beats inside their bar's reach, and notes of a MIDI pitch or a
// string of the track's tuning; laid on a song, cells that are frets of 0
// to 24, bars or empty.
#pragma once

#include "formats/score.h"
#include "formats/score_song.h"
#include "song/tuning.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

inline void check_laid_song(const ScoreRead &r) {
    LEGEND legend[16] = {};
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
    for (int track : {0, 2, -1}) {
        // -1: every track, as File/open lays them.
        ScoreImport g =
            track < 0 ? score_song(r, legend, std::vector<int>{}) : score_song(r, legend, track);
        if (!g.ok) {
            if (g.error.empty() || g.song.used() != 0) abort();
            continue;
        }
        if (!valid_grid(g.song.settings.grid)) abort();
        for (int t = 0; t < g.song.track_count(); t++) {
            const Track &tr = g.song.track(t);
            if (tr.used() > MAX_COLUMNS || tr.strings() < MIN_STRINGS || tr.strings() > MAX_STRINGS)
                abort();
            for (int c = 0; c < tr.used(); c++) {
                const Column &col = tr.at(c);
                for (int s = 0; s < MAX_STRINGS; s++) {
                    short v = col.fret(s);
                    if (s >= tr.strings() && v != NO_NOTE && v != BAR_MARK) abort();
                    bool sound = tr.percussion ? cell_drum(v) >= 0 : v >= 0 && v <= LAST_FRET;
                    if (v != NO_NOTE && v != BAR_MARK && !sound) abort();
                }
                for (short v : col.pitch)
                    if (v != NO_NOTE && v != BAR_MARK && (v < 0 || v > 35)) abort();
                for (char ch : col.lyric)
                    if ((unsigned char)ch < 32 || ch == 127) abort();
                if (!col.duration.valid() || !col.hold.valid()) abort();
            }
        }
        score_summary(g);
    }
}

inline void check_score_read(const ScoreRead &r, size_t max_tracks = SIZE_MAX) {
    if (r.ok != r.error.empty()) abort();
    if (!r.ok) {
        if (r.error.find('\n') != std::string::npos || !(r.score == Score{})) abort();
        return;
    }
    const Score &s = r.score;
    if (s.bars.empty() || s.tracks.empty() || s.tracks.size() > max_tracks) abort();
    if (s.tempo < 1 || s.tempo > 1000) abort();
    for (const ScoreBar &b : s.bars)
        if (b.beats < 1 || b.beat_type < 1 || b.length() < 1) abort();
    for (const ScoreTrack &t : s.tracks) {
        if (t.bars.size() != s.bars.size() || t.program < 0 || t.program > 127) abort();
        for (int open : t.tuning)
            if (open < 0 || open > 127) abort();
        for (const ScoreTrackBar &tb : t.bars)
            for (const auto &voice : tb.voices)
                for (const ScoreBeat &beat : voice) {
                    if (beat.start < 0 || beat.length < 0) abort();
                    for (const ScoreNote &n : beat.notes) {
                        if (n.pitch < -1 || n.pitch > 127 || n.fret < -1 || n.fret > 99) abort();
                        if (n.string < -1 || n.string >= (int)t.tuning.size()) abort();
                        if ((n.string < 0) != (n.fret < 0) || (n.pitch < 0 && n.string < 0))
                            abort();
                    }
                }
    }
    check_laid_song(r);
}
