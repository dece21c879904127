// A Score laid on the song's tracks, the way the Guitar Pro 3-5 reader lays
// its tracks: a column a beat with its own duration (timed_layout.h), or a
// column per step of a grid that keeps every note as it is, a bar column
// after each bar, one 7th-line symbol a column.
#include "formats/score_song.h"

#include "console/cp437.h"
#include "formats/effects.h"
#include "formats/textwords.h"
#include "formats/timed_layout.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr int WHOLE = 4 * TICKS_PER_QUARTER;
constexpr int FRET_MAX = LAST_FRET; // the highest fret the song holds
constexpr int STAFF_TOP = 35;       // the staff's highest pitch (D#5), 0 its lowest (E2)

struct Bad {
    std::string why;
};

// UTF-8 to the page's code page 437, '?' for what it lacks; control
// characters and broken sequences are left out.
std::string page_text(const std::string &s, size_t max) {
    std::string out;
    for (size_t i = 0; i < s.size() && out.size() < max;) {
        unsigned char c = (unsigned char)s[i];
        char32_t cp;
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + (size_t)len > s.size()) {
            i++;
            continue;
        }
        cp = len == 1 ? c : (char32_t)(c & (0x7F >> len));
        bool ok = true;
        for (int k = 1; k < len; k++) {
            unsigned char d = (unsigned char)s[i + (size_t)k];
            if ((d & 0xC0) != 0x80) ok = false;
            cp = cp << 6 | (d & 0x3F);
        }
        i += ok ? (size_t)len : 1;
        if (!ok || cp < 32 || cp == 127) continue;
        if (cp < 0x80) {
            out += (char)cp;
            continue;
        }
        if (cp == 0x2018 || cp == 0x2019) {
            out += '\'';
            continue;
        }
        if (cp == 0x201C || cp == 0x201D) {
            out += '"';
            continue;
        }
        int code = cp437_from_unicode(cp);
        out += code > 0 ? (char)code : '?';
    }
    return out;
}

// The song's title and artist are UTF-8 without control characters.
std::string clean_utf8(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= 200) break;
        if (c < 32 || c == 127) continue;
        out += (char)c;
    }
    // Cut at 200 bytes in the middle of a character: none of it is kept.
    size_t lead = out.size();
    while (lead > 0 && ((unsigned char)out[lead - 1] & 0xC0) == 0x80) lead--;
    if (lead > 0) {
        auto c = (unsigned char)out[lead - 1];
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (out.size() - (lead - 1) < len) out.resize(lead - 1);
    }
    return out;
}

std::string describe(const Score &s, int t) {
    return "track " + std::to_string(t + 1) + " \"" + s.tracks[(size_t)t].name + "\"";
}

enum class Kind { TAB, NO_TAB, DRUMS, OTHER };

Kind kind_of(const ScoreTrack &t) {
    if (t.percussion) return Kind::DRUMS;
    if (t.tuning.empty()) return Kind::NO_TAB;
    int n = (int)t.tuning.size();
    return n >= MIN_STRINGS && n <= MAX_STRINGS ? Kind::TAB : Kind::OTHER;
}

Bad other_strings(const Score &s, int t) {
    return Bad{describe(s, t) + " has " + std::to_string(s.tracks[(size_t)t].tuning.size()) +
               " strings; tracks of 4 to 8 strings are read"};
}

// The tracks laid, in the score's order.
std::vector<int> chosen_tracks(const Score &s, const std::vector<int> &keep, ScoreImport &out) {
    if (s.tracks.empty()) throw Bad{"no tracks"};
    std::vector<int> list;
    if (keep.empty()) {
        for (size_t t = 0; t < s.tracks.size(); t++) {
            if (kind_of(s.tracks[t]) == Kind::OTHER || list.size() >= (size_t)MAX_TRACKS)
                out.other_strings++;
            else
                list.push_back((int)t);
        }
        if (list.empty()) throw other_strings(s, 0);
        return list;
    }
    for (int number : keep) {
        int t = number - 1;
        if (t < 0 || t >= (int)s.tracks.size())
            throw Bad{"there is no track " + std::to_string(number) + " (the file has " +
                      std::to_string(s.tracks.size()) + ")"};
        if (kind_of(s.tracks[(size_t)t]) == Kind::OTHER) throw other_strings(s, t);
        if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
    }
    std::sort(list.begin(), list.end());
    if (list.size() > (size_t)MAX_TRACKS) {
        out.other_strings += (int)list.size() - MAX_TRACKS;
        list.resize((size_t)MAX_TRACKS);
    }
    return list;
}

int first_track(const Score &s) {
    if (s.tracks.empty()) throw Bad{"no tracks"};
    for (Kind k : {Kind::TAB, Kind::NO_TAB})
        for (size_t t = 0; t < s.tracks.size(); t++) {
            const ScoreTrack &tr = s.tracks[t];
            if (kind_of(tr) == k && (k != Kind::TAB || tr.tuning.size() == 6)) return (int)t + 1;
        }
    for (size_t t = 0; t < s.tracks.size(); t++)
        if (kind_of(s.tracks[t]) == Kind::TAB) return (int)t + 1;
    for (size_t t = 0; t < s.tracks.size(); t++)
        if (!s.tracks[t].percussion) throw other_strings(s, (int)t);
    throw Bad{"no track but percussion"};
}

