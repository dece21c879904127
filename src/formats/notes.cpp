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
        if (!cell_sounds(t, v)) continue;
        notes.push_back(t.percussion ? v : fret_midi_note(t, s, v, harmonic));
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

SharedPlan share_plans(const std::vector<NotePlan> &plans) {
    SharedPlan out;
    if (plans.size() == 1) {
        out.steps.steps = plans[0].steps;
        out.steps.bar_before = plans[0].bar_before;
        out.events.push_back(plans[0].events);
        return out;
    }
    // Every plan's steps are columns in order: the shared ones are their
    // union, a bar before a step when any plan has one there.
    std::vector<int> &steps = out.steps.steps;
    for (const NotePlan &p : plans) steps.insert(steps.end(), p.steps.begin(), p.steps.end());
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    out.steps.bar_before.assign(steps.size(), false);
    auto step_of = [&](int col) { // the first shared step at col or after it
        return (int)(std::lower_bound(steps.begin(), steps.end(), col) - steps.begin());
    };
    for (const NotePlan &p : plans) {
        for (size_t k = 0; k < p.steps.size(); k++)
            if (p.bar_before[k]) out.steps.bar_before[(size_t)step_of(p.steps[k])] = true;
        std::vector<PlannedNotes> moved;
        for (const PlannedNotes &e : p.events) {
            size_t end = (size_t)(e.start + e.length);
            int start = step_of(e.column);
            // To its plan's next step, or past its plan's last one.
            int stop = end < p.steps.size() ? step_of(p.steps[end]) : step_of(p.steps.back() + 1);
            if (stop > start) moved.push_back({e.column, start, stop - start, e.notes});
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

NotePlan note_plan(const Song &song, int first, int last, const ColumnNotes &notes_of,
                   const ColumnBar &bar_of) {
    ColumnNotes notes = notes_of ? notes_of : [&song](int c) { return column_midi_notes(song, c); };
    ColumnBar bar = bar_of ? bar_of : [&song](int c) { return column_is_bar(song, c); };
    NotePlan plan;
    int open = -1; // the event still sounding, if any
    auto close = [&] {
        if (open >= 0) plan.events[open].length = (int)plan.steps.size() - plan.events[open].start;
        open = -1;
    };
    bool barred = false;
    for (int c = std::max(first, 0); c <= last && c < song.size(); c++) {
        std::vector<int> n = notes(c);
        bool is_bar = bar(c);
        if (is_bar) {
            close();
            barred = true;
        }
        if (is_bar && n.empty()) continue;
        if (!n.empty()) {
            close();
            open = (int)plan.events.size();
            plan.events.push_back({c, (int)plan.steps.size(), 1, std::move(n)});
        }
        plan.bar_before.push_back(barred);
        barred = false;
        plan.steps.push_back(c);
    }
    close();
    return plan;
}

bool column_is_bar(const Song &song, int col) {
    return col >= 0 && col < song.size() && song.at(col).tab[0] == BAR_MARK;
}

bool column_has_note(const Song &song, int col) {
    if (col < 0 || col >= song.size()) return false;
    const Column &c = song.at(col);
    const Track &t = song.track();
    for (int s = 0; s < t.strings(); s++)
        if (cell_sounds(t, c.fret(s))) return true;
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
