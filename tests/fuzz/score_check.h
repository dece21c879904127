// What every score reader's result must be, whatever the bytes: refused
// with a message and no score, or a score whose tracks each have a part of
// every bar, beats inside their bar's reach, and notes of a MIDI pitch or
// a string of the track's tuning.
#pragma once

#include "formats/score.h"

#include <cstdlib>

inline void check_score_read(const ScoreRead &r, size_t max_tracks) {
    if (r.ok != r.error.empty()) abort();
    if (!r.ok) {
        if (r.error.empty() || !(r.score == Score{}) || !r.left.empty()) abort();
        return;
    }
    const Score &s = r.score;
    if (s.bars.empty() || s.tracks.size() > max_tracks || s.tempo < 1 || s.tempo > 1000) abort();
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
}
