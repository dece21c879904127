// The columns of a track whose beats keep their own durations, for the
// readers of Guitar Pro 3-5 and of the score formats alike: a column a beat
// of the first voice (rests too, and rests for what a measure leaves
// unfilled), the second voice's notes held from the column they start on,
// a bar column after each measure.
#pragma once

#include "formats/effects.h"
#include "song/song.h"

#include <functional>
#include <string>
#include <vector>

struct TimedNote {
    int string = -1; // 0 = the low string
    int fret = -1;   // a drum track's drum note
    bool tied = false, let_ring = false;
    std::vector<Effect> effects; // in the order they are tried for the 7th line
};

struct TimedBeat {
    int offset = 0; // ticks from the measure's start
    int ticks = 0;  // how long it lasts
    Duration duration;
    std::vector<TimedNote> notes; // none: a rest
    std::vector<Effect> effects;  // on every note of the beat
};

struct TimedSyllable {
    int offset; // ticks from the measure's start
    std::string text;
};

struct TimedMeasure {
    int length = 0;                       // as its time signature says
    int filled = 0;                       // ticks the first voice lasts
    std::vector<TimedBeat> beats;         // the first voice, rests too
    std::vector<TimedBeat> second;        // the second voice, rests left out
    std::vector<TimedSyllable> syllables; // each on the column its onset falls in
};

// What a laying could not keep, added to the reader's own counts. The
// caller counts every second-voice note and every let ring as dropped
// beforehand; `dropped` takes back those kept (and the second-voice notes
// counted as left out instead), so it may come out below 0.
struct TimedCounts {
    int dropped = 0;         // notes past the frets or on a taken string
    int voices_left_out = 0; // second-voice notes between first-voice beats no split makes
    int long_measures = 0;   // measures holding more than their time signature
    bool truncated = false;  // cut at the longest song
};

// The plain and dotted values, longest first, that make `ticks` (what is
// left under a 64th is not written).
std::vector<Duration> plain_pieces(int ticks);

// Where a measure's beats go: a slot a column. `beat` indexes the first
// voice's beats (-1: a rest); `tail` is the second part of a beat split
// for a second-voice onset inside it, its notes tied on. `held` gives the
// slot each kept second-voice beat starts on (its index in `second`).
struct TimedSlot {
    int onset, ticks;
    Duration duration;
    int beat;
    bool tail;
};
struct TimedSlots {
    std::vector<TimedSlot> slots;
    std::vector<std::pair<size_t, size_t>> held; // slot, second-voice beat
    std::vector<size_t> left_out;                // second-voice beats no slot takes
};
TimedSlots timed_slots(const TimedMeasure &m);

// The measures' columns appended to `cols` (and `seventh` kept as long,
// COLUMN_TEXT a column): frets (on a drum track, `percussion`, drum notes
// 0..127), tie, ring, held and hold as the beats say; each syllable in
// `sung` by its column; each beat's wanted 7th-line effects given to
// `mark` with its column.
using TimedMark = std::function<void(size_t column, std::vector<Effect> wanted)>;
void timed_columns(const std::vector<TimedMeasure> &measures, bool percussion, TimedCounts &counts,
                   std::vector<Column> &cols, std::string &seventh,
                   std::vector<std::pair<size_t, const std::string *>> &sung,
                   const TimedMark &mark);
