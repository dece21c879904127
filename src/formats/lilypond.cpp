// LilyPond export.
#include "formats/lilypond.h"

#include "formats/effects.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>

namespace {

bool has(const std::vector<int> &effects, int e) {
    return std::find(effects.begin(), effects.end(), e) != effects.end();
}

// Text as a LilyPond string: quoted, its quotes and backslashes escaped,
// its control characters blanks and any byte that is no part of a UTF-8
// character a '?', which LilyPond would otherwise refuse or warn about.
std::string quoted(const std::string &text) {
    std::string s = blank_controls(text), out = "\"";
    for (size_t i = 0; i < s.size();) {
        auto c = (unsigned char)s[i];
        size_t n = c < 0x80                 ? 1
                   : c >= 0xC2 && c <= 0xDF ? 2
                   : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4
                                            : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; k++) ok = ((unsigned char)s[i + k] & 0xC0) == 0x80;
        // No overlong form, surrogate or code point past U+10FFFF.
        auto c1 = ok && n > 1 ? (unsigned char)s[i + 1] : 0x80;
        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
            (c == 0xF4 && c1 >= 0x90))
            ok = false;
        if (!ok) {
            out += '?';
            i++;
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out.append(s, i, n);
        i += n;
    }
    return out + "\"";
}

// A MIDI note as LilyPond writes a pitch: c is C3 (MIDI 48), each ' an
// octave up, each , an octave down; sharps for the black keys.
void put_pitch(std::string &out, int midi) {
    static const char *const names[12] = {"c",   "cis", "d",   "dis", "e",   "f",
                                          "fis", "g",   "gis", "a",   "ais", "b"};
    out += names[midi % 12];
    for (int o = midi / 12 - 4; o > 0; o--) out += '\'';
    for (int o = midi / 12 - 4; o < 0; o++) out += ',';
}

// A time or a length in whole notes, exactly: a triplet eighth is 1/12,
// seven 7:4 sixteenths make a quarter.
struct Frac {
    int64_t n = 0, d = 1;

    static Frac of(__int128 n, __int128 d) {
        if (d < 0) {
            n = -n;
            d = -d;
        }
        __int128 a = n < 0 ? -n : n, b = d;
        constexpr __int128 small = INT64_MAX;
        if (a <= small && b <= small) {
            a = std::gcd((int64_t)a, (int64_t)b); // most times: far quicker
        } else {
            while (b) {
                __int128 t = a % b;
                a = b;
                b = t;
            }
        }
        if (a > 1) {
            n /= a;
            d /= a;
        }
        // Tuplets of many unlike primes: past what a score can mean, kept to
        // a fine grain rather than overflowing.
        constexpr __int128 cap = (__int128)1 << 40, grain = (__int128)TICKS_PER_WHOLE * 27720;
        if (d > cap) {
            n = (n * grain + (n < 0 ? -d / 2 : d / 2)) / d;
            return of(n, grain);
        }
        return {(int64_t)n, (int64_t)d};
    }
    static Frac ticks(const TickSpan &t) { return of(t.num, (__int128)t.den * TICKS_PER_WHOLE); }
    Frac operator+(const Frac &o) const {
        return of((__int128)n * o.d + (__int128)o.n * d, (__int128)d * o.d);
    }
    Frac operator-(const Frac &o) const {
        return of((__int128)n * o.d - (__int128)o.n * d, (__int128)d * o.d);
    }
    Frac times(int64_t a, int64_t b) const { return of((__int128)n * a, (__int128)d * b); }
    auto operator<=>(const Frac &o) const { return (__int128)n * o.d <=> (__int128)o.n * d; }
    bool operator==(const Frac &o) const { return n == o.n && d == o.d; }
    bool whole() const { return d == 1; }
};

// A length as LilyPond's multiplied duration: "8*3" when it is a whole
// number of the grid's steps (as a plain song's always are), else "1*5/12".
std::string span_text(const Frac &len, int grid) {
    Frac steps = len.times(grid, 1);
    if (steps.whole()) return std::to_string(grid) + "*" + std::to_string(steps.n);
    return "1*" + std::to_string(len.n) + "/" + std::to_string(len.d);
}

// One written note or rest: its duration as LilyPond writes it ("8", "4.",
// "64*1/3"), the time it is written as (inside a tuplet, more than it
// lasts), and the smallest value in it (a dotted quarter's is the
// eighth), which tells when a tuplet's group is complete.
struct Piece {
    std::string text;
    Frac written, unit;
};

Piece plain_piece(int value, int dots) {
    Frac len = Frac::of((2 << dots) - 1, (__int128)value << dots);
    return {std::to_string(value) + std::string((size_t)dots, '.'), len,
            Frac::of(1, (__int128)value << dots)};
}

// The values that write `len`, longest first: plain or dotted ones down to
// a 128th (a whole note at most, or a dotted one), and what is left after
// them as a 128th multiplied, which keeps the time exact.
std::vector<Piece> pieces_of(Frac len) {
    std::vector<Piece> out;
    const Frac zero;
    while (len > zero) {
        int v = 1;
        while (v < 128 && Frac::of(1, v) > len) v *= 2;
        if (Frac::of(1, v) > len) {
            Frac k = len.times(128, 1);
            out.push_back({"128*" + std::to_string(k.n) + "/" + std::to_string(k.d), len, len});
            break;
        }
        Piece p = v < 128 && Frac::of(3, 2 * v) <= len ? plain_piece(v, 1) : plain_piece(v, 0);
        out.push_back(p);
        len = len - p.written;
    }
    return out;
}

// "A", "B", ... "Z", "AA": LilyPond names hold letters only.
std::string track_id(size_t i) {
    std::string id;
    for (size_t n = i + 1; n > 0; n = (n - 1) / 26)
        id.insert(id.begin(), (char)('A' + (n - 1) % 26));
    return id;
}

