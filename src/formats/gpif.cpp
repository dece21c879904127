// The GPIF document of Guitar Pro 6, 7 and 8 (score.gpif), read with
// libxml2 into a Score. The document is flat: master bars list a bar for
// every staff, bars list voices, voices beats, beats notes and a rhythm, all
// by id. Every id is looked up and checked, and the whole read is bounded,
// so a hostile file is refused with one line before any score is given back.
#include "formats/gpscore.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

constexpr int MAX_TRACKS = 256;
constexpr int MAX_STAVES = 4;      // a track's staves: a grand staff has two
constexpr int MAX_BARS = 20000;    // master bars
constexpr int MAX_VOICES = 4;      // a bar's voices, as Guitar Pro writes them
constexpr int MAX_ITEMS = 2000000; // beats and notes in the whole score: a few 100 MB at most
constexpr int MAX_BEAT_NOTES = 16;
constexpr size_t MAX_TEXT = 1 << 20;

struct Bad {
    std::string why;
};

const char *name_of(const xmlNode *n) {
    return (const char *)n->name;
}

// The children of `n` named `name`, elements only.
std::vector<xmlNode *> children(const xmlNode *n, const char *name) {
    std::vector<xmlNode *> out;
    if (!n) return out;
    for (xmlNode *c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && strcmp(name_of(c), name) == 0) out.push_back(c);
    return out;
}

xmlNode *child(const xmlNode *n, const char *name) {
    if (!n) return nullptr;
    for (xmlNode *c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && strcmp(name_of(c), name) == 0) return c;
    return nullptr;
}

// A path of child names: "Staves/Staff".
xmlNode *path(const xmlNode *n, std::initializer_list<const char *> names) {
    const xmlNode *at = n;
    for (const char *name : names) {
        at = child(at, name);
        if (!at) return nullptr;
    }
    return const_cast<xmlNode *>(at);
}

// The text and CDATA directly inside `n`, blanks at both ends trimmed.
// Entity references are not expanded: the document is refused if it
// declares any (see read_gpif).
std::string text(const xmlNode *n) {
    std::string s;
    if (!n) return s;
    for (xmlNode *c = n->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
            s += (const char *)c->content;
            if (s.size() > MAX_TEXT) throw Bad{"a text in the score is too long"};
        }
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

std::string attr(const xmlNode *n, const char *name) {
    if (!n) return "";
    xmlChar *v = xmlGetProp(n, (const xmlChar *)name);
    if (!v) return "";
    std::string s((const char *)v);
    xmlFree(v);
    return s;
}

// Whole numbers separated by blanks, each in [lo, hi], at most `max` of them.
std::vector<int> numbers(const std::string &s, long lo, long hi, size_t max, const char *what) {
    std::vector<int> out;
    const char *p = s.c_str();
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
        if (!*p) break;
        char *end;
        errno = 0;
        long v = strtol(p, &end, 10);
        if (end == p || errno || v < lo || v > hi || out.size() >= max)
            throw Bad{std::string("bad ") + what + " \"" + s.substr(0, 40) + "\""};
        out.push_back((int)v);
        p = end;
    }
    return out;
}

int number(const xmlNode *n, long lo, long hi, const char *what) {
    std::vector<int> v = numbers(text(n), lo, hi, 1, what);
    if (v.size() != 1) throw Bad{std::string("bad ") + what};
    return v[0];
}

bool flag(const std::string &s) {
    return s == "true" || s == "1";
}

// The Property elements of a Properties element, by name.
std::map<std::string, xmlNode *> properties(const xmlNode *props) {
    std::map<std::string, xmlNode *> out;
    for (xmlNode *p : children(props, "Property")) out.emplace(attr(p, "name"), p);
    return out;
}

