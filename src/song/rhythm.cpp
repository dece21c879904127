// The rhythm keys' steps, the carried duration and the length of a bar.
#include "song/rhythm.h"

#include "song/global.h"

#include <numeric>

bool track_has_durations(const Track &track) {
    for (int c = 0, n = track.used(); c < n; c++)
        if (track.at(c).duration.value) return true;
    return false;
}

bool song_has_durations(const Song &song) {
    // Asked on every key by the border, the rhythm row and the typed
    // fret's carried duration: a watch a track, kept between keys.
    static std::vector<ColumnWatch> watch;
    bool any = false;
    for (int i = 0; i < song.track_count() && !any; i++) {
        while (watch.size() <= (size_t)i)
            watch.emplace_back([](const Column &c) { return c.duration.is_set(); });
        any = watch[(size_t)i].any(song.track(i));
    }
    return any;
}

Duration grid_duration(const Song &song) {
    int g = song.settings.grid;
    if (g != 4 && g != 8 && g != 16 && g != 32) g = 8; // as the plan reads it
    return Duration{(unsigned char)g, 0, 1, 1};
}

namespace {

// The nearest duration to col in the track: before it, else after it.
Duration nearest_duration(const Track &t, int col) {
    const int n = t.used();
    for (int c = std::min(col, n) - 1; c >= 0; c--)
        if (t.at(c).duration.is_set()) return t.at(c).duration;
    for (int c = std::max(col + 1, 0); c < n; c++)
        if (t.at(c).duration.is_set()) return t.at(c).duration;
    return {};
}

} // namespace

Duration carried_duration(const Song &song, int col) {
    // A song of plain columns carries none: known without a walk.
    if (!song_has_durations(song)) return {};
    Duration d = nearest_duration(song.track(), col);
    for (int i = 0; !d.is_set() && i < song.track_count(); i++)
        if (i != song.active()) d = nearest_duration(song.track(i), col);
    return d;
}

Duration base_duration(const Song &song, int col) {
    if (col >= 0 && col < song.size() && song.at(col).duration.is_set())
        return song.at(col).duration;
    Duration d = carried_duration(song, col);
    return d.is_set() ? d : grid_duration(song);
}

Duration halved(Duration d) {
    if (!d.is_set() || d.value >= 64) return {};
    d.value = (unsigned char)(d.value * 2);
    return d;
}

Duration doubled(Duration d) {
    if (!d.is_set() || d.value <= 1) return {};
    d.value = (unsigned char)(d.value / 2);
    return d;
}

Duration next_dots(Duration d) {
    d.dots = (unsigned char)((d.dots + 1) % 3);
    return d;
}

Duration next_tuplet(Duration d) {
    static const unsigned char round[][2] = {{1, 1}, {3, 2}, {5, 4}, {6, 4}, {7, 4}};
    constexpr int n = sizeof round / sizeof round[0];
    int at = 0; // a tuplet outside the round counts as the last, so goes to none
    if (d.tuplet()) {
        at = n - 1;
        for (int i = 1; i < n; i++)
            if (d.tuplet_n == round[i][0] && d.tuplet_d == round[i][1]) at = i;
    }
    d.tuplet_n = round[(at + 1) % n][0];
    d.tuplet_d = round[(at + 1) % n][1];
    return d;
}

Duration plain_value(int value) {
    return Duration{(unsigned char)value, 0, 1, 1};
}

std::string duration_label(const Duration &d) {
    if (!d.is_set()) return "";
    std::string s = "1/" + std::to_string(d.value) + std::string(d.dots, '.');
    if (d.tuplet()) s += " " + std::to_string(d.tuplet_n) + ":" + std::to_string(d.tuplet_d);
    return s;
}

char duration_letter(int value) {
    switch (value) {
    case 1:
        return 'W';
    case 2:
        return 'H';
    case 4:
        return 'Q';
    case 8:
        return 'E';
    case 16:
        return 'S';
    case 32:
        return 'T';
    case 64:
        return 'X';
    default:
        return '?';
    }
}

namespace {

// The time signature in force at bar column `bar` (-1: the song's start).
TickSpan measure_span(const Song &song, int bar) {
    int beats = song.settings.beats, type = song.settings.beat_type;
    for (int c = bar; c >= 0; c--) {
        if (!song.at(c).is_bar() && c != bar) continue;
        ColumnMarks m = song_marks(song, c);
        if (m.beats > 0 && m.beat_type > 0) {
            beats = m.beats;
            type = m.beat_type;
            break;
        }
    }
    if (beats <= 0 || type <= 0) beats = type = 4;
    TickSpan s{(int64_t)TICKS_PER_WHOLE * beats, type};
    int64_t g = std::gcd(s.num, s.den);
    return {s.num / g, s.den / g};
}

bool sounds(const Track &t, const Column &c) {
    for (int s = 0; s < t.strings(); s++)
        if (cell_sounds(t, c, s)) return true;
    return false;
}

} // namespace

BarLength bar_length(const Song &song, int col) {
    BarLength b;
    const Track &t = song.track();
    const int used = t.used();
    if (col < 0 || col >= t.size()) return b;
    int bar = col;
    while (bar >= 0 && !t.at(bar).is_bar()) bar--;
    b.first = bar + 1;
    b.end = b.first;
    while (b.end < used && !t.at(b.end).is_bar()) b.end++;
    b.want = measure_span(song, bar);
    const TickSpan grid = grid_duration(song).span();
    for (int c = b.first; c < b.end; c++) {
        const Column &k = t.at(c);
        b.have += k.duration.is_set() ? k.duration.span() : grid;
        b.counted = true;
    }
    // A bar line with frets typed into it sounds, and takes its time, too.
    if (b.end < used && sounds(t, t.at(b.end))) {
        const Duration &d = t.at(b.end).duration;
        b.have += d.is_set() ? d.span() : grid;
    }
    return b;
}

std::string bar_length_label(const BarLength &b) {
    if (!b.counted || b.full()) return "";
    // have - want as a fraction of a whole note.
    int64_t num = b.have.num * b.want.den - b.want.num * b.have.den;
    int64_t den = b.have.den * b.want.den * TICKS_PER_WHOLE;
    bool over = num > 0;
    if (num < 0) num = -num;
    int64_t g = std::gcd(num, den);
    num /= g;
    den /= g;
    std::string amount = std::to_string(num) + "/" + std::to_string(den);
    return "Bar: " + amount + (over ? " over" : " short");
}