// "Drop D: D A D G B E, capo 2"; empty for standard tuning without capo.
std::string tuning_line(const Instrument &set) {
    std::string line;
    if (set.strings() != 6) {
        // A bass or a seven- or eight-string guitar: its notes when it is
        // not tuned as the standard one of its strings.
        if (!(set.tuning == standard_tuning(set.strings())))
            line = "Tuning: " + track_tuning_text(set.tuning);
    } else if (!is_standard_tuning(set.tuning)) {
        const TuningPreset *p = preset_of(set.tuning);
        line = (p ? std::string(p->name) + ": " : "Tuning: ") + tuning_text(set.tuning);
    }
    if (set.capo > 0) line += (line.empty() ? "Capo " : ", capo ") + std::to_string(set.capo);
    return line;
}

// The General MIDI drums 35..81 by their LilyPond drum names.
const char *drum_name(int note) {
    static const char *const names[] = {
        "acousticbassdrum", "bassdrum",     "sidestick",     "acousticsnare", "handclap",
        "electricsnare",    "lowfloortom",  "closedhihat",   "highfloortom",  "pedalhihat",
        "lowtom",           "openhihat",    "lowmidtom",     "himidtom",      "crashcymbala",
        "hightom",          "ridecymbala",  "chinesecymbal", "ridebell",      "tambourine",
        "splashcymbal",     "cowbell",      "crashcymbalb",  "vibraslap",     "ridecymbalb",
        "hibongo",          "lobongo",      "mutehiconga",   "openhiconga",   "loconga",
        "hitimbale",        "lotimbale",    "hiagogo",       "loagogo",       "cabasa",
        "maracas",          "shortwhistle", "longwhistle",   "shortguiro",    "longguiro",
        "claves",           "hiwoodblock",  "lowoodblock",   "mutecuica",     "opencuica",
        "mutetriangle",     "opentriangle"};
    return note >= 35 && note <= 81 ? names[note - 35] : nullptr;
}

// Whether a time signature can be written: a beat of a whole note down to
// a 64th.
bool time_fits(int beats, int type) {
    return beats > 0 && beats <= 255 && type > 0 && type <= 64 && (type & (type - 1)) == 0;
}

// A measure's length as a time signature: in steps of the grid where it is
// a whole number of them ("5/8" at an eighth grid), else in the smallest
// value that makes it whole; "" for a length no signature writes (a lone
// triplet).
std::string time_of(const Frac &len, int grid) {
    Frac steps = len.times(grid, 1);
    if (steps.whole()) return std::to_string(steps.n) + "/" + std::to_string(grid);
    if (len.d <= 64 && (len.d & (len.d - 1)) == 0)
        return std::to_string(len.n) + "/" + std::to_string(len.d);
    return "";
}

std::string moment(const Frac &len) {
    return "#(ly:make-moment " + std::to_string(len.n) + "/" + std::to_string(len.d) + ")";
}

// When each of the shared plan's steps starts, in whole notes, and one more
// for where it ends: a plain plan's steps are grid steps; a timed one's
// start where its columns' own lengths put them (the exact time of the
// first plan that has the step). `tracks`: the song of each plan's track.
std::vector<Frac> shared_times(const std::vector<Song> &tracks, const std::vector<NotePlan> &plans,
                               const SharedPlan &shared, int grid) {
    const NotePlan &s = shared.steps;
    const size_t n = s.steps.size();
    std::vector<Frac> at(n + 1);
    if (!s.timed) {
        for (size_t j = 0; j <= n; j++) at[j] = Frac::of((__int128)j, grid);
        return at;
    }
    std::vector<bool> known(n + 1, false);
    Frac end;
    for (size_t i = 0; i < plans.size(); i++) {
        const NotePlan &p = plans[i];
        Frac t;
        for (size_t k = 0; k < p.steps.size(); k++) {
            auto j = (size_t)(std::lower_bound(s.step_tick.begin(), s.step_tick.begin() + (long)n,
                                               p.step_tick[k]) -
                              s.step_tick.begin());
            if (j < n && !known[j]) {
                at[j] = t;
                known[j] = true;
            }
            t = t + Frac::ticks(column_span(tracks[i], p.steps[k]));
        }
        end = std::max(end, t);
    }
    for (size_t j = 1; j < n; j++)
        if (!known[j]) at[j] = std::max(at[j - 1], Frac::of(s.step_tick[j], TICKS_PER_WHOLE));
    at[n] = n ? std::max(end, at[n - 1]) : end;
    return at;
}

// When each step of one track's plan starts on the shared timeline `at`,
// and where the plan ends: by its columns' own lengths where the plans
// meet by time (or it is alone), else at the shared step of its column.
std::vector<Frac> own_times(const Song &track, const NotePlan &p, const SharedPlan &shared,
                            const std::vector<Frac> &at, bool alone) {
    std::vector<Frac> out;
    out.reserve(p.steps.size() + 1);
    if (shared.steps.timed || alone) {
        Frac t;
        for (int c : p.steps) {
            out.push_back(t);
            t = t + Frac::ticks(column_span(track, c));
        }
        out.push_back(t);
        return out;
    }
    const std::vector<int> &cols = shared.steps.steps;
    auto step_of = [&](int c) {
        return (size_t)(std::lower_bound(cols.begin(), cols.end(), c) - cols.begin());
    };
    for (int c : p.steps) out.push_back(at[step_of(c)]);
    out.push_back(p.steps.empty() ? Frac() : at[step_of(p.steps.back() + 1)]);
    return out;
}

// What every track's measures share: the steps of the tracks' plans on one
// timeline, the measures cut from them, and what each measure starts with
// (repeat bar lines, endings, tempo, time) written alike into every track.
struct Layout {
    int grid = 8;
    std::vector<int> steps; // the song column of each step
    std::vector<Frac> at;   // when each step starts, and the end
    struct Measure {
        Frac start, len;
        std::string lead; // what comes before its notes
    };
    std::vector<Measure> measures;
    std::string head_time; // "4/4": the time the music starts in
    int head_tempo = 0;    // a tempo mark at the start, 0: none
    std::string tail;      // what ends the music, before its last bar line
    bool final_bar = true; // the last bar line "|." (not a repeat's close)
    std::string texts;     // the marks voice: sections, signs, jumps
    bool has_texts = false;
    Frac empty_full = Frac::of(1, 1); // the measure of rest of a song with no step

