// The MIDI notes of the tab's and the staff's columns, and the tempo.
#include "formats/notes.h"

#include "formats/effects.h"
#include "formats/textwords.h"

#include <algorithm>

int tempo_or_song(const Song &song, int tempo) {
    if (tempo <= 0) tempo = song.settings.tempo;
    return tempo >= TEMPO_MIN && tempo <= TEMPO_MAX ? tempo : DEFAULT_TEMPO;
}

int song_grid(const Song &song) {
    int g = song.settings.grid;
    return g == 4 || g == 8 || g == 16 || g == 32 ? g : 8;
}

namespace {

// Semitones a natural harmonic at a fret sounds above the open string; 0
// where the fret holds none.
int natural_harmonic_interval(int fret) {
    switch (fret) {
    case 12:
        return 12;
    case 7:
    case 19:
        return 19;
    case 5:
    case 24:
        return 24;
    case 4:
    case 9:
    case 16:
        return 28;
    case 3:
        return 31;
    default:
        return 0;
    }
}

} // namespace

int fret_midi_note(const Instrument &settings, int s, int fret, Harmonic harmonic) {
    if (harmonic == Harmonic::NATURAL && natural_harmonic_interval(fret))
        return sounding_note(settings, s, natural_harmonic_interval(fret));
    int note = sounding_note(settings, s, fret);
    return harmonic == Harmonic::ARTIFICIAL ? note + 12 : note;
}

std::vector<int> column_midi_notes(const Song &song, int col, Harmonic harmonic) {
    std::vector<int> notes;
    if (col < 0 || col >= song.size()) return notes;
    const short *tab = song.at(col).tab;
    for (int s = 0; s < 6; s++)
        if (is_fret(tab[s])) notes.push_back(fret_midi_note(song.track(), s, tab[s], harmonic));
    return notes;
}

TabSound::TabSound(const Song &song, const LEGEND *legend, int first, int last)
    : song_(song), first_(std::max(first, 0)), last_(std::min(last, song.size() - 1)) {
    if (last_ < first_) return;
    effects_.resize((size_t)(last_ - first_ + 1));
    auto has_note = [&](int c) { return column_has_note(song, c); };
    for (const TextWord &w : text_words(song, false, first_, last_)) {
        int c = word_owner(w.start, first_, last_, has_note);
        std::vector<int> found;
        if (c < 0 || !word_effects(legend, w.text, found)) {
            unwritten_++;
            continue;
        }
        std::vector<int> &to = effects_[(size_t)(c - first_)];
        for (int e : found)
            if (std::find(to.begin(), to.end(), e) == to.end()) to.push_back(e);
    }
}

const std::vector<int> &TabSound::effects(int col) const {
    static const std::vector<int> none;
    return col >= first_ && col <= last_ ? effects_[(size_t)(col - first_)] : none;
}

Harmonic TabSound::harmonic(int col) const {
    const std::vector<int> &e = effects(col);
    if (std::find(e.begin(), e.end(), NATURAL_HARMONIC) != e.end()) return Harmonic::NATURAL;
    if (std::find(e.begin(), e.end(), ARTIFICIAL_HARMONIC) != e.end()) return Harmonic::ARTIFICIAL;
    return Harmonic::NONE;
}

std::vector<int> TabSound::notes(int col) const {
    return column_midi_notes(song_, col, harmonic(col));
}

std::vector<int> staff_midi_notes(const Song &song, int col) {
    std::vector<int> notes;
    if (col < 0 || col >= song.size()) return notes;
    // The marks lie far above any pitch; a pitch below E2 sounds when a
    // string can be tuned to it.
    for (short p : song.at(col).pitch)
        if (p >= LOWEST_OPEN_NOTE - MIDI_PITCH_BASE && p < BAR_REMOVED)
            notes.push_back(MIDI_PITCH_BASE + p);
    return notes;
}