bool sounds(const ScoreBeat &b) {
    return !b.notes.empty() && !b.grace;
}

bool any_sounds(const std::vector<ScoreBeat> &v) {
    return std::any_of(v.begin(), v.end(), sounds);
}

// A bar's voices as laid: the first that sounds, and the next that sounds
// after it (held under it), the others left out.
struct BarVoices {
    const std::vector<ScoreBeat> *first = nullptr, *second = nullptr;
    std::vector<const std::vector<ScoreBeat> *> others;
};
BarVoices bar_voices(const ScoreTrack &tr, size_t bar) {
    BarVoices v;
    if (bar >= tr.bars.size()) return v;
    const auto &voices = tr.bars[bar].voices;
    for (const auto &voice : voices) {
        if (!any_sounds(voice)) continue;
        if (!v.first)
            v.first = &voice;
        else if (!v.second)
            v.second = &voice;
        else
            v.others.push_back(&voice);
    }
    if (!v.first && !voices.empty()) v.first = &voices[0]; // rests alone
    return v;
}

// Whether laying the track on a grid of `grid` keeps every note as it is:
// every onset on the grid, one voice, and each note lasting (with what is
// tied on to it) to the next onset or the bar's end, as a grid's note does.
bool grid_keeps(const Score &s, const ScoreTrack &tr, int grid) {
    const Tick col = WHOLE / grid;
    for (size_t m = 0; m < s.bars.size(); m++) {
        Tick length = s.bars[m].length();
        if (length % col) return false;
        BarVoices v = bar_voices(tr, m);
        if (v.second) return false;
        if (!v.first) continue;
        Tick end = 0, at = 0; // the sounding note's end; the voice's own time
        bool open = false;
        for (const ScoreBeat &b : *v.first) {
            if (b.grace) continue;
            if (b.start != at) return false;
            at += b.length;
            if (b.notes.empty()) {
                if (open && end != b.start) return false;
                open = false;
                continue;
            }
            size_t tied = (size_t)std::count_if(b.notes.begin(), b.notes.end(),
                                                [](const ScoreNote &n) { return n.tie; });
            if (tied == b.notes.size()) {
                if (!open || end != b.start) return false; // over the bar, or after a rest
                end += b.length;
                continue;
            }
            if (tied) return false; // some notes go on, some start
            if (open && end != b.start) return false;
            if (b.start % col) return false;
            open = true;
            end = b.start + b.length;
        }
        if (at > length) return false;
        if (open && end != length) return false;
        // A rest that ends the bar after a note is a note's end the grid
        // cannot write; one at the bar's start (nothing sounding) it can.
    }
    return true;
}

// The coarsest grid that keeps the track as it is, 0 for none.
int exact_grid(const Score &s, const ScoreTrack &tr) {
    for (int grid : {4, 8, 16, 32})
        if (grid_keeps(s, tr, grid)) return grid;
    return 0;
}

// The coarsest grid every onset of the first voice lands on, a 32nd when
// none does: the grid of a song whose beats keep their own durations.
int onset_grid(const Score &s, const ScoreTrack &tr) {
    for (int grid : {4, 8, 16, 32}) {
        int col = WHOLE / grid;
        bool lands = true;
        for (size_t m = 0; m < s.bars.size() && lands; m++) {
            if (s.bars[m].length() % col) lands = false;
            if (const auto *v = bar_voices(tr, m).first)
                for (const ScoreBeat &b : *v)
                    if (sounds(b) && b.start % col) lands = false;
        }
        if (lands) return grid;
    }
    return 32;
}

// The value, dots and tuplet a beat of `ticks` is written with: a plain or
// dotted value, else a tuplet of one whose length rounds to it (a score's
// ticks are its tuplets' lengths rounded). Not set when none does.
Duration written(Tick ticks) {
    if (Duration d = duration_of_ticks(ticks); d.is_set()) return d;
    static const unsigned char tuplets[][2] = {
        {3, 2}, {5, 4}, {6, 4}, {7, 4}, {9, 8},  {10, 8}, {11, 8}, {12, 8}, {13, 8}, {7, 8},
        {5, 2}, {5, 3}, {2, 3}, {4, 3}, {15, 8}, {2, 1},  {4, 1},  {1, 2}}; // 128th, 256th, breve
    for (auto [n, d] : tuplets)
        for (int v = 1; v <= 64; v *= 2)
            for (int dots = 0; dots <= 1; dots++) {
                Duration t{(unsigned char)v, (unsigned char)dots, n, d};
                Tick k = t.ticks();
                if (k == ticks || (k - ticks <= 1 && ticks - k <= 1)) return t;
            }
    return {};
}

// A beat's length as the columns write it: one duration, else plain values
// tied on, and what is left under a 64th as a 64th's tuplet (a MIDI file's
// strum of 20 ticks a string: 64th 3:1), so that onsets stay exact.
std::vector<Duration> pieces_of(Tick ticks) {
    if (Duration d = written(ticks); d.is_set()) return {d};
    std::vector<Duration> out = plain_pieces(ticks);
    for (const Duration &d : out) ticks -= d.ticks();
    const Tick sixty_fourth = WHOLE / 64;
    if (ticks > 0 && ticks < sixty_fourth) {
        Tick g = std::gcd(sixty_fourth, ticks);
        out.push_back({64, 0, (unsigned char)(sixty_fourth / g), (unsigned char)(ticks / g)});
    }
    return out;
}

