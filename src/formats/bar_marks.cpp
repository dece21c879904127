/*
 * Turns a list of bars into column marks in two passes. The first walks bars and columns side by
 * side, finds where a bar ends, works out the onsets in between and gathers what the bar says in a
 * ColumnMarks beside each column. The second merges these into the marks the columns already hold.
 * Gathering comes first because one bar column can take both the close of its own bar and the
 * opening of the next. Names are shortened on the way by utf8_cut.
 */
#include "formats/bar_marks.h"

#include "song/marks.h"

#include <algorithm>

// A cut that lands on a continuation byte moves back to the start of that character, which is then
// left out whole. "aé" is 3 bytes: with max 2, byte 2 is a continuation, n goes back to 1 and "a"
// is left.
std::string utf8_cut(const std::string &s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) n--;
    return s.substr(0, n);
}

BarMarksPut put_bar_marks(std::vector<Column> &cols, const std::vector<BarStructure> &bars,
                          int tempo, int grid) {
    BarMarksPut put;
    std::vector<ColumnMarks> marks(cols.size());
    auto at = [&](size_t c) -> ColumnMarks & { return marks[c]; };
    const Tick step = TICKS_PER_WHOLE / std::max(grid, 1);
    int beats = bars.empty() ? 0 : bars[0].beats, beat_type = bars.empty() ? 0 : bars[0].beat_type;
    size_t first = 0; // the bar's first column
    for (size_t m = 0; m < bars.size(); m++) {
        size_t end = first; // its bar column
        while (end < cols.size() && !cols[end].is_bar()) end++;
        if (end >= cols.size()) break;
        const BarStructure &bar = bars[m];
        // The onset of each column of the bar.
        std::vector<Tick> onset;
        Tick pos = 0;
        for (size_t c = first; c < end; c++) {
            onset.push_back(pos);
            pos += cols[c].duration.is_set() ? cols[c].duration.ticks() : step;
        }
        // The column nearest an onset (of two as near, the later: a grid
        // rounds a beat half way between steps up).
        auto column_of = [&](Tick t) {
            // With steps of 240, a beat at 120 is as near to 0 as to 240, and the <= moves it to
            // the later column. With no onsets this would give the bar column, so callers test for
            // an empty bar first.
            size_t best = 0;
            for (size_t k = 1; k < onset.size(); k++)
                if (std::abs(onset[k] - t) <= std::abs(onset[best] - t)) best = k;
            return first + best;
        };
        // Opening marks: on the bar before, or the first column of all.
        size_t open_at = m == 0 ? first : first - 1;
        if (bar.repeat_open || bar.endings || !bar.section.empty() || bar.segno || bar.coda ||
            (m > 0 && (bar.beats != beats || bar.beat_type != beat_type))) {
            ColumnMarks &open = at(open_at);
            open.repeat_open = open.repeat_open || bar.repeat_open;
            open.endings |= bar.endings;
            open.segno = open.segno || bar.segno;
            open.coda = open.coda || bar.coda;
            if (!bar.section.empty()) open.section = utf8_cut(bar.section, MARK_TEXT_BYTES);
            if (m > 0 && (bar.beats != beats || bar.beat_type != beat_type)) {
                open.beats = bar.beats;
                open.beat_type = bar.beat_type;
            }
        }
        beats = bar.beats;
        beat_type = bar.beat_type;
        for (const auto &[t, bpm] : bar.tempos) {
            // Compared after the clamp: 500 following 400 is held to 400 too and adds no mark.
            int kept = std::clamp(bpm, 20, 400);
            if (kept == tempo) continue;
            tempo = kept;
            at(t <= 0 || onset.empty() ? open_at : column_of(t)).tempo = kept;
        }
        for (const auto &[t, name] : bar.chords) {
            if (name.empty() || onset.empty()) continue;
            ColumnMarks &cm = at(column_of(t));
            if (!cm.chord.empty()) continue; // one name a column: the first beat's
            cm.chord = utf8_cut(name, MARK_TEXT_BYTES);
            put.chords++;
        }
        if (bar.repeat_close >= 2) at(end).repeat_close = std::min(bar.repeat_close, REPEAT_MAX);
        ColumnMarks &close = at(end);
        close.fine = close.fine || bar.fine;
        close.to_coda = close.to_coda || bar.to_coda;
        if (bar.jump != Jump::NONE) close.jump = bar.jump;
        if (bar.repeat_open || bar.repeat_close || bar.endings) put.repeats++;
        // This makes first - 1 the previous bar's bar column for every bar but the first.
        first = end + 1;
    }
    for (size_t c = 0; c < cols.size(); c++) {
        if (marks[c].empty()) continue;
        // Flags and endings are added to what the column has; a count, name, tempo, time or jump
        // replaces the old one where the bars gave one.
        ColumnMarks m = cols[c].marks();
        const ColumnMarks &add = marks[c];
        m.repeat_open = m.repeat_open || add.repeat_open;
        if (add.repeat_close) m.repeat_close = add.repeat_close;
        m.endings |= add.endings;
        m.segno = m.segno || add.segno;
        m.coda = m.coda || add.coda;
        m.fine = m.fine || add.fine;
        m.to_coda = m.to_coda || add.to_coda;
        if (add.jump != Jump::NONE) m.jump = add.jump;
        if (!add.section.empty()) m.section = add.section;
        if (add.tempo) m.tempo = add.tempo;
        if (add.beats) {
            m.beats = add.beats;
            m.beat_type = add.beat_type;
        }
        if (!add.chord.empty()) m.chord = add.chord;
        if (!cols[c].set_marks(m)) put.full = true;
    }
    return put;
}