// Elements of a top-level list ("Beats/Beat") by their id.
struct Table {
    const char *what;
    std::unordered_map<int, xmlNode *> by_id;
    void fill(const xmlNode *list, const char *element) {
        for (xmlNode *e : children(list, element)) {
            std::string id = attr(e, "id");
            std::vector<int> v = numbers(id, 0, 1L << 30, 1, what);
            if (v.size() != 1 || !by_id.emplace(v[0], e).second)
                throw Bad{std::string("bad or repeated ") + what + " id \"" + id.substr(0, 20) +
                          "\""};
        }
    }
    xmlNode *at(int id) const {
        auto it = by_id.find(id);
        if (it == by_id.end()) throw Bad{std::string("no ") + what + " " + std::to_string(id)};
        return it->second;
    }
};

Tick note_value(const std::string &v) {
    static const std::pair<const char *, Tick> values[] = {
        {"Long", 4 * 4 * TICKS_PER_QUARTER}, {"DoubleWhole", 2 * 4 * TICKS_PER_QUARTER},
        {"Whole", 4 * TICKS_PER_QUARTER},    {"Half", 2 * TICKS_PER_QUARTER},
        {"Quarter", TICKS_PER_QUARTER},      {"Eighth", TICKS_PER_QUARTER / 2},
        {"16th", TICKS_PER_QUARTER / 4},     {"32nd", TICKS_PER_QUARTER / 8},
        {"64th", TICKS_PER_QUARTER / 16},    {"128th", TICKS_PER_QUARTER / 32},
        {"256th", TICKS_PER_QUARTER / 64},
    };
    for (auto [name, ticks] : values)
        if (v == name) return ticks;
    throw Bad{"bad note value \"" + v.substr(0, 20) + "\""};
}

// The semitones above its string that a harmonic touched at `fret` sounds:
// the node lies a fraction 1 - 2^(-fret/12) along the string, at k/n for
// the n-th partial. 0 for no partial near it.
int harmonic_interval(double fret) {
    if (!std::isfinite(fret) || fret <= 0 || fret > 36) return 0;
    double d = 1 - std::pow(2.0, -fret / 12);
    for (int n = 2; n <= 24; n++)
        for (int k = 1; k < n; k++)
            if (std::fabs(d - (double)k / n) < 0.01) return (int)std::lround(12 * std::log2(n));
    return 0;
}

struct Reader {
    Score score;
    // What was read but not kept: its names for one and for more, counted.
    std::map<std::pair<std::string, std::string>, int> left;
    Table bars{"bar", {}}, voices{"voice", {}}, beats{"beat", {}}, notes{"note", {}},
        rhythms{"rhythm", {}};
    std::unordered_map<int, Tick> rhythm_ticks;
    long items = 0;

    void count(const char *one, const char *many, int n = 1) { left[{one, many}] += n; }

    Tick rhythm(int id) {
        if (auto it = rhythm_ticks.find(id); it != rhythm_ticks.end()) return it->second;
        xmlNode *r = rhythms.at(id);
        int64_t t = note_value(text(child(r, "NoteValue")));
        if (xmlNode *dot = child(r, "AugmentationDot")) {
            int dots = numbers(attr(dot, "count"), 0, 2, 1, "dot count").at(0);
            t = dots == 1 ? t * 3 / 2 : dots == 2 ? t * 7 / 4 : t;
        }
        if (xmlNode *tup = child(r, "PrimaryTuplet")) {
            int num = numbers(attr(tup, "num"), 1, 64, 1, "tuplet").at(0);
            int den = numbers(attr(tup, "den"), 1, 64, 1, "tuplet").at(0);
            t = (t * den + num / 2) / num;
        }
        if (child(r, "SecondaryTuplet")) count("nested tuplet", "nested tuplets");
        rhythm_ticks[id] = (Tick)t;
        return (Tick)t;
    }

    void read_info(const xmlNode *s) {
        score.title = text(child(s, "Title"));
        score.artist = text(child(s, "Artist"));
        if (score.title.size() > 200) score.title.resize(200);
        if (score.artist.size() > 200) score.artist.resize(200);
    }

    struct TrackInfo {
        int staves = 1;
        std::unordered_map<int, std::string> chords; // chord id -> name
        std::vector<std::string> lyric_lines;        // the track's lyrics, with offsets
        std::vector<int> lyric_bars;
    };
    std::vector<TrackInfo> info;