    Layout(const Song &song, const SharedPlan &shared, std::vector<Frac> times, int first, int last)
        : at(std::move(times)) {
        grid = song_grid(song);
        steps = shared.steps.steps;
        const std::vector<bool> &bar_before = shared.steps.bar_before;
        const size_t n = steps.size();
        // marks[k]: the marks between step k-1 and step k (marks[n]: after the last).
        std::vector<ColumnMarks> marks(n + 1);
        for (size_t k = 0; k <= n; k++) {
            int from = k == 0 ? first : steps[k - 1] + 1;
            int to = k == n ? last : steps[k];
            marks[k] = marks_between(song, song.active(), from, to);
        }
        std::vector<int> tempo_at(n + 1, 0);
        for (const TempoChange &t : shared.steps.tempos)
            if (t.step >= 0 && (size_t)t.step <= n) tempo_at[(size_t)t.step] = t.tempo;
        head_tempo = tempo_at[0];

        int beats = 4, type = 4;
        const SongSettings &set = song.settings;
        if (time_fits(set.beats, set.beat_type)) {
            beats = set.beats;
            type = set.beat_type;
        }
        if (time_fits(marks[0].beats, marks[0].beat_type)) {
            beats = marks[0].beats;
            type = marks[0].beat_type;
        }
        auto sig = [](int b, int t) { return std::to_string(b) + "/" + std::to_string(t); };
        Frac full = Frac::of(beats, type);
        head_time = sig(beats, type);
        empty_full = full;

        // Measures: from each bar and mark, cut at every full measure (inside
        // a long note, too: it is tied over the cut).
        struct Cut {
            Frac start, full;
            std::string time;
            int step; // the step it starts at, -1 inside one
        };
        std::vector<Cut> cuts;
        for (size_t k = 0; k <= n; k++) {
            const Frac t = at[k];
            if (!cuts.empty())
                while (cuts.back().start + cuts.back().full < t) {
                    Cut c = cuts.back();
                    c.start = c.start + c.full;
                    c.step = -1;
                    cuts.push_back(c);
                }
            if (k == n) break;
            const ColumnMarks &m = marks[k];
            if (!cuts.empty() && !bar_before[k] && !m.structure() &&
                cuts.back().start + cuts.back().full > t)
                continue;
            if (k > 0 && time_fits(m.beats, m.beat_type)) {
                full = Frac::of(m.beats, m.beat_type);
                beats = m.beats;
                type = m.beat_type;
            }
            if (!cuts.empty() && cuts.back().start == t) cuts.pop_back();
            cuts.push_back({t, full, sig(beats, type), (int)k});
        }

        uint32_t volta = 0; // the endings of the bracket open, 0: none
        // The repeat commands at a place: what closes there, then what opens.
        auto repeat_commands = [&](const ColumnMarks &m, bool bar, bool start, bool opens) {
            std::string cmds;
            bool close = !start && m.repeat_close;
            if (volta &&
                (close || !opens || m.repeat_open || (m.endings != volta && (m.endings || bar)))) {
                cmds += " (volta #f)";
                volta = 0;
            }
            if (close) cmds += " end-repeat";
            if (opens && m.endings && !volta) {
                cmds += " (volta " + quoted(endings_text(m.endings)) + ")";
                volta = m.endings;
            }
            if (opens && m.repeat_open) cmds += " start-repeat";
            return cmds.empty() ? cmds : " \\set Score.repeatCommands = #'(" + cmds.substr(1) + ")";
        };
        // What ends at a place, as text over its bar line.
        auto end_text = [&](const ColumnMarks &m, bool start) {
            std::string t;
            auto add = [&](const std::string &w) { t += (t.empty() ? "" : " ") + w; };
            if (start) return t;
            if (m.repeat_close > 2) add("\xc3\x97" + std::to_string(m.repeat_close));
            if (m.fine) add("Fine");
            if (m.to_coda) add("To Coda");
            if (m.jump != Jump::NONE) add(jump_text(m.jump));
            return t;
        };
        auto put_texts = [&](const ColumnMarks &m, bool start, bool opens) {
            std::string t = end_text(m, start);
            if (!t.empty()) {
                texts += " \\textEndMark " + quoted(t);
                has_texts = true;
            }
            if (!opens) return;
            if (!m.section.empty()) {
                texts += " \\mark \\markup \\box " + quoted(m.section);
                has_texts = true;
            }
            if (m.segno || m.coda) {
                texts += " \\textMark \\markup \\musicglyph ";
                texts += m.segno ? "\"scripts.segno\"" : "\"scripts.coda\"";
                if (m.segno && m.coda)
                    texts += " \\textMark \\markup \\musicglyph \"scripts.coda\"";
                has_texts = true;
            }
        };

        // The measure length in force, the signature printed, and whether
        // the length was set without one (a measure no signature writes).
        Frac length = cuts.empty() ? full : cuts[0].full;
        std::string printed = head_time;
        bool unprinted = false;
        const ColumnMarks none;
        for (size_t i = 0; i < cuts.size(); i++) {
            const Cut &c = cuts[i];
            Frac len = (i + 1 < cuts.size() ? cuts[i + 1].start : at[n]) - c.start;
            const ColumnMarks &m = c.step >= 0 ? marks[(size_t)c.step] : none;
            bool bar = c.step >= 0 && bar_before[(size_t)c.step];
            Measure out{c.start, len, repeat_commands(m, bar, c.step == 0, true)};
            put_texts(m, c.step == 0, true);
            texts += " s" + span_text(len, grid);
            int t = c.step > 0 ? tempo_at[(size_t)c.step] : 0;
            if (t) out.lead += " \\tempo 4 = " + std::to_string(t);
            if (i == 0 && len < c.full) {
                // A shorter first measure is a pickup.
                out.lead += " \\partial " + span_text(len, grid);
            } else if (len == c.full && printed == c.time && unprinted) {
                out.lead += " \\set Timing.measureLength = " + moment(len);
                length = len;
                unprinted = false;
            } else if (len != length || (len == c.full && printed != c.time)) {
                // A measure of another length gets its own time signature,
                // as in the MusicXML export (5 columns at an eighth grid: 5/8).
                std::string time = len == c.full ? c.time : time_of(len, grid);
                length = len;
                if (time.empty()) {
                    out.lead += " \\set Timing.measureLength = " + moment(len);
                    unprinted = true;
                } else {
                    printed = time;
                    out.lead += " \\time " + printed;
                    unprinted = false;
                }
            }
            measures.push_back(out);
        }
        tail = repeat_commands(marks[n], false, n == 0, false);
        final_bar = !(n > 0 && marks[n].repeat_close);
        put_texts(marks[n], n == 0, false);
    }
};

