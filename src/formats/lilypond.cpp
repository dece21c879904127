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
    if (!is_standard_tuning(set.tuning)) {
        const TuningPreset *p = preset_of(set.tuning);
        line = (p ? std::string(p->name) + ": " : "Tuning: ") + tuning_text(set.tuning);
    }
    if (set.capo > 0) line += (line.empty() ? "Capo " : ", capo ") + std::to_string(set.capo);
    return line;
}

// One track's music and lyric, written as LilyPond variables.
struct TrackWriter {
    TrackWriter(const Song &s, const LEGEND *legend, int f, int l)
        : song(s), first(std::max(f, 0)), last(std::min(l, s.size() - 1)),
          sound(s, legend, first, last) {}
    const Song &song;
    int first, last;
    TabSound sound;
    int unwritten = 0;
    int grid = 8, full = 8, sig_beats = 4, sig_type = 4;
    std::vector<std::string> lyric; // each column's syllable, with " --" when it goes on
    std::vector<int> link_in, link_out;
    std::string music, words;
    bool has_lyric = false;

    void time_signature() {
        grid = song_grid(song);
        full = grid; // 4/4
        const SongSettings &set = song.settings;
        if (set.beats > 0 && set.beat_type > 0 && set.beats * grid % set.beat_type == 0 &&
            set.beats * grid / set.beat_type > 0) {
            full = set.beats * grid / set.beat_type;
            sig_beats = set.beats;
            sig_type = set.beat_type;
        }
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
            music += "\\" + std::to_string(strings - s);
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

    void write(const std::string &id, int tempo) {
        time_signature();
        read_lyric();
        NotePlan plan = note_plan(song, first, last, [&](int c) { return sound.notes(c); });
        read_links(plan);
        unwritten += sound.unwritten();
        // Measures: the plan's steps between bars, cut at a full measure.
        std::vector<std::pair<int, int>> measures; // first step, steps
        for (int k = 0; k < (int)plan.steps.size(); k++) {
            if (measures.empty() || (plan.bar_before[(size_t)k] && measures.back().second > 0) ||
                measures.back().second == full)
                measures.push_back({k, 0});
            measures.back().second++;
        }
        std::vector<int> step_event(plan.steps.size(), -1);
        for (size_t e = 0; e < plan.events.size(); e++)
            for (int k = 0; k < plan.events[e].length; k++)
                step_event[(size_t)(plan.events[e].start + k)] = (int)e;

        music = "music" + id + " = {\n  \\tempo 4 = " + std::to_string(tempo) + "\n  \\time " +
                std::to_string(sig_beats) + "/" + std::to_string(sig_type) + "\n";
        words = "words" + id + " = \\lyricmode {\n";
        // About 40 bytes a step of music and 10 of lyric: one allocation
        // for most songs.
        music.reserve(256 + plan.steps.size() * 40);
        words.reserve(64 + plan.steps.size() * 10);
        if (measures.empty()) put_rest(full);
        int length = full; // the measure the time signature in force makes
        for (const auto &[start, steps] : measures) {
            music += ' ';
            if (start == 0 && steps < full) {
                // A shorter first measure is a pickup.
                music += " \\partial " + std::to_string(grid) + "*" + std::to_string(steps);
            } else if (steps != length) {
                // A measure of another length gets its own time signature,
                // as in the MusicXML export (5 columns at an eighth grid: 5/8).
                length = steps;
                music += " \\time " +
                         (steps == full ? std::to_string(sig_beats) + "/" + std::to_string(sig_type)
                                        : std::to_string(steps) + "/" + std::to_string(grid));
            }
            int end = start + steps;
            for (int k = start; k < end;) {
                int e = step_event[(size_t)k];
                if (e < 0) {
                    // A run of rest steps, cut where a lyric stands on one.
                    int r = k + 1;
                    while (r < end && step_event[(size_t)r] < 0 &&
                           lyric[(size_t)plan.steps[(size_t)r]].empty())
                        r++;
                    const std::string &y = lyric[(size_t)plan.steps[(size_t)k]];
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
                const PlannedNotes &pn = plan.events[(size_t)e];
                int stop = std::min(pn.start + pn.length, end);
                put_notes(pn, k, stop - k, pn.start + pn.length > end);
                k = stop;
            }
            music += " |\n";
            words += '\n';
        }
        music += "  \\bar \"|.\"\n}\n";
        words += "}\n";
    }
};

std::string paper_name(PaperSize p) {
    return p == PaperSize::LETTER ? "letter" : "a4";
}

} // namespace

std::string lilypond_unwritten_message(int n) {
    return std::to_string(n) + (n == 1 ? " 7th-line word" : " 7th-line words") +
           " left out: the score has no mark for it here";
}

std::vector<unsigned char> lilypond_image(const std::vector<LilyPondTrack> &tracks,
                                          const LilyPondOptions &o, int *unwritten) {
    std::string out = "\\version \"2.24.0\"\n"
                      "% Written by fretpad.\n"
                      "#(set-default-paper-size \"" +
                      paper_name(o.paper) + "\")\n";
    const Song *head = tracks.empty() ? nullptr : tracks[0].song;
    out += "\\header {\n";
    if (head && !head->settings.title.empty())
        out += "  title = " + quoted(head->settings.title) + "\n";
    if (head && !head->settings.artist.empty())
        out += "  composer = " + quoted(head->settings.artist) + "\n";
    if (head && !tuning_line(head->track()).empty())
        out += "  meter = " + quoted(tuning_line(head->track())) + "\n";
    out += "  tagline = ##f\n}\n\n";

    int tempo = head ? tempo_or_song(*head, o.tempo) : DEFAULT_TEMPO;
    int left_out = 0;
    std::string staves;
    for (size_t i = 0; i < tracks.size(); i++) {
        const Song &song = *tracks[i].song;
        std::string id = track_id(i);
        TrackWriter w(song, o.legend, o.first, o.last);
        w.write(id, tempo);
        left_out += w.unwritten;
        out += w.music;
        out += '\n';
        if (w.has_lyric) out += w.words + '\n';

        std::string name;
        if (tracks.size() > 1 && !tracks[i].name.empty())
            name = " instrumentName = " + quoted(tracks[i].name);
        // The tab staff is strung as the song sounds: its frets count from
        // the capo, as the song's do.
        std::string strings;
        const Instrument &set = song.track();
        for (int s = 0; s < set.strings(); s++) {
            if (s) strings += ' ';
            put_pitch(strings, set.tuning[s] + set.capo);
        }
        staves += "    \\new StaffGroup <<\n"
                  "      \\new Staff \\with { \\omit StringNumber" +
                  name + " } { \\clef \"treble_8\" \\music" + id + " }\n";
        if (w.has_lyric) staves += "      \\new Lyrics \\words" + id + "\n";
        staves += "      \\new TabStaff \\with { stringTunings = \\stringTuning <" + strings +
                  "> } { \\music" + id + " }\n    >>\n";
    }
    out += "\\score {\n  <<\n" + staves + "  >>\n  \\layout { }\n}\n";
    if (unwritten) *unwritten = left_out;
    return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> lilypond_image(const Song &song, const LilyPondOptions &o,
                                          int *unwritten) {
    return lilypond_image(std::vector<LilyPondTrack>{{&song, ""}}, o, unwritten);
}