double step_seconds(int tempo, int grid) {
    // A beat is a quarter: a whole note is four beats.
    return 240.0 / ((double)tempo * grid);
}

double column_seconds(const Song &song, int tempo) {
    return step_seconds(tempo_or_song(song, tempo), song_grid(song));
}

TickSpan column_span(const Song &song, int col) {
    const Duration &d = song.at(col).duration;
    if (d.is_set()) return d.span();
    return {TICKS_PER_WHOLE / song_grid(song), 1};
}

namespace {

// One note of the plan before notes of a column that end together are
// made one event.
struct PlanNote {
    int step, column, note, string, voice;
    TickSpan end;
    bool ring;
};

} // namespace

NotePlan note_plan(const Song &song, int first, int last, const ColumnNotes &notes_of,
                   const ColumnBar &bar_of) {
    ColumnNotes notes = notes_of ? notes_of : [&song](int c) { return column_midi_notes(song, c); };
    ColumnBar bar = bar_of ? bar_of : [&song](int c) { return column_is_bar(song, c); };
    NotePlan plan;
    std::vector<std::vector<int>> sounds; // each step's notes
    std::vector<TickSpan> at;             // each step's exact start, and the end
    TickSpan pos;
    bool barred = false;
    for (int c = std::max(first, 0); c <= last && c < song.size(); c++) {
        std::vector<int> n = notes(c);
        bool is_bar = bar(c);
        if (is_bar) barred = true;
        if (is_bar && n.empty()) continue;
        plan.bar_before.push_back(barred);
        barred = false;
        plan.steps.push_back(c);
        plan.step_tick.push_back(pos.rounded());
        at.push_back(pos);
        pos += column_span(song, c);
        plan.timed = plan.timed || song.at(c).has_rhythm();
        sounds.push_back(std::move(n));
    }
    at.push_back(pos);
    plan.step_tick.push_back(pos.rounded());
    const size_t steps = plan.steps.size();

    // Where a plain column's notes end: the next step that sounds, has a
    // duration or stands after a bar.
    std::vector<size_t> stop(steps, steps);
    for (size_t k = steps; k-- > 0;) {
        size_t j = k + 1;
        if (j < steps && !sounds[j].empty())
            stop[k] = j;
        else if (j < steps && (plan.bar_before[j] || song.at(plan.steps[j]).duration.is_set()))
            stop[k] = j;
        else if (j < steps)
            stop[k] = stop[j];
    }
    std::vector<PlanNote> all;
    int open[MAX_STRINGS]; // the note sounding on each string
    std::fill(std::begin(open), std::end(open), -1);
    for (size_t k = 0; k < steps; k++) {
        const std::vector<int> &n = sounds[k];
        if (n.empty()) continue;
        const Column &col = song.at(plan.steps[k]);
        // The tab's notes come a fretted string each, low string first.
        std::vector<int> strings;
        for (int s = 0; s < 6; s++)
            if (is_fret(col.tab[s])) strings.push_back(s);
        bool by_string = strings.size() == n.size();
        TickSpan own = col.duration.is_set() ? at[k] : at[stop[k]];
        if (col.duration.is_set()) own += col.duration.span();
        for (size_t i = 0; i < n.size(); i++) {
            int s = by_string ? strings[i] : -1;
            bool held = s >= 0 && (col.held >> s & 1) && col.hold.is_set();
            TickSpan end = own;
            if (held) {
                end = at[k];
                end += col.hold.span();
            }
            if (s >= 0 && (col.tie >> s & 1) && open[s] >= 0 &&
                all[(size_t)open[s]].end.rounded() >= plan.step_tick[k]) {
                // Tied on: the note it is tied to sounds to this one's end.
                PlanNote &from = all[(size_t)open[s]];
                if (end.rounded() > from.end.rounded()) from.end = end;
                from.ring = from.ring || (col.ring >> s & 1);
                continue;
            }
            if (s >= 0) open[s] = (int)all.size();
            all.push_back(
                {(int)k, plan.steps[k], n[i], s, held ? 2 : 1, end, s >= 0 && (col.ring >> s & 1)});
        }
    }
    // A string sounds one note at a time; a ringing note lasts until its
    // string is played again.
    std::vector<Tick> next_on(MAX_STRINGS, plan.step_tick.back());
    std::vector<Tick> end_of(all.size());
    for (size_t i = all.size(); i-- > 0;) {
        PlanNote &p = all[i];
        Tick start = plan.step_tick[(size_t)p.step], end = p.end.rounded();
        if (p.string >= 0) {
            Tick cut = next_on[(size_t)p.string];
            if (p.ring) end = std::max(end, cut);
            end = std::min(end, cut);
            next_on[(size_t)p.string] = start;
        }
        end_of[i] = std::max(end, start);
    }
    // Notes of a column that end together, and are of one voice, are one event.
    for (size_t i = 0; i < all.size(); i++) {
        const PlanNote &p = all[i];
        Tick start = plan.step_tick[(size_t)p.step], end = end_of[i];
        PlannedNotes *e = nullptr;
        for (size_t k = plan.events.size(); k-- > 0;) {
            PlannedNotes &x = plan.events[k];
            if (x.start != p.step) break;
            if (x.voice == p.voice && x.tick + x.ticks == end) e = &x;
        }
        if (!e) {
            size_t j = (size_t)p.step + 1;
            while (j < steps && plan.step_tick[j] < end) j++;
            plan.events.push_back(
                {p.column, p.step, (int)(j - (size_t)p.step), {}, start, end - start, p.voice, {}});
            e = &plan.events.back();
        }
        e->notes.push_back(p.note);
        e->strings.push_back(p.string);
    }
    // By start, the first voice first, the longer of one start first.
    std::stable_sort(plan.events.begin(), plan.events.end(),
                     [](const PlannedNotes &a, const PlannedNotes &b) {
                         if (a.start != b.start) return a.start < b.start;
                         return a.voice < b.voice;
                     });
    return plan;
}

