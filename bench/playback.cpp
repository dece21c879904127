// Playback's costs: loading the soundfont (the first F5 of a session), the
// time from F5 to the first sounding sample once it is loaded, and the CPU
// the synthesizer takes for each second it plays.
//
//     build/bench_playback
//
// Without a sound device FRETPAD_AUDIO_DRIVER defaults to "null" here: a
// silent device that asks for periods in real time.
#include "play/playback.h"
#include "formats/notes.h"
#include "play/wav.h"
#include "song/global.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace {

bool installed(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

const char *const FONTS[] = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                             "/usr/share/sounds/sf2/TimGM6mb.sf2"};

// A C major chord in every column.
void chord_song(int columns) {
    Init_TAB();
    for (int c = 0; c < columns; c++) {
        const short frets[6] = {NO_NOTE, 3, 2, 0, 1, 0};
        for (int s = 0; s < 6; s++) TAB[c][s] = frets[s];
    }
}

void BM_LoadSoundfont(benchmark::State &state) {
    const char *sf = FONTS[state.range(0)];
    if (!installed(sf)) {
        state.SkipWithError("soundfont not installed");
        return;
    }
    state.SetLabel(sf);
    for (auto _ : state) {
        std::string error;
        Synth *s = synth_open(sf, error);
        if (!s) state.SkipWithError(error.c_str());
        synth_close(s);
    }
}
BENCHMARK(BM_LoadSoundfont)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// F5 as the editor runs it (no terminal, so nothing stops it but the end of
// the range): seconds from the key to the first sounding sample handed to
// the device. The first playback of a session also loads the soundfont.
void BM_FirstSoundAfterF5(benchmark::State &state) {
    // Without a synthesizer or a device F5 would wait for a key under its
    // message: find out first.
    std::string error;
    Synth *probe = synth_open(find_soundfont(""), error);
    AudioOut *device = probe ? audio_open(probe, error) : nullptr;
    audio_close(device);
    synth_close(probe);
    if (!device) {
        state.SkipWithError(error.c_str());
        return;
    }
    chord_song(2);
    edited_song().settings.tempo = 400; // two columns: 0.15 s a playback
    double first = -1, warm_sum = 0, warm_worst = 0;
    int warm = 0;
    for (auto _ : state) {
        play_columns(0, 1, false);
        double latency = last_play_latency();
        if (latency < 0) {
            state.SkipWithError("no sound came (no soundfont or no device)");
            break;
        }
        if (first < 0) {
            first = latency;
        } else {
            warm_sum += latency;
            warm_worst = std::max(warm_worst, latency);
            warm++;
        }
        state.SetIterationTime(latency);
    }
    state.counters["first_f5_ms"] = first * 1000;
    state.counters["later_f5_mean_ms"] = warm ? warm_sum / warm * 1000 : 0;
    state.counters["later_f5_worst_ms"] = warm_worst * 1000;
    const char *driver = getenv("FRETPAD_AUDIO_DRIVER");
    state.SetLabel(std::string("driver ") + (driver ? driver : "default"));
}
BENCHMARK(BM_FirstSoundAfterF5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// CPU for one second of chords, rendered as fast as it goes: the share of a
// core that playing them in real time takes.
void BM_SynthCpuPerSecondPlayed(benchmark::State &state) {
    std::string error;
    Synth *s = synth_open(find_soundfont(""), error);
    if (!s) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int columns = 16; // 4 s at 120 beats per minute
    chord_song(columns);
    std::clock_t cpu0 = std::clock();
    for (auto _ : state) {
        std::vector<int16_t> pcm;
        render_columns(s, edited_song(), nullptr, false, 0, columns - 1, DEFAULT_TEMPO, pcm);
        benchmark::DoNotOptimize(pcm.data());
    }
    double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    double played = plan_seconds(edited_song(), false, 0, columns - 1, DEFAULT_TEMPO) *
                    (double)state.iterations();
    state.counters["cpu_pct_of_a_core"] = 100.0 * cpu / played;
    state.SetLabel(find_soundfont(""));
    synth_close(s);
}
BENCHMARK(BM_SynthCpuPerSecondPlayed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    setenv("FRETPAD_AUDIO_DRIVER", "null", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
