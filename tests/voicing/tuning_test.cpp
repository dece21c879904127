// The voicing search on the song's strings: another tuning or a capo moves
// what each string reaches, and the way back from frets to pitches.
#include "voicing_fixture.h"

#include "song/tuning.h"

#include <string>
#include <vector>

namespace {

class TuningVoicingTest : public VoicingTest {
  protected:
    void tune(const char *preset, int capo = 0) {
        const TuningPreset *p = tuning_preset(preset);
        ASSERT_NE(p, nullptr) << preset;
        std::copy(p->notes, p->notes + 6, edited_song().track().tuning.notes);
        edited_song().track().capo = capo;
    }
};

constexpr short D2 = 38 - PITCH_ZERO_MIDI; // a whole tone below the open low E

TEST_F(TuningVoicingTest, DropDFingersD2OnTheOpenLowStringStandardHasNoFingering) {
    tune("drop-d");
    set_pitches(0, {D2});
    Transpose(1);
    EXPECT_EQ(tab_column(0), (std::vector<short>{0, X, X, X, X, X}));

    tune("standard");
    set_frets(0, {});
    set_pitches(0, {D2});
    auto r = run_with(Script().key(13), [] { Transpose(1); });
    EXPECT_FALSE(r.script_ran_out);
    EXPECT_EQ(screen_text(6, 23, 23), "Chord 1 is not playable");
    EXPECT_EQ(tab_column(0), std::vector<short>(6, X));
}

TEST_F(TuningVoicingTest, ChordsAreFingeredOnTheSongsStrings) {
    // Each fret found sounds one of the staff's pitches on the song's strings.
    struct Case {
        const char *preset;
        int capo;
        std::vector<short> pitches;
        std::vector<short> tab;
    } cases[] = {
        {"standard", 0, {8, 12, 15}, {X, 3, 2, 0, X, X}},       // C major, as always
        {"open-g", 0, {D2, 3, 10, 15, 19}, {0, 0, 0, 0, 0, X}}, // the open strings
        {"standard", 2, {7, 14, 19}, {X, 0, 2, 2, X, X}},       // B, B, F#: an A shape
        {"dadgad", 0, {D2, 7, 10}, {0, 2, 0, X, X, X}},         // D2, B2, D3
    };
    for (const Case &c : cases) {
        tune(c.preset, c.capo);
        set_frets(0, {});
        for (int k = 0; k < 5; k++)
            test_chords[0][k] = k < (int)c.pitches.size() ? c.pitches[(size_t)k] : NO_NOTE;
        run_with(Script().repeat(13, 3), [] { Transpose(1); });
        std::vector<short> got = tab_column(0);
        for (int s = 0; s < 6; s++)
            if (got[(size_t)s] != X) {
                int sounds = got[(size_t)s] + open_string_pitch(edited_song().track(), s);
                EXPECT_NE(std::find(c.pitches.begin(), c.pitches.end(), sounds), c.pitches.end())
                    << c.preset << " string " << s;
            }
        EXPECT_EQ(got, c.tab) << c.preset << " capo " << c.capo;
    }
}

TEST_F(TuningVoicingTest, TabBackToPitchesCountsTuningAndCapo) {
    const short tab[6] = {0, 0, X, X, X, 3};
    short pitch[5];
    tune("drop-d", 2);
    tab_column_pitches(tab, pitch);
    // D2 + 2, A2 + 2, E4 + 3 + 2 (semitones above E2)
    EXPECT_EQ(std::vector<short>(pitch, pitch + 5), (std::vector<short>{0, 7, 29, X, X}));
}

} // namespace