struct Layer {
    const Score &s;
    const ScoreTrack &tr;
    const Kind kind;
    const LEGEND *legend;
    ScoreImport &out;
    Track &dest;
    const bool for_tab, timed, lead; // lead: the first track laid, which counts the bars
    const int grid;

    std::vector<Column> cols;
    std::string seventh;
    std::vector<std::pair<size_t, std::string>> sung; // column, syllable
    std::vector<ColumnMarks> column_marks;            // by column, as laid
    std::vector<size_t> first_column;                 // of each bar laid
    ScorePart part;

    bool on_staff() const { return kind == Kind::NO_TAB && !for_tab; }
    bool waits() const { return kind == Kind::NO_TAB && for_tab; }

    ColumnMarks &mark_at(size_t c) {
        if (column_marks.size() <= c) column_marks.resize(c + 1);
        return column_marks[c];
    }
    void chord_at(size_t c, const std::string &name) {
        ColumnMarks &cm = mark_at(c);
        if (!cm.chord.empty()) return;
        cm.chord = clean_utf8(name).substr(0, MARK_TEXT_BYTES);
        out.chords++;
    }
    void lyric_at(size_t c, const std::string &words) {
        std::string text = page_text(words, COLUMN_TEXT * 8);
        if (!text.empty()) sung.push_back({c, text});
    }
    void part_note(size_t c, const PartNote &n) {
        if (part.columns.size() <= c) part.columns.resize(c + 1);
        part.columns[c].push_back(n);
    }

    // The effects of a beat on the 7th line: the first that top.prf has a
    // symbol for and that fits; the others are counted.
    void marks(size_t at, const std::vector<Effect> &wanted) {
        out.dropped += place_effect_symbol(seventh, at, wanted, legend);
    }

    // The string a note of the track takes: its own on a tab track, the
    // first free one on a drum track (its "fret" the drum's note).
    int string_of(const ScoreNote &n, int index) const {
        if (kind == Kind::DRUMS) return index < 6 ? index : -1;
        return n.string;
    }
    int fret_of(const ScoreNote &n) const { return kind == Kind::DRUMS ? n.pitch : n.fret; }

    // --- On a grid ------------------------------------------------------

    // A beat's notes on the tab; the effects they want.
    void tab_beat(Column &c, const ScoreBeat &b, std::vector<Effect> &wanted) {
        bool any = false;
        const int most = kind == Kind::DRUMS ? 127 : FRET_MAX;
        int index = 0;
        for (const ScoreNote &n : b.notes) {
            if (n.tie) continue; // the column before goes on
            int string = string_of(n, index++), fret = fret_of(n);
            if (string < 0 || string >= dest.strings() || fret < 0 || fret > most ||
                c.fret(string) != NO_NOTE) {
                out.dropped++;
                continue;
            }
            c.set_fret(string, kind == Kind::DRUMS ? drum_cell(fret) : (short)fret);
            any = true;
            if (n.ghost) wanted.push_back(GHOST);
            if (n.dead) wanted.push_back(PERCUSSIVE);
            if (n.let_ring) c.ring |= (unsigned char)(1u << string);
            for (Effect e : n.effects) wanted.push_back(e);
        }
        if (!any) wanted.clear();
    }

    // A beat's pitches kept for the fingering, as the score has them.
    void part_beat(size_t c, const ScoreBeat &b, bool held, std::vector<Effect> &wanted) {
        bool any = false;
        for (const ScoreNote &n : b.notes) {
            if (n.tie && !timed) continue;
            if (n.pitch < 0 || n.pitch > 127) {
                out.dropped++;
                continue;
            }
            part_note(c, {n.pitch, held, n.tie});
            any = any || !n.tie;
            if (!n.tie)
                for (Effect e : n.effects) wanted.push_back(e);
        }
        if (!any) wanted.clear();
    }

    // A beat's pitches on the staff, moved by octaves into its range.
    void staff_beat(Column &c, const ScoreBeat &b, std::vector<Effect> &wanted) {
        bool any = false;
        for (const ScoreNote &n : b.notes) {
            if (n.tie || n.pitch < 0) {
                if (!n.tie) out.dropped++;
                continue;
            }
            int p = n.pitch - PITCH_ZERO_MIDI;
            if (p < 0 || p > STAFF_TOP) {
                while (p < 0) p += 12;
                while (p > STAFF_TOP) p -= 12;
                out.moved++;
            }
            short *slot = nullptr;
            bool there = false;
            for (short &v : c.pitch) {
                if (v == p) there = true;
                if (v == NO_NOTE && !slot) slot = &v;
            }
            if (there) continue; // an octave moved onto a pitch it already has
            if (!slot) {
                out.dropped++;
                continue;
            }
            *slot = (short)p;
            any = true;
            for (Effect e : n.effects) wanted.push_back(e);
        }
        if (!any) wanted.clear();
    }

    void beat_at(size_t c, const ScoreBeat &b, bool held) {
        std::vector<Effect> wanted;
        if (waits())
            part_beat(c, b, held, wanted);
        else if (on_staff())
            staff_beat(cols[c], b, wanted);
        else
            tab_beat(cols[c], b, wanted);
        if (!wanted.empty())
            for (Effect e : b.effects) wanted.push_back(e);
        marks(c, wanted);
    }