    void read_chords(const xmlNode *prop, TrackInfo &ti) {
        for (xmlNode *item : children(child(prop, "Items"), "Item")) {
            std::vector<int> id = numbers(attr(item, "id"), 0, 1L << 30, 1, "chord id");
            if (id.size() == 1) ti.chords[id[0]] = attr(item, "name").substr(0, 40);
        }
    }

    void read_track(const xmlNode *t, int index) {
        ScoreTrack tr;
        TrackInfo ti;
        std::string what = "track " + std::to_string(index + 1);
        tr.name = text(child(t, "Name")).substr(0, 100);
        // Guitar Pro 6 keeps the staff's properties on the track, 7 and 8 on
        // each staff.
        std::vector<xmlNode *> staves = children(child(t, "Staves"), "Staff");
        ti.staves = staves.empty() ? 1 : (int)staves.size();
        if (ti.staves > MAX_STAVES)
            throw Bad{what + " has " + std::to_string(ti.staves) + " staves"};
        xmlNode *props = staves.empty() ? child(t, "Properties") : child(staves[0], "Properties");
        auto p = properties(props);
        if (auto it = p.find("Tuning"); it != p.end()) {
            tr.tuning = numbers(text(child(it->second, "Pitches")), 0, 127, 16, "tuning");
            if (tr.tuning.size() < 4 || tr.tuning.size() > 8)
                throw Bad{what + " has " + std::to_string(tr.tuning.size()) +
                          " strings; 4 to 8 are read"};
        }
        if (auto it = p.find("CapoFret"); it != p.end())
            tr.capo = number(child(it->second, "Fret"), 0, 30, "capo");
        for (const char *name : {"ChordCollection", "DiagramCollection"}) {
            if (auto it = p.find(name); it != p.end()) read_chords(it->second, ti);
            if (!staves.empty()) {
                auto tp = properties(child(t, "Properties"));
                if (auto it2 = tp.find(name); it2 != tp.end()) read_chords(it2->second, ti);
            }
        }
        if (xmlNode *gm = child(t, "GeneralMidi")) {
            if (xmlNode *prog = child(gm, "Program")) tr.program = number(prog, 0, 127, "program");
            if (xmlNode *ch = child(gm, "PrimaryChannel"))
                tr.percussion = number(ch, 0, 64, "channel") == 9;
        }
        if (xmlNode *prog = path(t, {"Sounds", "Sound", "MIDI", "Program"}))
            tr.program = number(prog, 0, 127, "program");
        if (xmlNode *ch = path(t, {"MidiConnection", "PrimaryChannel"}))
            tr.percussion = number(ch, 0, 64, "channel") == 9;
        std::string kind = text(path(t, {"InstrumentSet", "Type"}));
        if (kind.empty()) kind = attr(child(t, "Instrument"), "ref");
        for (char &c : kind) c = (char)tolower((unsigned char)c);
        if (kind.find("drum") != std::string::npos || kind.find("percussion") != std::string::npos)
            tr.percussion = true;
        if (tr.percussion) tr.tuning.clear();
        for (xmlNode *line : children(child(t, "Lyrics"), "Line")) {
            std::string words = text(child(line, "Text"));
            if (words.empty()) continue;
            ti.lyric_lines.push_back(words);
            xmlNode *off = child(line, "Offset");
            ti.lyric_bars.push_back(off ? number(off, -1000000, 1000000, "lyrics offset") : 0);
        }
        score.tracks.push_back(std::move(tr));
        info.push_back(std::move(ti));
    }

