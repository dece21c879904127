// Small Guitar Pro 3 and 4 files built field by field, for the tests of
// the reader and of where it is used.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gp_build {

// Writes a Guitar Pro 3 file field by field.
struct Gp3 {
    std::vector<unsigned char> b;
    void u8(int v) { b.push_back((unsigned char)v); }
    void i32(int v) {
        for (int k = 0; k < 4; k++) b.push_back((unsigned char)((uint32_t)v >> (8 * k)));
    }
    void field(const std::string &s, size_t size) {
        u8((int)s.size());
        for (size_t i = 0; i < size; i++) u8(i < s.size() ? s[i] : 0);
    }
    void text(const std::string &s) {
        i32((int)s.size() + 1);
        field(s, s.size());
    }
};

struct GpNote {
    int string; // 1 the highest
    int fret;
    int type = 1;    // 2 tied, 3 dead
    int effects = 0; // GP3 note effect flags
};
struct GpBeat {
    int duration = 1; // 0 a quarter, 1 an eighth
    std::vector<GpNote> notes;
    int tuplet = 0;
    bool rest = false;
};

using Measures = std::vector<std::vector<GpBeat>>;

// What a built file holds besides its beats.
struct GpLyrics {
    int track = 0;                                  // from 1; 0 none
    std::vector<std::pair<int, std::string>> lines; // first measure, text
};

// A song in 4/4 of one measure per entry of each track's `measures`; GP3,
// or GP4 (`lyrics` given) with the lyrics block. Every track has `strings`
// strings unless `strings_of` says otherwise for it (a negative count: a
// percussion track of that many).
inline std::vector<unsigned char> gp_file(const std::vector<Measures> &tracks, int strings,
                                          int capo, int tempo, const GpLyrics *lyrics,
                                          const std::vector<int> &strings_of = {}) {
    Gp3 f;
    f.field(lyrics ? "FICHIER GUITAR PRO v4.00" : "FICHIER GUITAR PRO v3.00", 30);
    f.text("Song");
    f.text("");
    f.text("Band");
    for (int i = 0; i < 5; i++) f.text("");
    f.i32(0); // notice lines
    f.u8(0);  // triplet feel
    if (lyrics) {
        f.i32(lyrics->track);
        for (size_t i = 0; i < 5; i++) {
            auto line =
                i < lyrics->lines.size() ? lyrics->lines[i] : std::make_pair(1, std::string());
            f.i32(line.first);
            f.i32((int)line.second.size());
            for (char ch : line.second) f.u8(ch);
        }
    }
    f.i32(tempo);
    f.i32(0);            // key
    if (lyrics) f.u8(0); // octave
    for (int i = 0; i < 64 * 12; i++) f.u8(0);
    const size_t measures = tracks[0].size();
    f.i32((int)measures);
    f.i32((int)tracks.size());
    for (size_t m = 0; m < measures; m++) {
        f.u8(m == 0 ? 0x03 : 0);
        if (m == 0) {
            f.u8(4);
            f.u8(4);
        }
    }
    for (size_t t = 0; t < tracks.size(); t++) {
        int count = t < strings_of.size() ? strings_of[t] : strings;
        f.u8(count < 0 ? 0x01 : 0);
        f.field(t == 0 ? "Lead" : "Track " + std::to_string(t + 1), 40);
        f.i32(count < 0 ? -count : count);
        const int tuning[7] = {64, 59, 55, 50, 45, 38, 0}; // drop D
        for (int n : tuning) f.i32(n);
        for (int i = 0; i < 4; i++) f.i32(i == 3 ? 24 : 1);
        f.i32(capo);
        f.i32(0);
    }
    for (size_t m = 0; m < measures; m++)
        for (const Measures &track : tracks) {
            const std::vector<GpBeat> &beats = track[m];
            f.i32((int)beats.size());
            for (const GpBeat &bt : beats) {
                f.u8((bt.rest ? 0x40 : 0) | (bt.tuplet ? 0x20 : 0));
                if (bt.rest) f.u8(2);
                f.u8(bt.duration);
                if (bt.tuplet) f.i32(bt.tuplet);
                int mask = 0;
                for (const GpNote &n : bt.notes) mask |= 1 << (7 - n.string);
                f.u8(mask);
                std::vector<GpNote> notes = bt.notes;
                std::sort(notes.begin(), notes.end(),
                          [](const GpNote &a, const GpNote &b) { return a.string < b.string; });
                for (const GpNote &n : notes) {
                    f.u8(0x20 | (n.effects ? 0x08 : 0));
                    f.u8(n.type);
                    f.u8(n.fret);
                    if (n.effects) f.u8(n.effects);
                }
            }
        }
    return f.b;
}

