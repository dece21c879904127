// A column a beat, each with its own duration; see timed_layout.h.
#include "formats/timed_layout.h"

#include "song/global.h"

#include <algorithm>
#include <iterator>

namespace {

// Turns measures of timed beats into song columns, a column for each beat or rest and a bar after
// each measure. timed_slots first lays a measure out without touching the song: first-voice beats,
// then rests up to the measure's length, then splits where a second-voice beat starts inside a
// slot. timed_columns takes those slots measure by measure and fills in the frets, first voice
// before second, since a string already taken refuses a later note. The last fret of each string
// is carried along for tied notes.
constexpr int WHOLE = TICKS_PER_WHOLE;

} // namespace

// Greedy: each round takes the longest value that fits and is a whole number of ticks, trying two
// dots before one and none. Five eighths of a whole give a half, then an eighth. Zero or negative
// ticks give an empty list.
std::vector<Duration> plain_pieces(int ticks) {
    std::vector<Duration> out;
    while (ticks > 0) {
        Duration d;
        for (int v = 1; v <= 64 && !d.is_set(); v *= 2)
            for (int dots = 2; dots >= 0 && !d.is_set(); dots--) {
                Duration t{(unsigned char)v, (unsigned char)dots, 1, 1};
                if (t.ticks() <= ticks && t.span().den == 1) d = t;
            }
        if (!d.is_set()) break; // under a 64th: nothing writes it
        out.push_back(d);
        ticks -= d.ticks();
    }
    return out;
}

TimedSlots timed_slots(const TimedMeasure &m) {
    TimedSlots out;
    std::vector<TimedSlot> &slots = out.slots;
    int filled = 0;
    for (size_t i = 0; i < m.beats.size(); i++) {
        const TimedBeat &b = m.beats[i];
        slots.push_back({b.offset, b.ticks, b.duration, (int)i, false});
        filled = b.offset + b.ticks;
    }
    // An unfinished tuplet is finished with rests of its own kind first:
    // what is left then is plain values.
    const TimedBeat *last = m.beats.empty() ? nullptr : &m.beats.back();
    // A lone triplet eighth in 4/4 leaves 11/12 of a whole; two more triplet rests bring that to
    // 3/4, which a dotted half fills. `last` points into the measure's beats, so growing `slots`
    // does not disturb it.
    while (last && last->duration.tuplet() && last->ticks > 0 &&
           (m.length - filled) % (WHOLE / 64) != 0 && m.length - filled >= last->ticks) {
        slots.push_back({filled, last->ticks, last->duration, -1, false});
        filled += last->ticks;
    }
    // An overfull measure leaves a negative remainder here and gets no rests.
    for (const Duration &d : plain_pieces(m.length - filled)) {
        slots.push_back({filled, d.ticks(), d, -1, false});
        filled += d.ticks();
    }
    // Where the second voice's beats start. One between two beats of the
    // first splits the one it falls in, tied, when plain values make both
    // parts; else it is left out.
    for (size_t i = 0; i < m.second.size(); i++) {
        const TimedBeat &b = m.second[i];
        size_t k = 0;
        while (k < slots.size() && slots[k].onset + slots[k].ticks <= b.offset) k++;
        bool fits = k < slots.size() && slots[k].onset <= b.offset;
        if (fits && slots[k].onset < b.offset) {
            TimedSlot &s = slots[k];
            Duration a = duration_of_ticks(b.offset - s.onset),
                     z = duration_of_ticks(s.onset + s.ticks - b.offset);
            // Decided before anything is changed, so a refused split leaves the slot whole.
            fits = !s.duration.tuplet() && a.is_set() && z.is_set();
            if (fits) {
                // A half note with a second-voice onset on its second quarter becomes two
                // quarters, the later one the tail. The slot is shortened before the insert, which
                // may move the vector and leave `s` dangling.
                TimedSlot tail{b.offset, z.ticks(), z, s.beat, true};
                s.ticks = a.ticks();
                s.duration = a;
                slots.insert(slots.begin() + (long)k + 1, tail);
                // Beats already held are known by slot index, so those behind the split move up
                // one.
                for (auto &h : out.held)
                    if (h.first > k) h.first++;
                k++;
            }
        }
        if (!fits) {
            out.left_out.push_back(i);
            continue;
        }
        out.held.push_back({k, i});
    }
    return out;
}