    void read_master_bar(const xmlNode *mb, int index, std::vector<int> &bar_ids, size_t staves) {
        ScoreBar b;
        std::string what = "bar " + std::to_string(index + 1);
        std::string time = text(child(mb, "Time"));
        size_t slash = time.find('/');
        if (slash == std::string::npos) throw Bad{"bad time signature in " + what};
        std::vector<int> top = numbers(time.substr(0, slash), 1, 64, 1, "time signature");
        std::vector<int> bottom = numbers(time.substr(slash + 1), 1, 64, 1, "time signature");
        if (top.size() != 1 || bottom.size() != 1 || (bottom[0] & (bottom[0] - 1)))
            throw Bad{"bad time signature in " + what};
        b.beats = top[0];
        b.beat_type = bottom[0];
        if (xmlNode *rep = child(mb, "Repeat")) {
            b.repeat_open = flag(attr(rep, "start"));
            if (flag(attr(rep, "end"))) {
                std::vector<int> c = numbers(attr(rep, "count"), 0, 100, 1, "repeat count");
                b.repeat_close = std::max(2, c.empty() ? 2 : c[0]);
            }
        }
        if (xmlNode *alt = child(mb, "AlternateEndings"))
            for (int e : numbers(text(alt), 1, 32, 32, "alternate ending"))
                b.endings |= 1u << (e - 1);
        if (xmlNode *sec = child(mb, "Section")) {
            std::string letter = text(child(sec, "Letter")), words = text(child(sec, "Text"));
            b.section = (letter.empty() || words.empty()) ? letter + words : letter + " " + words;
            if (b.section.size() > 100) b.section.resize(100);
        }
        if (child(mb, "Directions")) count("direction (coda, segno)", "directions (coda, segno)");
        bar_ids = numbers(text(child(mb, "Bars")), -1, 1L << 30, staves + 1, "bar list");
        if (bar_ids.size() != staves)
            throw Bad{what + " lists " + std::to_string(bar_ids.size()) + " staves, not " +
                      std::to_string(staves)};
        score.bars.push_back(b);
    }

    ScoreNote read_note(int id, const ScoreTrack &tr, bool &hopo) {
        xmlNode *n = notes.at(id);
        ScoreNote note;
        auto p = properties(child(n, "Properties"));
        auto has = [&](const char *name) { return p.count(name) > 0; };
        auto value = [&](const char *name, const char *inner, long lo, long hi) {
            return number(child(p.at(name), inner), lo, hi, name);
        };
        if (has("String") && has("Fret") && !tr.tuning.empty()) {
            note.string = value("String", "String", 0, (long)tr.tuning.size() - 1);
            note.fret = value("Fret", "Fret", 0, 99);
        }
        if (has("Midi"))
            note.pitch = value("Midi", "Number", 0, 127);
        else if (note.string >= 0)
            note.pitch = std::min(127, tr.tuning[(size_t)note.string] + tr.capo + note.fret);
        if (xmlNode *tie = child(n, "Tie")) note.tie = flag(attr(tie, "destination"));
        if (has("Muted")) note.dead = true;
        if (child(n, "AntiAccent")) note.ghost = true;
        if (has("Bended")) {
            auto bend = [&](const char *name) {
                if (!has(name)) return 0.0;
                double v = atof(text(child(p.at(name), "Float")).c_str());
                return std::isfinite(v) ? v : 0.0;
            };
            double from = bend("BendOriginValue"), mid = bend("BendMiddleValue"),
                   to = bend("BendDestinationValue");
            double top = std::max({from, mid, to});
            if (from > 0 && to < from)
                note.effects.push_back(from > 0 && mid <= from ? PRE_BEND : RELEASE);
            else if (from > 0)
                note.effects.push_back(PRE_BEND);
            else
                note.effects.push_back(top <= 50 ? BEND_HALF : BEND_WHOLE);
        }
        if (has("Slide")) note.effects.push_back(SLIDE);
        if (has("HarmonicType")) {
            std::string h = text(child(p.at("HarmonicType"), "HType"));
            bool natural = h == "Natural";
            note.effects.push_back(natural ? NATURAL_HARMONIC : ARTIFICIAL_HARMONIC);
            double at =
                has("HarmonicFret") ? atof(text(child(p.at("HarmonicFret"), "HFret")).c_str()) : 12;
            int up = harmonic_interval(at);
            // What sounds: a natural harmonic over the open string, the
            // others over the fretted note.
            if (note.string >= 0 && up > 0 && !has("Midi")) {
                int base = tr.tuning[(size_t)note.string] + tr.capo + (natural ? 0 : note.fret);
                note.pitch = std::min(127, base + up);
            }
        }
        if (child(n, "Vibrato")) note.effects.push_back(VIBRATO);
        if (has("PalmMuted")) note.effects.push_back(PALM_MUTE);
        if (child(n, "Trill")) note.effects.push_back(TRILL);
        if (child(n, "LetRing")) note.let_ring = true;
        if (has("Tapped") || has("LeftHandTapped")) count("tap", "taps");
        if (child(n, "Accent")) count("accent", "accents");
        hopo = has("HopoOrigin");
        return note;
    }

