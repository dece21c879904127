// MusicXML export.
#include "formats/musicxml.h"

#include "formats/effects.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace {

bool has(const std::vector<int> &effects, int e) {
    return std::find(effects.begin(), effects.end(), e) != effects.end();
}

std::string escaped(const std::string &s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct Note {
    int string; // 0 = low E
    int fret;
};

// A mark's text as XML character data: its control characters blanks,
// each byte that starts no whole UTF-8 character a '?' (an XML reader
// refuses the file for one), the markup characters escaped.
std::string mark_text(const std::string &utf8) {
    std::string s = blank_controls(utf8), out;
    for (size_t i = 0; i < s.size();) {
        auto c = (unsigned char)s[i];
        size_t len = c < 0x80                ? 1
                     : c >= 0xC2 && c < 0xE0 ? 2
                     : c >= 0xE0 && c < 0xF0 ? 3
                     : c >= 0xF0 && c < 0xF5 ? 4
                                             : 0;
        bool whole = len > 0 && i + len <= s.size();
        for (size_t k = 1; whole && k < len; k++) whole = ((unsigned char)s[i + k] & 0xC0) == 0x80;
        if (whole && len == 3) {
            unsigned v = (c & 0x0Fu) << 12 | ((unsigned char)s[i + 1] & 0x3Fu) << 6;
            whole = v >= 0x800 && (v < 0xD800 || v > 0xDFFF);
        }
        if (whole && len == 4) {
            unsigned v = (c & 0x07u) << 18 | ((unsigned char)s[i + 1] & 0x3Fu) << 12;
            whole = v >= 0x10000 && v <= 0x10FFFF;
        }
        if (!whole) {
            out += '?';
            i++;
            continue;
        }
        out.append(s, i, len);
        i += len;
    }
    return escaped(out);
}

// A note name at the front of `s` from `at`: its letter and accidentals
// (#, b, and their signs in UTF-8), at most two. Returns the bytes it took,
// 0 for none.
size_t note_name_at(const std::string &s, size_t at, char &step, int &alter) {
    if (at >= s.size() || s[at] < 'A' || s[at] > 'G') return 0;
    step = s[at];
    alter = 0;
    size_t k = at + 1;
    while (alter > -2 && alter < 2) {
        if (s.compare(k, 1, "#") == 0) {
            alter++;
            k += 1;
        } else if (s.compare(k, 1, "b") == 0) {
            alter--;
            k += 1;
        } else if (s.compare(k, 3, "\xe2\x99\xaf") == 0) {
            alter++;
            k += 3;
        } else if (s.compare(k, 3, "\xe2\x99\xad") == 0) {
            alter--;
            k += 3;
        } else {
            break;
        }
    }
    return k - at;
}

// The MusicXML kind of a chord name's suffix ("m7b5": half-diminished):
// the suffixes chord books print, else a guess from how the suffix begins.
// The suffix itself goes in the kind's text, so a reader shows it as typed.
const char *chord_kind(const std::string &suffix) {
    static const std::pair<const char *, const char *> kinds[] = {
        {"", "major"},
        {"M", "major"},
        {"maj", "major"},
        {"m", "minor"},
        {"min", "minor"},
        {"-", "minor"},
        {"aug", "augmented"},
        {"+", "augmented"},
        {"dim", "diminished"},
        {"\xc2\xb0", "diminished"},
        {"7", "dominant"},
        {"maj7", "major-seventh"},
        {"M7", "major-seventh"},
        {"m7", "minor-seventh"},
        {"min7", "minor-seventh"},
        {"-7", "minor-seventh"},
        {"dim7", "diminished-seventh"},
        {"\xc2\xb0"
         "7",
         "diminished-seventh"},
        {"aug7", "augmented-seventh"},
        {"+7", "augmented-seventh"},
        {"7#5", "augmented-seventh"},
        {"m7b5", "half-diminished"},
        {"m7-5", "half-diminished"},
        {"\xc3\xb8", "half-diminished"},
        {"\xc3\xb8"
         "7",
         "half-diminished"},
        {"m(maj7)", "major-minor"},
        {"mMaj7", "major-minor"},
        {"mM7", "major-minor"},
        {"6", "major-sixth"},
        {"m6", "minor-sixth"},
        {"9", "dominant-ninth"},
        {"maj9", "major-ninth"},
        {"m9", "minor-ninth"},
        {"11", "dominant-11th"},
        {"maj11", "major-11th"},
        {"m11", "minor-11th"},
        {"13", "dominant-13th"},
        {"maj13", "major-13th"},
        {"m13", "minor-13th"},
        {"sus2", "suspended-second"},
        {"sus4", "suspended-fourth"},
        {"sus", "suspended-fourth"},
        {"5", "power"},
    };
    for (const auto &[text, kind] : kinds)
        if (suffix == text) return kind;
    // The quality it begins with, then the extension after it (7, 9, 11,
    // 13): "maj9#11" a major ninth, "m11b5" a minor 11th.
    auto starts = [&](const char *p) { return suffix.rfind(p, 0) == 0; };
    auto extension = [&](size_t at) {
        for (const char *e : {"13", "11", "9", "7", "6"})
            if (suffix.compare(at, strlen(e), e) == 0) return std::string(e);
        return std::string();
    };
    if (starts("maj") || starts("M")) {
        std::string e = extension(starts("maj") ? 3 : 1);
        return e == "13"   ? "major-13th"
               : e == "11" ? "major-11th"
               : e == "9"  ? "major-ninth"
               : e == "7"  ? "major-seventh"
                           : "major";
    }
    if (starts("dim") || starts("\xc2\xb0"))
        return extension(starts("dim") ? 3 : 2) == "7" ? "diminished-seventh" : "diminished";
    if (starts("aug") || starts("+"))
        return extension(starts("aug") ? 3 : 1).empty() ? "augmented" : "augmented-seventh";
    if (starts("m") || starts("-")) {
        std::string e = extension(starts("min") ? 3 : 1);
        return e == "13"   ? "minor-13th"
               : e == "11" ? "minor-11th"
               : e == "9"  ? "minor-ninth"
               : e == "7"  ? "minor-seventh"
               : e == "6"  ? "minor-sixth"
                           : "minor";
    }
    if (starts("sus2")) return "suspended-second";
    if (starts("sus")) return "suspended-fourth";
    std::string e = extension(0);
    if (!e.empty())
        return e == "13"   ? "dominant-13th"
               : e == "11" ? "dominant-11th"
               : e == "9"  ? "dominant-ninth"
               : e == "7"  ? "dominant"
                           : "major-sixth";
    if (starts("5")) return "power";
    return "major"; // add9, (b9) ...: a major triad with what the text says
}

// A chord name as a <harmony>: its root, kind (the suffix as its text) and
// a bass after a slash; `frame` goes in after them. A name that starts
// with no note ("N.C.") is kept as the kind's text over an unprinted root.
std::string harmony_xml(const std::string &name, const std::string &frame) {
    auto alter_xml = [](const char *tag, int alter) {
        return alter ? std::string("<") + tag + ">" + std::to_string(alter) + "</" + tag + ">"
                     : std::string();
    };
    std::string out =
        std::string("      <harmony") + (frame.empty() ? "" : " print-frame=\"yes\"") + ">\n";
    char step = 'C', bass_step = 'C';
    int alter = 0, bass_alter = 0;
    size_t root = note_name_at(name, 0, step, alter);
    if (!root) {
        out += "        <root><root-step text=\"\">C</root-step></root>\n"
               "        <kind text=\"" +
               mark_text(name) + "\">none</kind>\n";
    } else {
        // The bass: a note name alone after the last slash ("G/B", not "C6/9").
        size_t end = name.size();
        size_t slash = name.rfind('/');
        bool bass = false;
        if (slash != std::string::npos && slash >= root) {
            size_t n = note_name_at(name, slash + 1, bass_step, bass_alter);
            if (n && slash + 1 + n == name.size()) {
                bass = true;
                end = slash;
            }
        }
        std::string suffix = name.substr(root, end - root);
        out += std::string("        <root><root-step>") + step + "</root-step>" +
               alter_xml("root-alter", alter) + "</root>\n        <kind text=\"" +
               mark_text(suffix) + "\">" + chord_kind(suffix) + "</kind>\n";
        if (bass)
            out += std::string("        <bass><bass-step>") + bass_step + "</bass-step>" +
                   alter_xml("bass-alter", bass_alter) + "</bass>\n";
    }
    out += frame;
    out += "      </harmony>\n";
    return out;
}

// A chord diagram of the notes a track's column frets: its strings (1 the
// highest, as MusicXML counts them), the frets shown from the lowest one
// pressed (four at least), each string's fret, 0 an open one. Empty with
// no fretted note.
std::string frame_xml(const Track &t, const Column &col) {
    if (t.percussion) return "";
    int lo = 0, hi = 0;
    std::string notes;
    for (int s = t.strings() - 1; s >= 0; s--) {
        short f = col.fret(s);
        if (!is_fret(f)) continue;
        notes += "          <frame-note><string>" + std::to_string(t.strings() - s) +
                 "</string><fret>" + std::to_string(f) + "</fret></frame-note>\n";
        if (f > 0) lo = lo ? std::min(lo, (int)f) : f;
        hi = std::max(hi, (int)f);
    }
    if (notes.empty()) return "";
    if (hi <= 4 || lo == 0) lo = 1;
    std::string out = "        <frame>\n          <frame-strings>" + std::to_string(t.strings()) +
                      "</frame-strings>\n          <frame-frets>" +
                      std::to_string(std::max(4, hi - lo + 1)) + "</frame-frets>\n";
    if (lo > 1) out += "          <first-fret>" + std::to_string(lo) + "</first-fret>\n";
    return out + notes + "        </frame>\n";
}

// "1, 2, 4": the ending numbers as MusicXML lists them.
std::string ending_numbers(uint32_t endings) {
    std::string out;
    for (int i = 0; i < ENDING_MAX; i++)
        if (endings >> i & 1) out += (out.empty() ? "" : ", ") + std::to_string(i + 1);
    return out;
}

// A direction over the staff: its types, then the sound it makes.
std::string direction_xml(const std::string &types, const std::string &sound) {
    return "      <direction placement=\"above\">\n" + types +
           (sound.empty() ? "" : "        <sound " + sound + "/>\n") + "      </direction>\n";
}

std::string words_xml(const std::string &text) {
    return "        <direction-type><words>" + mark_text(text) + "</words></direction-type>\n";
}

// A section name shorter than this is a rehearsal mark (boxed, "Verse");
// a longer text a plain instruction over the staff.
constexpr size_t REHEARSAL_BYTES = 24;

// The notes of column c on the track's strings (a drum track: its drums,
// each note's "fret" the drum's MIDI note).
std::vector<Note> column_notes(const Song &song, int c) {
    std::vector<Note> notes;
    const Column &col = song.at(c);
    const Track &t = song.track();
    for (int s = 0; s < t.strings(); s++)
        if (cell_sounds(t, col, s))
            notes.push_back({s, t.percussion ? cell_drum(col.fret(s)) : col.fret(s)});
    return notes;
}

// The letter and octave a drum's note stands on: its natural name below it.
void put_unpitched(std::string &out, int midi) {
    static const char *steps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    out += "        <unpitched><display-step>";
    out += steps[midi % 12];
    out += "</display-step><display-octave>" + std::to_string(midi / 12 - 1) +
           "</display-octave></unpitched>\n";
}

void put_pitch(std::string &out, int midi) {
    static const char *steps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static const int alters[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    out += "        <pitch><step>";
    out += steps[midi % 12];
    out += "</step>";
    if (alters[midi % 12]) out += "<alter>1</alter>";
    out += "<octave>" + std::to_string(midi / 12 - 1) + "</octave></pitch>\n";
}

const char *const TYPE_NAMES[] = {"whole", "half", "quarter", "eighth", "16th", "32nd", "64th"};

// The longest value (whole .. 64th) no longer than `len` divisions at
// `div` a quarter, as an index of TYPE_NAMES.
int type_index(long len, long div) {
    int k = 0;
    while (k < 6 && (4 * div >> k) > len) k++;
    return k;
}

// A length of `len` divisions as the notes that write it, longest first:
// each a plain or dotted value up to a whole note (divisions, dotted).
// What no value down to a 64th makes is one last piece of the rest.
std::vector<std::pair<long, bool>> note_pieces(long len, long div) {
    std::vector<std::pair<long, bool>> pieces;
    while (len > 0) {
        int k = type_index(len, div);
        long v = 4 * div >> k;
        bool whole = (4 * div) % (1L << k) == 0 && v > 0;
        if (!whole) {
            pieces.push_back({len, false});
            break;
        }
        bool half_whole = v % 2 == 0 && k < 6;
        if (half_whole && len >= v + v / 2) {
            pieces.push_back({v + v / 2, true});
            len -= v + v / 2;
        } else {
            pieces.push_back({v, false});
            len -= v;
        }
    }
    return pieces;
}

// What a note is written as: its value, dots and tuplet.
struct Written {
    long len; // divisions
    int type; // TYPE_NAMES index
    int dots = 0;
    int tuplet_n = 1, tuplet_d = 1;
};

struct Writer {
    Writer(const Song &s, const TabSound &t) : song(s), sound(t) {}
    const Song &song; // one track
    const TabSound &sound;
    std::string out;
    std::string part_id = "P1";
    bool with_tempo = true; // the first part states the tempo
    int measure = 0;
    long beats = 0; // the measure length in force, in divisions
    int grid = 8;   // a column is 1/grid of a whole note
    long div = 2;   // divisions a quarter: a grid column, and every duration, a whole number
    long full = 0;  // divisions of a measure of the time in force
    int sig_beats = 4, sig_type = 4;
    std::string time_written; // the last <time> written

    void attributes(long length, int tempo) {
        bool first = measure == 1;
        std::string time;
        if (length == full) {
            time = "        <time><beats>" + std::to_string(sig_beats) + "</beats><beat-type>" +
                   std::to_string(sig_type) + "</beat-type></time>\n";
        } else {
            // In grid columns, or the finest value that counts it.
            int type = grid;
            while (type < 64 && (length * type) % (4 * div) != 0) type *= 2;
            time = "        <time><beats>" +
                   std::to_string(std::max(1L, (length * type + 2 * div) / (4 * div))) +
                   "</beats><beat-type>" + std::to_string(type) + "</beat-type></time>\n";
        }
        // A time change of the song's marks may keep the measure's length
        // (6/8 after 3/4): the time is written again when it differs.
        if (!first && length == beats && time == time_written) return;
        beats = length;
        time_written = time;
        out += "      <attributes>\n";
        if (first)
            out += "        <divisions>" + std::to_string(div) +
                   "</divisions>\n        <key><fifths>0</fifths></key>\n";
        out += time;
        const Instrument &set = song.track();
        if (first && set.percussion) {
            out += "        <clef><sign>percussion</sign></clef>\n";
        } else if (first) {
            out += "        <clef><sign>TAB</sign><line>5</line></clef>\n"
                   "        <staff-details>\n          <staff-lines>" +
                   std::to_string(set.strings()) + "</staff-lines>\n";
            // Line 1, the lowest, is the low string.
            for (int l = 0; l < set.strings(); l++) {
                int note = set.tuning[l];
                std::string name = note_name(note);
                out += "          <staff-tuning line=\"" + std::to_string(l + 1) +
                       "\"><tuning-step>" + name[0] + "</tuning-step>";
                if (name[1] == '#') out += "<tuning-alter>1</tuning-alter>";
                out += "<tuning-octave>" + std::to_string(note / 12 - 1) +
                       "</tuning-octave></staff-tuning>\n";
            }
            if (set.capo) out += "          <capo>" + std::to_string(set.capo) + "</capo>\n";
            out += "        </staff-details>\n";
        }
        out += "      </attributes>\n";
        if (first && with_tempo)
            out += "      <direction placement=\"above\">\n        <direction-type><metronome>"
                   "<beat-unit>quarter</beat-unit><per-minute>" +
                   std::to_string(tempo) +
                   "</per-minute></metronome></direction-type>\n        <sound tempo=\"" +
                   std::to_string(tempo) + "\"/>\n      </direction>\n";
    }

    void put_value(const Written &w) {
        out += "        <type>" + std::string(TYPE_NAMES[w.type]) + "</type>\n";
        for (int d = 0; d < w.dots; d++) out += "        <dot/>\n";
        if (w.tuplet_n != w.tuplet_d)
            out += "        <time-modification><actual-notes>" + std::to_string(w.tuplet_n) +
                   "</actual-notes><normal-notes>" + std::to_string(w.tuplet_d) +
                   "</normal-notes></time-modification>\n";
    }

    // A rest of one step.
    void rest(const Written &w, int voice, const std::string &lyric) {
        out += "      <note>\n        <rest/>\n        <duration>" + std::to_string(w.len) +
               "</duration>\n        <voice>" + std::to_string(voice) + "</voice>\n";
        put_value(w);
        put_lyric(lyric);
        out += "      </note>\n";
    }

    // The notes of `strings` of column c as a chord, as `w` writes it. A
    // string of `tie_stop` goes on from the note before, one of `tie_start`
    // on to the next.
    void chord(int c, const std::vector<Note> &notes, const Written &w, int voice,
               unsigned tie_stop, unsigned tie_start, const std::string &lyric,
               const std::vector<int> &effects, int link_in, int link_out) {
        const Track &t = song.track();
        for (size_t i = 0; i < notes.size(); i++) {
            const Note &n = notes[i];
            bool stop = tie_stop >> n.string & 1, start = tie_start >> n.string & 1;
            out += "      <note>\n";
            if (i) out += "        <chord/>\n";
            // What sounds: a harmonic's own pitch; the fret stays as written.
            if (t.percussion)
                put_unpitched(out, n.fret);
            else
                put_pitch(out, fret_midi_note(t, n.string, n.fret, sound.harmonic(c)));
            out += "        <duration>" + std::to_string(w.len) + "</duration>\n";
            if (stop) out += "        <tie type=\"stop\"/>\n";
            if (start) out += "        <tie type=\"start\"/>\n";
            if (t.percussion)
                out += "        <instrument id=\"" + part_id + "-I" + std::to_string(n.fret + 1) +
                       "\"/>\n";
            out += "        <voice>" + std::to_string(voice) + "</voice>\n";
            put_value(w);
            if (has(effects, PERCUSSIVE))
                out += "        <notehead>x</notehead>\n";
            else if (has(effects, GHOST))
                out += "        <notehead parentheses=\"yes\">normal</notehead>\n";
            out += "        <notations>\n";
            if (stop) out += "          <tied type=\"stop\"/>\n";
            if (start) out += "          <tied type=\"start\"/>\n";
            bool ring = song.at(c).ring >> n.string & 1;
            if (has(effects, LET_RING) || ring) out += "          <tied type=\"let-ring\"/>\n";
            if (i == 0) put_link(link_in, "stop");
            if (i == 0) put_link(link_out, "start");
            out += "          <technical>\n";
            if (i == 0) put_link_technical(link_in, "stop");
            if (i == 0) put_link_technical(link_out, "start");
            for (int e : effects) put_technical(e);
            if (!t.percussion)
                out += "            <string>" + std::to_string(t.strings() - n.string) +
                       "</string>\n            <fret>" + std::to_string(n.fret) + "</fret>\n";
            out += "          </technical>\n";
            if (has(effects, TRILL) || has(effects, VIBRATO)) {
                out += "          <ornaments>";
                if (has(effects, TRILL)) out += "<trill-mark/>";
                if (has(effects, VIBRATO))
                    out += "<wavy-line type=\"start\"/><wavy-line type=\"stop\"/>";
                out += "</ornaments>\n";
            }
            out += "        </notations>\n";
            if (i == 0) put_lyric(lyric);
            if (has(effects, PALM_MUTE)) out += "        <play><mute>palm</mute></play>\n";
            out += "      </note>\n";
        }
    }

    void put_link(int effect, const char *type) {
        if (effect == SLIDE)
            out += std::string("          <slide type=\"") + type + "\" line-type=\"solid\"/>\n";
    }

    void put_link_technical(int effect, const char *type) {
        const char *name = effect == HAMMER_ON  ? "hammer-on"
                           : effect == PULL_OFF ? "pull-off"
                                                : nullptr;
        if (!name) return;
        bool start = strcmp(type, "start") == 0;
        out += std::string("            <") + name + " type=\"" + type + "\"";
        out += start ? std::string(">") + (effect == HAMMER_ON ? "H" : "P") + "</" + name + ">\n"
                     : "/>\n";
    }

    void put_technical(int effect) {
        switch (effect) {
        case BEND_HALF:
            out += "            <bend><bend-alter>1</bend-alter></bend>\n";
            break;
        case BEND_WHOLE:
        case UNISON_BEND:
            out += "            <bend><bend-alter>2</bend-alter></bend>\n";
            break;
        case PRE_BEND:
            out += "            <bend><bend-alter>2</bend-alter><pre-bend/></bend>\n";
            break;
        case RELEASE:
            out += "            <bend><bend-alter>-2</bend-alter><release/></bend>\n";
            break;
        case NATURAL_HARMONIC:
            out += "            <harmonic><natural/></harmonic>\n";
            break;
        case ARTIFICIAL_HARMONIC:
            out += "            <harmonic><artificial/></harmonic>\n";
            break;
        default:
            break;
        }
    }

    void put_lyric(const std::string &lyric) {
        if (lyric.empty()) return;
        out += "        <lyric number=\"1\">" + lyric + "</lyric>\n";
    }
};

} // namespace

std::string musicxml_unwritten_message(int n) {
    return std::to_string(n) + (n == 1 ? " 7th-line word" : " 7th-line words") +
           " left out: MusicXML has no mark for it here";
}

namespace {

// What a part is written with besides its track: the song whose bars
// hold the structure (every part writes its repeats and endings, the first
// its directions), and whether chord names get their diagrams.
struct PartOptions {
    const Song *whole = nullptr;
    int track = 0;           // the part's track of the whole song
    bool structured = false; // the song holds marks
    bool diagrams = false;
};

// The part of a one-track song, columns first..last (the track holds them
// all), appended to `into`; how many 7th-line words it could not write.
int write_part(const Song &song, const LEGEND *legend, int tempo, int first, int last,
               const std::string &id, bool with_tempo, const PartOptions &opt, std::string &into) {
    // The 7th line's effects (and the words that make none) and what each
    // column sounds.
    TabSound sound(song, legend, first, last);
    int unwritten = sound.unwritten();
    Writer x(song, sound);
    x.part_id = id;
    x.with_tempo = with_tempo;
    x.grid = song_grid(song);
    const SongSettings &settings = song.settings;
    // The rhythm is the plan's: a column's notes last their duration, or
    // through the empty columns after them, tied on where a measure cut
    // falls inside them.
    NotePlan plan = note_plan(song, first, last, [&](int c) { return sound.notes(c); });
    const size_t steps = plan.steps.size();
    // Each step's exact start, and the plan's end.
    std::vector<TickSpan> at(steps + 1);
    for (size_t k = 0; k < steps; k++) {
        at[k + 1] = at[k];
        at[k + 1] += column_span(song, plan.steps[k]);
    }
    // Divisions of a quarter that make a grid column and every duration
    // written a whole number; past a whole note's ticks, ticks rounded.
    x.div = x.grid / 4 > 0 ? x.grid / 4 : 1;
    auto need = [&](const Duration &d) {
        TickSpan q = d.span();
        int64_t den = q.den * TICKS_PER_QUARTER;
        x.div = std::lcm((int64_t)x.div, den / std::gcd(q.num, den));
    };
    for (int c : plan.steps) {
        const Column &col = song.at(c);
        if (col.duration.is_set()) need(col.duration);
        if (col.held && col.hold.is_set()) need(col.hold);
        if (x.div > TICKS_PER_WHOLE) break;
    }
    if (x.div > TICKS_PER_WHOLE) x.div = TICKS_PER_QUARTER;
    auto to_div = [&](const TickSpan &t) -> long {
        int64_t den = t.den * TICKS_PER_QUARTER;
        return (long)((2 * t.num * x.div + den) / (2 * den));
    };
    const long column_div = 4 * x.div / x.grid;
    // A measure of the song's time signature; one no whole number of grid
    // columns makes is cut as 4/4.
    long full_columns = x.grid * MUSICXML_MEASURE_COLUMNS / 8;
    if (settings.beats > 0 && settings.beat_type > 0 &&
        settings.beats * x.grid % settings.beat_type == 0 &&
        settings.beats * x.grid / settings.beat_type > 0) {
        full_columns = settings.beats * x.grid / settings.beat_type;
        x.sig_beats = settings.beats;
        x.sig_type = settings.beat_type;
    }
    x.full = full_columns * column_div;

    // The structure between step k-1 and step k (marks[steps]: after the
    // last), from the song's bars.
    std::vector<ColumnMarks> marks(opt.structured ? steps + 1 : 0);
    for (size_t k = 0; k < marks.size(); k++)
        marks[k] = marks_between(*opt.whole, opt.track, k == 0 ? first : plan.steps[k - 1] + 1,
                                 k == steps ? last : plan.steps[k]);
    static const ColumnMarks no_marks;
    auto marks_at = [&](size_t k) -> const ColumnMarks & {
        return k < marks.size() ? marks[k] : no_marks;
    };
    auto time_fits = [&](const ColumnMarks &m) {
        return m.beats > 0 && m.beat_type > 0 && m.beats * x.grid % m.beat_type == 0 &&
               m.beats * x.grid / m.beat_type > 0;
    };

    // The measures, as runs of the plan's steps: between bars and marks,
    // cut to full measures of the time in force where no bar comes. Frets
    // typed into a bar's column start the measure after it.
    struct Run {
        size_t first, end; // steps
        long full;         // the time in force: its measure in divisions, its signature
        int beats, beat_type;
    };
    std::vector<Run> measures;
    Run time{0, 0, x.full, x.sig_beats, x.sig_type};
    for (size_t k = 0; k < steps; k++) {
        const ColumnMarks &m = marks_at(k);
        bool cut = measures.empty() || plan.bar_before[k] || m.structure() ||
                   to_div(at[k]) - to_div(at[measures.back().first]) >= time.full;
        if (cut) {
            if (time_fits(m)) {
                time.full = m.beats * x.grid / m.beat_type * column_div;
                time.beats = m.beats;
                time.beat_type = m.beat_type;
            }
            time.first = time.end = k;
            measures.push_back(time);
        }
        measures.back().end = k + 1;
    }

    // Lyric words and 7th-line symbols go to the note column they stand
    // over, or the nearest one; with no note at all, to the nearest column
    // written.
    auto has_note = [&](int c) { return column_has_note(song, c); };
    auto owner = [&](int start) {
        int c = word_owner(start, first, last, has_note);
        return c >= 0 ? c : word_owner(start, first, last, [&](int k) {
            return column_takes_time(song, k);
        });
    };
    // Each column's lyric as the inside of its <lyric>: a word ending in '-'
    // is a syllable the next word goes on (a hyphen standing alone joins
    // the syllables either side of it), and the words of one note are
    // joined by an elision.
    struct Syllable {
        int column;
        std::string text;
        bool continues;
    };
    std::vector<Syllable> syllables;
    for (const TextWord &w : text_words(song, true, first, last)) {
        int c = owner(w.start);
        if (c < 0) continue;
        std::string t = blank_controls(page_text_utf8(w.text));
        size_t a = t.find_first_not_of('-');
        if (a == std::string::npos || a > 0) {
            if (!syllables.empty()) syllables.back().continues = true;
            if (a == std::string::npos) continue;
        }
        size_t b = t.find_last_not_of('-');
        syllables.push_back({c, t.substr(a, b - a + 1), b + 1 < t.size()});
    }
    std::vector<std::string> lyrics((size_t)song.size());
    bool in_word = false;
    for (const Syllable &y : syllables) {
        const char *syllabic =
            in_word ? (y.continues ? "middle" : "end") : (y.continues ? "begin" : "single");
        in_word = y.continues;
        std::string &to = lyrics[(size_t)y.column];
        if (!to.empty()) to += "<elision> </elision>";
        to += std::string("<syllabic>") + syllabic + "</syllabic><text>" + escaped(y.text) +
              "</text>";
    }
    auto effect = [&](int c) -> const std::vector<int> & { return sound.effects(c); };
    // A hammer-on, pull-off or slide marked on a column leads into it from
    // the note column before it; on a note with none before it, on to the
    // next one.
    std::vector<int> link_out((size_t)song.size(), NO_EFFECT),
        link_in((size_t)song.size(), NO_EFFECT);
    std::vector<int> order;
    order = plan.steps;
    for (size_t k = 0; k < order.size(); k++) {
        int c = order[k];
        for (int e : effect(c)) {
            if (e != HAMMER_ON && e != PULL_OFF && e != SLIDE) continue;
            bool before = k > 0 && has_note(order[k - 1]);
            bool after = k + 1 < order.size() && has_note(order[k + 1]);
            if (before) {
                link_out[order[k - 1]] = e;
                link_in[c] = e;
            } else if (after) {
                link_out[c] = e;
                link_in[order[k + 1]] = e;
            } else {
                unwritten++;
            }
        }
    }

    x.out = "  <part id=\"" + id + "\">\n";
    // The whole score in one allocation: a growing string touches fresh
    // pages at every doubling. About 330 bytes a note, 120 a rest, 60 an
    // effect, a lyric and its tags, a measure's head and time.
    size_t estimate = 2048 + measures.size() * 160;
    for (int c : order) {
        size_t notes = column_notes(song, c).size();
        estimate += notes ? notes * (330 + 60 * effect(c).size()) : 120;
        if (!lyrics[c].empty()) estimate += lyrics[c].size() + 40;
    }
    x.out.reserve(estimate);
    if (measures.empty()) {
        // An empty song still makes a score: one measure of one rest.
        x.measure = 1;
        x.out += "    <measure number=\"1\">\n";
        x.attributes(column_div, tempo);
        x.out += "      <note><rest/><duration>" + std::to_string(column_div) +
                 "</duration><voice>1</voice><type>" +
                 std::string(TYPE_NAMES[type_index(column_div, x.div)]) +
                 "</type></note>\n"
                 "    </measure>\n";
    }
    auto written = [&](const Duration &d) {
        int type = 0;
        while (type < 6 && (1 << type) < d.value) type++;
        return Written{to_div(d.span()), type, d.dots, d.tuplet_n, d.tuplet_d};
    };
    auto plain = [&](long len, bool dotted) {
        return Written{len, type_index(len, x.div), dotted ? 1 : 0};
    };
    // A length as what writes it: the duration itself when it is the
    // column's whole, else plain and dotted values tied.
    auto pieces_of = [&](long len, const Duration &d) {
        std::vector<Written> w;
        if (d.is_set() && len == to_div(d.span())) {
            w.push_back(written(d));
            return w;
        }
        for (auto [n, dot] : note_pieces(len, x.div)) w.push_back(plain(n, dot));
        return w;
    };
    // The first voice's notes of a column: all but its held strings.
    auto voice_notes = [&](int c, int voice) {
        std::vector<Note> v;
        const Column &col = song.at(c);
        unsigned held = col.hold.is_set() ? col.held : 0;
        for (const Note &n : column_notes(song, c))
            if ((held >> n.string & 1) == (voice == 2 ? 1u : 0u)) v.push_back(n);
        return v;
    };
    auto strings_of = [](const std::vector<Note> &notes) {
        unsigned m = 0;
        for (const Note &n : notes) m |= 1u << n.string;
        return m;
    };
    // Where a plain column's notes end: the next step that sounds, has a
    // duration or stands after a bar.
    std::vector<size_t> stop(steps, steps);
    for (size_t k = steps; k-- > 0;) {
        size_t j = k + 1;
        if (j >= steps) continue;
        const Column &next = song.at(plan.steps[j]);
        if (has_note(plan.steps[j]) || plan.bar_before[j] || next.duration.is_set())
            stop[k] = j;
        else
            stop[k] = stop[j];
    }
    static const std::vector<int> no_effects;
    // A chord that runs on past its measure's end, to go on in the next.
    struct Carry {
        int column = -1;
        size_t stop = 0;
        unsigned tie_out = 0;
    } carry;
    // The endings each measure is of: those its bar marks, or the ones of
    // the measure before when a long stretch was cut into measures there.
    const size_t nm = measures.size();
    auto starts_at_bar = [&](size_t k) {
        return k == 0 || plan.bar_before[k] || marks_at(k).structure();
    };
    std::vector<uint32_t> ending(nm, 0);
    std::vector<bool> ending_starts(nm, false), ending_ends(nm, false);
    for (size_t i = 0; i < nm && opt.structured; i++) {
        size_t k0 = measures[i].first;
        ending[i] = starts_at_bar(k0) ? marks_at(k0).endings : ending[i - 1];
        ending_starts[i] =
            ending[i] && (i == 0 || ending[i - 1] != ending[i] || marks_at(k0).repeat_open ||
                          (k0 > 0 && marks_at(k0).repeat_close));
    }
    for (size_t i = 0; i < nm; i++)
        ending_ends[i] =
            ending[i] && (i + 1 == nm || ending_starts[i + 1] || ending[i + 1] != ending[i]);
    // The chord names of the steps from..to, before the note written at
    // `pos`: each with how much later its own step comes. A name over a
    // column that takes no time goes to the next step.
    auto harmonies = [&](size_t from, size_t to, long pos) {
        for (size_t j = from; j < to; j++) {
            int c0 = j == 0 ? first : plan.steps[j - 1] + 1;
            for (int c = std::max(c0, 0); c <= plan.steps[j]; c++) {
                const Column &col = song.at(c);
                if (!col.mark || col.marks().chord.empty()) continue;
                std::string frame;
                if (opt.diagrams) {
                    frame = frame_xml(song.track(), col);
                    if (frame.empty()) frame = frame_xml(song.track(), song.at(plan.steps[j]));
                }
                std::string h = harmony_xml(col.marks().chord, frame);
                long off = to_div(at[j]) - pos;
                if (off > 0)
                    h.insert(h.rfind("      </harmony>"),
                             "        <offset>" + std::to_string(off) + "</offset>\n");
                x.out += h;
            }
        }
    };
    const int first_tempo = marks_at(0).tempo ? marks_at(0).tempo : tempo;
    for (size_t mi = 0; mi < nm; mi++) {
        // Plain names, not a structured binding: the lambdas below take k1.
        const size_t k0 = measures[mi].first, k1 = measures[mi].end;
        x.measure++;
        x.out += "    <measure number=\"" + std::to_string(x.measure) + "\">\n";
        const ColumnMarks &open = marks_at(k0), &close = marks_at(k1);
        const bool opens_repeat = starts_at_bar(k0) && open.repeat_open;
        if (opens_repeat || ending_starts[mi]) {
            x.out += "      <barline location=\"left\">\n";
            if (opens_repeat) x.out += "        <bar-style>heavy-light</bar-style>\n";
            if (ending_starts[mi])
                x.out += "        <ending number=\"" + ending_numbers(ending[mi]) +
                         "\" type=\"start\">" + endings_text(ending[mi]) + "</ending>\n";
            if (opens_repeat) x.out += "        <repeat direction=\"forward\"/>\n";
            x.out += "      </barline>\n";
        }
        const long m0 = to_div(at[k0]), m1 = to_div(at[k1]);
        x.full = measures[mi].full;
        x.sig_beats = measures[mi].beats;
        x.sig_type = measures[mi].beat_type;
        x.attributes(m1 - m0, first_tempo);
        if (with_tempo && starts_at_bar(k0)) {
            if (k0 > 0 && open.tempo)
                x.out += direction_xml(
                    "        "
                    "<direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>" +
                        std::to_string(open.tempo) + "</per-minute></metronome></direction-type>\n",
                    "tempo=\"" + std::to_string(open.tempo) + "\"");
            const std::string &section = open.section;
            if (!section.empty())
                x.out +=
                    direction_xml(section.size() < REHEARSAL_BYTES
                                      ? "        <direction-type><rehearsal>" + mark_text(section) +
                                            "</rehearsal></direction-type>\n"
                                      : words_xml(section),
                                  "");
            if (open.segno)
                x.out += direction_xml("        <direction-type><segno/></direction-type>\n",
                                       "segno=\"segno\"");
            if (open.coda)
                x.out += direction_xml("        <direction-type><coda/></direction-type>\n",
                                       "coda=\"coda\"");
        }
        size_t k = k0;
        // Writes `notes` of column c from `from` to its stop; tied in when
        // carried from the measure before.
        auto write_chord = [&](int c, const std::vector<Note> &notes, long from, size_t to,
                               bool carried, unsigned tie_in, unsigned tie_out) {
            long end = std::min(to_div(at[to]), m1);
            bool runs_on = to_div(at[to]) > m1;
            const Column &col = song.at(c);
            std::vector<Written> w = pieces_of(end - from, carried ? Duration{} : col.duration);
            unsigned all = strings_of(notes);
            for (size_t i = 0; i < w.size(); i++) {
                bool first_piece = i == 0 && !carried;
                bool last_piece = i + 1 == w.size();
                x.chord(c, notes, w[i], 1, i > 0 || carried ? all : tie_in,
                        last_piece ? (runs_on ? all : tie_out) : all,
                        first_piece ? lyrics[(size_t)c] : std::string(),
                        first_piece ? effect(c) : no_effects, first_piece ? link_in[c] : NO_EFFECT,
                        last_piece && !runs_on ? link_out[c] : NO_EFFECT);
            }
            if (runs_on) {
                carry = {c, to, tie_out};
                return k1;
            }
            carry.column = -1;
            return to;
        };
        if (carry.column >= 0) {
            int c = carry.column;
            harmonies(k0, std::min(carry.stop, k1), m0);
            k = write_chord(c, voice_notes(c, 1), m0, carry.stop, true, 0, carry.tie_out);
        }
        while (k < k1) {
            int c = plan.steps[k];
            const Column &col = song.at(c);
            std::vector<Note> notes = voice_notes(c, 1);
            if (notes.empty()) {
                harmonies(k, k + 1, to_div(at[k]));
                long len = to_div(at[k + 1]) - to_div(at[k]);
                std::vector<Written> w = pieces_of(len, col.duration);
                for (size_t i = 0; i < w.size(); i++)
                    x.rest(w[i], 1, i == 0 ? lyrics[(size_t)c] : std::string());
                k++;
                continue;
            }
            size_t to = col.duration.is_set() ? k + 1 : stop[k];
            unsigned tie_out = 0;
            if (to < steps) {
                const Column &next = song.at(plan.steps[to]);
                for (const Note &n : notes)
                    if ((next.tie >> n.string & 1) && is_fret(next.tab[n.string]))
                        tie_out |= 1u << n.string;
            }
            harmonies(k, std::min(to, k1), to_div(at[k]));
            k = write_chord(c, notes, to_div(at[k]), to, false, col.tie & strings_of(notes),
                            tie_out);
        }
        // The second voice: the held notes at their onsets, rests between.
        bool second = false;
        long t = m0;
        // The plan's events are in order of their start: the measure's from
        // the first that starts in it.
        auto from = std::lower_bound(
            plan.events.begin(), plan.events.end(), k0,
            [](const PlannedNotes &e, size_t step) { return (size_t)e.start < step; });
        for (auto it = from; it != plan.events.end() && (size_t)it->start < k1; ++it) {
            const PlannedNotes &e = *it;
            if (e.voice != 2) continue;
            long start = to_div(at[(size_t)e.start]);
            if (start < t) continue; // over a held note still sounding: played, not written
            if (!second) {
                x.out +=
                    "      <backup><duration>" + std::to_string(m1 - m0) + "</duration></backup>\n";
                second = true;
            }
            for (auto [n, dot] : note_pieces(start - t, x.div)) x.rest(plain(n, dot), 2, "");
            const Column &col = song.at(e.column);
            TickSpan end_exact = at[(size_t)e.start];
            end_exact += col.hold.span();
            long end = end_exact.rounded() == e.tick + e.ticks ? to_div(end_exact)
                                                               : to_div({e.tick + e.ticks, 1});
            end = std::min(end, m1);
            std::vector<Note> notes = voice_notes(e.column, 2);
            std::vector<Written> w = pieces_of(end - start, col.hold);
            unsigned all = strings_of(notes);
            for (size_t i = 0; i < w.size(); i++)
                x.chord(e.column, notes, w[i], 2, i > 0 ? all : 0, i + 1 < w.size() ? all : 0, "",
                        no_effects, NO_EFFECT, NO_EFFECT);
            t = end;
        }
        if (second)
            for (auto [n, dot] : note_pieces(m1 - t, x.div)) x.rest(plain(n, dot), 2, "");
        // What ends the measure: Fine, To Coda, a jump, then its bar line.
        if (with_tempo && k1 > 0) {
            if (close.fine) x.out += direction_xml(words_xml("Fine"), "fine=\"yes\"");
            if (close.to_coda) x.out += direction_xml(words_xml("To Coda"), "tocoda=\"coda\"");
            if (close.jump != Jump::NONE) {
                bool segno = close.jump == Jump::DAL_SEGNO ||
                             close.jump == Jump::DAL_SEGNO_AL_FINE ||
                             close.jump == Jump::DAL_SEGNO_AL_CODA;
                x.out += direction_xml(words_xml(jump_text(close.jump)),
                                       segno ? "dalsegno=\"segno\"" : "dacapo=\"yes\"");
            }
        }
        // A section begins after a double bar, unless a repeat's ends there.
        bool double_bar = mi + 1 < nm && !close.repeat_close &&
                          starts_at_bar(measures[mi + 1].first) && !close.section.empty();
        if (close.repeat_close || ending_ends[mi] || double_bar) {
            x.out += "      <barline location=\"right\">\n";
            if (close.repeat_close)
                x.out += "        <bar-style>light-heavy</bar-style>\n";
            else if (double_bar)
                x.out += "        <bar-style>light-light</bar-style>\n";
            if (ending_ends[mi])
                x.out += "        <ending number=\"" + ending_numbers(ending[mi]) + "\" type=\"" +
                         (close.repeat_close ? "stop" : "discontinue") + "\"/>\n";
            if (close.repeat_close) {
                x.out += "        <repeat direction=\"backward\"";
                if (close.repeat_close > 2)
                    x.out += " times=\"" + std::to_string(close.repeat_close) + "\"";
                x.out += "/>\n";
            }
            x.out += "      </barline>\n";
        }
        x.out += "    </measure>\n";
    }
    x.out += "  </part>\n";
    into += x.out;
    return unwritten;
}

// The part-list entry of a track: its name and its MIDI channel and
// program (MusicXML numbers both from 1); a drum track names each drum it
// plays, as its notes' instruments.
std::string score_part(const Song &one, const std::string &id, int channel, bool alone) {
    const Track &t = one.track();
    std::string name = escaped(blank_controls(t.name));
    if (name.empty()) name = alone ? "Guitar" : "Track";
    std::string out =
        "    <score-part id=\"" + id + "\">\n      <part-name>" + name + "</part-name>\n";
    if (t.percussion) {
        std::vector<bool> used(128, false);
        for (int c = 0; c < one.size(); c++)
            for (const Note &n : column_notes(one, c)) used[(size_t)n.fret] = true;
        std::string instruments, midi;
        for (int note = 0; note < 128; note++) {
            if (!used[(size_t)note]) continue;
            std::string in = id + "-I" + std::to_string(note + 1);
            instruments += "      <score-instrument id=\"" + in + "\"><instrument-name>Drum " +
                           std::to_string(note) + "</instrument-name></score-instrument>\n";
            midi += "      <midi-instrument id=\"" + in +
                    "\"><midi-channel>10</midi-channel><midi-unpitched>" +
                    std::to_string(note + 1) + "</midi-unpitched></midi-instrument>\n";
        }
        return out + instruments + midi + "    </score-part>\n";
    }
    std::string instrument =
        t.name.empty() && t.program == MIDI_STEEL_GUITAR ? "Steel Guitar" : name;
    return out + "      <score-instrument id=\"" + id + "-I1\"><instrument-name>" + instrument +
           "</instrument-name></score-instrument>\n      <midi-instrument id=\"" + id +
           "-I1\"><midi-channel>" + std::to_string(channel + 1) + "</midi-channel><midi-program>" +
           std::to_string(std::clamp(t.program, 0, 127) + 1) +
           "</midi-program></midi-instrument>\n    </score-part>\n";
}

} // namespace

std::vector<unsigned char> musicxml_image(const Song &song, const LEGEND *legend, int tempo,
                                          int first, int last, int *unwritten_out,
                                          std::vector<int> tracks, bool diagrams) {
    if (tracks.empty()) tracks = all_tracks(song);
    tempo = tempo_or_song(song, tempo);
    // Every part holds the same columns, so their measures agree.
    int longest = 0;
    for (int t : tracks) longest = std::max(longest, song.track(t).size());
    first = std::max(first, 0);
    last = std::min(last, longest - 1);
    std::vector<int> channels = track_channels(song, tracks);
    const bool alone = song.track_count() == 1;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\">\n"
        "  <identification><encoding><software>fretpad</software></encoding></identification>\n"
        "  <part-list>\n";
    // Part ids P1, P2, ...: appended, as g++ -O3 warns falsely on "P" + a temporary.
    auto part_id = [](size_t k) {
        std::string id = "P";
        id += std::to_string(k + 1);
        return id;
    };
    std::vector<Song> ones;
    for (size_t k = 0; k < tracks.size(); k++) {
        ones.push_back(track_song(song, tracks[k]));
        if (last >= ones.back().size()) ones.back().edit(last);
        out += score_part(ones.back(), part_id(k), channels[k], alone);
    }
    out += "  </part-list>\n";
    int unwritten = 0;
    PartOptions opt;
    opt.whole = &song;
    opt.structured = song_has_marks(song);
    opt.diagrams = diagrams;
    for (size_t k = 0; k < ones.size(); k++) {
        opt.track = tracks[k];
        unwritten += write_part(ones[k], legend, tempo, first, last, part_id(k), k == 0, opt, out);
        ones[k] = Song(); // its columns are written
    }
    out += "</score-partwise>\n";
    if (unwritten_out) *unwritten_out = unwritten;
    return std::vector<unsigned char>(out.begin(), out.end());
}