void timed_columns(const std::vector<TimedMeasure> &measures, bool percussion, TimedCounts &counts,
                   std::vector<Column> &cols, std::string &seventh,
                   std::vector<std::pair<size_t, const std::string *>> &sung,
                   const TimedMark &mark) {
    // Kept across measures, so a tie over a bar line finds its fret; -1 makes a tie with nothing
    // before it count as dropped.
    int last_fret[MAX_STRINGS];
    std::fill(std::begin(last_fret), std::end(last_fret), -1);
    // A drum track's frets are its drums' notes.
    const int most = percussion ? 127 : LAST_FRET;
    for (const TimedMeasure &m : measures) {
        TimedSlots laid = timed_slots(m);
        const std::vector<TimedSlot> &slots = laid.slots;
        for (size_t i : laid.left_out) {
            int n = (int)m.second[i].notes.size();
            counts.voices_left_out += n;
            counts.dropped -= n; // counted as left out instead
        }
        size_t first = cols.size();
        // Room for the bar column is included, so a measure goes in whole or not at all.
        if (first + slots.size() + 1 > (size_t)MAX_COLUMNS) {
            counts.truncated = true;
            return;
        }
        if (m.filled > m.length) counts.long_measures++;
        cols.resize(first + slots.size(), blank_column());
        seventh.resize(cols.size() * COLUMN_TEXT, ' ');
        for (const TimedSyllable &y : m.syllables) {
            size_t k = 0;
            while (k + 1 < slots.size() && slots[k + 1].onset <= y.offset) k++;
            // Only a pointer is stored: `measures` must outlive `sung`.
            sung.push_back({first + k, &y.text});
        }
        for (size_t k = 0; k < slots.size(); k++) {
            const TimedSlot &sl = slots[k];
            Column &c = cols[first + k];
            c.duration = sl.duration;
            if (sl.beat < 0) continue;
            const TimedBeat &beat = m.beats[(size_t)sl.beat];
            std::vector<Effect> wanted;
            bool sounds = false;
            for (const TimedNote &n : beat.notes) {
                bool tied = n.tied || sl.tail;
                int fret =
                    tied && n.tied ? last_fret[std::clamp(n.string, 0, MAX_STRINGS - 1)] : n.fret;
                if (fret < 0 || fret > most || n.string < 0 || n.string >= MAX_STRINGS ||
                    c.fret(n.string) != NO_NOTE) {
                    // The head of a split beat has already counted this note.
                    if (!sl.tail) counts.dropped++;
                    continue;
                }
                c.set_fret(n.string, percussion ? drum_cell(fret) : (short)fret);
                // The plain number is stored, not the drum cell, because a later tie is checked
                // against `most` again.
                last_fret[n.string] = fret;
                if (tied) {
                    c.tie |= (unsigned char)(1u << n.string);
                    continue;
                }
                if (n.let_ring) {
                    c.ring |= (unsigned char)(1u << n.string);
                    counts.dropped--;
                }
                sounds = true;
                for (Effect e : n.effects) wanted.push_back(e);
            }
            if (sounds && !sl.tail)
                for (Effect e : beat.effects) wanted.push_back(e);
            // Called for rests of the first voice too, with an empty list.
            if (!sl.tail) mark(first + k, wanted);
        }
        for (auto [k, i] : laid.held) {
            const TimedBeat &b = m.second[i];
            Column &c = cols[first + k];
            bool any = false;
            for (const TimedNote &n : b.notes) {
                if (n.string < 0 || n.string >= MAX_STRINGS) continue;
                int fret = n.tied ? last_fret[n.string] : n.fret;
                if (fret < 0 || fret > most || c.fret(n.string) != NO_NOTE) continue;
                c.set_fret(n.string, percussion ? drum_cell(fret) : (short)fret);
                last_fret[n.string] = fret;
                c.held |= (unsigned char)(1u << n.string);
                if (n.tied) c.tie |= (unsigned char)(1u << n.string);
                counts.dropped--; // kept after all
                any = true;
            }
            // Set only when a note was placed, so a beat whose notes were all refused leaves no
            // hold behind.
            if (any) c.hold = b.duration;
        }
        cols.push_back(barred_column(MAX_STRINGS));
    }
}