    void bar_column() {
        Column barcol = barred_column(MAX_STRINGS);
        // A staff song's bars stand in both tables, as a staff file's do.
        if (on_staff())
            for (short &v : barcol.pitch) v = BAR_MARK;
        cols.push_back(barcol);
    }

    // Other voices and grace notes are what the grid leaves out.
    void count_left_out(const BarVoices &v) {
        for (const auto *voice : {v.second})
            if (voice)
                for (const ScoreBeat &b : *voice) out.voices_left_out += (int)b.notes.size();
        for (const auto *voice : v.others)
            for (const ScoreBeat &b : *voice)
                if (!b.grace) out.voices_left_out += (int)b.notes.size();
    }
    void count_graces(size_t m) {
        if (m >= tr.bars.size()) return;
        for (const auto &voice : tr.bars[m].voices)
            for (const ScoreBeat &b : voice)
                if (b.grace) out.graces_left_out += (int)b.notes.size();
    }

    void lay_grid() {
        const int col = WHOLE / grid;
        for (size_t m = 0; m < s.bars.size(); m++) {
            const ScoreBar &bar = s.bars[m];
            BarVoices v = bar_voices(tr, m);
            count_left_out(v);
            count_graces(m);
            Tick filled = 0;
            if (v.first)
                for (const ScoreBeat &b : *v.first)
                    if (!b.grace) filled = std::max(filled, b.start + b.length);
            int count = std::max(1, (bar.length() + col / 2) / col);
            if (filled > bar.length()) {
                count = std::max(count, (int)((filled + col - 1) / col));
                out.long_measures++;
            }
            size_t first = cols.size();
            if (first + (size_t)count + 1 > (size_t)MAX_COLUMNS) {
                out.truncated = true;
                break;
            }
            first_column.push_back(first);
            cols.resize(first + (size_t)count, blank_column());
            seventh.resize(cols.size() * COLUMN_TEXT, ' ');
            if (v.first)
                for (const ScoreBeat &b : *v.first) {
                    if (b.grace) continue;
                    size_t c = first + (size_t)std::min((b.start + col / 2) / col, count - 1);
                    if (!b.chord.empty()) chord_at(c, b.chord);
                    if (b.notes.empty()) continue;
                    beat_at(c, b, false);
                    if (!b.lyric.empty()) lyric_at(c, b.lyric);
                }
            if (m < tr.bars.size())
                for (const auto &[tick, name] : tr.bars[m].chords)
                    chord_at(first + (size_t)std::clamp<Tick>((tick + col / 2) / col, 0, count - 1),
                             name);
            bar_column();
        }
    }

    // --- Each beat its own duration --------------------------------------

    // A bar's voice as the timed layout takes it: its beats in order, a
    // rest for each gap, a beat no one value writes as tied pieces. `from`
    // gives for each timed beat the score's beat (null for a rest made).
    std::vector<TimedBeat> timed_voice(const std::vector<ScoreBeat> &voice,
                                       std::vector<const ScoreBeat *> *from, bool second) {
        std::vector<TimedBeat> beats;
        Tick at = 0;
        auto put = [&](TimedBeat t, const ScoreBeat *b) {
            beats.push_back(std::move(t));
            if (from) from->push_back(b);
        };
        for (const ScoreBeat &b : voice) {
            if (b.grace) {
                out.graces_left_out += (int)b.notes.size();
                continue;
            }
            if (b.start < at || b.length <= 0) {
                // Over the beat before (or of no length): no column holds it.
                out.voices_left_out += (int)b.notes.size();
                continue;
            }
            if (b.start > at && !second)
                for (const Duration &d : pieces_of(b.start - at)) {
                    put({at, d.ticks(), d, {}, {}}, nullptr);
                    at += d.ticks();
                }
            at = b.start;
            std::vector<Duration> ds = pieces_of(b.length);
            Tick on = b.start;
            for (size_t k = 0; k < ds.size(); k++) {
                TimedBeat t{on,
                            k + 1 == ds.size() ? b.start + b.length - on : ds[k].ticks(),
                            ds[k],
                            {},
                            k == 0 ? b.effects : std::vector<Effect>{}};
                int index = 0;
                for (const ScoreNote &n : b.notes) {
                    TimedNote tn;
                    tn.tied = n.tie || k > 0;
                    if (kind == Kind::NO_TAB) {
                        tn.fret = n.pitch; // the fingering finds its string
                    } else {
                        tn.string = string_of(n, index++);
                        tn.fret = fret_of(n);
                    }
                    tn.let_ring = n.let_ring && !tn.tied;
                    if (!tn.tied) {
                        if (n.ghost) tn.effects.push_back(GHOST);
                        if (n.dead) tn.effects.push_back(PERCUSSIVE);
                        for (Effect e : n.effects) tn.effects.push_back(e);
                    }
                    t.notes.push_back(std::move(tn));
                }
                if (!t.duration.is_set()) t.duration = ds[k];
                put(std::move(t), k == 0 ? &b : nullptr);
                on += ds[k].ticks();
            }
            at = b.start + b.length;
        }
        return beats;
    }

    struct TimedBar {
        TimedMeasure measure;
        std::vector<const ScoreBeat *> from; // of each first-voice beat
    };

