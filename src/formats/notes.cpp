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
    const Column &c = song.at(col);
    const Track &t = song.track();
    for (int s = 0; s < t.strings(); s++) {
        short v = c.fret(s);
        if (!cell_sounds(t, c, s)) continue;
        notes.push_back(t.percussion ? cell_drum(v) : fret_midi_note(t, s, v, harmonic));
    }
    return notes;
}

bool track_sounds(const Song &song, int t) {
    if (t < 0 || t >= song.track_count()) return false;
    bool any_solo = false;
    for (const Track &k : song.tracks()) any_solo = any_solo || k.solo;
    const Track &k = song.track(t);
    return any_solo ? k.solo : !k.mute;
}

std::vector<int> sounding_tracks(const Song &song) {
    std::vector<int> out;
    for (int t = 0; t < song.track_count(); t++)
        if (track_sounds(song, t)) out.push_back(t);
    return out;
}

std::vector<int> all_tracks(const Song &song) {
    std::vector<int> out;
    for (int t = 0; t < song.track_count(); t++) out.push_back(t);
    return out;
}

Song track_song(const Song &song, int t) {
    Song one;
    one.settings = song.settings;
    one.format = song.format;
    one.set_tracks({song.track(t)});
    one.take_layout_changed();
    one.track().take_touched();
    return one;
}

std::vector<int> track_channels(const Song &song, const std::vector<int> &tracks) {
    std::vector<int> out;
    int next = 0;
    for (int t : tracks) {
        if (song.track(t).percussion) {
            out.push_back(DRUM_CHANNEL);
            continue;
        }
        out.push_back(next);
        next = (next + 1) % 16;
        if (next == DRUM_CHANNEL) next++;
    }
    return out;
}

int last_tracks_column(const Song &song, const std::vector<int> &tracks) {
    int last = -1;
    for (int t : tracks) last = std::max(last, last_tab_column(track_song(song, t)));
    return last;
}

