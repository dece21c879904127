// The metronome, the count-in and the speed trainer as a rendered WAV
// holds them: each click's onset on its beat, the bar's first louder, and
// every pass of the trainer as long as its tempo makes it.
#include "formats/notes.h"
#include "play/wav.h"
#include "song/global.h"
#include "support/harness.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

namespace {

constexpr double RATE = SYNTH_SAMPLE_RATE;

struct Onset {
    double seconds;
    int peak; // the loudest sample of its first 2 ms
};

// Where the sound rises over `threshold` after at least 20 ms under it:
// each click, on a silent background (or a difference of two renders).
std::vector<Onset> onsets(const std::vector<int> &mono, int threshold) {
    std::vector<Onset> out;
    long quiet = 1L << 30;
    for (size_t i = 0; i < mono.size(); i++) {
        if (std::abs(mono[i]) <= threshold) {
            quiet++;
            continue;
        }
        if (quiet > RATE * 0.02) {
            int peak = 0;
            for (size_t k = i; k < std::min(mono.size(), i + (size_t)(RATE * 0.002)); k++)
                peak = std::max(peak, std::abs(mono[k]));
            out.push_back({(double)i / RATE, peak});
        }
        quiet = 0;
    }
    return out;
}

std::vector<int> left_channel(const std::vector<int16_t> &pcm) {
    std::vector<int> m;
    for (size_t i = 0; i < pcm.size(); i += 2) m.push_back(pcm[i]);
    return m;
}

// The samples of a 16-bit stereo WAV file as the render writes it.
std::vector<int16_t> wav_samples(const std::string &bytes) {
    if (bytes.size() < 44) return {};
    std::vector<int16_t> pcm((bytes.size() - 44) / 2);
    memcpy(pcm.data(), bytes.data() + 44, pcm.size() * 2);
    return pcm;
}

int run(const std::string &cmd) {
    int st = system((cmd + " >out.txt 2>err.txt").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

const char *const SOUNDFONT = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class ClickWav : public EditorTest {};

} // namespace

TEST_F(ClickWav, ExportWithClickAndCountInPutsEachClickOnItsBeatTheBarsFirstLouder) {
#ifndef HAVE_FLUIDSYNTH
    GTEST_SKIP() << "built without FluidSynth";
#endif
    if (!file_exists(SOUNDFONT)) GTEST_SKIP() << SOUNDFONT << " is not installed";
    // Fifteen empty eighths, then the high E: the clicks sound on silence.
    std::string tab;
    for (int i = 0; i < 15; i++) tab += "75 75 75 75 75 75\n";
    tab += "75 75 75 75 75 0\n";
    write_file("song.tab", tab);
    const std::string bin =
        std::string(FRETPAD_BINARY) + " --soundfont " + SOUNDFONT + " --export song.tab ";
    struct Case {
        const char *args;
        int beat; // of the first click, the count-in's counted from -4
        int clicks;
    } cases[] = {
        {"both.wav --click --count-in", -4, 12},
        {"click.wav --click --tempo 90", 0, 8},
        {"count.wav --count-in --tempo 150 --grid 16", -4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ASSERT_EQ(run(bin + c.args), 0) << read_file("err.txt");
        std::string name = c.args;
        name = name.substr(0, name.find(' '));
        std::vector<Onset> on = onsets(left_channel(wav_samples(read_file(name))), 500);
        int tempo = strstr(c.args, "90") ? 90 : strstr(c.args, "150") ? 150 : 120;
        double beat = 60.0 / tempo;
        // The clicks, then the guitar's note (the last onset).
        ASSERT_EQ((int)on.size(), c.clicks + 1);
        int loud = 0, soft = 1 << 30;
        for (int i = 0; i < c.clicks; i++) {
            int b = c.beat + i; // beats from the first column; the count-in's below 0
            double expected = (b - c.beat) * beat;
            EXPECT_NEAR(on[(size_t)i].seconds, expected, 0.005) << "click " << i;
            bool first_of_bar = ((b % 4) + 4) % 4 == 0;
            if (first_of_bar)
                loud = std::max(loud, on[(size_t)i].peak);
            else
                soft = std::min(soft, on[(size_t)i].peak);
            EXPECT_EQ(on[(size_t)i].peak > 15000, first_of_bar) << "click " << i;
        }
        EXPECT_GT(loud, soft * 3 / 2) << "the accent is louder";
    }
    // Clicks are the WAV's alone.
    EXPECT_EQ(run(bin + "song.mid --click"), 2);
    EXPECT_NE(read_file("err.txt").find("go with a .wav"), std::string::npos);
    EXPECT_FALSE(file_exists("song.mid"));
}

TEST_F(ClickWav, EachPassOfTheSpeedTrainerLastsWhatItsTempoGives) {
#ifndef HAVE_FLUIDSYNTH
    GTEST_SKIP() << "built without FluidSynth";
#endif
    if (!file_exists(SOUNDFONT)) GTEST_SKIP() << SOUNDFONT << " is not installed";
    // A 4/4 bar of eighths with a chord on its first column: each pass
    // starts with the bar's accent.
    const short a_major[6] = {NO_NOTE, 0, 2, 2, 2, 0};
    for (int s = 0; s < 6; s++) TAB[0][s] = a_major[s];
    TAB[4][5] = 5;
    // The clicks are what a render with them has more than one without.
    auto render = [](bool click) {
        std::string error;
        Synth *synth = synth_open(SOUNDFONT, error);
        EXPECT_NE(synth, nullptr) << error;
        std::vector<int16_t> pcm;
        if (!synth) return pcm;
        RenderExtras x;
        x.click = click;
        x.trainer = {50, 25, 1, 100};
        x.passes = 4;
        render_columns(synth, edited_song(), nullptr, false, 0, 7, 120, pcm, x);
        synth_close(synth);
        return pcm;
    };
    std::vector<int16_t> with = render(true), without = render(false);
    ASSERT_GE(with.size(), without.size());
    std::vector<int> clicks = left_channel(with);
    std::vector<int> plain = left_channel(without);
    for (size_t i = 0; i < plain.size(); i++) clicks[i] -= plain[i];
    std::vector<Onset> on = onsets(clicks, 500);
    // Four clicks a pass at 60, 90, 120 and 120 beats per minute.
    ASSERT_EQ(on.size(), 16u);
    const int tempos[] = {60, 90, 120, 120};
    double start = 0;
    for (int pass = 0; pass < 4; pass++) {
        double beat = 60.0 / tempos[pass];
        for (int b = 0; b < 4; b++) {
            const Onset &o = on[(size_t)(4 * pass + b)];
            EXPECT_NEAR(o.seconds, start + b * beat, 0.005) << "pass " << pass + 1 << " beat " << b;
            EXPECT_EQ(o.peak > 15000, b == 0) << "pass " << pass + 1 << " beat " << b;
        }
        start += 4 * beat; // the pass: a 4/4 bar at its tempo
    }
    // The render ends with the fourth pass, then the release.
    EXPECT_GE(with.size() / 2, (size_t)std::lround(start * RATE));
    EXPECT_LE(with.size() / 2, (size_t)std::lround((start + RELEASE_MAX_SECONDS) * RATE));
}