    ScoreBeat read_beat(int id, const ScoreTrack &tr, const TrackInfo &ti, Tick start,
                        std::vector<char> &hopo) {
        xmlNode *b = beats.at(id);
        ScoreBeat beat;
        beat.start = start;
        xmlNode *r = child(b, "Rhythm");
        if (!r) throw Bad{"beat " + std::to_string(id) + " has no rhythm"};
        beat.length = rhythm(numbers(attr(r, "ref"), 0, 1L << 30, 1, "rhythm").at(0));
        if (xmlNode *g = child(b, "GraceNotes")) beat.grace = !text(g).empty();
        std::vector<int> ids =
            numbers(text(child(b, "Notes")), 0, 1L << 30, MAX_BEAT_NOTES, "note list");
        for (int nid : ids) {
            if (++items > MAX_ITEMS) throw Bad{"more notes than any score holds"};
            bool h = false;
            ScoreNote note = read_note(nid, tr, h);
            // A note of neither a pitch nor a string and fret sounds nothing.
            if (note.pitch < 0 && note.string < 0) {
                count("note without a pitch", "notes without a pitch");
                continue;
            }
            beat.notes.push_back(note);
            hopo.push_back(h);
        }
        if (xmlNode *lyr = child(b, "Lyrics")) {
            std::vector<xmlNode *> lines = children(lyr, "Line");
            if (!lines.empty()) beat.lyric = text(lines[0]).substr(0, 100);
            for (size_t i = 1; i < lines.size(); i++)
                if (!text(lines[i]).empty())
                    count("lyric of a further line", "lyrics of further lines");
        }
        if (xmlNode *ch = child(b, "Chord")) {
            std::vector<int> cid = numbers(text(ch), 0, 1L << 30, 1, "chord");
            if (cid.size() == 1)
                if (auto it = ti.chords.find(cid[0]); it != ti.chords.end())
                    beat.chord = it->second;
        }
        if (child(b, "Whammy") || properties(child(b, "Properties")).count("WhammyBar"))
            count("whammy bar", "whammy bars");
        if (child(b, "Tremolo")) count("tremolo picking", "tremolo picking");
        if (child(b, "FreeText")) count("text", "texts");
        return beat;
    }

    void read_bars(const std::vector<std::vector<int>> &bar_ids) {
        for (size_t t = 0; t < score.tracks.size(); t++)
            score.tracks[t].bars.resize(score.bars.size());
        for (size_t m = 0; m < score.bars.size(); m++) {
            size_t staff = 0;
            for (size_t t = 0; t < score.tracks.size(); t++) {
                ScoreTrack &tr = score.tracks[t];
                ScoreTrackBar &tb = tr.bars[m];
                for (int s = 0; s < info[t].staves; s++, staff++) {
                    int bid = bar_ids[m][staff];
                    if (bid < 0) continue;
                    xmlNode *bar = bars.at(bid);
                    std::vector<int> vids =
                        numbers(text(child(bar, "Voices")), -1, 1L << 30, MAX_VOICES, "voice list");
                    for (size_t v = 0; v < vids.size(); v++) {
                        size_t slot = (size_t)s * MAX_VOICES + v;
                        if (vids[v] < 0) continue;
                        if (tb.voices.size() <= slot) tb.voices.resize(slot + 1);
                        xmlNode *voice = voices.at(vids[v]);
                        Tick at = 0;
                        std::vector<int> bids =
                            numbers(text(child(voice, "Beats")), 0, 1L << 30, 4096, "beat list");
                        std::vector<ScoreBeat> &out = tb.voices[slot];
                        for (int beat_id : bids) {
                            if (++items > MAX_ITEMS) throw Bad{"more beats than any score holds"};
                            std::vector<char> hopo;
                            ScoreBeat beat = read_beat(beat_id, tr, info[t], at, hopo);
                            if (!beat.grace) at += beat.length;
                            if (at > 64 * 4 * TICKS_PER_QUARTER)
                                throw Bad{"bar " + std::to_string(m + 1) + " is far too long"};
                            for (size_t k = 0; k < hopo.size(); k++)
                                if (hopo[k]) legato.push_back({t, m, slot, out.size(), k});
                            out.push_back(std::move(beat));
                        }
                    }
                }
                while (!tb.voices.empty() && tb.voices.back().empty()) tb.voices.pop_back();
            }
        }
    }