    // Every voice of a bar on one row of columns: a column at each onset
    // and end of any voice's note, each note struck on its onset's column
    // and tied on through the columns it still sounds over, so that each
    // keeps its onset, pitch and length. A string (a pitch, on a part
    // without tab) a note strikes ends the note sounding on it; two struck
    // at once keep the first voice's.
    void merge_voices(TimedBar &tb, const std::vector<std::vector<TimedBeat>> &voices) {
        struct Sound {
            Tick on, end;
            const TimedNote *note;
            const std::vector<Effect> *beat_effects; // on the first note of its beat
            size_t voice;
        };
        std::vector<Sound> sounds;
        std::vector<Tick> edges{0, tb.measure.length};
        for (size_t v = 0; v < voices.size(); v++)
            for (const TimedBeat &b : voices[v]) {
                if (v == 0) edges.push_back(b.offset); // its rests, lyrics and chords too
                for (size_t i = 0; i < b.notes.size(); i++)
                    sounds.push_back({b.offset, b.offset + b.ticks, &b.notes[i],
                                      i == 0 ? &b.effects : nullptr, v});
                if (!b.notes.empty()) {
                    edges.push_back(b.offset);
                    edges.push_back(b.offset + b.ticks);
                }
            }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // A first-voice beat's score beat, by its onset, for its lyric and chord.
        std::vector<std::pair<Tick, const ScoreBeat *>> first_from;
        for (size_t i = 0; i < voices[0].size() && i < tb.from.size(); i++)
            if (tb.from[i]) first_from.push_back({voices[0][i].offset, tb.from[i]});
        std::vector<TimedBeat> merged;
        std::vector<const ScoreBeat *> from;
        auto key = [&](const TimedNote &n) { return kind == Kind::NO_TAB ? n.fret : n.string; };
        for (size_t e = 0; e + 1 < edges.size(); e++) {
            const Tick at = edges[e], until = edges[e + 1];
            TimedBeat col{at, until - at, {}, {}, {}};
            std::vector<int> taken;
            // Struck notes first, then the ones sounding on.
            for (bool struck : {true, false})
                for (Sound &sd : sounds) {
                    if (sd.on > at || sd.end <= at || (sd.on == at) != struck) continue;
                    int k = key(*sd.note);
                    if (k < 0) { // no string or pitch: the columns count it
                        if (struck) col.notes.push_back(*sd.note);
                        continue;
                    }
                    if (std::find(taken.begin(), taken.end(), k) != taken.end()) {
                        if (struck) (sd.voice == 0 ? out.dropped : out.voices_left_out)++;
                        sd.end = at; // cut by the note struck on its string
                        continue;
                    }
                    taken.push_back(k);
                    TimedNote n = *sd.note;
                    if (!struck) {
                        n.tied = true;
                        n.let_ring = false;
                        n.effects.clear();
                    } else if (sd.beat_effects && !n.tied) {
                        n.effects.insert(n.effects.end(), sd.beat_effects->begin(),
                                         sd.beat_effects->end());
                    }
                    col.notes.push_back(std::move(n));
                }
            const ScoreBeat *score_beat = nullptr;
            for (auto [onset, b] : first_from)
                if (onset == at) score_beat = b;
            // A length no one value writes: tied pieces.
            std::vector<Duration> ds = pieces_of(until - at);
            Tick on = at;
            for (size_t k = 0; k < ds.size(); k++) {
                TimedBeat piece = col;
                piece.offset = on;
                piece.ticks = k + 1 == ds.size() ? until - on : ds[k].ticks();
                piece.duration = ds[k];
                if (k > 0)
                    for (TimedNote &n : piece.notes) {
                        n.tied = true;
                        n.let_ring = false;
                        n.effects.clear();
                    }
                merged.push_back(std::move(piece));
                from.push_back(k == 0 ? score_beat : nullptr);
                on += ds[k].ticks();
            }
        }
        tb.measure.beats = std::move(merged);
        tb.measure.second.clear();
        tb.from = std::move(from);
    }

    std::vector<TimedBar> timed_bars() {
        std::vector<TimedBar> bars;
        for (size_t m = 0; m < s.bars.size(); m++) {
            BarVoices v = bar_voices(tr, m);
            TimedBar tb;
            TimedMeasure &tm = tb.measure;
            tm.length = s.bars[m].length();
            if (v.first) tm.beats = timed_voice(*v.first, &tb.from, false);
            std::vector<std::vector<TimedBeat>> voices{tm.beats};
            if (v.second) voices.push_back(timed_voice(*v.second, nullptr, true));
            for (const auto *voice : v.others) voices.push_back(timed_voice(*voice, nullptr, true));
            // The first voice as columns and the second held under it keep
            // the bar when every second-voice onset finds its column; else
            // (and with further voices) every voice goes on one row.
            TimedMeasure plain{tm.length, 0, {}, {}, {}};
            if (voices.size() > 1)
                for (const TimedBeat &b : voices[1])
                    if (!b.notes.empty()) plain.second.push_back(b);
            plain.beats = tm.beats;
            bool merge = voices.size() > 2 || !timed_slots(plain).left_out.empty();
            if (merge && kind == Kind::DRUMS) {
                for (size_t k = 2; k < voices.size(); k++)
                    for (const TimedBeat &b : voices[k]) out.voices_left_out += (int)b.notes.size();
                merge = false;
            }
            if (merge) {
                merge_voices(tb, voices);
            } else {
                for (TimedBeat &b : plain.second) out.dropped += (int)b.notes.size(); // unless held
                tm.second = std::move(plain.second);
            }
            for (const TimedBeat &b : tm.beats) {
                tm.filled = std::max(tm.filled, b.offset + b.ticks);
                for (const TimedNote &n : b.notes) out.dropped += n.let_ring; // unless kept
            }
            for (size_t i = 0; i < tm.beats.size(); i++)
                if (tb.from[i] && !tb.from[i]->lyric.empty())
                    tm.syllables.push_back({tm.beats[i].offset, tb.from[i]->lyric});
            bars.push_back(std::move(tb));
        }
        return bars;
    }

