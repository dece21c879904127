// Fuzzes the Standard MIDI File reader on any bytes: a message or a
// well-formed score (score_check.h) with no tab.
#include "formats/midi_read.h"
#include "score_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ScoreRead r = read_midi(data, size);
    check_score_read(r, MIDI_MAX_TRACKS);
    for (const ScoreTrack &t : r.score.tracks)
        if (!t.tuning.empty()) abort();
    return 0;
}
