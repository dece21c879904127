// Names of the chord a set of sounding notes makes, as guitarists write them
// over a tab (`Am7`, `G/B`, `F#m7b5`): the editor offers them for the
// cursor's column, the likeliest first.
#pragma once

#include <string>
#include <vector>

struct ChordName {
    std::string name; // "C#m7", "G/B"
    int root;         // pitch class 0..11 (0 = C)
    int bass;         // pitch class of the lowest note
    int omitted;      // chord tones left out (a fifth, a ninth ...)
    bool operator==(const ChordName &) const = default;
};

// The chords the MIDI notes `pitches` make (any order, repeats allowed),
// the likeliest reading first: fewest tones left out, root in the bass,
// then the simpler chord. A black-key root or bass is given in its common
// spelling (C#, Eb, F#, Ab, Bb) and again in the other right after it.
// Empty for fewer than two pitch classes or a set no chord name covers.
std::vector<ChordName> name_chord(const std::vector<int> &pitches);

// The root name of pitch class pc in the common spelling, or the other
// spelling of a black key (`flat` picks Db over C#).
std::string pitch_class_name(int pc, bool other_spelling = false);