    // Chord names inside a held note stand on the column sounding there.
    void bar_chords(size_t m, const TimedSlots &laid, size_t first) {
        if (m >= tr.bars.size() || laid.slots.empty()) return;
        for (const auto &[tick, name] : tr.bars[m].chords) {
            size_t k = 0;
            while (k + 1 < laid.slots.size() && laid.slots[k + 1].onset <= tick) k++;
            chord_at(first + k, name);
        }
    }

    void lay_timed() {
        std::vector<TimedBar> bars = timed_bars();
        if (kind == Kind::NO_TAB) return lay_timed_part(bars);
        std::vector<TimedMeasure> measures;
        for (TimedBar &b : bars) measures.push_back(std::move(b.measure));
        TimedCounts counts;
        std::vector<std::pair<size_t, const std::string *>> syllables;
        timed_columns(measures, kind == Kind::DRUMS, counts, cols, seventh, syllables,
                      [&](size_t c, const std::vector<Effect> &wanted) { marks(c, wanted); });
        out.dropped += counts.dropped;
        out.voices_left_out += counts.voices_left_out;
        out.long_measures += counts.long_measures;
        out.truncated = out.truncated || counts.truncated;
        for (auto [c, text] : syllables) lyric_at(c, *text);
        // Each bar's first column, and its beats' chord names.
        size_t first = 0, bars_laid = (size_t)std::count_if(
                              cols.begin(), cols.end(), [](const Column &c) { return c.is_bar(); });
        for (size_t m = 0; m < measures.size() && m < bars_laid; m++) {
            first_column.push_back(first);
            TimedSlots laid = timed_slots(measures[m]);
            for (size_t k = 0; k < laid.slots.size(); k++) {
                const TimedSlot &sl = laid.slots[k];
                if (sl.beat >= 0 && !sl.tail)
                    if (const ScoreBeat *b = bars[m].from[(size_t)sl.beat]; b && !b->chord.empty())
                        chord_at(first + k, b->chord);
            }
            bar_chords(m, laid, first);
            first += laid.slots.size() + 1;
        }
        seventh.resize(cols.size() * COLUMN_TEXT, ' ');
    }

    // A part without tab: its notes for the fingering (or on the staff),
    // the second voice's held.
    void lay_timed_part(const std::vector<TimedBar> &bars) {
        size_t m_index = 0;
        for (const TimedBar &tb : bars) {
            const TimedMeasure &m = tb.measure;
            TimedSlots laid = timed_slots(m);
            for (size_t i : laid.left_out) {
                out.voices_left_out += (int)m.second[i].notes.size();
                out.dropped -= (int)m.second[i].notes.size();
            }
            size_t first = cols.size();
            if (first + laid.slots.size() + 1 > (size_t)MAX_COLUMNS) {
                out.truncated = true;
                break;
            }
            if (m.filled > m.length) out.long_measures++;
            first_column.push_back(first);
            cols.resize(first + laid.slots.size(), blank_column());
            seventh.resize(cols.size() * COLUMN_TEXT, ' ');
            for (size_t k = 0; k < laid.slots.size(); k++) {
                const TimedSlot &sl = laid.slots[k];
                size_t c = first + k;
                cols[c].duration = sl.duration;
                if (sl.beat < 0) continue;
                const TimedBeat &beat = m.beats[(size_t)sl.beat];
                const ScoreBeat *from = tb.from[(size_t)sl.beat];
                if (from && !sl.tail) {
                    if (!from->chord.empty()) chord_at(c, from->chord);
                    if (!from->lyric.empty()) lyric_at(c, from->lyric);
                }
                std::vector<Effect> wanted;
                bool any = false;
                for (const TimedNote &n : beat.notes) {
                    bool tied = n.tied || sl.tail;
                    if (n.fret < 0 || n.fret > 127) {
                        if (!sl.tail) out.dropped++;
                        continue;
                    }
                    if (waits()) {
                        part_note(c, {n.fret, false, tied});
                    } else if (!tied) {
                        ScoreBeat one;
                        one.notes.push_back({});
                        one.notes[0].pitch = n.fret;
                        std::vector<Effect> none;
                        staff_beat(cols[c], one, none);
                    }
                    if (!tied) {
                        any = true;
                        for (Effect e : n.effects) wanted.push_back(e);
                    }
                }
                if (any && !sl.tail)
                    for (Effect e : beat.effects) wanted.push_back(e);
                if (!sl.tail) marks(c, wanted);
            }
            for (auto [k, i] : laid.held) {
                const TimedBeat &b = m.second[i];
                size_t c = first + k;
                bool any = false;
                for (const TimedNote &n : b.notes) {
                    if (n.fret < 0 || n.fret > 127 || !waits()) continue;
                    part_note(c, {n.fret, true, n.tied});
                    out.dropped--; // kept after all
                    any = true;
                }
                if (any) cols[c].hold = b.duration;
            }
            bar_chords(m_index, laid, first);
            m_index++;
            bar_column();
        }
        seventh.resize(cols.size() * COLUMN_TEXT, ' ');
    }