    // A hammer-on or pull-off leads to the next note on its string in the
    // same voice: up is a hammer-on, down a pull-off.
    struct Legato {
        size_t track, bar, voice, beat, note;
    };
    std::vector<Legato> legato;
    void resolve_legato() {
        for (const Legato &l : legato) {
            ScoreTrack &tr = score.tracks[l.track];
            ScoreNote &from = tr.bars[l.bar].voices[l.voice][l.beat].notes[l.note];
            Effect e = HAMMER_ON;
            bool found = false;
            size_t bar = l.bar, beat = l.beat + 1;
            for (int steps = 0; !found && bar < tr.bars.size() && steps < 64; steps++) {
                if (l.voice < tr.bars[bar].voices.size()) {
                    const auto &v = tr.bars[bar].voices[l.voice];
                    for (; beat < v.size() && !found; beat++)
                        for (const ScoreNote &n : v[beat].notes)
                            if (n.string == from.string &&
                                (from.string >= 0 || n.pitch == from.pitch)) {
                                int a = from.string >= 0 ? from.fret : from.pitch;
                                int b = from.string >= 0 ? n.fret : n.pitch;
                                e = b < a ? PULL_OFF : HAMMER_ON;
                                found = true;
                                break;
                            }
                }
                bar++;
                beat = 0;
            }
            from.effects.push_back(e);
        }
    }

