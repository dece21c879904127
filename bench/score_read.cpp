// The MusicXML and MIDI imports: every MusicXML file of the shared scores
// (../shared/scores beside the source tree, or $FRETPAD_SCORES) read in
// turn and every track laid on the song, per kilobyte, and the largest
// alone; MIDI files made here (a
// type-1 file of 16 tracks of eighth notes, with running status) per
// kilobyte. bench/score_read_alphatab.js times alphaTab on the same
// MusicXML files for the side-by-side figures.
//
//     build-rel/bench_score_read
#include "formats/midi_read.h"
#include "formats/musicxml_read.h"
#include "formats/score_song.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<BenchFile> &scores() {
    static const std::vector<BenchFile> all = [] {
        std::vector<BenchFile> out;
        for (const char *ext : {".xml", ".musicxml", ".mxl"})
            for (BenchFile &f : shared_files("FRETPAD_SCORES", "scores", ext))
                if (f.name.rfind("mx", 0) == 0) out.push_back(std::move(f));
        std::sort(out.begin(), out.end(), [](const BenchFile &a, const BenchFile &b) {
            return a.bytes.size() > b.bytes.size();
        });
        return out;
    }();
    return all;
}

// The import: the file read, and every track laid on the song.
ScoreImport read(const std::string &bytes) {
    return score_song(
        read_musicxml(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), nullptr,
        std::vector<int>{});
}

void per_kb(benchmark::State &state, size_t bytes) {
    state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
    state.counters["us_per_KB"] =
        benchmark::Counter((double)bytes / 1024.0, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_MusicXmlEveryFile(benchmark::State &state) {
    if (scores().empty()) {
        state.SkipWithError("no ../shared/scores here");
        return;
    }
    size_t bytes = 0;
    for (const BenchFile &f : scores()) bytes += f.bytes.size();
    for (auto _ : state)
        for (const BenchFile &f : scores()) benchmark::DoNotOptimize(read(f.bytes));
    per_kb(state, bytes);
}

void BM_MusicXmlLargestFile(benchmark::State &state) {
    if (scores().empty()) {
        state.SkipWithError("no ../shared/scores here");
        return;
    }
    const BenchFile &f = scores().front();
    state.SetLabel(f.name + ", " + std::to_string(f.bytes.size()) + " bytes");
    for (auto _ : state) benchmark::DoNotOptimize(read(f.bytes));
    per_kb(state, f.bytes.size());
}

// A type-1 file of `tracks` tracks of `notes` eighth notes each at 480 a
// quarter, running status throughout.
std::string midi_of(int tracks, int notes) {
    std::string s = "MThd";
    auto be = [](std::string &out, uint32_t v, int n) {
        for (int i = n - 1; i >= 0; i--) out += (char)(v >> (8 * i) & 0xFF);
    };
    be(s, 6, 4);
    be(s, 1, 2);
    be(s, (uint32_t)tracks, 2);
    be(s, 480, 2);
    for (int t = 0; t < tracks; t++) {
        std::string body;
        body += std::string("\x00\xC0", 2) + (char)(t % 128);
        body += std::string("\x00", 1) + (char)(0x90 | (t % 16)) + (char)40 + (char)90;
        body += std::string("\x81\x70", 2) + (char)40 + (char)0; // 240 later: off
        for (int i = 1; i < notes; i++) {
            char pitch = (char)(40 + (i * 7 + t) % 40);
            body += std::string("\x81\x70", 2) + pitch + (char)90;
            body += std::string("\x81\x70", 2) + pitch + (char)0;
        }
        body += std::string("\x00\xFF\x2F\x00", 4);
        s += "MTrk";
        be(s, (uint32_t)body.size(), 4);
        s += body;
    }
    return s;
}

void BM_MidiRead(benchmark::State &state) {
    std::string bytes = midi_of(16, (int)state.range(0));
    state.SetLabel(std::to_string(bytes.size() / 1024) + " KB");
    for (auto _ : state)
        benchmark::DoNotOptimize(score_song(
            read_midi(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()), nullptr,
            std::vector<int>{}));
    per_kb(state, bytes.size());
}

} // namespace

BENCHMARK(BM_MusicXmlEveryFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MusicXmlLargestFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MidiRead)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