// One track's music and lyric, written as LilyPond variables.
struct TrackWriter {
    TrackWriter(const Song &s, const LEGEND *legend, int f, int l)
        : song(s), first(std::max(f, 0)), last(std::min(l, s.size() - 1)),
          sound(s, legend, first, last), drums(s.track().percussion) {}
    const Song &song; // a song of this track alone
    int first, last;
    TabSound sound;
    bool drums;
    int unwritten = 0;
    int grid = 8;
    std::vector<std::string> lyric; // each column's syllable, with " --" when it goes on
    std::vector<int> link_in, link_out;
    std::string music, words, chords, frets;
    bool has_lyric = false, has_chords = false, has_diagrams = false;

    NotePlan plan() const {
        return note_plan(song, first, last, [&](int c) { return sound.notes(c); });
    }

    // Lyric words go to the note column they stand over, or the nearest;
    // with no note at all, to the nearest column that takes time.
    void read_lyric() {
        lyric.assign((size_t)song.size(), std::string());
        auto has_note = [&](int c) { return column_has_note(song, c); };
        auto owner = [&](int start) {
            int c = word_owner(start, first, last, has_note);
            return c >= 0 ? c : word_owner(start, first, last, [&](int k) {
                return column_takes_time(song, k);
            });
        };
        int previous = -1; // the column of the syllable before
        bool open = false; // it goes on into the next
        for (const TextWord &w : text_words(song, true, first, last)) {
            int c = owner(w.start);
            if (c < 0) continue;
            std::string t = page_text_utf8(w.text);
            size_t a = t.find_first_not_of('-');
            if ((a == std::string::npos || a > 0) && previous >= 0) open = true;
            if (a == std::string::npos) continue;
            size_t b = t.find_last_not_of('-');
            std::string text = t.substr(a, b - a + 1);
            std::string &to = lyric[(size_t)c];
            if (c == previous) {
                // A second word over the same note joins the first.
                to += ' ';
                to += text;
            } else {
                if (previous >= 0 && open) lyric[(size_t)previous] += '-';
                to = text;
            }
            previous = c;
            open = b + 1 < t.size();
            has_lyric = true;
        }
    }

    // One written note, chord or rest of a voice, in whole notes from the
    // start: from its column's rhythm, or for a plain column as a tab reads
    // (on through the empty columns after it).
    struct Item {
        Frac start, end;
        int column = -1;      // the song column written (a rest's, for its word); -1 none
        bool rest = true;     // a rest, else the column's notes on `strings`
        unsigned strings = 0; // bit s: string s
        unsigned tie_out = 0; // those of `strings` tied on to the next item
        unsigned ring = 0;    // those left ringing
        Duration written;     // the column's own value, when the item lasts it
        bool marks = false;   // it carries the column's marks (a column's notes of one voice)
    };
    std::vector<Item> one, two; // the first voice and the second (held strings)
    // A rest from..to (of a column, for its word); with `strings`, notes.
    static Item span_item(const Frac &from, const Frac &to, int column = -1, unsigned strings = 0) {
        Item it;
        it.start = from;
        it.end = to;
        it.column = column;
        it.rest = strings == 0;
        it.strings = strings;
        return it;
    }

    // A hammer-on, pull-off or slide marked on a note leads into it from the
    // note of its voice that sounds up to it; on a note with none, on to the
    // note that follows it without a rest between.
    void read_links(const std::vector<Item> &items) {
        auto joined = [&](size_t a) {
            return !items[a].rest && !items[a + 1].rest && items[a].end == items[a + 1].start;
        };
        for (size_t i = 0; i < items.size(); i++) {
            if (items[i].rest || !items[i].marks) continue;
            int c = items[i].column;
            for (int e : sound.effects(c)) {
                if (e != HAMMER_ON && e != PULL_OFF && e != SLIDE) continue;
                bool before = i > 0 && joined(i - 1) &&
                              link_out[(size_t)items[i - 1].column] == NO_EFFECT &&
                              link_in[(size_t)c] == NO_EFFECT;
                bool after = i + 1 < items.size() && joined(i) &&
                             link_out[(size_t)c] == NO_EFFECT &&
                             link_in[(size_t)items[i + 1].column] == NO_EFFECT;
                if (before) {
                    link_out[(size_t)items[i - 1].column] = e;
                    link_in[(size_t)c] = e;
                } else if (after) {
                    link_out[(size_t)c] = e;
                    link_in[(size_t)items[i + 1].column] = e;
                } else {
                    unwritten++;
                }
            }
        }
    }