SharedPlan share_plans(const std::vector<NotePlan> &plans, const std::vector<int> &order) {
    SharedPlan out;
    if (plans.size() == 1) {
        out.steps.steps = plans[0].steps;
        out.steps.bar_before = plans[0].bar_before;
        out.steps.tempos = plans[0].tempos;
        out.steps.step_tick = plans[0].step_tick;
        out.steps.grid_ticks = plans[0].grid_ticks;
        out.steps.timed = plans[0].timed;
        out.events.push_back(plans[0].events);
        return out;
    }
    // Tracks with a rhythm of their own meet by time; plain ones by their
    // columns, a column taking time when it does in any of them.
    bool timed = std::any_of(plans.begin(), plans.end(), [](const NotePlan &p) { return p.timed; });
    // Each plan's steps as keys that grow along it: their ticks, their
    // places in the order, or their columns.
    std::vector<std::vector<int>> keys;
    for (const NotePlan &p : plans) {
        std::vector<int> k;
        k.reserve(p.steps.size());
        size_t at = 0;
        for (size_t s = 0; s < p.steps.size(); s++) {
            int col = p.steps[s];
            if (timed) {
                k.push_back(p.step_tick[s]);
                continue;
            }
            if (order.empty()) {
                k.push_back(col);
                continue;
            }
            while (at < order.size() && order[at] != col) at++;
            k.push_back((int)at);
            if (at < order.size()) at++;
        }
        keys.push_back(std::move(k));
    }
    // The shared steps are the union of the keys, a bar before a step when
    // any plan has one there.
    std::vector<int> shared;
    for (const std::vector<int> &k : keys) shared.insert(shared.end(), k.begin(), k.end());
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    auto step_of = [&](int key) { // the first shared step at key or after it
        return (int)(std::lower_bound(shared.begin(), shared.end(), key) - shared.begin());
    };
    Tick end = 0; // where the last plan ends
    for (const NotePlan &p : plans)
        end = std::max(end, p.step_tick.empty() ? 0 : p.step_tick.back());
    out.steps.grid_ticks = plans.empty() ? 480 : plans[0].grid_ticks;
    out.steps.timed = timed;
    // Which plan gives each shared step its column (the first that has it).
    std::vector<int> column_of(shared.size(), -1);
    for (size_t i = 0; i < plans.size(); i++)
        for (size_t s = 0; s < plans[i].steps.size(); s++) {
            int &c = column_of[(size_t)step_of(keys[i][s])];
            if (c < 0) c = plans[i].steps[s];
        }
    for (size_t j = 0; j < shared.size(); j++) {
        int key = shared[j];
        out.steps.steps.push_back(timed                                       ? column_of[j]
                                  : order.empty() || key >= (int)order.size() ? key
                                                                              : order[(size_t)key]);
        out.steps.step_tick.push_back(timed ? key : (Tick)j * out.steps.grid_ticks);
    }
    out.steps.step_tick.push_back(timed ? end : (Tick)shared.size() * out.steps.grid_ticks);
    out.steps.bar_before.assign(shared.size(), false);
    for (size_t i = 0; i < plans.size(); i++) {
        const NotePlan &p = plans[i];
        const std::vector<int> &k = keys[i];
        for (size_t s = 0; s < p.steps.size(); s++)
            if (p.bar_before[s]) out.steps.bar_before[(size_t)step_of(k[s])] = true;
        for (const TempoChange &t : p.tempos) {
            if (t.step < 0 || t.step >= (int)k.size()) continue;
            TempoChange moved{step_of(k[(size_t)t.step]), t.tempo};
            auto &tempos = out.steps.tempos;
            auto at = std::lower_bound(tempos.begin(), tempos.end(), moved.step,
                                       [](const TempoChange &c, int s) { return c.step < s; });
            if (at == tempos.end() || at->step != moved.step) tempos.insert(at, moved);
        }
        std::vector<PlannedNotes> moved;
        for (const PlannedNotes &e : p.events) {
            PlannedNotes m = e;
            if (timed) {
                // By time: to the first shared step at or after its end.
                m.start = step_of(e.tick);
                int stop = step_of(e.tick + e.ticks);
                m.length = std::max(stop - m.start, 1);
            } else {
                size_t end_step = (size_t)(e.start + e.length);
                m.start = step_of(k[(size_t)e.start]);
                // To its plan's next step, or past its plan's last one.
                int stop = end_step < k.size() ? step_of(k[end_step]) : step_of(k.back() + 1);
                if (stop <= m.start) continue;
                m.length = stop - m.start;
                m.tick = out.steps.step_tick[(size_t)m.start];
                m.ticks = out.steps.step_tick[(size_t)stop] - m.tick;
            }
            moved.push_back(std::move(m));
        }
        out.events.push_back(std::move(moved));
    }
    return out;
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
    std::vector<int> order;
    for (int c = std::max(first, 0); c <= last && c < song.size(); c++) order.push_back(c);
    return note_plan(song, order, notes_of, bar_of);
}

