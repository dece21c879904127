// The Guitar Pro 3, 4 and 5 reader. Every read is checked against the bytes
// left, and every count against what those bytes could hold, so a cut or
// foreign file is refused with a message before any song is made.
#include "formats/guitarpro.h"

#include "console/cp437.h"
#include "formats/bar_marks.h"
#include "formats/effects.h"
#include "formats/textwords.h"
#include "formats/timed_layout.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int WHOLE = 3840; // ticks of a whole note: 960 a quarter
constexpr int MAX_STRINGS = 7;
constexpr int MAX_TRACKS = 256;
constexpr int MAX_BEATS = 1024;     // per voice and measure: far past any real one
constexpr int FRET_MAX = LAST_FRET; // the highest fret the song holds

// Thrown from any depth of the reading; the two public functions catch it and hand its text on as
// their one-line error.
struct Bad {
    std::string why;
};

// A forward-only cursor over bytes it does not own, so the caller's buffer must outlive it. The
// format has no index to jump by: a field read with the wrong size shifts everything after it,
// which is why unused fields are still consumed.
struct In {
    const unsigned char *p, *end;
    size_t left() const { return (size_t)(end - p); }
    // Comparing sizes, not adding k to p first, keeps a huge k from forming a pointer past the
    // end. It has to run before p is dereferenced or moved.
    void need(size_t k) const {
        if (left() < k) throw Bad{"the file ends early"};
    }
    int u8() {
        need(1);
        return *p++;
    }
    int s8() {
        need(1);
        return (signed char)*p++;
    }
    int i16() {
        need(2);
        // The step through int16_t restores the sign: bytes FE FF make 0xFFFE, which becomes -2.
        int v = (int16_t)(uint16_t)(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    int i32() {
        need(4);
        // The top byte is widened to unsigned before its shift, since a value of 0x80 or more
        // would not fit a signed int there.
        uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
        p += 4;
        return (int32_t)v;
    }
    void skip(size_t k) {
        need(k);
        p += k;
    }
    // A count of items of at least `each` bytes that the bytes left can hold.
    int count(int max, size_t each, const char *what) {
        int c = i32();
        // Dividing the bytes left, not multiplying the count, cannot overflow. With 100 bytes left
        // and items of 9 bytes, 11 pass and 12 are refused before a loop starts on them.
        if (c < 0 || c > max || (size_t)c > left() / each)
            throw Bad{std::string("bad ") + what + " count " + std::to_string(c)};
        return c;
    }
    // The two lengths do different jobs: size is how far the cursor moves, len how much text is
    // kept. A len above size is cut to the field, so a wrong length byte cannot pull in the bytes
    // that follow.
    std::string take(size_t size, size_t len) {
        need(size);
        std::string s((const char *)p, std::min(size, len));
        p += size;
        return s;
    }
    // A length byte, then a field of `size` bytes.
    std::string byte_size_string(size_t size) {
        int len = u8();
        return take(size, (size_t)len);
    }
    // The field's size plus one as an int, then a length byte and the field.
    std::string int_byte_size_string() {
        int total = i32();
        if (total < 0) throw Bad{"bad text length"};
        int len = u8();
        // The total counts the length byte too. For "Solo" it is 5, the length byte is 4, and 5 -
        // 1 = 4 bytes are taken. A total of 0 gives no field size, so the length byte stands in
        // for it.
        return take(total == 0 ? (size_t)len : (size_t)total - 1, (size_t)len);
    }
    std::string int_size_string() {
        int len = i32();
        if (len < 0) throw Bad{"bad text length"};
        return take((size_t)len, (size_t)len);
    }
};

// Guitar Pro text is Windows-1252; the song's text is UTF-8 without
// control characters.
std::string utf8_of(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        // The limit is in bytes and is tested before a character is added, so a two-byte character
        // is not split; the text may end one byte over 200.
        if (out.size() >= 200) break;
        if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) continue;
        if (c < 0x80) {
            out += (char)c;
        } else {
            // From 0xA0 up, Windows-1252 and Unicode share their code points, so two UTF-8 bytes
            // are enough: 0xE9 becomes C3 A9. The range 0x80 to 0x9F, where they differ, was
            // skipped above.
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A Windows-1252 character as the page's (code page 437), or 0 for none.
unsigned char page_char(unsigned char c) {
    if (c < 32 || c == 127) return 0;
    if (c < 0x80) return c;
    switch (c) {
    case 0x91:
    case 0x92:
        return '\'';
    case 0x93:
    case 0x94:
        return '"';
    case 0x96:
    case 0x97:
        return '-';
    default:
        break;
    }
    // Only 0xA0 and up can be passed on as Unicode. The rest of 0x80 to 0x9F takes -1 and ends as
    // '?', as does a character the page's code page lacks.
    int code = c >= 0xA0 ? cp437_from_unicode((char32_t)c) : -1;
    return code > 0 ? (unsigned char)code : '?';
}

// The syllables of a lyrics line as Guitar Pro gives them to beats: a space
// ends one (so two spaces leave a beat without), a line break ends one
// unless a space or a hyphen just did, a run of hyphens ends the syllable
// it follows and swallows the blanks after it, and '+' joins two words on
// one beat.
std::vector<std::string> split_lyrics(const std::string &text) {
    std::vector<std::string> out;
    std::string cur;
    // Remembers what ended the last syllable, which decides whether the next blank counts. "Hel-lo
    // you" gives "Hel-", "lo", an empty syllable and "you".
    enum { WORD, AFTER_BLANK, AFTER_HYPHEN } state = WORD;
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = (unsigned char)text[i];
        if (c == ' ' || c == '\n' || c == '\r') {
            // After a hyphen blanks of both kinds are swallowed, so "a- b" leaves no empty beat.
            // After a blank only line breaks are, so a CR LF pair ends one syllable, not two.
            if (state == AFTER_HYPHEN || (c != ' ' && state == AFTER_BLANK)) continue;
            out.push_back(cur);
            cur.clear();
            state = AFTER_BLANK;
        } else if (c == '-') {
            while (i < text.size() && text[i] == '-') {
                cur += '-';
                i++;
            }
            // The inner loop stopped one past the last hyphen; stepping back lets the for loop's
            // own increment land on the next character.
            i--;
            out.push_back(cur);
            cur.clear();
            state = AFTER_HYPHEN;
        } else {
            if (c == '+')
                c = ' ';
            else
                c = page_char(c);
            // A control character such as a tab comes back as 0 and is left out, but it still sets
            // the state to WORD, so a line break after it ends a syllable.
            if (c) cur += (char)c;
            state = WORD;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

struct Note {
    int string; // 0 = the low string
    int fret;
    bool tied, dead, ghost;
    std::vector<Effect> effects; // in the order they are tried for the 7th line
    bool hammer = false;
    bool let_ring = false;
    // A grace note played before this one: its fret (-1 none), whether it
    // is dead, and how it leads into this note (1 slide, 2 bend, 3 legato).
    int grace_fret = -1;
    bool grace_dead = false;
    int grace_transition = 0;
};

struct Beat {
    int offset = 0; // ticks from the measure's start
    int ticks = 0;  // how long it lasts
    Duration duration;
    std::vector<Note> notes;
    std::vector<Effect> effects; // on every note of the beat
};

struct Syllable {
    int offset; // ticks from the measure's start
    std::string text;
};

struct Measure {
    int64_t start = 0; // 100,000 measures of 32/1 pass what an int holds
    int length = 0;
    int beats = 4, beat_type = 4;
    int filled = 0;               // ticks the first voice of the track read lasts
    std::vector<Beat> beats_read; // of the track read, first voice
    std::vector<Beat> all_beats;  // of the track read, first voice, rests too
    std::vector<Beat> second;     // of the track read, second voice, rests left out
    std::vector<int> sung;        // onsets of the lyrics' track's beats that sound
    std::vector<Syllable> syllables;
    // What the header says and the beats bring: repeats, endings, a
    // marker; tempo changes of any track and chord names of the track read.
    BarStructure structure;
};

struct LyricLine {
    int measure = 0; // the first, from 1
    std::string text;
};

struct GpTrack {
    std::string name;
    int strings = 0;
    bool percussion = false;
    int tuning[MAX_STRINGS] = {}; // the highest string first
    int capo = 0;
    int program = GUITAR_PROGRAM;
};

struct Reader {
    Reader(const LEGEND *symbols, int wanted, GuitarProImport &into)
        : legend(symbols), wanted_track(wanted), out(into) {}
    In in{nullptr, nullptr};
    int version = 0;
    bool gp50 = false; // 5.00, whose few fields differ from 5.10's
    const LEGEND *legend;
    int wanted_track;       // from 1; 0 the first six-string one
    bool any_track = false; // the wanted track may have 4 to 7 strings or be percussion
    GuitarProImport &out;
    std::vector<GpTrack> tracks;
    std::vector<Measure> measures;
    std::string title, artist;
    int tempo = 0;
    int lyric_track = 0; // from 1; 0 none
    LyricLine lyric_lines[5];
    int beat_notes = 0;     // notes of the last beat read
    Duration last_duration; // of the last beat read
    std::string last_chord; // of the last beat read, "" none
    int last_tempo = -1;    // the tempo the last beat read sets, -1 none

    void read_version() {
        std::string v = in.byte_size_string(30);
        const std::string prefix = "FICHIER GUITAR PRO v";
        // Four characters past the prefix are demanded so that the major digit and the "5.00"
        // comparison below have text to look at.
        if (v.compare(0, prefix.size(), prefix) != 0 || v.size() < prefix.size() + 4)
            throw Bad{"not a Guitar Pro 3, 4 or 5 file"};
        char major = v[prefix.size()];
        if (major < '3' || major > '5')
            throw Bad{"Guitar Pro version " + v.substr(prefix.size()) + " is not read"};
        version = major - '0';
        gp50 = version == 5 && v.compare(prefix.size(), 4, "5.00") == 0;
    }

    void read_info() {
        title = in.int_byte_size_string();
        in.int_byte_size_string(); // subtitle
        artist = in.int_byte_size_string();
        int fields = version == 5 ? 6 : 5; // album, words, (music), copyright, tab, instructions
        for (int i = 0; i < fields; i++) in.int_byte_size_string();
        int notice = in.count(1 << 20, 5, "notice line");
        for (int i = 0; i < notice; i++) in.int_byte_size_string();
    }

    void read_lyrics() {
        // The lyrics' track and their first measures are taken unchecked; assign_lyrics tests
        // their ranges once the counts of tracks and measures are known.
        lyric_track = in.i32();
        for (LyricLine &line : lyric_lines) {
            line.measure = in.i32();
            line.text = in.int_size_string();
        }
    }

    void read_header(int i) {
        if (version == 5 && i > 0) in.skip(1);
        int flags = in.u8();
        Measure m;
        if (i > 0) {
            m.beats = measures.back().beats;
            m.beat_type = measures.back().beat_type;
        }
        if (flags & 0x01) m.beats = in.s8();
        if (flags & 0x02) m.beat_type = in.s8();
        if (m.beats < 1 || m.beats > 32)
            throw Bad{"bad time signature in measure " + std::to_string(i + 1)};
        if (m.beat_type != 1 && m.beat_type != 2 && m.beat_type != 4 && m.beat_type != 8 &&
            m.beat_type != 16 && m.beat_type != 32)
            throw Bad{"bad time signature in measure " + std::to_string(i + 1)};
        BarStructure &bar = m.structure;
        bar.repeat_open = flags & 0x04;
        // Guitar Pro 5 counts the times the repeat is played, 3 and 4 the
        // times it goes back.
        if (flags & 0x08) bar.repeat_close = std::clamp(in.s8() + (version == 5 ? 0 : 1), 2, 99);
        // An alternate ending: 3 and 4 give its number, 5 a mask of them.
        auto ending = [&](int v) {
            if (version == 5) return (uint32_t)v;
            return v >= 1 && v <= ENDING_MAX ? 1u << (v - 1) : 0u;
        };
        if (version < 5 && (flags & 0x10)) bar.endings = ending(in.u8());
        if (flags & 0x20) {
            bar.section = utf8_of(in.int_byte_size_string());
            in.skip(4); // colour
        }
        if (flags & 0x40) in.skip(2); // key signature
        if (version == 5) {
            if (flags & 0x03) in.skip(4); // beaming
            // The endings' byte, 0 without them.
            int mask = in.u8();
            if (flags & 0x10) bar.endings = ending(mask);
            in.u8(); // triplet feel
        }
        // 0x80, a double bar: no mark of the song's draws one.
        m.length = WHOLE * m.beats / m.beat_type;
        bar.beats = m.beats;
        bar.beat_type = m.beat_type;
        m.start = i > 0 ? measures.back().start + measures.back().length : 0;
        measures.push_back(m);
    }

    void read_track(int t) {
        if (version == 5 && (t == 0 || gp50)) in.skip(1);
        GpTrack tr;
        int flags = in.u8();
        tr.percussion = flags & 0x01;
        tr.name = utf8_of(in.byte_size_string(40));
        tr.strings = in.i32();
        if (tr.strings < 1 || tr.strings > MAX_STRINGS)
            throw Bad{"track " + std::to_string(t + 1) + " has " + std::to_string(tr.strings) +
                      " strings"};
        for (int &n : tr.tuning) n = in.i32();
        in.i32(); // port
        channel = in.i32();
        in.skip(4 * 2); // effect channel, frets
        tr.capo = in.i32();
        in.skip(4); // colour
        if (version == 5) {
            in.skip(2 + 1 + 1);           // flags, auto accentuation, bank
            in.skip(1 + 12 + 12);         // humanize and what follows
            in.skip(12 + (gp50 ? 3 : 4)); // the RSE instrument
            if (!gp50) {
                in.skip(4); // equalizer
                in.int_byte_size_string();
                in.int_byte_size_string();
            }
        }
        if (channel >= 1 && channel <= 64) tr.program = std::clamp(programs[channel - 1], 0, 127);
        tracks.push_back(tr);
    }
    int channel = 0;
    int programs[64] = {};

    // A bend's type and its highest point, in quarter tones.
    void read_bend(int &type, int &highest, int &first) {
        type = in.u8();
        in.i32();
        // A point takes nine bytes, two ints and a byte, which bounds the count. Without points
        // highest is 0 and first keeps what the caller put in it.
        int points = in.count(1 << 16, 9, "bend point");
        highest = 0;
        for (int i = 0; i < points; i++) {
            in.i32();
            // The file's unit is a hundredth of a whole tone: 50 becomes 2 quarter tones, a half
            // step, and 100 becomes 4, a whole step.
            int v = in.i32() / 25;
            if (i == 0) first = v;
            highest = std::max(highest, v);
            in.u8();
        }
    }

    // A chord diagram; its name. Guitar Pro 4 and 5 write one kind (5
    // always), 3 a kind of its own; both versions may write the older
    // kind of 3 as well: a name, a base fret and six frets when it is not 0.
    std::string read_chord() {
        if (in.u8() || version == 5) {
            // Root, type, extension, bass and the like before the name; the
            // tonalities, frets, barres and fingering after it.
            size_t before = version == 3 ? 25 : 16, all = version == 3 ? 124 : 106;
            in.skip(before);
            std::string name = in.byte_size_string(20);
            in.skip(all - before - 21);
            return name;
        }
        std::string name = in.int_byte_size_string();
        if (in.i32() != 0) in.skip(6 * 4);
        return name;
    }

    // Effects with a counterpart go on the beat, the others are tallied in dropped. The tally is
    // local because the caller may discard it along with the beat. The data bytes follow the flags
    // in a set order, so the branches that read cannot be rearranged.
    void read_beat_effects(Beat &b, int &dropped) {
        int f1 = in.u8();
        int f2 = version >= 4 ? in.u8() : 0;
        if (f1 & 0x03) b.effects.push_back(VIBRATO);
        if (version == 3) {
            if (f1 & 0x04) b.effects.push_back(NATURAL_HARMONIC);
            if (f1 & 0x08) b.effects.push_back(ARTIFICIAL_HARMONIC);
            if (f1 & 0x20) {
                in.u8();
                in.i32();
                dropped++;
            }
        } else {
            if (f1 & 0x20) {
                in.u8();
                dropped++;
            }
            if (f2 & 0x04) {
                int type, hi, first;
                read_bend(type, hi, first);
                dropped++;
            }
        }
        if (f1 & 0x10) dropped++; // fade in
        if (f1 & 0x40) {
            in.skip(2);
            dropped++; // strokes
        }
        if (f2 & 0x01) dropped++; // rasgueado
        if (f2 & 0x02) {
            in.u8();
            dropped++;
        }
    }

    // A mix table change; the tempo it sets, or -1.
    int read_mix_table() {
        in.s8(); // instrument
        if (version == 5) in.skip(16);
        int values[6];
        for (int &v : values) v = in.s8();
        if (version == 5) in.int_byte_size_string();
        int new_tempo = in.i32();
        for (int v : values)
            if (v >= 0) in.skip(1);
        if (new_tempo >= 0) {
            in.skip(1);
            if (version == 5 && !gp50) in.skip(1);
        }
        if (version >= 4) in.skip(1); // which changes are for every track
        if (version == 5) in.skip(1); // wah-wah, in 5.00 too
        if (version == 5 && !gp50) {
            in.int_byte_size_string();
            in.int_byte_size_string();
        }
        return new_tempo;
    }

    void read_note_effects(Note &n, int &dropped) {
        int f1 = in.u8();
        int f2 = version >= 4 ? in.u8() : 0;
        if (f1 & 0x01) {
            int type, hi, first = 0;
            read_bend(type, hi, first);
            if (type == 4 || type == 5 || first > 0)
                n.effects.push_back(PRE_BEND);
            else
                n.effects.push_back(hi <= 2 ? BEND_HALF : BEND_WHOLE);
        }
        if (f1 & 0x02) n.hammer = true;
        if (version == 3 && (f1 & 0x04)) n.effects.push_back(SLIDE);
        if (f1 & 0x08) {
            n.let_ring = true;
            dropped++; // unless the song keeps rhythm
        }
        if (f1 & 0x10) {
            n.grace_fret = in.s8();
            in.u8(); // dynamic
            n.grace_transition = in.u8();
            in.u8(); // duration
            if (version == 5) n.grace_dead = in.u8() & 0x01;
        }
        if (version == 3) return;
        if (f2 & 0x01) dropped++; // staccato
        if (f2 & 0x02) n.effects.push_back(PALM_MUTE);
        if (f2 & 0x04) {
            in.u8();
            dropped++; // tremolo picking
        }
        if (f2 & 0x08) {
            in.u8();
            n.effects.push_back(SLIDE);
        }
        if (f2 & 0x10) {
            int type = in.u8();
            if (version == 5 && type == 2) in.skip(3);
            if (version == 5 && type == 3) in.skip(1);
            // Natural, or made (artificial, tapped, pinched, semi).
            if (type != 0) n.effects.push_back(type == 1 ? NATURAL_HARMONIC : ARTIFICIAL_HARMONIC);
        }
        if (f2 & 0x20) {
            in.skip(2);
            n.effects.push_back(TRILL);
        }
        if (f2 & 0x40) n.effects.push_back(VIBRATO);
    }

    Note read_note(int gp_string, int strings) {
        Note n{};
        // The file counts strings from the highest, 1, so on six strings number 6 becomes 0 and
        // number 1 becomes 5. A number above the track's strings turns negative, and read_beat
        // throws such a note away.
        n.string = strings - gp_string; // the low string 0
        int flags = in.u8();
        int type = 1;
        if (flags & 0x20) type = in.u8();
        if (version < 5 && (flags & 0x01)) in.skip(2);
        if (flags & 0x10) in.s8();
        // The flag that brought the type also brings the fret, but other fields lie between them.
        // Without it the note stays type 1 at fret 0.
        if (flags & 0x20) n.fret = in.s8();
        if (flags & 0x80) in.skip(2);
        if (version == 5) {
            if (flags & 0x01) in.skip(8);
            in.u8();
        }
        n.tied = type == 2;
        n.dead = type == 3;
        n.ghost = flags & 0x04;
        // Both go to the front, the ghost mark last, so GHOST is tried before PERCUSSIVE and both
        // before the effects read below. That order matters because a column shows one symbol.
        if (n.dead) n.effects.insert(n.effects.begin(), PERCUSSIVE);
        if (n.ghost) n.effects.insert(n.effects.begin(), GHOST);
        int dropped = 0;
        if (flags & 0x08) read_note_effects(n, dropped);
        out.dropped += dropped;
        return n;
    }

    // One beat; its length in ticks. `keep` is null for the tracks and
    // voices not read.
    int read_beat(const GpTrack &tr, Beat *keep, int measure) {
        int flags = in.u8();
        if (flags & 0x40) in.u8(); // empty or rest
        int d = in.s8();
        if (d < -2 || d > 4) throw Bad{"bad note value in measure " + std::to_string(measure + 1)};
        int ticks = WHOLE >> (d + 2);
        Duration dur{(unsigned char)(1 << (d + 2)), 0, 1, 1};
        if (flags & 0x01) {
            ticks += ticks / 2;
            dur.dots = 1;
        }
        if (flags & 0x20) {
            int n = in.i32();
            int times = n == 3 ? 2 : n >= 5 && n <= 7 ? 4 : n >= 9 && n <= 13 ? 8 : 0;
            if (times) {
                ticks = ticks * times / n;
                dur.tuplet_n = (unsigned char)n;
                dur.tuplet_d = (unsigned char)times;
            }
        }
        last_duration = dur;
        last_chord.clear();
        last_tempo = -1;
        if (flags & 0x02) last_chord = utf8_of(read_chord());
        if (flags & 0x04) in.int_byte_size_string();
        Beat scratch;
        Beat &b = keep ? *keep : scratch;
        int dropped = 0;
        if (flags & 0x08) read_beat_effects(b, dropped);
        if (flags & 0x10) last_tempo = read_mix_table();
        int mask = in.u8();
        int before = out.dropped;
        beat_notes = 0;
        for (int s = 1; s <= MAX_STRINGS; s++) {
            if (!(mask & (1 << (7 - s)))) continue;
            Note n = read_note(s, tr.strings);
            if (s <= tr.strings) {
                b.notes.push_back(n);
                beat_notes++;
            }
        }
        if (version == 5) {
            int f2 = in.i16();
            if (f2 & 0x0800) in.u8();
        }
        if (keep) {
            out.dropped += dropped;
        } else {
            out.dropped = before;
        }
        return ticks;
    }

    void read_measures() {
        int voices = version == 5 ? 2 : 1;
        for (size_t m = 0; m < measures.size(); m++) {
            for (size_t t = 0; t < tracks.size(); t++) {
                for (int v = 0; v < voices; v++) {
                    int beats = in.count(MAX_BEATS, 3, "beat");
                    int offset = 0; // at most 1,024 dotted wholes: far inside an int
                    bool mine = (int)t == out.track;
                    bool sung = (int)t == lyric_track - 1 && v == 0;
                    for (int b = 0; b < beats; b++) {
                        Beat beat;
                        beat.offset = offset;
                        beat.ticks = read_beat(tracks[t], mine ? &beat : nullptr, (int)m);
                        beat.duration = last_duration;
                        BarStructure &bar = measures[m].structure;
                        if (last_tempo >= 0) bar.tempos.push_back({beat.offset, last_tempo});
                        if (mine && !last_chord.empty())
                            bar.chords.push_back({beat.offset, last_chord});
                        offset += beat.ticks;
                        // Guitar Pro gives a syllable to each beat that is no rest.
                        if (sung && beat_notes > 0) measures[m].sung.push_back(beat.offset);
                        if (mine && v == 0) measures[m].all_beats.push_back(beat);
                        if (!mine || beat.notes.empty()) continue;
                        if (v == 0) {
                            measures[m].beats_read.push_back(std::move(beat));
                        } else {
                            out.dropped += (int)beat.notes.size(); // unless the song keeps voices
                            measures[m].second.push_back(std::move(beat));
                        }
                    }
                    if (mine && v == 0) measures[m].filled = offset;
                }
                if (version == 5 && in.left()) in.u8(); // line break, left out at the end
            }
        }
    }

    // Each line's syllables go, one a beat, to the beats that sound from
    // the line's first measure on; an empty syllable passes a beat over.
    void assign_lyrics() {
        if (lyric_track < 1 || lyric_track > (int)tracks.size()) return; // nobody sings them
        for (const LyricLine &line : lyric_lines) {
            if (line.measure < 1 || line.measure > (int)measures.size()) continue;
            std::vector<std::string> syllables = split_lyrics(line.text);
            // Each line walks the beats from its own start, so two lines may give the same beat a
            // syllable. The earlier line's comes first in the list and gets its place first in
            // build_columns.
            size_t next = 0;
            for (size_t m = (size_t)line.measure - 1; m < measures.size(); m++)
                for (int at : measures[m].sung) {
                    if (next == syllables.size()) break;
                    const std::string &text = syllables[next++];
                    if (!text.empty()) measures[m].syllables.push_back({at, text});
                }
            for (; next < syllables.size(); next++)
                if (!syllables[next].empty()) out.lyrics_unfit++; // more syllables than beats
        }
    }

    void choose_track() {
        auto describe = [&](int t) {
            return "track " + std::to_string(t + 1) + " \"" + tracks[t].name + "\"";
        };
        for (const GpTrack &t : tracks)
            if (!t.percussion && t.strings == 6) out.six_string++;
        if (wanted_track > 0) {
            int t = wanted_track - 1;
            if (t >= (int)tracks.size())
                throw Bad{"there is no track " + std::to_string(wanted_track) + " (the file has " +
                          std::to_string(tracks.size()) + ")"};
            if (tracks[t].percussion && !any_track)
                throw Bad{describe(t) + " is a percussion track"};
            bool fits = any_track ? tracks[t].percussion || (tracks[t].strings >= MIN_STRINGS)
                                  : tracks[t].strings == 6;
            if (!fits)
                throw Bad{describe(t) + " has " + std::to_string(tracks[t].strings) +
                          (any_track ? " strings; tracks of 4 to 7 strings are read"
                                     : " strings; only six-string tracks are read")};
            out.track = t;
        } else {
            for (size_t t = 0; t < tracks.size() && out.track < 0; t++)
                if (!tracks[t].percussion && tracks[t].strings == 6) out.track = (int)t;
            if (out.track < 0) {
                for (size_t t = 0; t < tracks.size(); t++)
                    if (!tracks[t].percussion)
                        throw Bad{describe((int)t) + " has " + std::to_string(tracks[t].strings) +
                                  " strings; only six-string tracks are read"};
                throw Bad{"no track but percussion"};
            }
        }
        const GpTrack &tr = tracks[out.track];
        out.track_name = tr.name;
        for (int s = 0; s < (tr.percussion ? 0 : tr.strings); s++) {
            int note = tr.tuning[tr.strings - 1 - s];
            if (note < LOWEST_OPEN_NOTE || note > HIGHEST_OPEN_NOTE)
                throw Bad{describe(out.track) + " tunes a string to " +
                          (note >= 0 && note < 128 ? note_name(note) : std::to_string(note)) +
                          ", outside B0 to E5"};
        }
        if (tr.capo < 0 || tr.capo > CAPO_MAX)
            throw Bad{describe(out.track) + " has a capo at fret " + std::to_string(tr.capo) +
                      "; fretpad takes 0 to 12"};
    }

    // Guitar Pro 5's signs and jumps: for each, in this order, the bar
    // (from 1) it stands at, or -1. Double codas and second segnos have no
    // mark in a song: they are counted as left out.
    static constexpr int DIRECTIONS = 19;
    void put_directions(const int (&at)[DIRECTIONS]) {
        enum Kind { SEGNO, CODA, FINE, TO_CODA, JUMP, NONE };
        struct Direction {
            Kind kind;
            Jump jump;
        };
        static const Direction table[DIRECTIONS] = {
            {CODA, Jump::NONE},
            {NONE, Jump::NONE}, // double coda
            {SEGNO, Jump::NONE},
            {NONE, Jump::NONE}, // segno segno
            {FINE, Jump::NONE},
            {JUMP, Jump::DA_CAPO},
            {JUMP, Jump::DA_CAPO_AL_CODA},
            {NONE, Jump::NONE}, // D.C. al double coda
            {JUMP, Jump::DA_CAPO_AL_FINE},
            {JUMP, Jump::DAL_SEGNO},
            {JUMP, Jump::DAL_SEGNO_AL_CODA},
            {NONE, Jump::NONE}, // D.S. al double coda
            {JUMP, Jump::DAL_SEGNO_AL_FINE},
            {NONE, Jump::NONE}, // D.S.S. and its al Coda, al double coda, al Fine
            {NONE, Jump::NONE},
            {NONE, Jump::NONE},
            {NONE, Jump::NONE},
            {TO_CODA, Jump::NONE},
            {NONE, Jump::NONE}, // to the double coda
        };
        for (int k = 0; k < DIRECTIONS; k++) {
            if (at[k] < 1 || at[k] > (int)measures.size()) continue; // none, or no such bar
            BarStructure &bar = measures[(size_t)at[k] - 1].structure;
            switch (table[k].kind) {
            case SEGNO:
                bar.segno = true;
                break;
            case CODA:
                bar.coda = true;
                break;
            case FINE:
                bar.fine = true;
                break;
            case TO_CODA:
                bar.to_coda = true;
                break;
            case JUMP:
                if (bar.jump == Jump::NONE) {
                    bar.jump = table[k].jump;
                    break;
                }
                out.directions_left_out++; // a bar ends with one jump
                break;
            case NONE:
                out.directions_left_out++;
                break;
            }
        }
    }

    // Everything up to the measures: the score's information, the
    // measure headers and the tracks.
    void read_head(const unsigned char *data, size_t n) {
        in = {data, data + n};
        read_version();
        read_info();
        if (version < 5) in.u8(); // triplet feel
        if (version >= 4) read_lyrics();
        if (version == 5) {
            if (!gp50) in.skip(19); // master effect
            in.skip(30);            // page size, margins, header and footer flags
            for (int i = 0; i < 10; i++) in.int_byte_size_string();
            in.int_byte_size_string(); // tempo name
            tempo = in.i32();
            if (!gp50) in.u8();
            in.s8();  // key
            in.i32(); // octave
        } else {
            tempo = in.i32();
            in.i32(); // key
            if (version == 4) in.s8();
        }
        for (int c = 0; c < 64; c++) {
            programs[c] = in.i32(); // the channel's instrument, then volume and the rest
            in.skip(8);
        }
        int directions[DIRECTIONS] = {};
        if (version == 5) {
            for (int &d : directions) d = in.i16();
            in.skip(4); // reverb
        }
        int measure_count = in.count(MAX_COLUMNS, 1, "measure");
        int track_count = in.count(MAX_TRACKS, 1, "track");
        if (measure_count == 0 || track_count == 0) throw Bad{"no measures or no tracks"};
        if ((size_t)measure_count * (size_t)track_count > in.left() / 4)
            throw Bad{"the file ends early"};
        for (int i = 0; i < measure_count; i++) read_header(i);
        if (version == 5) put_directions(directions);
        for (int t = 0; t < track_count; t++) read_track(t);
        if (version == 5) in.skip(gp50 ? 2 : 1);
    }

    void read(const unsigned char *data, size_t n) {
        read_head(data, n);
        choose_track();
        read_measures();
        assign_lyrics();
        // Tempo changes of every track, in the order they come.
        for (Measure &m : measures) {
            auto &t = m.structure.tempos;
            std::stable_sort(t.begin(), t.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            auto &c = m.structure.chords;
            std::stable_sort(c.begin(), c.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
        }

        SongSettings &set = out.song.settings;
        set.title = utf8_of(title);
        set.artist = utf8_of(artist);
        int kept = std::clamp(tempo, 20, 400);
        if (kept != tempo)
            out.tempo_note = "tempo " + std::to_string(tempo) + " set to " + std::to_string(kept);
        set.tempo = kept;
        const GpTrack &tr = tracks[out.track];
        Track &kept_track = out.song.track();
        kept_track.name = tr.name;
        kept_track.percussion = tr.percussion;
        kept_track.program = tr.program;
        if (tr.percussion) {
            // A drum track's "strings" are none: its notes are kept on six
            // cells for playback, each the drum's note (song.h drum_cell).
            kept_track.program = 0;
        } else {
            kept_track.tuning.count = tr.strings;
            for (int s = 0; s < ::MAX_STRINGS; s++)
                kept_track.tuning.notes[s] =
                    s < tr.strings ? (short)tr.tuning[tr.strings - 1 - s] : 0;
        }
        kept_track.capo = tr.capo;
        set.beats = measures[0].beats;
        set.beat_type = measures[0].beat_type;
    }
};

bool has_grace(const Beat &b) {
    return std::any_of(b.notes.begin(), b.notes.end(),
                       [](const Note &n) { return n.grace_fret >= 0; });
}

// Where the measures fall on a grid: each measure's first step (a step is
// a column that takes time: bars are left out), its steps, and the steps a
// note starts on.
struct Layout {
    int col = 0;
    std::vector<size_t> first;
    std::vector<int> count;
    std::vector<bool> struck;
};

int beat_step(const Beat &b, int col, int count) {
    return std::min((b.offset + col / 2) / col, count - 1);
}

Layout lay_out(const std::vector<Measure> &measures, int grid) {
    Layout l;
    l.col = WHOLE / grid;
    size_t steps = 0;
    for (const Measure &m : measures) {
        // A measure that holds more than its time signature says keeps
        // every beat: it grows.
        int count = std::max(1, (m.length + l.col / 2) / l.col);
        if (m.filled > m.length) count = std::max(count, (m.filled + l.col - 1) / l.col);
        l.first.push_back(steps);
        l.count.push_back(count);
        steps += (size_t)count;
        if (steps > (size_t)MAX_COLUMNS) break; // past the longest song: cut there
    }
    l.struck.assign(steps, false);
    for (size_t i = 0; i < l.first.size(); i++)
        for (const Beat &b : measures[i].beats_read)
            if (std::any_of(b.notes.begin(), b.notes.end(), [](const Note &n) { return !n.tied; }))
                l.struck[l.first[i] + (size_t)beat_step(b, l.col, l.count[i])] = true;
    return l;
}

// A beat's grace notes sound in the step before it, when the song has
// that step and no note starts there (nor another beat's grace notes):
// the step, or -1.
long grace_step(const Layout &l, size_t measure, const Beat &b, std::vector<bool> &graced) {
    long step = (long)l.first[measure] + beat_step(b, l.col, l.count[measure]) - 1;
    if (step < 0 || l.struck[(size_t)step] || graced[(size_t)step]) return -1;
    graced[(size_t)step] = true;
    return step;
}

// The grace notes a grid keeps.
int graces_kept(const std::vector<Measure> &measures, const Layout &l) {
    std::vector<bool> graced(l.struck.size(), false);
    int kept = 0;
    for (size_t i = 0; i < l.first.size(); i++)
        for (const Beat &b : measures[i].beats_read)
            if (has_grace(b) && grace_step(l, i, b, graced) >= 0)
                for (const Note &n : b.notes) kept += n.grace_fret >= 0 && n.grace_fret <= FRET_MAX;
    return kept;
}

// The coarsest grid on which every onset lands (a thirty-second when none
// does) and, of those, the coarsest that keeps the most grace notes.
int choose_grid(const std::vector<Measure> &measures) {
    bool graces = false;
    for (const Measure &m : measures)
        for (const Beat &b : m.beats_read) graces |= has_grace(b);
    int best = 0, best_kept = -1;
    for (int grid : {4, 8, 16, 32}) {
        int col = WHOLE / grid;
        bool lands = true;
        for (const Measure &m : measures) {
            if (m.start % col || m.length % col) lands = false;
            for (const Beat &b : m.beats_read)
                if (b.offset % col) lands = false;
            if (!lands) break;
        }
        if (!lands && grid != 32) continue;
        if (!graces) return grid;
        int kept = graces_kept(measures, lay_out(measures, grid));
        if (kept > best_kept) {
            best = grid;
            best_kept = kept;
        }
    }
    return best;
}

// A hammer-on or pull-off leads to the next note on its string: up is a
// hammer-on, down a pull-off.
void resolve_legato(std::vector<Measure> &measures) {
    std::vector<Note *> last(::MAX_STRINGS, nullptr);
    for (Measure &m : measures)
        for (Beat &b : m.beats_read)
            for (Note &n : b.notes) {
                if (n.string < 0 || n.string >= ::MAX_STRINGS) continue;
                if (Note *prev = last[n.string]; prev && prev->hammer && !n.tied) {
                    prev->effects.push_back(n.fret < prev->fret ? PULL_OFF : HAMMER_ON);
                    prev->hammer = false;
                }
                if (!n.tied) last[n.string] = &n;
            }
    for (Note *n : last)
        if (n && n->hammer) n->effects.push_back(HAMMER_ON);
}

// The measures as the timed layout (timed_layout.h) takes them.
std::vector<TimedMeasure> timed_measures(const std::vector<Measure> &measures) {
    auto beat_of = [](const Beat &b) {
        TimedBeat t{b.offset, b.ticks, b.duration, {}, b.effects};
        for (const Note &n : b.notes)
            t.notes.push_back({n.string, n.fret, n.tied, n.let_ring, n.effects});
        return t;
    };
    std::vector<TimedMeasure> out;
    for (const Measure &m : measures) {
        TimedMeasure t{m.length, m.filled, {}, {}, {}};
        for (const Beat &b : m.all_beats) t.beats.push_back(beat_of(b));
        for (const Beat &b : m.second) t.second.push_back(beat_of(b));
        for (const Syllable &y : m.syllables) t.syllables.push_back({y.offset, y.text});
        out.push_back(std::move(t));
    }
    return out;
}

// The cell of a note's fret: on a drum track the drum's note as drum
// tracks hold it.
short note_cell(const GuitarProImport &out, int fret) {
    return out.song.track().percussion ? drum_cell(fret) : (short)fret;
}

void build_columns(std::vector<Measure> &measures, const LEGEND *legend, GuitarProImport &out,
                   int forced_grid) {
    resolve_legato(measures);
    int grid = forced_grid ? forced_grid : choose_grid(measures);
    out.song.settings.grid = grid;
    Layout lay = lay_out(measures, grid);
    int col = lay.col;
    // A beat the grid would move, or a second voice, and every beat keeps
    // its own duration instead: nothing is rounded.
    bool timed = false;
    for (size_t i = 0; i < measures.size() && i < lay.count.size() && !timed; i++) {
        timed = !measures[i].second.empty();
        for (const Beat &b : measures[i].beats_read)
            if (b.offset % col || (b.offset + col / 2) / col >= lay.count[i]) timed = true;
    }
    out.rhythm = timed;
    std::vector<Column> cols;
    std::vector<size_t> first_column; // of each measure made
    std::string seventh;
    // One symbol a column: the first that top.prf has and that fits; a
    // harmonic first, as it changes what sounds.
    auto mark = [&](size_t column, std::vector<Effect> wanted) {
        std::stable_partition(wanted.begin(), wanted.end(), [](Effect e) {
            return e == NATURAL_HARMONIC || e == ARTIFICIAL_HARMONIC;
        });
        out.dropped += place_effect_symbol(seventh, column, wanted, legend);
    };
    std::vector<std::pair<size_t, const std::string *>> sung; // column, syllable
    std::vector<TimedMeasure> timed_of;                       // the syllables of `sung` stand in it
    if (timed) {
        timed_of = timed_measures(measures);
        TimedCounts counts;
        timed_columns(timed_of, out.song.track().percussion, counts, cols, seventh, sung, mark);
        out.dropped += counts.dropped;
        out.voices_left_out += counts.voices_left_out;
        out.long_measures += counts.long_measures;
        out.truncated = out.truncated || counts.truncated;
    } else {
        for (size_t i = 0; i < measures.size(); i++) {
            const Measure &m = measures[i];
            size_t first = cols.size();
            if (i >= lay.first.size() || first + (size_t)lay.count[i] + 1 > (size_t)MAX_COLUMNS) {
                out.truncated = true;
                break;
            }
            int count = lay.count[i];
            if (m.filled > m.length) out.long_measures++;
            first_column.push_back(first);
            cols.resize(first + (size_t)count, blank_column());
            seventh.resize(cols.size() * COLUMN_TEXT, ' ');
            for (const Syllable &y : m.syllables)
                sung.push_back(
                    {first + (size_t)std::min((y.offset + col / 2) / col, count - 1), &y.text});
            for (const Beat &b : m.beats_read) {
                int at = beat_step(b, col, count);
                if (b.offset % col || (b.offset + col / 2) / col >= count) out.rounded++;
                Column &c = cols[first + (size_t)at];
                std::vector<Effect> wanted;
                bool sounds = false;
                for (const Note &n : b.notes) {
                    if (n.tied) continue; // the column before goes on
                    // A drum track's frets are its drums' notes.
                    int most = out.song.track().percussion ? 127 : FRET_MAX;
                    if (n.fret < 0 || n.fret > most || n.string < 0 || n.string >= ::MAX_STRINGS ||
                        c.fret(n.string) != NO_NOTE) {
                        out.dropped++;
                        continue;
                    }
                    c.set_fret(n.string, note_cell(out, n.fret));
                    sounds = true;
                    for (Effect e : n.effects) wanted.push_back(e);
                }
                if (sounds)
                    for (Effect e : b.effects) wanted.push_back(e);
                mark(first + (size_t)at, wanted);
            }
            cols.push_back(barred_column(out.song.track().strings()));
        }
    }
    seventh.resize(cols.size() * COLUMN_TEXT, ' ');
    // Grace notes in the column before their note, with how they lead
    // into it; those the grid has no room for are counted.
    std::vector<bool> graced(lay.struck.size(), false);
    for (size_t i = 0; i < measures.size(); i++)
        for (const Beat &b : measures[i].beats_read) {
            if (!has_grace(b)) continue;
            if (timed) {
                // Every beat has its column: none is free before a note.
                for (const Note &n : b.notes) out.graces_left_out += n.grace_fret >= 0;
                continue;
            }
            long step = i < first_column.size() ? grace_step(lay, i, b, graced) : -1;
            // The step's column: in this measure, or the last of the one before.
            size_t at = 0;
            if (step >= (long)lay.first[i])
                at = first_column[i] + (size_t)(step - (long)lay.first[i]);
            else if (step >= 0)
                at = first_column[i] - 2;
            std::vector<Effect> wanted;
            for (const Note &n : b.notes) {
                if (n.grace_fret < 0) continue;
                if (step < 0 || n.grace_fret > FRET_MAX) {
                    out.graces_left_out++;
                    continue;
                }
                cols[at].set_fret(n.string, note_cell(out, n.grace_fret));
                if (n.grace_dead) wanted.push_back(PERCUSSIVE);
                if (n.grace_transition == 1) wanted.push_back(SLIDE);
                if (n.grace_transition == 2) out.dropped++; // a bend into the note
                if (n.grace_transition == 3)
                    wanted.push_back(n.fret < n.grace_fret ? PULL_OFF : HAMMER_ON);
            }
            if (step >= 0) mark(at, wanted);
        }
    seventh.resize(cols.size() * COLUMN_TEXT, ' ');
    // Each syllable from its beat's column on, where it stays a word of its
    // own: the cell before it and the cells it takes still blank.
    std::string lyric(cols.size() * COLUMN_TEXT, ' ');
    for (auto [c, text] : sung) {
        size_t pos = (size_t)word_start_index((int)c);
        bool fits = pos + text->size() <= lyric.size() && (pos == 0 || lyric[pos - 1] == ' ');
        for (size_t k = 0; fits && k < text->size(); k++) fits = lyric[pos + k] == ' ';
        if (!fits) {
            out.lyrics_unfit++;
            continue;
        }
        lyric.replace(pos, text->size(), *text);
    }
    for (size_t c = 0; c < cols.size(); c++) {
        memcpy(cols[c].seventh, seventh.data() + c * COLUMN_TEXT, COLUMN_TEXT);
        memcpy(cols[c].lyric, lyric.data() + c * COLUMN_TEXT, COLUMN_TEXT);
    }
    std::vector<BarStructure> bars;
    for (const Measure &m : measures) bars.push_back(m.structure);
    BarMarksPut put = put_bar_marks(cols, bars, out.song.settings.tempo, grid);
    out.chords = put.chords;
    out.repeats = put.repeats;
    out.marks_full = put.full;
    out.song.insert(0, cols);
}

} // namespace

namespace {

GuitarProImport read_one(const unsigned char *data, size_t n, const LEGEND *legend, int track,
                         bool any_track, int forced_grid) {
    GuitarProImport out;
    if (n > GUITAR_PRO_LIMIT) {
        out.error = "larger than any Guitar Pro file could be";
        return out;
    }
    Reader r(legend, track, out);
    r.any_track = any_track;
    try {
        r.read(data, n);
    } catch (const Bad &bad) {
        GuitarProImport refused;
        refused.error = bad.why;
        return refused;
    }
    out.version = r.version;
    out.tracks = (int)r.tracks.size();
    build_columns(r.measures, legend, out, forced_grid);
    out.ok = true;
    return out;
}

} // namespace

GuitarProImport read_guitar_pro(const unsigned char *data, size_t n, const LEGEND *legend,
                                int track) {
    return read_one(data, n, legend, track, false, 0);
}

GuitarProImport read_guitar_pro_tracks(const unsigned char *data, size_t n, const LEGEND *legend,
                                       const std::vector<int> &keep) {
    GuitarProTracks list = guitar_pro_tracks(data, n);
    if (!list.ok) {
        GuitarProImport refused;
        refused.error = list.error;
        return refused;
    }
    auto kept = [&](int number) {
        return keep.empty() || std::find(keep.begin(), keep.end(), number) != keep.end();
    };
    for (int number : keep)
        if (number < 1 || number > (int)list.tracks.size()) {
            GuitarProImport refused;
            refused.error = "there is no track " + std::to_string(number) + " (the file has " +
                            std::to_string(list.tracks.size()) + ")";
            return refused;
        }
    // Each track read on its own, then all again at the finest grid any of
    // them needs, so that their columns and bars stand together.
    std::vector<GuitarProImport> read;
    int grid = 0;
    for (const GuitarProTrack &t : list.tracks) {
        if (!kept(t.number)) continue;
        GuitarProImport one = read_one(data, n, legend, t.number, true, 0);
        if (!one.ok) {
            if (keep.empty() && t.strings < MIN_STRINGS && !t.percussion) continue; // none held
            return one;
        }
        grid = std::max(grid, one.song.settings.grid);
        read.push_back(std::move(one));
    }
    if (read.empty()) {
        GuitarProImport refused;
        refused.error = "no track of 4 to 7 strings";
        return refused;
    }
    GuitarProImport all;
    for (size_t k = 0; k < read.size(); k++) {
        GuitarProImport one = read_one(data, n, legend, read[k].track + 1, true, grid);
        if (!one.ok) return one;
        if (k == 0) {
            all = std::move(one);
            all.kept_tracks = 1;
            all.percussion_tracks = all.song.track().percussion ? 1 : 0;
            continue;
        }
        all.song.add_track(one.song.track());
        all.kept_tracks++;
        if (one.song.track().percussion) all.percussion_tracks++;
        all.rounded += one.rounded;
        all.rhythm = all.rhythm || one.rhythm;
        all.voices_left_out += one.voices_left_out;
        all.dropped += one.dropped;
        all.graces_left_out += one.graces_left_out;
        all.long_measures = std::max(all.long_measures, one.long_measures);
        all.chords += one.chords;
        all.marks_full = all.marks_full || one.marks_full;
        all.truncated = all.truncated || one.truncated;
    }
    all.song.set_active(0);
    all.song.take_layout_changed();
    for (int t = 0; t < all.song.track_count(); t++) all.song.track(t).take_touched();
    return all;
}

GuitarProTracks guitar_pro_tracks(const unsigned char *data, size_t n) {
    GuitarProTracks list;
    if (n > GUITAR_PRO_LIMIT) {
        list.error = "larger than any Guitar Pro file could be";
        return list;
    }
    GuitarProImport scratch;
    Reader r(nullptr, 0, scratch);
    try {
        r.read_head(data, n);
    } catch (const Bad &bad) {
        list.error = bad.why;
        return list;
    }
    for (size_t t = 0; t < r.tracks.size(); t++) {
        const GpTrack &tr = r.tracks[t];
        list.tracks.push_back({(int)t + 1, tr.name, tr.strings, tr.percussion});
    }
    list.ok = true;
    return list;
}

namespace {

// ", 3 beats rounded" / ", 1 beat rounded".
std::string counted(int n, const char *one, const char *many, const char *what) {
    // Brings its own leading comma, so the parts can be strung together in the summary without
    // knowing which came before.
    std::string s = ", " + std::to_string(n);
    s += ' ';
    s += n == 1 ? one : many;
    s += what;
    return s;
}

} // namespace

std::string guitar_pro_summary(const GuitarProImport &r) {
    std::string s;
    if (r.kept_tracks > 1) {
        s = std::to_string(r.kept_tracks) + " tracks of " + std::to_string(r.tracks);
        if (r.percussion_tracks) s += counted(r.percussion_tracks, "drum track", "drum tracks", "");
    } else {
        s = "Track " + std::to_string(r.track + 1);
        if (!r.track_name.empty()) s += " \"" + r.track_name + "\"";
        if (r.tracks > 1) s += " of " + std::to_string(r.tracks);
    }
    s += ", grid 1/" + std::to_string(r.song.settings.grid);
    if (r.rhythm) s += ", durations as written";
    if (r.rounded) s += counted(r.rounded, "beat", "beats", " rounded");
    if (r.voices_left_out)
        s += counted(r.voices_left_out, "second-voice note", "second-voice notes", " left out");
    if (r.dropped) s += counted(r.dropped, "mark", "marks", " dropped");
    if (r.chords) s += counted(r.chords, "chord name", "chord names", "");
    if (r.marks_full) s += ", marks past the most a song holds left out";
    if (r.directions_left_out)
        s += counted(r.directions_left_out, "sign or jump", "signs and jumps", " left out");
    if (r.graces_left_out)
        s += counted(r.graces_left_out, "grace note", "grace notes", " left out");
    if (r.lyrics_unfit) s += counted(r.lyrics_unfit, "syllable", "syllables", " left out");
    if (r.long_measures)
        s += counted(r.long_measures, "measure", "measures", " longer than its time");
    if (!r.tempo_note.empty()) s += ", " + r.tempo_note;
    return s;
}
