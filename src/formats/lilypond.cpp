// LilyPond export.
#include "formats/lilypond.h"

#include "formats/effects.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "song/tuning.h"

#include <algorithm>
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

// The notes that write a length of `steps` grid steps, longest first: each
// a plain or dotted value up to a whole note, as (steps, dotted).
std::vector<std::pair<int, bool>> note_pieces(int steps, int grid) {
    std::vector<std::pair<int, bool>> pieces;
    while (steps > 0) {
        int v = grid;
        while (v > steps) v /= 2;
        if (v > 1 && steps >= v + v / 2) {
            pieces.push_back({v + v / 2, true});
            steps -= v + v / 2;
        } else {
            pieces.push_back({v, false});
            steps -= v;
        }
    }
    return pieces;
}

// A piece's duration: "8", "4." (a dotted piece of v + v/2 steps is the
// value of v dotted).
std::string duration(const std::pair<int, bool> &piece, int grid) {
    int v = piece.second ? piece.first * 2 / 3 : piece.first;
    return std::to_string(grid / v) + (piece.second ? "." : "");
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

// What every track's measures share: the steps of the tracks' plans on one
// timeline, the measures cut from them, and what each measure starts with
// (repeat bar lines, endings, tempo, time) written alike into every track.
struct Layout {
    int grid = 8;
    std::vector<int> steps; // the song column of each step
    struct Measure {
        int start, steps;
        std::string lead; // what comes before its notes
    };
    std::vector<Measure> measures;
    std::string head_time; // "4/4": the time the music starts in
    int head_tempo = 0;    // a tempo mark at the start, 0: none
    std::string tail;      // what ends the music, before its last bar line
    bool final_bar = true; // the last bar line "|." (not a repeat's close)
    std::string texts;     // the marks voice: sections, signs, jumps
    bool has_texts = false;
    int empty_full = 8; // the measure of rest of a song with no step

    static bool time_fits(int beats, int type, int grid) {
        return beats > 0 && type > 0 && beats * grid % type == 0 && beats * grid / type > 0;
    }

    Layout(const Song &song, const SharedPlan &shared, int first, int last) {
        grid = song_grid(song);
        steps = shared.steps.steps;
        const std::vector<bool> &bar_before = shared.steps.bar_before;
        const size_t n = steps.size();
        // at[k]: the marks between step k-1 and step k (at[n]: after the last).
        std::vector<ColumnMarks> at(n + 1);
        for (size_t k = 0; k <= n; k++) {
            int from = k == 0 ? first : steps[k - 1] + 1;
            int to = k == n ? last : steps[k];
            at[k] = marks_between(song, song.active(), from, to);
        }
        std::vector<int> tempo_at(n + 1, 0);
        for (const TempoChange &t : shared.steps.tempos)
            if (t.step >= 0 && (size_t)t.step <= n) tempo_at[(size_t)t.step] = t.tempo;
        head_tempo = tempo_at[0];

        int full = grid, beats = 4, type = 4; // 4/4
        const SongSettings &set = song.settings;
        if (time_fits(set.beats, set.beat_type, grid)) {
            full = set.beats * grid / set.beat_type;
            beats = set.beats;
            type = set.beat_type;
        }
        auto sig = [](int b, int t) { return std::to_string(b) + "/" + std::to_string(t); };
        if (time_fits(at[0].beats, at[0].beat_type, grid)) {
            full = at[0].beats * grid / at[0].beat_type;
            beats = at[0].beats;
            type = at[0].beat_type;
        }
        head_time = sig(beats, type);
        empty_full = full;

        // Measures: the steps between bars and marks, cut at a full measure.
        struct Cut {
            int start, steps, full;
            std::string time;
        };
        std::vector<Cut> cuts;
        for (size_t k = 0; k < n; k++) {
            const ColumnMarks &m = at[k];
            if (cuts.empty() || bar_before[k] || cuts.back().steps == cuts.back().full ||
                m.structure()) {
                if (k > 0 && time_fits(m.beats, m.beat_type, grid)) {
                    full = m.beats * grid / m.beat_type;
                    beats = m.beats;
                    type = m.beat_type;
                }
                cuts.push_back({(int)k, 0, full, sig(beats, type)});
            }
            cuts.back().steps++;
        }

        uint32_t volta = 0; // the endings of the bracket open, 0: none
        // The repeat commands at place k: what closes there, then what opens.
        auto repeat_commands = [&](size_t k, bool opens) {
            const ColumnMarks &m = at[k];
            std::string cmds;
            bool close = k > 0 && m.repeat_close;
            if (volta && (close || !opens || m.repeat_open ||
                          (m.endings != volta && (m.endings || bar_before[k])))) {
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
        // What ends at place k, as text over its bar line.
        auto end_text = [&](size_t k) {
            const ColumnMarks &m = at[k];
            std::string t;
            auto add = [&](const std::string &w) { t += (t.empty() ? "" : " ") + w; };
            if (k == 0) return t;
            if (m.repeat_close > 2) add("\xc3\x97" + std::to_string(m.repeat_close));
            if (m.fine) add("Fine");
            if (m.to_coda) add("To Coda");
            if (m.jump != Jump::NONE) add(jump_text(m.jump));
            return t;
        };
        auto put_texts = [&](size_t k, bool opens) {
            const ColumnMarks &m = at[k];
            std::string t = end_text(k);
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

        int length = cuts.empty() ? full : cuts[0].full; // the measure the time in force makes
        std::string printed = head_time;
        for (const Cut &c : cuts) {
            Measure m{c.start, c.steps, repeat_commands((size_t)c.start, true)};
            put_texts((size_t)c.start, true);
            texts += " s" + std::to_string(grid) + "*" + std::to_string(c.steps);
            int t = tempo_at[(size_t)c.start];
            if (c.start > 0 && t) m.lead += " \\tempo 4 = " + std::to_string(t);
            if (c.start == 0 && c.steps < c.full) {
                // A shorter first measure is a pickup.
                m.lead += " \\partial " + std::to_string(grid) + "*" + std::to_string(c.steps);
            } else if (c.steps != length || (c.steps == c.full && printed != c.time)) {
                // A measure of another length gets its own time signature,
                // as in the MusicXML export (5 columns at an eighth grid: 5/8).
                length = c.steps;
                printed = c.steps == c.full ? c.time : sig(c.steps, grid);
                m.lead += " \\time " + printed;
            }
            measures.push_back(m);
        }
        tail = repeat_commands(n, false);
        final_bar = !(n > 0 && at[n].repeat_close);
        put_texts(n, false);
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
    std::string music, words, chords;
    bool has_lyric = false, has_chords = false;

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

    // A hammer-on, pull-off or slide marked on a note leads into it from the
    // note that sounds up to it; on a note with none, on to the note that
    // follows it without a rest between.
    void read_links(const NotePlan &plan) {
        link_in.assign((size_t)song.size(), NO_EFFECT);
        link_out.assign((size_t)song.size(), NO_EFFECT);
        const std::vector<PlannedNotes> &ev = plan.events;
        auto joined = [&](size_t a) { return ev[a].start + ev[a].length == ev[a + 1].start; };
        for (size_t i = 0; i < ev.size(); i++) {
            int c = ev[i].column;
            for (int e : sound.effects(c)) {
                if (e != HAMMER_ON && e != PULL_OFF && e != SLIDE) continue;
                bool before = i > 0 && joined(i - 1) &&
                              link_out[(size_t)ev[i - 1].column] == NO_EFFECT &&
                              link_in[(size_t)c] == NO_EFFECT;
                bool after = i + 1 < ev.size() && joined(i) && link_out[(size_t)c] == NO_EFFECT &&
                             link_in[(size_t)ev[i + 1].column] == NO_EFFECT;
                if (before) {
                    link_out[(size_t)ev[i - 1].column] = e;
                    link_in[(size_t)c] = e;
                } else if (after) {
                    link_out[(size_t)c] = e;
                    link_in[(size_t)ev[i + 1].column] = e;
                } else {
                    unwritten++;
                }
            }
        }
    }

    // Column c's notes as one chord: string numbers (1 the highest) tell
    // the tab staff where each lies; the marks that go on each note.
    void put_chord(int c, const std::vector<int> &effects, bool onset) {
        const Instrument &set = song.track();
        const Column &col = song.at(c);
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
            if (!is_fret(fret)) continue;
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

    // Rests of `steps` steps starting at plan step k; each piece takes a
    // place in the lyric too.
    void put_rest(int steps) {
        for (const auto &p : note_pieces(steps, grid)) {
            std::string d = duration(p, grid);
            music += " r" + d;
            words += " \\skip " + d;
        }
    }

    // Plan event pn's notes from step k for `steps` steps: its first piece
    // carries the lyric and the marks when k is its start; tied on to the
    // next measure when `tie_out`.
    void put_notes(const PlannedNotes &pn, int k, int steps, bool tie_out) {
        int c = pn.column;
        const std::vector<int> &effects = sound.effects(c);
        std::vector<std::pair<int, bool>> pieces = note_pieces(steps, grid);
        for (size_t i = 0; i < pieces.size(); i++) {
            bool onset = i == 0 && k == pn.start;
            bool final_piece = i + 1 == pieces.size() && !tie_out;
            std::string d = duration(pieces[i], grid);
            music += ' ';
            put_chord(c, effects, onset);
            music += d;
            if (drums) {
                // A drum is struck, not held: the rest of its length is rest.
                words += " \\skip " + d;
                continue;
            }
            if (onset) put_onset_marks(c, effects);
            if (!final_piece) music += '~';
            if (final_piece) {
                if (has(effects, LET_RING)) music += "\\laissezVibrer";
                if (link_out[(size_t)c] == SLIDE) music += "\\glissando";
                if (link_out[(size_t)c] == HAMMER_ON || link_out[(size_t)c] == PULL_OFF)
                    music += '(';
            }
            if (onset && !lyric[(size_t)c].empty()) {
                const std::string &y = lyric[(size_t)c];
                bool goes_on = y.back() == '-';
                words += ' ' + quoted(goes_on ? y.substr(0, y.size() - 1) : y) + d;
                if (goes_on) words += " --";
            } else {
                words += " \\skip " + d;
            }
        }
    }

    // The chord names of the track's columns, each at the step of its
    // column (a bar's at the step after it), skips between them.
    void write_chords(const std::string &id, const Layout &layout) {
        const std::vector<int> &steps = layout.steps;
        chords = "chords" + id + " = \\chordmode {\n ";
        int skip = 0;
        auto flush = [&] {
            if (skip) chords += " s" + std::to_string(grid) + "*" + std::to_string(skip);
            skip = 0;
        };
        for (size_t k = 0; k < steps.size(); k++) {
            std::string name;
            int from = k == 0 ? first : steps[k - 1] + 1;
            for (int c = from; c <= steps[k] && c < song.size(); c++)
                if (!song.at(c).marks().chord.empty()) name = song.at(c).marks().chord;
            if (name.empty()) {
                skip++;
                continue;
            }
            flush();
            has_chords = true;
            std::string d = std::to_string(grid);
            std::string chord = lilypond_chord(name);
            if (chord.empty()) {
                // Printed as written, where "N.C." would be.
                chords += " \\once \\set noChordSymbol = \\markup " + quoted(name) + " r" + d;
            } else {
                size_t at = chord.find_first_of(":/");
                chords += " " + chord.insert(at == std::string::npos ? chord.size() : at, d);
            }
        }
        flush();
        chords += "\n}\n";
    }

    void write(const std::string &id, int tempo, const Layout &layout,
               const std::vector<PlannedNotes> &events) {
        grid = layout.grid;
        read_lyric();
        NotePlan plan;
        plan.events = events;
        read_links(plan);
        unwritten += sound.unwritten();
        write_chords(id, layout);
        const std::vector<int> &steps = layout.steps;
        std::vector<int> step_event(steps.size(), -1);
        for (size_t e = 0; e < events.size(); e++)
            for (int k = 0; k < events[e].length; k++)
                step_event[(size_t)(events[e].start + k)] = (int)e;

        music = "music" + id + " = " + (drums ? "\\drummode " : "") + "{\n  \\tempo 4 = " +
                std::to_string(layout.head_tempo ? layout.head_tempo : tempo) + "\n  \\time " +
                layout.head_time + "\n";
        words = "words" + id + " = \\lyricmode {\n";
        // About 40 bytes a step of music and 10 of lyric: one allocation
        // for most songs.
        music.reserve(256 + steps.size() * 40);
        words.reserve(64 + steps.size() * 10);
        if (layout.measures.empty()) put_rest(layout.empty_full);
        for (const Layout::Measure &m : layout.measures) {
            music += ' ';
            music += m.lead;
            int end = m.start + m.steps;
            for (int k = m.start; k < end;) {
                int e = step_event[(size_t)k];
                if (e < 0) {
                    // A run of rest steps, cut where a lyric stands on one.
                    int r = k + 1;
                    while (r < end && step_event[(size_t)r] < 0 &&
                           lyric[(size_t)steps[(size_t)r]].empty())
                        r++;
                    const std::string &y = lyric[(size_t)steps[(size_t)k]];
                    if (!y.empty()) {
                        // A word with no note anywhere near it: on the rest.
                        auto p = note_pieces(r - k, grid);
                        std::string d = duration(p[0], grid);
                        music += " r" + d;
                        bool goes_on = y.back() == '-';
                        words += ' ' + quoted(goes_on ? y.substr(0, y.size() - 1) : y) + d;
                        if (goes_on) words += " --";
                        k += p[0].first;
                        continue;
                    }
                    put_rest(r - k);
                    k = r;
                    continue;
                }
                const PlannedNotes &pn = events[(size_t)e];
                int stop = std::min(pn.start + pn.length, end);
                put_notes(pn, k, stop - k, pn.start + pn.length > end);
                k = stop;
            }
            music += " |\n";
            words += '\n';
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
    Layout layout(song, shared, first, last);
    if (layout.has_texts) out += "structure = {\n " + layout.texts + "\n}\n\n";

    int left_out = 0;
    std::string staves;
    for (size_t i = 0; i < writers.size(); i++) {
        TrackWriter &w = writers[i];
        std::string id = track_id(i);
        w.write(id, tempo, layout, shared.events[i]);
        left_out += w.unwritten;
        if (w.has_chords) out += w.chords + '\n';
        out += w.music;
        out += '\n';
        if (w.has_lyric) out += w.words + '\n';

        const Instrument &set = alone[i].track();
        std::string name;
        if (chosen.size() > 1 && !set.name.empty()) name = " instrumentName = " + quoted(set.name);
        // The sections, signs and jumps over the top staff alone.
        std::string music = "\\music" + id;
        if (i == 0 && layout.has_texts) music = "<< \\structure " + music + " >>";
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
