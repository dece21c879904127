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