NotePlan note_plan(const Song &song, const std::vector<int> &order, const ColumnNotes &notes_of,
                   const ColumnBar &bar_of) {
    ColumnNotes notes = notes_of ? notes_of : [&song](int c) { return column_midi_notes(song, c); };
    ColumnBar bar = bar_of ? bar_of : [&song](int c) { return column_is_bar(song, c); };
    NotePlan plan;
    plan.grid_ticks = TICKS_PER_WHOLE / song_grid(song);
    std::vector<std::vector<int>> sounds; // each step's notes
    std::vector<TickSpan> at;             // each step's exact start, and the end
    TickSpan pos;
    bool barred = false;
    int tempo = 0; // the tempo a mark last set, 0: the song's
    for (int c : order) {
        if (c < 0 || c >= song.size()) continue;
        if (song.at(c).mark || song.track_count() > 1) {
            int t = song_marks(song, c).tempo;
            if (t && t != tempo) {
                int step = (int)plan.steps.size();
                if (!plan.tempos.empty() && plan.tempos.back().step == step)
                    plan.tempos.back().tempo = t;
                else
                    plan.tempos.push_back({step, t});
                tempo = t;
            }
        }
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

namespace {

// A measure of the stretch: its columns (the closing bar the last of
// them), the marks that start it and those that end it.
struct Measure {
    int from, to;
    ColumnMarks open, close;
};

std::vector<Measure> measures_of(const Song &song, int first, int last) {
    std::vector<Measure> out;
    int from = first;
    ColumnMarks open = song_marks(song, first);
    for (int c = first; c <= last; c++) {
        bool ends = c == last || (c > first && column_is_bar(song, c));
        if (!ends) continue;
        ColumnMarks close = column_is_bar(song, c) ? song_marks(song, c) : ColumnMarks{};
        out.push_back({from, c, open, close});
        from = c + 1;
        open = close;
    }
    return out;
}

int highest_ending(uint32_t endings) {
    int h = 0;
    for (int i = 0; i < ENDING_MAX; i++)
        if (endings >> i & 1) h = i + 1;
    return h;
}

// The last ending of the repeat that starts at measure `start`.
int last_ending(const std::vector<Measure> &m, size_t start) {
    int most = 0;
    bool seen = false;
    for (size_t i = start; i < m.size(); i++) {
        if (i > start && m[i].open.repeat_open) break;
        if (m[i].open.endings) {
            most = std::max(most, highest_ending(m[i].open.endings));
            seen = true;
        } else if (seen) {
            break;
        }
    }
    return most;
}

// The last measure of the ending that starts at measure i: the measures
// after it that name no ending, up to the repeat's close, when the close
// comes before another ending or repeat; else measure i alone.
size_t ending_end(const std::vector<Measure> &m, size_t i) {
    for (size_t j = i; j < m.size(); j++) {
        if (m[j].close.repeat_close) return j;
        if (j + 1 >= m.size() || m[j + 1].open.endings || m[j + 1].open.repeat_open) break;
    }
    return i;
}

// The times the repeat closing at measure i or after it (before another
// opens) is played, 0 when none closes.
int close_ahead(const std::vector<Measure> &m, size_t i) {
    for (size_t j = i; j < m.size(); j++) {
        if (j > i && m[j].open.repeat_open) return 0;
        if (m[j].close.repeat_close) return m[j].close.repeat_close;
    }
    return 0;
}

bool plain_stretch(const Song &song, int first, int last) {
    for (int c = first; c <= last; c++)
        if (song_marks(song, c).structure()) return false;
    return true;
}

} // namespace

std::vector<int> track_order(const Song &one, const std::vector<int> &order, int first, int last) {
    bool timed = false;
    for (int c = std::max(first, 0); c <= last && c < one.size() && !timed; c++)
        timed = one.at(c).has_rhythm();
    if (!timed || !song_has_marks(one)) return order;
    last = std::min(last, one.size() - 1);
    return played_columns(one, first, played_end(one, last_note_column(one, first, last), last));
}

std::vector<int> played_columns(const Song &song, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, song.size() - 1);
    std::vector<int> order;
    if (last < first) return order;
    auto in_order = [&] {
        for (int c = first; c <= last; c++) order.push_back(c);
    };
    if (plain_stretch(song, first, last)) {
        in_order();
        return order;
    }
    std::vector<Measure> m = measures_of(song, first, last);
    const size_t n = m.size();
    int segno = -1, coda = -1;
    for (size_t i = 0; i < n; i++) {
        if (m[i].open.segno && segno < 0) segno = (int)i;
        if (m[i].open.coda && coda < 0) coda = (int)i;
    }
    // However a song's marks contradict each other, it is played out in a
    // bounded number of columns (99 passes of everything at most).
    const size_t cap = std::min<size_t>((size_t)(last - first + 1) * REPEAT_MAX, 20000000);
    std::vector<bool> jump_taken(n, false);
    size_t start = 0;       // the measure the repeat under way starts at
    int pass = 1;           // its pass, from 1
    bool returning = false; // just gone back to `start`
    bool leaving = false;   // past a repeat's close, its later endings to come
    bool opened = false;    // the repeat under way has an open
    size_t ending_to = n;   // the last measure of the ending being played, n none
    Jump jumped = Jump::NONE;
    for (size_t i = 0; i < n && order.size() < cap;) {
        const Measure &here = m[i];
        if (here.open.repeat_open && !returning) {
            start = i;
            pass = 1;
            leaving = false;
            opened = true;
        }
        returning = false;
        // An ending outside any repeat is a plain measure.
        if (here.open.endings && (opened || leaving || close_ahead(m, i) > 0)) {
            int p = jumped != Jump::NONE ? last_ending(m, start) : pass;
            if (p < 1 || p > ENDING_MAX || !(here.open.endings >> (p - 1) & 1)) {
                i = ending_end(m, i) + 1; // the whole ending passed over
                continue;
            }
            ending_to = ending_end(m, i);
        } else if (leaving) {
            leaving = false;
            pass = 1;
        }
        for (int c = here.from; c <= here.to; c++) order.push_back(c);
        const ColumnMarks &end = here.close;
        bool al_fine = jumped == Jump::DA_CAPO_AL_FINE || jumped == Jump::DAL_SEGNO_AL_FINE;
        bool al_coda = jumped == Jump::DA_CAPO_AL_CODA || jumped == Jump::DAL_SEGNO_AL_CODA;
        if (al_fine && end.fine) break;
        if (al_coda && end.to_coda && coda > (int)i) {
            i = (size_t)coda;
            jumped = Jump::DA_CAPO; // the coda plays to the end
            continue;
        }
        if (end.repeat_close && jumped == Jump::NONE) {
            int times = end.repeat_close;
            if (here.open.endings) times = std::max(times, last_ending(m, start));
            if (pass < times) {
                pass++;
                i = start;
                returning = true;
                continue;
            }
            leaving = true;
            opened = false;
            start = i + 1;
        } else if (i == ending_to && i + 1 < n && m[i + 1].open.endings && jumped == Jump::NONE &&
                   pass < std::max(last_ending(m, start), close_ahead(m, i))) {
            // An ending that another follows goes back as a close would.
            ending_to = n;
            pass++;
            i = start;
            returning = true;
            continue;
        }
        if (end.jump != Jump::NONE && !jump_taken[i]) {
            jump_taken[i] = true;
            bool segno_jump = end.jump == Jump::DAL_SEGNO || end.jump == Jump::DAL_SEGNO_AL_FINE ||
                              end.jump == Jump::DAL_SEGNO_AL_CODA;
            if (!segno_jump || segno >= 0) {
                jumped = end.jump;
                i = segno_jump ? (size_t)segno : 0;
                start = i;
                pass = 1;
                leaving = false;
                returning = false;
                continue;
            }
        }
        i++;
    }
    return order;
}

int played_end(const Song &song, int end, int last) {
    for (int c = end + 1; end >= 0 && c <= std::min(last, song.size() - 1); c++) {
        if (!column_is_bar(song, c)) continue;
        ColumnMarks m = song_marks(song, c);
        if (m.repeat_close || m.jump != Jump::NONE) return c;
        break;
    }
    return end;
}

NotePlan played_plan(const Song &song, int first, int last, const ColumnNotes &notes,
                     const ColumnBar &bar) {
    return note_plan(song, played_columns(song, first, last), notes, bar);
}

bool column_is_bar(const Song &song, int col) {
    return col >= 0 && col < song.size() && song.at(col).is_bar();
}

bool column_has_note(const Song &song, int col) {
    if (col < 0 || col >= song.size()) return false;
    const Column &c = song.at(col);
    const Track &t = song.track();
    for (int s = 0; s < t.strings(); s++)
        if (cell_sounds(t, c, s)) return true;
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
        for (int s = 0; s < song.track().strings(); s++)
            if (song.at(c).fret(s) != NO_NOTE) last = c;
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