bool column_is_bar(const Song &song, int col) {
    return col >= 0 && col < song.size() && song.at(col).tab[0] == BAR_MARK;
}

bool column_has_note(const Song &song, int col) {
    if (col < 0 || col >= song.size()) return false;
    for (short f : song.at(col).tab)
        if (is_fret(f)) return true;
    return false;
}

bool column_takes_time(const Song &song, int col) {
    return !column_is_bar(song, col) || column_has_note(song, col);
}

int last_note_column(const Song &song, int first, int last) {
    for (int c = std::min(last, song.size() - 1); c >= std::max(first, 0); c--)
        if (column_has_note(song, c)) return c;
    return -1;
}

namespace {

// Character i of the song's lyric (or 7th line).
unsigned char text_char(const Song &song, bool lyric, int i) {
    const Column &c = song.at(i / COLUMN_TEXT);
    const char *row = lyric ? c.lyric : c.seventh;
    return (unsigned char)row[i % COLUMN_TEXT];
}

} // namespace

int last_tab_column(const Song &song) {
    int last = -1;
    for (int c = song.size() - 1; c >= 0 && last < 0; c--)
        for (int s = 0; s < 6; s++)
            if (song.at(c).tab[s] != NO_NOTE) last = c;
    // A word of the text rows counts for the column it belongs to, the one
    // nearest its first character, however far it runs on.
    for (bool lyric : {true, false}) {
        int i = COLUMN_TEXT * song.size() - 1;
        while (i >= 0 && text_blank(text_char(song, lyric, i))) i--;
        if (i < 0) continue;
        while (i % LINE_CHARS != 0 && !text_blank(text_char(song, lyric, i - 1))) i--;
        last = std::max(last, std::max(0, column_nearest_index(i)));
    }
    return last;
}
