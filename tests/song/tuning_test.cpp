// The tuning table: presets by name and by notes, note names, tunings as
// people write them, and the one fret-to-pitch map.
#include "song/tuning.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::vector<short> notes_of(const short *n) {
    return {n, n + 6};
}

TEST(TuningTable, EveryPresetIsFoundByItsKeyItsNameAndItsNotes) {
    std::set<std::string> keys;
    std::set<std::vector<short>> tunings;
    for (const TuningPreset &p : TUNING_PRESETS) {
        EXPECT_EQ(tuning_preset(p.key), &p) << p.key;
        EXPECT_EQ(tuning_preset(p.name), &p) << p.name;
        EXPECT_EQ(preset_of(p.notes), &p) << p.key;
        // The key is the name as the command line writes it.
        std::string key;
        for (char ch : std::string(p.name)) key += ch == ' ' ? '-' : (char)tolower(ch);
        EXPECT_EQ(key, p.key);
        keys.insert(p.key);
        tunings.insert(notes_of(p.notes));
        // Written out and read back, as the web tab heading does.
        short back[6];
        ASSERT_TRUE(parse_tuning(tuning_text(p.notes), back)) << tuning_text(p.notes);
        EXPECT_EQ(notes_of(back), notes_of(p.notes)) << tuning_text(p.notes);
    }
    EXPECT_EQ(keys.size(), (size_t)TUNING_PRESET_COUNT);
    EXPECT_EQ(tunings.size(), (size_t)TUNING_PRESET_COUNT);
    EXPECT_EQ(notes_of(TUNING_PRESETS[0].notes), notes_of(Instrument().tuning));
    EXPECT_TRUE(is_standard_tuning(Instrument().tuning));
    EXPECT_EQ(tuning_preset("DROP_D"), tuning_preset("drop-d"));
    for (const char *no : {"", "drop", "drop-e", "drop--d-x"})
        EXPECT_EQ(tuning_preset(no), nullptr);
}

TEST(TuningTable, TuningsAsPeopleWriteThem) {
    struct Case {
        const char *text;
        std::vector<short> notes; // empty: refused
    } cases[] = {
        {"E,A,D,G,B,E", {40, 45, 50, 55, 59, 64}},
        {"D A D G B E", {38, 45, 50, 55, 59, 64}},
        {"DADGAD", {38, 45, 50, 55, 57, 62}},
        {"drop-d", {38, 45, 50, 55, 59, 64}},
        {"Eb Ab Db Gb Bb Eb", {39, 44, 49, 54, 58, 63}},
        {"C G C G C E", {36, 43, 48, 55, 60, 64}},
        {"B1 E2 A2 D3 F#3 B3", {35, 40, 45, 50, 54, 59}},
        {"C#2,G#2,C#3,F#3,A#3,D#4", {37, 44, 49, 54, 58, 63}},
        {"E A D G B", {}},          // five
        {"E A D G B E E", {}},      // seven
        {"E A D G H E", {}},        // no such note
        {"A0 A2 D3 G3 B3 E4", {}},  // below B0
        {"E2 A2 D3 G3 B3 F5", {}},  // above E5
        {"E2 A2 D3 G3 B3 E4x", {}}, //
        {"", {}},
        {"E, A, D, G, B, E", {40, 45, 50, 55, 59, 64}},
        {"E,A,D,G,B,E,", {}}, // a comma with no note after it
        {",E,A,D,G,B,E", {}},
        {"E,A,,D,G,B,E", {}},
        {"E,A,D,G,B,E ,", {}},
    };
    for (const Case &c : cases) {
        short got[6] = {1, 1, 1, 1, 1, 1};
        bool ok = parse_tuning(c.text, got);
        EXPECT_EQ(ok, !c.notes.empty()) << c.text;
        if (ok)
            EXPECT_EQ(notes_of(got), c.notes) << c.text;
        else
            EXPECT_EQ(notes_of(got), std::vector<short>(6, 1)) << "untouched: " << c.text;
    }
    EXPECT_EQ(note_number("B#3"), 60);
    EXPECT_EQ(note_number("Cb4"), 59);
    EXPECT_EQ(note_name(38), "D2");
    EXPECT_EQ(note_name(61), "C#4");
    // A tuning letters cannot give back is written with its octaves.
    const short high[6] = {40, 45, 50, 55, 59, 76};
    EXPECT_EQ(tuning_text(high), "E2 A2 D3 G3 B3 E5");
    EXPECT_EQ(tuning_text(TUNING_PRESETS[1].notes), "D A D G B E");
}

TEST(TuningTable, AFretSoundsTheOpenStringAndTheCapoAboveIt) {
    Instrument s;
    EXPECT_EQ(open_string_pitch(s, 0), 0);
    EXPECT_EQ(sounding_note(s, 1, 0), 45);
    std::copy(TUNING_PRESETS[1].notes, TUNING_PRESETS[1].notes + 6, s.tuning.notes);
    s.capo = 2;
    EXPECT_EQ(open_string_pitch(s, 0), 0); // D2 at the 2nd fret is E2
    EXPECT_EQ(sounding_note(s, 1, 0), 47); // B2
    EXPECT_EQ(sounding_note(s, 5, 3), 69); // E4 + 2 + 3
}

} // namespace