    // --- What every layout shares ----------------------------------------

    // What starts measure m stands on the bar before it (the first column
    // for the first measure); what ends it, on its own bar.
    void bar_marks() {
        int tempo = s.tempo, beats = s.bars[0].beats, beat_type = s.bars[0].beat_type;
        for (size_t m = 0; m < first_column.size(); m++) {
            const ScoreBar &bar = s.bars[m];
            size_t first = first_column[m];
            if (lead && (bar.repeat_open || bar.repeat_close || bar.endings)) out.repeats++;
            ColumnMarks &open = mark_at(m == 0 ? first : first - 1);
            open.repeat_open = open.repeat_open || bar.repeat_open;
            open.endings |= bar.endings;
            open.segno = open.segno || bar.segno;
            open.coda = open.coda || bar.coda;
            if (!bar.section.empty())
                open.section = clean_utf8(bar.section).substr(0, MARK_TEXT_BYTES);
            if (bar.tempo && bar.tempo != tempo && m > 0)
                open.tempo = std::clamp(bar.tempo, 20, 400);
            if (bar.tempo) tempo = bar.tempo;
            if (m > 0 && (bar.beats != beats || bar.beat_type != beat_type)) {
                open.beats = bar.beats;
                open.beat_type = bar.beat_type;
            }
            beats = bar.beats;
            beat_type = bar.beat_type;
            size_t end = m + 1 < first_column.size() ? first_column[m + 1] - 1 : cols.size() - 1;
            if (end >= cols.size() || !cols[end].is_bar()) continue;
            if (bar.repeat_close >= 2)
                mark_at(end).repeat_close = std::min(bar.repeat_close, REPEAT_MAX);
            if (bar.fine || bar.to_coda || bar.jump != Jump::NONE) {
                ColumnMarks &e = mark_at(end);
                e.fine = bar.fine;
                e.to_coda = bar.to_coda;
                e.jump = bar.jump;
            }
        }
    }

    void lay() {
        if (timed)
            lay_timed();
        else
            lay_grid();
        bar_marks();
        seventh.resize(cols.size() * COLUMN_TEXT, ' ');
        if (waits()) part.columns.resize(cols.size());
        // Each syllable from its beat's column on, where it stays a word of
        // its own: the cell before it and the cells it takes still blank.
        std::string lyric(cols.size() * COLUMN_TEXT, ' ');
        for (const auto &[c, text] : sung) {
            size_t pos = (size_t)word_start_index((int)c);
            bool fits = pos + text.size() <= lyric.size() && (pos == 0 || lyric[pos - 1] == ' ');
            for (size_t k = 0; fits && k < text.size(); k++) fits = lyric[pos + k] == ' ';
            if (!fits) {
                out.lyrics_unfit++;
                continue;
            }
            lyric.replace(pos, text.size(), text);
        }
        for (size_t c = 0; c < column_marks.size() && c < cols.size(); c++)
            if (!cols[c].set_marks(column_marks[c])) out.marks_full = true;
        for (size_t c = 0; c < cols.size(); c++) {
            memcpy(cols[c].seventh, seventh.data() + c * COLUMN_TEXT, COLUMN_TEXT);
            memcpy(cols[c].lyric, lyric.data() + c * COLUMN_TEXT, COLUMN_TEXT);
        }
        dest.insert(0, cols);
    }
};

// The instrument of a score's track as the song's track holds it.
void set_instrument(const Score &s, int t, Track &set) {
    const ScoreTrack &tr = s.tracks[(size_t)t];
    set.name = clean_utf8(tr.name);
    set.program = std::clamp(tr.program, 0, 127);
    set.percussion = tr.percussion;
    if (kind_of(tr) != Kind::TAB) return; // six strings: drums, or a part to be fingered
    set.tuning.count = (int)tr.tuning.size();
    for (size_t k = 0; k < tr.tuning.size(); k++) {
        int note = tr.tuning[k];
        if (note < LOWEST_OPEN_NOTE || note > HIGHEST_OPEN_NOTE)
            throw Bad{describe(s, t) + " tunes a string to " +
                      (note >= 0 && note < 128 ? note_name(note) : std::to_string(note)) +
                      ", outside B0 to E5"};
        set.tuning[(int)k] = (short)note;
    }
    if (tr.capo < 0 || tr.capo > CAPO_MAX)
        throw Bad{describe(s, t) + " has a capo at fret " + std::to_string(tr.capo) +
                  "; fretpad takes 0 to 12"};
    set.capo = tr.capo;
}

// ", 3 marks dropped" / ", 1 mark dropped".
std::string counted(int n, const char *one, const char *many, const char *what) {
    return ", " + std::to_string(n) + " " + (n == 1 ? one : many) + what;
}

} // namespace