    // An item's notes as one chord: string numbers (1 the highest) tell
    // the tab staff where each lies; the marks that go on each note, and a
    // tie or let ring of a note alone (`ties`, `rings`: the strings that
    // take one).
    void put_chord(const Item &item, const std::vector<int> &effects, bool onset, unsigned ties,
                   unsigned rings) {
        const Instrument &set = song.track();
        const Column &col = song.at(item.column);
        const int strings = set.strings();
        if (drums) {
            // Each drum once; a drum LilyPond has no name for is left out.
            std::vector<const char *> names;
            for (int s = 0; s < strings; s++) {
                const short cell = col.fret(s);
                const char *name =
                    cell_sounds(set, col, s) ? drum_name((short)cell_drum(cell)) : nullptr;
                if (name && std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
            if (names.empty() || !onset) {
                music += 'r';
                return;
            }
            music += '<';
            for (size_t i = 0; i < names.size(); i++)
                music += (i ? " " : "") + std::string(names[i]);
            music += '>';
            return;
        }
        music += '<';
        bool any = false;
        for (int s = 0; s < strings; s++) {
            const short fret = col.fret(s);
            if (!is_fret(fret) || !(item.strings >> s & 1)) continue;
            if (any) music += ' ';
            any = true;
            if (onset && has(effects, GHOST)) music += "\\parenthesize ";
            if (has(effects, PERCUSSIVE)) music += "\\deadNote ";
            // The pitch fretted: a harmonic's tab shows the fret it is
            // touched at.
            put_pitch(music, sounding_note(set, s, fret));
            if (has(effects, NATURAL_HARMONIC)) music += "\\harmonic";
            music += '\\';
            music += std::to_string(strings - s);
            if (ties >> s & 1) music += '~';
            if (rings >> s & 1) music += "\\laissezVibrer";
        }
        music += '>';
    }

    // The marks of a note's first piece, after its duration.
    void put_onset_marks(int c, const std::vector<int> &effects) {
        if (link_in[(size_t)c] == HAMMER_ON || link_in[(size_t)c] == PULL_OFF)
            music += link_in[(size_t)c] == HAMMER_ON ? ")^\"H\"" : ")^\"P\"";
        for (int e : effects) {
            switch (e) {
            case BEND_HALF:
                music += "\\bendAfter #+2 ^\"1/2\"";
                break;
            case BEND_WHOLE:
            case UNISON_BEND:
                music += "\\bendAfter #+4 ^\"full\"";
                break;
            case PRE_BEND:
                music += "^\"pre\"";
                break;
            case RELEASE:
                music += "\\bendAfter #-4 ^\"rel.\"";
                break;
            case VIBRATO:
                music += "\\prall";
                break;
            case TRILL:
                music += "\\trill";
                break;
            case PALM_MUTE:
                music += "^\"P.M.\"";
                break;
            case ARTIFICIAL_HARMONIC:
                music += "^\"A.H.\"";
                break;
            case LET_RING:
                music += "^\"let ring\"";
                break;
            default:
                break;
            }
        }
    }

    // The items of the two voices from the plan's steps, which start at
    // `at` (and end at its last): a column's own strings in the first
    // voice, its held ones (the second voice) on their own for their
    // `hold`; rests where a voice has nothing, to `end`.
    void read_items(const NotePlan &plan, const std::vector<Frac> &at, const Frac &end) {
        const size_t n = plan.steps.size();
        const Instrument &set = song.track();
        std::vector<unsigned> sounding(n, 0);
        for (size_t k = 0; k < n; k++)
            for (int s = 0; s < set.strings(); s++)
                if (cell_sounds(set, song.at(plan.steps[k]), s)) sounding[k] |= 1u << s;
        // Where a plain column's notes end, as the note plan has it: the
        // next step that sounds, has a duration or stands after a bar.
        std::vector<size_t> stop(n, n);
        for (size_t k = n; k-- > 0;) {
            size_t j = k + 1;
            if (j < n &&
                (sounding[j] || plan.bar_before[j] || song.at(plan.steps[j]).duration.is_set()))
                stop[k] = j;
            else if (j < n)
                stop[k] = stop[j];
        }
        one.clear();
        two.clear();
        for (size_t k = 0; k < n; k++) {
            const int c = plan.steps[k];
            const Column &col = song.at(c);
            const unsigned second = drums || !col.hold.is_set() ? 0 : col.held & sounding[k];
            const unsigned first_voice = sounding[k] & ~second;
            const Frac start = at[k];
            const bool own = col.duration.is_set();
            if (first_voice) {
                Item it = span_item(start, own ? at[k + 1] : at[stop[k]], c, first_voice);
                it.ring = col.ring & first_voice;
                it.written = col.duration;
                it.marks = true;
                tie_on(one, it, col.tie);
                one.push_back(it);
            } else if (own || one.empty() || one.back().end <= start) {
                Item it = span_item(start, at[k + 1], c);
                it.written = col.duration;
                one.push_back(it);
            }
            if (second) {
                Frac stop_at = std::min(start + Frac::ticks(col.hold.span()), end);
                if (!two.empty() && two.back().end > start) two.back().end = start;
                if (!two.empty() && two.back().end < start)
                    two.push_back(span_item(two.back().end, start));
                if (two.empty() && start > Frac()) two.push_back(span_item(Frac(), start));
                Item it = span_item(start, stop_at, c, second);
                it.ring = col.ring & second;
                it.written = col.hold;
                it.marks = !first_voice;
                tie_on(two, it, col.tie);
                two.push_back(it);
            }
        }
        if (!two.empty() && two.back().end < end) two.push_back(span_item(two.back().end, end));
        if (one.empty() ? end > Frac() : one.back().end < end)
            one.push_back(span_item(one.empty() ? Frac() : one.back().end, end));
        // Rests in a row are one, but for a word on one of them or a
        // tuplet's.
        std::vector<Item> merged;
        for (const Item &it : one) {
            if (!merged.empty() && it.rest && merged.back().rest && !it.written.tuplet() &&
                !merged.back().written.tuplet() &&
                (it.column < 0 || lyric[(size_t)it.column].empty())) {
                merged.back().end = it.end;
                merged.back().written = {};
                continue;
            }
            merged.push_back(it);
        }
        one = std::move(merged);
        // A rest of a voice's own duration that the next item cut short is
        // written by its time.
        for (std::vector<Item> *v : {&one, &two})
            for (Item &it : *v)
                if (it.written.is_set() && Frac::ticks(it.written.span()) != it.end - it.start)
                    it.written = {};
    }

    // A tie from the note before on the strings `tie` marks, where that
    // note is of the same voice, runs up to this one and has that fret.
    void tie_on(std::vector<Item> &voice, const Item &it, unsigned tie) {
        if (voice.empty() || drums) return;
        Item &before = voice.back();
        if (before.rest || before.end != it.start) return;
        for (int s = 0; s < song.track().strings(); s++)
            if ((tie & it.strings & before.strings) >> s & 1 &&
                song.at(before.column).fret(s) == song.at(it.column).fret(s))
                before.tie_out |= 1u << s;
    }

    // The lyric of a piece: its syllable on the first piece of a column
    // that has one, else a skip as long.
    void put_word(const Item &item, bool onset, const std::string &d) {
        if (onset && item.column >= 0 && !lyric[(size_t)item.column].empty()) {
            const std::string &y = lyric[(size_t)item.column];
            bool goes_on = y.back() == '-';
            words += ' ' + quoted(goes_on ? y.substr(0, y.size() - 1) : y) + d;
            if (goes_on) words += " --";
        } else {
            words += " \\skip " + d;
        }
    }

    // What of `item` falls in from..to: its own value where it is whole
    // there (in its tuplet), else the values that make its time, tied; the
    // tuplet groups of consecutive items closed when complete.
    struct Tuplet {
        int n = 1, d = 1;
        Frac written, unit;
        bool open = false;
    };
    void close(Tuplet &t, std::string &out) {
        if (t.open) out += " }";
        t.open = false;
    }
    void put_part(const Item &item, const Frac &from, const Frac &to, Tuplet &group, bool lyrics) {
        const Frac s = std::max(item.start, from), e = std::min(item.end, to);
        if (e <= s) return;
        const bool begins = s == item.start, ends = e == item.end;
        const Duration &w = item.written;
        int n = 1, d = 1;
        if (w.is_set() && w.tuplet()) {
            n = w.tuplet_n;
            d = w.tuplet_d;
        }
        std::vector<Piece> pieces;
        if (begins && ends && w.is_set())
            pieces.push_back(plain_piece(w.value, w.dots));
        else
            pieces = pieces_of((e - s).times(n, d));
        if (group.open && (group.n != n || group.d != d)) close(group, music);
        if (n != d && !group.open) {
            music += " \\tuplet " + std::to_string(n) + "/" + std::to_string(d) + " {";
            group = {n, d, Frac(), Frac::of(1, 1), true};
        }
        static const std::vector<int> no_effects;
        const std::vector<int> &effects =
            item.marks && item.column >= 0 ? sound.effects(item.column) : no_effects;
        for (size_t i = 0; i < pieces.size(); i++) {
            const Piece &p = pieces[i];
            const bool onset = begins && i == 0, final_piece = ends && i + 1 == pieces.size();
            const std::string lyric_d = n == d ? p.text : span_text(p.written.times(d, n), grid);
            if (group.open) {
                group.written = group.written + p.written;
                group.unit = std::min(group.unit, p.unit);
            }
            if (item.rest) {
                music += " r" + p.text;
                if (lyrics) put_word(item, onset, lyric_d);
                continue;
            }
            // A tie or let ring of every note is the chord's; of some, theirs.
            unsigned ties = final_piece ? item.tie_out : 0;
            unsigned rings = final_piece && !has(effects, LET_RING) ? item.ring & ~ties : 0;
            const bool all_tie = ties && ties == item.strings,
                       all_ring = rings && rings == item.strings;
            music += ' ';
            put_chord(item, effects, onset, all_tie ? 0 : ties, all_ring ? 0 : rings);
            music += p.text;
            if (drums) {
                // A drum is struck, not held: the rest of its length is rest.
                if (lyrics) words += " \\skip " + lyric_d;
                continue;
            }
            if (onset && item.marks) put_onset_marks(item.column, effects);
            if (!final_piece || all_tie) music += '~';
            if (all_ring) music += "\\laissezVibrer";
            if (final_piece && item.marks) {
                const size_t c = (size_t)item.column;
                if (has(effects, LET_RING)) music += "\\laissezVibrer";
                if (link_out[c] == SLIDE) music += "\\glissando";
                if (link_out[c] == HAMMER_ON || link_out[c] == PULL_OFF) music += '(';
            }
            if (lyrics) put_word(item, onset, lyric_d);
        }
        // A group is complete when it holds a whole number of n of its
        // smallest value: three triplet eighths, or a quarter and an eighth.
        if (group.open && group.written.times(group.unit.d, group.unit.n * group.n).whole())
            close(group, music);
    }

    // Whether the second voice has a note in from..to.
    bool second_in(size_t &at, const Frac &from, const Frac &to) const {
        while (at < two.size() && two[at].end <= from) at++;
        for (size_t i = at; i < two.size() && two[i].start < to; i++)
            if (!two[i].rest) return true;
        return false;
    }

    // The chord names of the track's columns, each at the step of its
    // column (a bar's at the step after it), skips between them; with
    // `diagrams`, a fret diagram of the column's frets over its notes.
    void write_chords(const std::string &id, const Layout &layout, bool diagrams) {
        const std::vector<int> &steps = layout.steps;
        chords = "chords" + id + " = \\chordmode {\n ";
        frets = "diagrams" + id + " = {\n ";
        Frac skip, fret_skip;
        auto flush = [&](Frac &s, std::string &out) {
            if (s > Frac()) out += " s" + span_text(s, grid);
            s = Frac();
        };
        const Instrument &set = song.track();
        for (size_t k = 0; k < steps.size(); k++) {
            std::string name;
            const Frac len = layout.at[k + 1] - layout.at[k];
            int from = k == 0 ? first : steps[k - 1] + 1;
            for (int c = from; c <= steps[k] && c < song.size(); c++)
                if (!song.at(c).marks().chord.empty()) name = song.at(c).marks().chord;
            if (name.empty()) {
                skip = skip + len;
                fret_skip = fret_skip + len;
                continue;
            }
            flush(skip, chords);
            has_chords = true;
            Piece p = pieces_of(len)[0];
            std::string chord = lilypond_chord(name);
            if (chord.empty()) {
                // Printed as written, where "N.C." would be.
                chords += " \\once \\set noChordSymbol = \\markup " + quoted(name) + " r" + p.text;
            } else {
                size_t at = chord.find_first_of(":/");
                chords += " " + chord.insert(at == std::string::npos ? chord.size() : at, p.text);
            }
            skip = len - p.written;
            // The diagram: from the lowest string up, each string's fret
            // ("o" open, "x" not played).
            std::string diagram;
            const Column &col = song.at(steps[k]);
            bool fretted = false;
            for (int s = 0; s < set.strings(); s++) {
                short f = col.fret(s);
                fretted = fretted || is_fret(f);
                diagram += std::to_string(set.strings() - s) + "-" +
                           (!is_fret(f) ? "x"
                            : f == 0    ? "o"
                                        : std::to_string(f)) +
                           ";";
            }
            if (!diagrams || drums || !fretted) {
                fret_skip = fret_skip + len;
                continue;
            }
            if (set.strings() != 6) diagram = "w:" + std::to_string(set.strings()) + ";" + diagram;
            flush(fret_skip, frets);
            frets += " s" + p.text + "^\\markup \\fret-diagram #\"" + diagram + "\"";
            fret_skip = len - p.written;
            has_diagrams = true;
        }
        flush(skip, chords);
        flush(fret_skip, frets);
        chords += "\n}\n";
        frets += "\n}\n";
    }

    void write(const std::string &id, int tempo, const Layout &layout, const NotePlan &plan,
               const std::vector<Frac> &at, bool diagrams) {
        grid = layout.grid;
        read_lyric();
        const Frac end = layout.at.empty() ? Frac() : layout.at.back();
        read_items(plan, at, end);
        link_in.assign((size_t)song.size(), NO_EFFECT);
        link_out.assign((size_t)song.size(), NO_EFFECT);
        read_links(one);
        read_links(two);
        unwritten += sound.unwritten();
        write_chords(id, layout, diagrams);
        const bool voices =
            std::any_of(two.begin(), two.end(), [](const Item &i) { return !i.rest; });

        music = "music" + id + " = " + (drums ? "\\drummode " : "") + "{\n  \\tempo 4 = " +
                std::to_string(layout.head_tempo ? layout.head_tempo : tempo) + "\n  \\time " +
                layout.head_time + "\n";
        words = "words" + id + " = \\lyricmode {\n";
        // About 40 bytes a step of music and 10 of lyric: one allocation
        // for most songs.
        music.reserve(256 + layout.steps.size() * 40);
        words.reserve(64 + layout.steps.size() * 10);
        if (layout.measures.empty()) {
            for (const Piece &p : pieces_of(layout.empty_full)) {
                music += " r" + p.text;
                words += " \\skip " + p.text;
            }
        }
        if (voices) music += "  << {\n";
        size_t i = 0, probe = 0;
        int alone = -1; // the first voice's stems as one voice's (1) or the upper (0)
        for (const Layout::Measure &m : layout.measures) {
            const Frac to = m.start + m.len;
            music += ' ';
            music += m.lead;
            if (voices && (int)!second_in(probe, m.start, to) != alone) {
                alone = !second_in(probe, m.start, to);
                music += alone ? " \\oneVoice" : " \\voiceOne";
            }
            Tuplet group;
            while (i < one.size() && one[i].end <= m.start) i++;
            for (size_t j = i; j < one.size() && one[j].start < to; j++)
                put_part(one[j], m.start, to, group, true);
            close(group, music);
            music += " |\n";
            words += '\n';
        }
        if (voices) {
            // The second voice: its notes and rests in the measures that
            // have any of its notes, a space in the others.
            music += "  } \\\\ {\n";
            size_t v = 0;
            probe = 0;
            for (const Layout::Measure &m : layout.measures) {
                const Frac to = m.start + m.len;
                if (!second_in(probe, m.start, to)) {
                    music += "  s" + span_text(m.len, grid) + " |\n";
                    continue;
                }
                music += ' ';
                Tuplet group;
                while (v < two.size() && two[v].end <= m.start) v++;
                for (size_t j = v; j < two.size() && two[j].start < to; j++)
                    put_part(two[j], m.start, to, group, false);
                close(group, music);
                music += " |\n";
            }
            music += "  } >>\n";
        }
        if (!layout.tail.empty()) music += " " + layout.tail + "\n";
        if (layout.final_bar) music += "  \\bar \"|.\"\n";
        music += "}\n";
        words += "}\n";
    }
};

} // namespace

// Chord mode spells a chord as its root and bass in LilyPond's note names
// and the quality as the steps it adds or alters.
std::string lilypond_chord(const std::string &name) {
    static const std::pair<const char *, const char *> qualities[] = {
        {"", ""},           {"M", ""},           {"maj", ""},
        {"m", ":m"},        {"min", ":m"},       {"-", ":m"},
        {"7", ":7"},        {"m7", ":m7"},       {"min7", ":m7"},
        {"-7", ":m7"},      {"maj7", ":maj7"},   {"M7", ":maj7"},
        {"mM7", ":m7+"},    {"mmaj7", ":m7+"},   {"m(maj7)", ":m7+"},
        {"6", ":6"},        {"m6", ":m6"},       {"9", ":9"},
        {"m9", ":m9"},      {"maj9", ":maj9"},   {"11", ":11"},
        {"m11", ":m11"},    {"13", ":13"},       {"dim", ":dim"},
        {"o", ":dim"},      {"dim7", ":dim7"},   {"o7", ":dim7"},
        {"m7b5", ":m7.5-"}, {"m7-5", ":m7.5-"},  {"aug", ":aug"},
        {"+", ":aug"},      {"aug7", ":aug7"},   {"+7", ":aug7"},
        {"7#5", ":aug7"},   {"7+5", ":aug7"},    {"sus2", ":sus2"},
        {"sus4", ":sus4"},  {"sus", ":sus4"},    {"7sus4", ":7sus4"},
        {"7sus", ":7sus4"}, {"7sus2", ":7sus2"}, {"add9", ":5.9"},
        {"add2", ":5.9"},   {"5", ":1.5"},       {"7b9", ":7.9-"},
        {"7#9", ":7.9+"},   {"7b5", ":7.5-"},    {"9sus4", ":9sus4"},
    };
    // A note name and its accidental: "a", "fis", "bes".
    auto note = [](const std::string &s, size_t &i, std::string &out) {
        if (i >= s.size() || s[i] < 'A' || s[i] > 'G') return false;
        out = (char)(s[i] - 'A' + 'a');
        i++;
        if (i < s.size() && s[i] == '#') {
            out += "is";
            i++;
        } else if (i < s.size() && s[i] == 'b') {
            out += "es";
            i++;
        }
        return true;
    };
    size_t i = 0;
    std::string root;
    if (!note(name, i, root)) return "";
    size_t slash = name.find('/', i);
    std::string quality =
        name.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    std::string bass;
    if (slash != std::string::npos) {
        size_t j = slash + 1;
        if (!note(name, j, bass) || j != name.size()) return "";
    }
    for (const auto &[written, steps] : qualities)
        if (quality == written) return root + steps + (bass.empty() ? "" : "/" + bass);
    return "";
}

namespace {

std::string paper_name(PaperSize p) {
    return p == PaperSize::LETTER ? "letter" : "a4";
}

} // namespace

std::string lilypond_unwritten_message(int n) {
    return std::to_string(n) + (n == 1 ? " 7th-line word" : " 7th-line words") +
           " left out: the score has no mark for it here";
}

std::vector<unsigned char> lilypond_image(const Song &song, const LilyPondOptions &o,
                                          int *unwritten) {
    std::vector<int> chosen = o.tracks;
    if (chosen.empty()) chosen.push_back(song.active());
    std::erase_if(chosen, [&](int t) { return t < 0 || t >= song.track_count(); });
    std::string out = "\\version \"2.24.0\"\n"
                      "% Written by fretpad.\n"
                      "#(set-default-paper-size \"" +
                      paper_name(o.paper) + "\")\n";
    out += "\\header {\n";
    if (!song.settings.title.empty()) out += "  title = " + quoted(song.settings.title) + "\n";
    if (!song.settings.artist.empty()) out += "  composer = " + quoted(song.settings.artist) + "\n";
    // Of more tracks, each tab staff shows its own strings.
    if (chosen.size() == 1 && !tuning_line(song.track(chosen[0])).empty())
        out += "  meter = " + quoted(tuning_line(song.track(chosen[0]))) + "\n";
    out += "  tagline = ##f\n}\n\n";

    const int tempo = tempo_or_song(song, o.tempo);
    // Each track alone (what its tab sound reads), their plans on one
    // timeline, so that every staff has the same measures.
    std::vector<Song> alone;
    alone.reserve(chosen.size());
    for (int t : chosen) alone.push_back(track_song(song, t));
    std::vector<TrackWriter> writers;
    writers.reserve(chosen.size());
    std::vector<NotePlan> plans;
    for (const Song &s : alone) {
        writers.emplace_back(s, o.legend, o.first, o.last);
        plans.push_back(writers.back().plan());
    }
    SharedPlan shared = share_plans(plans);
    const int first = std::max(o.first, 0);
    const int last = std::min(o.last, song.size() - 1);
    const int grid = song_grid(song);
    Layout layout(song, shared, shared_times(alone, plans, shared, grid), first, last);
    if (layout.has_texts) out += "structure = {\n " + layout.texts + "\n}\n\n";

    int left_out = 0;
    std::string staves;
    for (size_t i = 0; i < writers.size(); i++) {
        TrackWriter &w = writers[i];
        std::string id = track_id(i);
        w.write(id, tempo, layout, plans[i],
                own_times(alone[i], plans[i], shared, layout.at, plans.size() == 1), o.diagrams);
        left_out += w.unwritten;
        if (w.has_chords) out += w.chords + '\n';
        if (w.has_diagrams) out += w.frets + '\n';
        out += w.music;
        out += '\n';
        if (w.has_lyric) out += w.words + '\n';

        const Instrument &set = alone[i].track();
        std::string name;
        if (chosen.size() > 1 && !set.name.empty()) name = " instrumentName = " + quoted(set.name);
        // The sections, signs and jumps over the top staff alone.
        std::string music = "\\music" + id;
        if (w.has_diagrams) music = "\\diagrams" + id + " " + music;
        if (i == 0 && layout.has_texts) music = "\\structure " + music;
        if (music.find(' ') != std::string::npos) music = "<< " + music + " >>";
        if (w.has_chords) staves += "    \\new ChordNames \\chords" + id + "\n";
        if (set.percussion) {
            staves += "    \\new DrumStaff \\with {" + (name.empty() ? " " : name + " ") + "} { " +
                      music + " }\n";
            continue;
        }
        // The tab staff is strung as the track sounds: its frets count from
        // the capo, as the track's do.
        std::string strings;
        for (int s = 0; s < set.strings(); s++) {
            if (s) strings += ' ';
            put_pitch(strings, set.tuning[s] + set.capo);
        }
        // A bass in the bass clef an octave down, as the guitar in the treble.
        const char *clef = set.strings() <= 5 ? "bass_8" : "treble_8";
        staves += "    \\new StaffGroup <<\n"
                  "      \\new Staff \\with { \\omit StringNumber" +
                  name + " } { \\clef \"" + clef + "\" " + music + " }\n";
        if (w.has_lyric) staves += "      \\new Lyrics \\words" + id + "\n";
        staves += "      \\new TabStaff \\with { stringTunings = \\stringTuning <" + strings +
                  "> } { \\music" + id + " }\n    >>\n";
    }
    out += "\\score {\n  <<\n" + staves + "  >>\n  \\layout { }\n}\n";
    if (unwritten) *unwritten = left_out;
    return std::vector<unsigned char>(out.begin(), out.end());
}