// A GP3 song of one measure per entry of `measures`, in 4/4, on one track.
inline std::vector<unsigned char> gp3_file(const Measures &measures, int strings = 6, int capo = 0,
                                           int tempo = 90) {
    return gp_file({measures}, strings, capo, tempo, nullptr);
}

} // namespace gp_build

namespace gp_build {

// Whole songs of any version (3.00, 4.06, 5.00, 5.10), built field by field
// as the format's descriptions give them, with what real songs carry
// around their notes: mix table changes, chord diagrams, beat texts,
// markers, several tracks and both voices.
struct SongNote {
    int string = 1; // 1 the highest
    int fret = 0;
    int type = 1; // 2 tied, 3 dead
    bool ghost = false, accent = false, heavy = false, fingering = false;
    int dynamic = 0;                       // 0 none
    bool percent = false;                  // a duration percentage (5)
    std::vector<std::pair<int, int>> bend; // points: position of 60, quarter tones
    int bend_type = 1;
    int grace = -1; // the grace note's fret
    int grace_transition = 0;
    int grace_flags = 0; // 1 dead, 2 on the beat (5)
    int harmonic = 0;    // the file's harmonic type
    int slide = 0;       // the file's slide byte (4, 5); for 3 any nonzero
    bool hammer = false, let_ring = false, staccato = false, palm = false, vibrato = false;
    int trill = -1;  // the trilled fret
    int tremolo = 0; // tremolo picking speed
};
struct SongBeat {
    int duration = 0; // 0 a quarter, 1 an eighth...
    std::vector<SongNote> notes;
    bool rest = false, dotted = false;
    int tuplet = 0;
    bool chord = false;
    std::string chord_name = "Am"; // a Guitar Pro 3 chord's, or any chord's with chord_named
    bool chord_named = false;      // the diagram's kind of 4 and 5 (of 3 too) with the name
    std::string text;
    int stroke = 0;                               // strokes down and up
    int slap = 0;                                 // tap, slap or pop, plus one
    std::vector<std::pair<int, int>> tremolo_bar; // points
    int pickstroke = 0;
    bool rasgueado = false;
    bool mix = false; // a mix table change: instrument, volume and tempo
    int mix_tempo = -1;
    int flags2 = 0; // of a 5 beat; 0x0800 adds a byte
};
struct SongMeasure {
    int beats = 0, beat_type = 0; // 0: as before
    bool repeat_open = false;
    int repeat_close = 0, alternate = 0;
    std::string marker;
    bool key = false, double_bar = false;
};
struct SongTrack {
    std::string name = "Guitar";
    std::vector<int> tuning = {64, 59, 55, 50, 45, 40}; // the highest first
    bool percussion = false;
    int capo = 0;
    std::vector<std::vector<SongBeat>> voice1, voice2; // a measure each
};
struct GpSong {
    std::string version = "5.10";
    std::string title = "Song", artist = "Band";
    int tempo = 120;
    // Guitar Pro 5's signs and jumps in the file's order (coda, double
    // coda, segno, ...): the bar each stands at, from 1; -1 none.
    std::vector<int> directions = std::vector<int>(19, -1);
    std::vector<SongMeasure> measures;
    std::vector<SongTrack> tracks;
};

inline std::vector<unsigned char> song_file(const GpSong &s) {
    Gp3 f;
    const int v = s.version[0] - '0';
    const bool v500 = s.version == "5.00";
    auto i16 = [&](int x) {
        f.u8(x & 0xFF);
        f.u8((x >> 8) & 0xFF);
    };
    auto zeros = [&](int n) {
        for (int i = 0; i < n; i++) f.u8(0);
    };
    f.field("FICHIER GUITAR PRO v" + s.version, 30);
    f.text(s.title);
    f.text("");
    f.text(s.artist);
    for (int i = 0; i < (v == 5 ? 6 : 5); i++) f.text(i == 0 ? "Album" : "");
    f.i32(1); // a notice line
    f.text("notice");
    if (v < 5) f.u8(0); // triplet feel
    if (v >= 4) {
        f.i32(0);
        for (int i = 0; i < 5; i++) {
            f.i32(1);
            f.i32(0);
        }
    }
    if (v == 5) {
        if (!v500) zeros(19); // master effect
        for (int i = 0; i < 7; i++) f.i32(210 + i);
        i16(0x1FF);
        for (int i = 0; i < 10; i++) f.text("%TITLE%");
        f.text("Moderate");
    }
    f.i32(s.tempo);
    if (v == 5 && !v500) f.u8(0); // tempo hidden
    if (v == 5) {
        f.u8(0);
        f.i32(0); // key, octave
    } else {
        f.i32(0);
        if (v == 4) f.u8(0);
    }
    for (int i = 0; i < 64; i++) {
        f.i32(25);
        for (int k = 0; k < 8; k++) f.u8(k < 2 ? 13 : 0);
    }
    if (v == 5) {
        for (int i = 0; i < 19; i++) i16(i < (int)s.directions.size() ? s.directions[i] : -1);
        f.i32(0); // reverb
    }
    f.i32((int)s.measures.size());
    f.i32((int)s.tracks.size());
    for (size_t m = 0; m < s.measures.size(); m++) {
        const SongMeasure &h = s.measures[m];
        if (v == 5 && m > 0) f.u8(0);
        int flags = (h.beats ? 0x01 : 0) | (h.beat_type ? 0x02 : 0) | (h.repeat_open ? 0x04 : 0) |
                    (h.repeat_close ? 0x08 : 0) | (h.alternate ? 0x10 : 0) |
                    (h.marker.empty() ? 0 : 0x20) | (h.key ? 0x40 : 0) | (h.double_bar ? 0x80 : 0);
        f.u8(flags);
        if (h.beats) f.u8(h.beats);
        if (h.beat_type) f.u8(h.beat_type);
        if (h.repeat_close) f.u8(h.repeat_close);
        if (v < 5 && h.alternate) f.u8(h.alternate);
        if (!h.marker.empty()) {
            f.text(h.marker);
            f.i32(0xFF0000);
        }
        if (h.key) {
            f.u8(2);
            f.u8(0);
        }
        if (v == 5) {
            if (flags & 0x03) zeros(4); // beaming
            f.u8(h.alternate);          // the endings, 0 for none
            f.u8(0);                    // triplet feel
        }
    }
    if (v == 5) f.u8(0);
    for (size_t t = 0; t < s.tracks.size(); t++) {
        const SongTrack &tr = s.tracks[t];
        if (v == 5 && t > 0 && v500) f.u8(0);
        f.u8(tr.percussion ? 0x01 : 0);
        f.field(tr.name, 40);
        f.i32((int)tr.tuning.size());
        for (size_t k = 0; k < 7; k++) f.i32(k < tr.tuning.size() ? tr.tuning[k] : 0);
        f.i32(1);
        f.i32(tr.percussion ? 10 : (int)t + 1);
        f.i32(tr.percussion ? 10 : (int)t + 1);
        f.i32(24);
        f.i32(tr.capo);
        f.i32(0xFF0000);
        if (v == 5) {
            i16(0x03);
            f.u8(0);
            f.u8(0);
            f.u8(0);
            for (int i = 0; i < 24; i++) f.u8(i % 4 == 0 ? 1 : 0);
            f.i32(-1);
            f.i32(0);
            f.i32(0);
            if (v500) {
                zeros(3);
            } else {
                f.i32(0);
                zeros(4);
                f.text("");
                f.text("");
            }
        }
    }
    if (v == 5) zeros(v500 ? 2 : 1);
    auto bend = [&](int type, const std::vector<std::pair<int, int>> &points) {
        f.u8(type);
        f.i32(100);
        f.i32((int)points.size());
        for (auto [at, value] : points) {
            f.i32(at);
            f.i32(value * 25);
            f.u8(0);
        }
    };
    auto note = [&](const SongNote &n) {
        bool effects = !n.bend.empty() || n.grace >= 0 || n.harmonic || n.slide || n.hammer ||
                       n.let_ring || n.staccato || n.palm || n.vibrato || n.trill >= 0 || n.tremolo;
        int flags = 0x20 | (n.percent && v == 5 ? 0x01 : 0) | (n.heavy ? 0x02 : 0) |
                    (n.ghost ? 0x04 : 0) | (effects ? 0x08 : 0) | (n.dynamic ? 0x10 : 0) |
                    (n.accent ? 0x40 : 0) | (n.fingering ? 0x80 : 0);
        f.u8(flags);
        f.u8(n.type);
        if (n.dynamic) f.u8(n.dynamic);
        f.u8(n.fret);
        if (n.fingering) {
            f.u8(1);
            f.u8(0xFF);
        }
        if (v == 5) {
            if (flags & 0x01) {
                const unsigned char one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}; // 1.0, big-endian
                for (unsigned char c : one) f.u8(c);
            }
            f.u8(0);
        }
        if (!effects) return;
        int f1 = (n.bend.empty() ? 0 : 0x01) | (n.hammer ? 0x02 : 0) |
                 (v == 3 && n.slide ? 0x04 : 0) | (n.let_ring ? 0x08 : 0) |
                 (n.grace >= 0 ? 0x10 : 0);
        int f2 = (n.staccato ? 0x01 : 0) | (n.palm ? 0x02 : 0) | (n.tremolo ? 0x04 : 0) |
                 (n.slide ? 0x08 : 0) | (n.harmonic ? 0x10 : 0) | (n.trill >= 0 ? 0x20 : 0) |
                 (n.vibrato ? 0x40 : 0);
        f.u8(f1);
        if (v >= 4) f.u8(f2);
        if (!n.bend.empty()) bend(n.bend_type, n.bend);
        if (n.grace >= 0) {
            f.u8(n.grace);
            f.u8(6);
            f.u8(n.grace_transition);
            f.u8(1);
            if (v == 5) f.u8(n.grace_flags);
        }
        if (v < 4) return;
        if (n.tremolo) f.u8(n.tremolo);
        if (n.slide) f.u8(n.slide);
        if (n.harmonic) {
            f.u8(n.harmonic);
            if (v == 5 && n.harmonic == 2) {
                f.u8(0);
                f.u8(0);
                f.u8(1);
            }
            if (v == 5 && n.harmonic == 3) f.u8(n.fret + 12);
        }
        if (n.trill >= 0) {
            f.u8(n.trill);
            f.u8(1);
        }
    };
    auto beat = [&](const SongBeat &b) {
        bool effects = b.stroke || b.slap || !b.tremolo_bar.empty() || b.pickstroke || b.rasgueado;
        int flags = (b.dotted ? 0x01 : 0) | (b.chord ? 0x02 : 0) | (b.text.empty() ? 0 : 0x04) |
                    (effects ? 0x08 : 0) | (b.mix ? 0x10 : 0) | (b.tuplet ? 0x20 : 0) |
                    (b.rest ? 0x40 : 0);
        f.u8(flags);
        if (b.rest) f.u8(2);
        f.u8(b.duration);
        if (b.tuplet) f.i32(b.tuplet);
        if (b.chord) {
            if (v == 3 && !b.chord_named) {
                f.u8(0);
                f.text(b.chord_name);
                f.i32(0);
            } else {
                // Root, type and the like before the name, the frets,
                // barres and fingering after it.
                int before = v == 3 ? 25 : 16, all = v == 3 ? 124 : 106;
                f.u8(1);
                zeros(before);
                f.field(b.chord_named ? b.chord_name : "", 20);
                zeros(all - before - 21);
            }
        }
        if (!b.text.empty()) f.text(b.text);
        if (effects) {
            int f1 = (b.slap ? 0x20 : 0) | (b.stroke ? 0x40 : 0) |
                     (v == 3 && !b.tremolo_bar.empty() ? 0x20 : 0);
            int f2 = (b.rasgueado ? 0x01 : 0) | (b.pickstroke ? 0x02 : 0) |
                     (!b.tremolo_bar.empty() ? 0x04 : 0);
            f.u8(f1);
            if (v >= 4) f.u8(f2);
            if (v == 3 && (b.slap || !b.tremolo_bar.empty())) {
                f.u8(b.slap ? b.slap : 0); // 0 the tremolo bar
                f.i32(b.slap ? 0 : -100);
            } else if (b.slap) {
                f.u8(b.slap);
            }
            if (v >= 4 && !b.tremolo_bar.empty()) bend(6, b.tremolo_bar);
            if (b.stroke) {
                f.u8(b.stroke);
                f.u8(0);
            }
            if (v >= 4 && b.pickstroke) f.u8(b.pickstroke);
        }
        if (b.mix) {
            f.u8(30); // an instrument
            if (v == 5)
                for (int i = 0; i < 16; i++) f.u8(0xFF);
            f.u8(10); // volume
            for (int i = 0; i < 5; i++) f.u8(0xFF);
            if (v == 5) f.text("");
            f.i32(b.mix_tempo);
            f.u8(2); // the volume's transition
            if (b.mix_tempo >= 0) {
                f.u8(0);
                if (v == 5 && !v500) f.u8(0);
            }
            if (v >= 4) f.u8(0x01);
            if (v == 5) f.u8(0xFF); // wah
            if (v == 5 && !v500) {
                f.text("");
                f.text("");
            }
        }
        int mask = 0;
        for (const SongNote &n : b.notes) mask |= 1 << (7 - n.string);
        f.u8(mask);
        std::vector<SongNote> notes = b.notes;
        std::sort(notes.begin(), notes.end(),
                  [](const SongNote &x, const SongNote &y) { return x.string < y.string; });
        for (const SongNote &n : notes) note(n);
        if (v == 5) {
            i16(b.flags2);
            if (b.flags2 & 0x0800) f.u8(0);
        }
    };
    for (size_t m = 0; m < s.measures.size(); m++)
        for (const SongTrack &tr : s.tracks) {
            for (int voice = 0; voice < (v == 5 ? 2 : 1); voice++) {
                const auto &measures = voice == 0 ? tr.voice1 : tr.voice2;
                const std::vector<SongBeat> none;
                const std::vector<SongBeat> &beats = m < measures.size() ? measures[m] : none;
                if (beats.empty() && voice == 0) {
                    f.i32(1); // a whole rest
                    SongBeat rest;
                    rest.rest = true;
                    rest.duration = -2;
                    beat(rest);
                    continue;
                }
                if (beats.empty()) { // as Guitar Pro 5 writes a second voice not used
                    f.i32(1);
                    f.u8(0x40);
                    f.u8(0); // empty
                    f.u8(0);
                    f.u8(0);
                    i16(0);
                    continue;
                }
                f.i32((int)beats.size());
                for (const SongBeat &b : beats) beat(b);
            }
            if (v == 5) f.u8(0);
        }
    return f.b;
}

// A note on a string (1 the highest) at a fret, and a beat of notes.
inline SongNote at(int string, int fret) {
    SongNote n;
    n.string = string;
    n.fret = fret;
    return n;
}
inline SongBeat beat(int duration, std::vector<SongNote> notes) {
    SongBeat b;
    b.duration = duration;
    b.notes = std::move(notes);
    return b;
}

} // namespace gp_build