    // A track's lyrics are given to the beats that sound, one syllable a
    // beat, from the line's bar on, unless its beats have their own.
    void assign_track_lyrics() {
        for (size_t t = 0; t < score.tracks.size(); t++) {
            const TrackInfo &ti = info[t];
            // Lyrics "dispatched" to the beats are the same words again.
            bool on_beats = false;
            for (const ScoreTrackBar &tb : score.tracks[t].bars)
                for (const auto &voice : tb.voices)
                    for (const ScoreBeat &b : voice) on_beats |= !b.lyric.empty();
            if (on_beats) continue;
            for (size_t li = 0; li < ti.lyric_lines.size(); li++) {
                if (li > 0) {
                    count("lyric of a further line", "lyrics of further lines");
                    continue;
                }
                std::vector<std::string> syl;
                std::string cur;
                for (char c : ti.lyric_lines[li]) {
                    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                        if (!cur.empty()) syl.push_back(cur);
                        cur.clear();
                    } else if (c == '-') {
                        cur += c;
                        syl.push_back(cur);
                        cur.clear();
                    } else {
                        cur += c;
                    }
                }
                if (!cur.empty()) syl.push_back(cur);
                size_t next = 0;
                ScoreTrack &tr = score.tracks[t];
                int from = std::max(0, ti.lyric_bars[li]);
                for (size_t m = (size_t)from; m < tr.bars.size() && next < syl.size(); m++) {
                    if (tr.bars[m].voices.empty()) continue;
                    for (ScoreBeat &b : tr.bars[m].voices[0]) {
                        if (next == syl.size()) break;
                        if (b.notes.empty() || b.grace) continue;
                        b.lyric = syl[next++].substr(0, 100);
                    }
                }
                if (next < syl.size())
                    count("syllable past the last note", "syllables past the last note",
                          (int)(syl.size() - next));
            }
        }
    }

    void read_tempo(const xmlNode *master) {
        for (xmlNode *a : children(child(master, "Automations"), "Automation")) {
            if (text(child(a, "Type")) != "Tempo") continue;
            int bar = number(child(a, "Bar"), 0, 1L << 30, "tempo bar");
            std::string val = text(child(a, "Value"));
            // "120 2": beats a minute and the beat's value (1 eighth, 2
            // quarter, 3 dotted quarter, 4 half, 5 dotted half).
            double bpm = atof(val.c_str());
            int unit = 2;
            if (size_t sp = val.find(' '); sp != std::string::npos) unit = atoi(val.c_str() + sp);
            static const double per_quarter[] = {1, 0.5, 1, 1.5, 2, 3};
            if (unit >= 0 && unit <= 5) bpm *= per_quarter[unit];
            if (!std::isfinite(bpm) || bpm < 1 || bpm > 2000)
                throw Bad{"bad tempo \"" + val.substr(0, 20) + "\""};
            int q = (int)std::lround(bpm);
            if (bar >= (int)score.bars.size()) continue;
            if (score.bars[(size_t)bar].tempo && score.bars[(size_t)bar].tempo != q) {
                count("tempo change within a bar", "tempo changes within a bar");
                continue;
            }
            score.bars[(size_t)bar].tempo = q;
            if (bar == 0) score.tempo = q;
        }
    }

    void read(xmlNode *root) {
        if (!root || strcmp(name_of(root), "GPIF") != 0)
            throw Bad{"not a Guitar Pro score (no GPIF)"};
        read_info(child(root, "Score"));
        std::vector<xmlNode *> tracks = children(child(root, "Tracks"), "Track");
        if (tracks.empty()) throw Bad{"no tracks"};
        if (tracks.size() > MAX_TRACKS) throw Bad{"too many tracks"};
        for (size_t t = 0; t < tracks.size(); t++) read_track(tracks[t], (int)t);
        size_t staves = 0;
        for (const TrackInfo &ti : info) staves += (size_t)ti.staves;
        std::vector<xmlNode *> masters = children(child(root, "MasterBars"), "MasterBar");
        if (masters.empty()) throw Bad{"no bars"};
        if (masters.size() > MAX_BARS) throw Bad{"too many bars"};
        std::vector<std::vector<int>> bar_ids(masters.size());
        for (size_t m = 0; m < masters.size(); m++)
            read_master_bar(masters[m], (int)m, bar_ids[m], staves);
        bars.fill(child(root, "Bars"), "Bar");
        voices.fill(child(root, "Voices"), "Voice");
        beats.fill(child(root, "Beats"), "Beat");
        notes.fill(child(root, "Notes"), "Note");
        rhythms.fill(child(root, "Rhythms"), "Rhythm");
        read_tempo(child(root, "MasterTrack"));
        read_bars(bar_ids);
        resolve_legato();
        assign_track_lyrics();
    }
};

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};

} // namespace

ScoreRead read_gpif(const char *xml, size_t n, const std::string &format) {
    ScoreRead out;
    if (n > GPIF_LIMIT) {
        out.error = "its score is larger than any Guitar Pro file holds";
        return out;
    }
    // No network, no entity substitution, no DTD loading: the document is
    // data, never a reference to anything else.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(
        xml, (int)n, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        out.error = "its score is not well-formed XML";
        return out;
    }
    if (doc->intSubset || doc->extSubset) {
        out.error = "its score declares a document type, which Guitar Pro never writes";
        return out;
    }
    Reader r;
    try {
        r.read(xmlDocGetRootElement(doc.get()));
    } catch (const Bad &bad) {
        out.error = bad.why;
        return out;
    } catch (const std::out_of_range &) {
        out.error = "a damaged score";
        return out;
    }
    out.ok = true;
    out.score = std::move(r.score);
    out.format = format;
    if (format != "Guitar Pro 6") {
        xmlNode *v = child(xmlDocGetRootElement(doc.get()), "GPVersion");
        if (v && v->children && v->children->content && v->children->content[0] == '8')
            out.format = "Guitar Pro 8";
    }
    for (auto &[what, k] : r.left)
        out.left.push_back(std::to_string(k) + " " + (k == 1 ? what.first : what.second));
    return out;
}