ScoreImport score_song(const ScoreRead &read, const LEGEND *legend, const std::vector<int> &keep,
                       bool for_tab) {
    ScoreImport out;
    if (!read.ok) {
        out.error = read.error.empty() ? "the score could not be read" : read.error;
        return out;
    }
    const Score &s = read.score;
    std::vector<int> laid;
    std::vector<Track> tracks;
    try {
        if (s.bars.empty()) throw Bad{"no bars"};
        laid = chosen_tracks(s, keep, out);
        for (int t : laid) {
            tracks.emplace_back();
            set_instrument(s, t, tracks.back());
        }
    } catch (const Bad &bad) {
        ScoreImport refused;
        refused.error = bad.why;
        return refused;
    }
    out.track = laid[0];
    out.laid = laid;
    out.format = read.format;
    out.tracks = (int)s.tracks.size();
    out.kept_tracks = (int)laid.size();
    out.track_name = clean_utf8(s.tracks[(size_t)laid[0]].name);
    out.left = read.left;
    SongSettings &set = out.song.settings;
    set.title = clean_utf8(s.title);
    set.artist = clean_utf8(s.artist);
    int kept = std::clamp(s.tempo, 20, 400);
    if (kept != s.tempo)
        out.tempo_note = "tempo " + std::to_string(s.tempo) + " set to " + std::to_string(kept);
    set.tempo = kept;
    set.beats = s.bars[0].beats;
    set.beat_type = s.bars[0].beat_type;
    // One layout for the whole song: a grid where it keeps every track as
    // it is (the finest any needs), else each beat its own duration.
    int grid = 4, onsets = 4;
    bool timed = false;
    for (int t : laid) {
        const ScoreTrack &tr = s.tracks[(size_t)t];
        int exact = exact_grid(s, tr);
        if (!exact) timed = true;
        grid = std::max(grid, exact);
        onsets = std::max(onsets, onset_grid(s, tr));
    }
    set.grid = timed ? onsets : grid;
    out.rhythm = timed;
    for (size_t k = 0; k < laid.size(); k++) {
        const ScoreTrack &tr = s.tracks[(size_t)laid[k]];
        Kind kind = kind_of(tr);
        if (kind == Kind::DRUMS) out.percussion_tracks++;
        if (kind == Kind::NO_TAB && !for_tab) out.staff = true;
        Layer layer{s,      tr,       kind, legend, out, tracks[k], for_tab, timed,
                    k == 0, set.grid, {},   {},     {},  {},        {},      {}};
        layer.lay();
        if (layer.waits()) {
            layer.part.song_track = (int)k;
            out.parts.push_back(std::move(layer.part));
        }
    }
    out.dropped = std::max(out.dropped, 0);
    out.song.set_tracks(std::move(tracks));
    out.song.set_active(0);
    out.song.take_layout_changed();
    for (int t = 0; t < out.song.track_count(); t++) out.song.track(t).take_touched();
    out.ok = true;
    return out;
}

ScoreImport score_song(const ScoreRead &read, const LEGEND *legend, int track, bool for_tab) {
    if (read.ok && track == 0) try {
            track = first_track(read.score);
        } catch (const Bad &bad) {
            ScoreImport refused;
            refused.error = bad.why;
            return refused;
        }
    return score_song(read, legend, std::vector<int>{track}, for_tab);
}

std::vector<GuitarProTrack> score_tracks(const Score &score) {
    std::vector<GuitarProTrack> list;
    for (size_t t = 0; t < score.tracks.size(); t++) {
        const ScoreTrack &tr = score.tracks[t];
        list.push_back({(int)t + 1, clean_utf8(tr.name), (int)tr.tuning.size(), tr.percussion});
    }
    return list;
}

std::string score_summary(const ScoreImport &r) {
    std::string s;
    if (!r.format.empty()) s = r.format + ", ";
    if (r.kept_tracks > 1) {
        s += std::to_string(r.kept_tracks) + " tracks of " + std::to_string(r.tracks);
        if (r.percussion_tracks) s += counted(r.percussion_tracks, "drum track", "drum tracks", "");
        if (r.fingered)
            s += counted(r.fingered, "part", "parts", " fingered for the guitar (no tab in them)");
        else if (r.staff)
            s += ", parts without tab on the staff";
    } else {
        s += "track " + std::to_string(r.track + 1);
        if (!r.track_name.empty()) s += " \"" + r.track_name + "\"";
        if (r.tracks > 1) s += " of " + std::to_string(r.tracks);
        if (r.fingered)
            s += " fingered for the guitar (no tab in it)";
        else if (r.staff)
            s += " on the staff (no tab: the voicing search fingers it)";
    }
    s += ", grid 1/" + std::to_string(r.song.settings.grid);
    if (r.rhythm) s += ", durations as written";
    if (r.other_strings)
        s += counted(r.other_strings, "track", "tracks", " of other strings left out");
    if (r.voices_left_out)
        s += counted(r.voices_left_out, "note", "notes", " of further voices left out");
    if (r.graces_left_out)
        s += counted(r.graces_left_out, "grace note", "grace notes", " left out");
    if (r.dropped > 0) s += counted(r.dropped, "mark", "marks", " dropped");
    if (r.moved) s += counted(r.moved, "note", "notes", " moved by octaves");
    if (r.unplaced) s += counted(r.unplaced, "note", "notes", " left out (no string for them)");
    if (r.marks_full) s += ", marks past the most a song holds left out";
    if (r.lyrics_unfit) s += counted(r.lyrics_unfit, "syllable", "syllables", " left out");
    if (r.long_measures)
        s += counted(r.long_measures, "measure", "measures", " longer than its time");
    if (!r.tempo_note.empty()) s += ", " + r.tempo_note;
    if (!r.left.empty()) {
        s += ", not read:";
        for (size_t i = 0; i < r.left.size(); i++) s += (i ? ", " : " ") + r.left[i];
    }
    return s;
}
