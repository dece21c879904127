// Chord naming by pitch-class sets: every note that sounds may be the root;
// a reading is a chord quality whose tones cover the set, some of them
// (a fifth, a ninth) allowed to be left out, as guitar voicings leave them.
#include "voicing/chord_names.h"

#include <algorithm>
#include <bit>

namespace {

constexpr unsigned bits(std::initializer_list<int> intervals) {
    unsigned m = 0;
    for (int i : intervals) m |= 1u << i;
    return m;
}

struct Quality {
    const char *suffix;
    unsigned tones;    // intervals above the root, the root included
    unsigned optional; // of them, those a voicing may leave out
};

// The commoner chords first: among readings that fit as well, the earlier
// one is offered first. The suffixes are the ones chord books print.
const Quality QUALITIES[] = {
    {"", bits({0, 4, 7}), bits({7})},
    {"m", bits({0, 3, 7}), bits({7})},
    {"7", bits({0, 4, 7, 10}), bits({7})},
    {"m7", bits({0, 3, 7, 10}), bits({7})},
    {"maj7", bits({0, 4, 7, 11}), bits({7})},
    {"5", bits({0, 7}), 0},
    {"sus4", bits({0, 5, 7}), 0},
    {"sus2", bits({0, 2, 7}), 0},
    {"6", bits({0, 4, 7, 9}), bits({7})},
    {"m6", bits({0, 3, 7, 9}), bits({7})},
    {"9", bits({0, 4, 7, 10, 2}), bits({7})},
    {"m9", bits({0, 3, 7, 10, 2}), bits({7})},
    {"add9", bits({0, 4, 7, 2}), bits({7})},
    {"madd9", bits({0, 3, 7, 2}), bits({7})},
    {"dim", bits({0, 3, 6}), 0},
    {"dim7", bits({0, 3, 6, 9}), 0},
    {"aug", bits({0, 4, 8}), 0},
    {"m7b5", bits({0, 3, 6, 10}), 0},
    {"7sus4", bits({0, 5, 7, 10}), bits({7})},
    {"69", bits({0, 4, 7, 9, 2}), bits({7})},
    {"m69", bits({0, 3, 7, 9, 2}), bits({7})},
    {"maj9", bits({0, 4, 7, 11, 2}), bits({7})},
    {"11", bits({0, 4, 7, 10, 2, 5}), bits({4, 7, 2})},
    {"m11", bits({0, 3, 7, 10, 2, 5}), bits({7, 2})},
    {"13", bits({0, 4, 7, 10, 2, 5, 9}), bits({7, 2, 5})},
    {"7b9", bits({0, 4, 7, 10, 1}), bits({7})},
    {"7#9", bits({0, 4, 7, 10, 3}), bits({7})},
    {"7b5", bits({0, 4, 6, 10}), 0},
    {"aug7", bits({0, 4, 8, 10}), 0},
    {"maj7b5", bits({0, 4, 6, 11}), 0},
    {"maj7#5", bits({0, 4, 8, 11}), 0},
    {"mmaj7", bits({0, 3, 7, 11}), bits({7})},
    {"sus2sus4", bits({0, 2, 5, 7}), 0},
    {"add11", bits({0, 4, 7, 5}), bits({7})},
    {"9b5", bits({0, 4, 6, 10, 2}), 0},
    {"aug9", bits({0, 4, 8, 10, 2}), 0},
    {"9#11", bits({0, 4, 7, 10, 2, 6}), bits({7})},
    {"maj11", bits({0, 4, 7, 11, 2, 5}), bits({7, 2})},
    {"maj13", bits({0, 4, 7, 11, 2, 9}), bits({7, 2})},
    {"maj7sus2", bits({0, 2, 7, 11}), bits({7})},
    {"mmaj7b5", bits({0, 3, 6, 11}), 0},
    {"mmaj9", bits({0, 3, 7, 11, 2}), bits({7})},
    {"mmaj11", bits({0, 3, 7, 11, 2, 5}), bits({7, 2})},
};

const char *const COMMON[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
const char *const OTHER[12] = {"C", "Db", "D", "D#", "E", "F", "Gb", "G", "G#", "A", "A#", "B"};

bool black(int pc) {
    return COMMON[pc][1] != '\0';
}

// The set of pitch classes seen from `root`: bit i is the interval i.
unsigned rotate(unsigned pcs, int root) {
    return ((pcs >> root) | (pcs << (12 - root))) & 0xFFFu;
}

struct Reading {
    ChordName chord;
    int score; // lower is likelier
};

} // namespace

std::string pitch_class_name(int pc, bool other_spelling) {
    pc = ((pc % 12) + 12) % 12;
    return (other_spelling ? OTHER : COMMON)[pc];
}

std::vector<ChordName> name_chord(const std::vector<int> &pitches) {
    if (pitches.empty()) return {};
    unsigned pcs = 0;
    int low = pitches[0];
    for (int p : pitches) {
        pcs |= 1u << (((p % 12) + 12) % 12);
        low = std::min(low, p);
    }
    int bass = ((low % 12) + 12) % 12;
    // A bass under the chord that none of the upper notes repeats may stand
    // apart from it (C/F#): the chord is then read without it.
    bool bass_alone = true;
    for (int p : pitches)
        if (p != low && ((p % 12) + 12) % 12 == bass) bass_alone = false;
    if (std::popcount(pcs) < 2) return {};

    std::vector<Reading> found;
    auto try_set = [&](unsigned set, bool foreign_bass) {
        for (int root = 0; root < 12; root++) {
            if (!(set >> root & 1u)) continue;
            unsigned rel = rotate(set, root);
            for (size_t q = 0; q < std::size(QUALITIES); q++) {
                const Quality &k = QUALITIES[q];
                unsigned required = k.tones & ~k.optional;
                if ((rel & ~k.tones) || (required & ~rel)) continue;
                unsigned left_out = k.tones & ~rel;
                int omitted = std::popcount(left_out);
                // Two notes name a power chord or nothing: a third alone is
                // no chord a guitarist would write.
                if (std::popcount(rel) < 3 && k.tones != bits({0, 7})) continue;
                bool slash = foreign_bass || bass != root;
                std::string name = COMMON[root];
                name += k.suffix;
                if (slash) name += std::string("/") + COMMON[bass];
                // A voicing drops the fifth first; any other tone left out
                // weighs more. A bass apart from the chord reads as chord
                // over bass (Am/G), as a walking bass line is written.
                int fifth = (left_out >> 7) & 1u;
                int score = fifth * 30 + (omitted - fifth) * 100 + (slash ? 40 : 0) + (int)q;
                found.push_back({{name, root, bass, omitted}, score});
            }
        }
    };
    try_set(pcs, false);
    if (bass_alone && std::popcount(pcs) >= 4) try_set(pcs & ~(1u << bass), true);

    std::stable_sort(found.begin(), found.end(),
                     [](const Reading &a, const Reading &b) { return a.score < b.score; });
    std::vector<ChordName> out;
    auto add = [&](const ChordName &c) {
        for (const ChordName &o : out)
            if (o.name == c.name) return;
        out.push_back(c);
    };
    for (const Reading &r : found) {
        add(r.chord);
        const ChordName &c = r.chord;
        if (!black(c.root) && !(c.name.find('/') != std::string::npos && black(c.bass))) continue;
        // The same chord in the other spelling of its black keys.
        ChordName o = c;
        size_t slash = c.name.find('/');
        std::string quality = c.name.substr(
            COMMON[c.root][1] ? 2 : 1,
            slash == std::string::npos ? std::string::npos : slash - (COMMON[c.root][1] ? 2 : 1));
        o.name = pitch_class_name(c.root, true) + quality;
        if (slash != std::string::npos) {
            o.name += '/';
            o.name += pitch_class_name(c.bass, true);
        }
        add(o);
    }
    return out;
}
