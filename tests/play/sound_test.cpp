// What a listener hears of a rendered song: the real synthesizer and
// soundfont, the samples examined by frequency.
#include "formats/notes.h"
#include "play/wav.h"
#include "song/global.h"
#include "support/harness.h"

#include <cmath>
#include <cstring>

namespace {

// Magnitude of one frequency in mono samples (Goertzel, Hann window, so a
// loud neighbour a semitone away does not leak in), per sample.
double goertzel(const std::vector<double> &x, double hz) {
    double w = 2 * M_PI * hz / SYNTH_SAMPLE_RATE, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, n = (double)x.size();
    for (size_t i = 0; i < x.size(); i++) {
        double v = x[i] * (0.5 - 0.5 * std::cos(2 * M_PI * (double)i / (n - 1)));
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / (double)x.size();
}

double note_hz(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Frames from..to of interleaved stereo, mixed to mono.
std::vector<double> mono(const std::vector<int16_t> &pcm, size_t from, size_t to) {
    std::vector<double> m;
    for (size_t f = from; f < to && 2 * f + 1 < pcm.size(); f++)
        m.push_back((pcm[2 * f] + pcm[2 * f + 1]) / 65536.0);
    return m;
}

double rms(const std::vector<double> &x) {
    double sum = 0;
    for (double v : x) sum += v * v;
    return x.empty() ? 0 : std::sqrt(sum / (double)x.size());
}

// The pitch heard: the strongest harmonic series, since a guitar's low A
// may carry more energy in its octave (FluidR3's steel string does) and
// still sound as A2.
double heard_hz(const std::vector<double> &x) {
    double best = 0, best_hz = 0;
    for (double hz = 40; hz <= 600; hz += 1) {
        double m = 0;
        for (int h = 1; h <= 4; h++) m += goertzel(x, h * hz);
        if (m > best) best = m, best_hz = hz;
    }
    return best_hz;
}

// Run on each of Debian's General MIDI soundfonts that is installed.
class SoundTest : public EditorTest, public ::testing::WithParamInterface<const char *> {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
#ifndef HAVE_FLUIDSYNTH
        GTEST_SKIP() << "built without FluidSynth";
#endif
        soundfont = GetParam();
        if (!file_exists(soundfont)) GTEST_SKIP() << soundfont << " is not installed";
        Init_TAB();
        synth = synth_open(soundfont, error);
        ASSERT_NE(synth, nullptr) << error;
    }
    void TearDown() override {
        synth_close(synth);
    }

    // Column col gets frets for strings 0..5 (NO_NOTE for none).
    void set_column(int col, std::initializer_list<short> frets) {
        int s = 0;
        for (short f : frets) TAB[col][s++] = f;
    }
    std::vector<int16_t> render(int first, int last, int tempo) {
        std::vector<int16_t> pcm;
        render_columns(synth, edited_song(), nullptr, false, first, last, tempo, pcm);
        return pcm;
    }

    std::string soundfont, error;
    Synth *synth = nullptr;
    static constexpr short N = NO_NOTE;
};

TEST_P(SoundTest, OpenAStringIsStrongestNear110Hz) {
    set_column(0, {N, 0, N, N, N, N}); // pitch 5: MIDI 45, A2
    std::vector<int16_t> pcm = render(0, 0, 60);
    std::vector<double> x = mono(pcm, 0, pcm.size() / 2);
    EXPECT_NEAR(heard_hz(x), 110.0, 2.0) << soundfont;
    // And A2 itself sounds: well above the semitones either side of it.
    EXPECT_GT(goertzel(x, 110.0), 4 * std::max(goertzel(x, note_hz(44)), goertzel(x, note_hz(46))));
}

TEST_P(SoundTest, TheOpenStringSoundsTheSongsTuningAndCapo) {
    struct Case {
        short tuning[6];
        int capo, string, midi;
    } cases[] = {
        {{38, 45, 50, 55, 59, 64}, 0, 0, 38}, // drop D: D2, 73.4 Hz
        {{40, 45, 50, 55, 59, 64}, 2, 1, 47}, // capo 2 on the A string: B2
    };
    for (const Case &c : cases) {
        Init_TAB();
        std::copy(c.tuning, c.tuning + 6, edited_song().track().tuning.notes);
        edited_song().track().capo = c.capo;
        TAB[0][c.string] = 0;
        std::vector<int16_t> pcm = render(0, 0, 60);
        std::vector<double> x = mono(pcm, 0, pcm.size() / 2);
        // The spectrum's peak within a whole tone either side, which holds
        // the open string without the tuning or the capo (a low string's
        // octave, or a body resonance, may be stronger than the note), and
        // the note well above its neighbours.
        double best = 0, best_hz = 0;
        for (double hz = note_hz(c.midi - 2); hz <= note_hz(c.midi + 2); hz += 0.25)
            if (double m = goertzel(x, hz); m > best) best = m, best_hz = hz;
        EXPECT_NEAR(best_hz, note_hz(c.midi), 1.0) << soundfont << " MIDI " << c.midi;
        EXPECT_GT(goertzel(x, note_hz(c.midi)),
                  4 * std::max(goertzel(x, note_hz(c.midi - 1)), goertzel(x, note_hz(c.midi + 1))))
            << soundfont << " MIDI " << c.midi;
    }
}

TEST_P(SoundTest, CMajorChordHoldsCEAndG) {
    set_column(0, {N, 3, 2, 0, 1, 0}); // C3 E3 G3 C4 E4
    std::vector<int16_t> pcm = render(0, 0, 60);
    std::vector<double> x = mono(pcm, 0, pcm.size() / 2);
    double off_chord = 0; // D3, F3, A3, B3: no note of the chord nor a harmonic of one
    for (int midi : {50, 53, 57, 59}) off_chord = std::max(off_chord, goertzel(x, note_hz(midi)));
    for (int midi : {48, 52, 55})
        EXPECT_GT(goertzel(x, note_hz(midi)), 4 * off_chord) << "MIDI note " << midi;
}

TEST_P(SoundTest, ABarAloneTakesNoTimeAndTheSoundEndsWithTheLastNote) {
    // A bar, an empty column (a space), a note, a bar, frets typed into a
    // bar's column, then nothing but empty columns to the song's end: the
    // bars alone take no time, and the sound ends with the last note's
    // release.
    for (int s = 0; s < 6; s++) TAB[0][s] = TAB[3][s] = TAB[4][s] = BAR_MARK;
    TAB[1][0] = SPACE_MARK;
    set_column(2, {N, N, N, 2, N, N});
    TAB[4][5] = 0;
    for (int c = 5; c < NUM_COLUMNS; c++) TAB[c][0] = SPACE_MARK;
    std::vector<int16_t> pcm = render(0, NUM_COLUMNS - 1, 120);
    const size_t eighth = SYNTH_SAMPLE_RATE * 30 / 120;
    ASSERT_GE(pcm.size(), 2 * 3 * eighth);
    EXPECT_LE(pcm.size(), 2 * (3 * eighth + (size_t)(RELEASE_MAX_SECONDS * SYNTH_SAMPLE_RATE)));
    EXPECT_LT(rms(mono(pcm, 0, eighth)), 1e-4);
    EXPECT_GT(rms(mono(pcm, eighth, 2 * eighth)), 1e-2);
    // The bar's fret, high E (MIDI 64), sounds in the third eighth.
    std::vector<double> third = mono(pcm, 2 * eighth, 3 * eighth);
    EXPECT_GT(goertzel(third, note_hz(64)), 4 * goertzel(third, note_hz(62)));
    // The release fades out.
    size_t frames = pcm.size() / 2;
    EXPECT_LT(rms(mono(pcm, frames - SYNTH_SAMPLE_RATE / 100, frames)), 1e-3);
}

TEST_P(SoundTest, WavLengthIsTheColumnsUpToTheLastNoteAndItsRelease) {
    set_column(0, {0, N, N, N, N, N});
    set_column(7, {N, N, N, N, N, 3});
    struct Case {
        int first, last, tempo;
        int columns; // up to the last that sounds
    } cases[] = {{0, 7, 120, 8}, {0, 0, 100, 1}, {3, 7, 75, 5}, {0, 21, 400, 8}, {1, 6, 120, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        std::string out = dir.file("song.wav");
        ASSERT_TRUE(render_wav(out, edited_song(), nullptr, false, c.first, c.last, c.tempo,
                               soundfont, error))
            << error;
        std::string wav = read_file(out);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        uint32_t data;
        memcpy(&data, wav.data() + 40, 4);
        long music = std::lround(c.columns * 30.0 / c.tempo * SYNTH_SAMPLE_RATE);
        long most = c.columns ? music + (long)(RELEASE_MAX_SECONDS * SYNTH_SAMPLE_RATE) : 0;
        EXPECT_GE(data, music * 4u);
        EXPECT_LE(data, most * 4u);
        EXPECT_EQ(data % 4, 0u);
        EXPECT_EQ(wav.size(), 44 + data);
    }
}

TEST_P(SoundTest, AtASixteenthGridAndTempo90AColumnLastsASixthOfASecond) {
    // A rest, a bar, the open A held through an empty column, a bar, the
    // open G: the G begins after three steps of 1/6 s, the bars taking
    // none.
    edited_song().settings.grid = 16;
    for (int s = 0; s < 6; s++) TAB[1][s] = TAB[4][s] = BAR_MARK;
    set_column(2, {N, 0, N, N, N, N});
    set_column(5, {N, N, N, 0, N, N});
    std::vector<int16_t> pcm = render(0, 5, 90);
    const size_t step = SYNTH_SAMPLE_RATE / 6, guard = SYNTH_SAMPLE_RATE / 100;
    ASSERT_GE(pcm.size(), 2 * 4 * step);
    EXPECT_LT(rms(mono(pcm, 0, step - guard)), 1e-4);
    std::vector<double> held = mono(pcm, step + guard, 3 * step - guard);
    EXPECT_GT(goertzel(held, 110.0), 4 * goertzel(held, note_hz(55)));
    std::vector<double> g = mono(pcm, 3 * step + guard, 4 * step);
    EXPECT_GT(goertzel(g, note_hz(55)), 4 * goertzel(g, note_hz(54)));
}

INSTANTIATE_TEST_SUITE_P(Soundfonts, SoundTest,
                         ::testing::Values("/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                           "/usr/share/sounds/sf2/TimGM6mb.sf2"),
                         [](const auto &param) {
                             return param.index == 0 ? "FluidR3" : "TimGM6mb";
                         });

} // namespace

TEST(WavRender, TheSoundfontGivenWinsThenTheEnvironmentThenTheLargestInstalled) {
    const char *old = getenv("FRETPAD_SOUNDFONT");
    std::string saved = old ? old : "";
    setenv("FRETPAD_SOUNDFONT", "/from/env.sf2", 1);
    EXPECT_EQ(find_soundfont("/given.sf2"), "/given.sf2");
    EXPECT_EQ(find_soundfont(""), "/from/env.sf2");
    unsetenv("FRETPAD_SOUNDFONT");
    std::string found = find_soundfont("");
    if (file_exists("/usr/share/sounds/sf2/FluidR3_GM.sf2")) {
        EXPECT_EQ(found, "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    } else if (file_exists("/usr/share/sounds/sf2/TimGM6mb.sf2")) {
        EXPECT_EQ(found, "/usr/share/sounds/sf2/TimGM6mb.sf2");
    }
    if (old) setenv("FRETPAD_SOUNDFONT", saved.c_str(), 1);
}

TEST(WavRender, AMissingSoundfontWritesNothingAndSaysSo) {
    Workdir dir;
    std::string out = dir.file("kept.wav");
    write_file(out, "old");
    std::string error;
    EXPECT_FALSE(
        render_wav(out, edited_song(), nullptr, false, 0, 3, 120, dir.file("none.sf2"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(read_file(out), "old");
}
