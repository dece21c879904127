// A bracketed paste of 1 MiB as a terminal delivers it (reads of 4 KiB):
// the decoder gathering it into one paste, and the glyphs a lyric row
// takes from it (its 66 cells, and the whole of it for comparison).
#include "console/term_input.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string words(size_t bytes) {
    std::string s;
    for (int k = 0; s.size() < bytes; k++) {
        s += "word";
        s += std::to_string(k);
        s += k % 12 == 11 ? "\r\n" : " ";
    }
    s.resize(bytes);
    return s;
}

void BM_DecodePaste(benchmark::State &state) {
    const std::string bytes = "\x1b[200~" + words(1u << 20) + "\x1b[201~";
    for (auto _ : state) {
        InputDecoder d;
        int64_t now = 0;
        for (size_t at = 0; at < bytes.size(); at += 4096)
            d.feed(reinterpret_cast<const uint8_t *>(bytes.data()) + at,
                   std::min<size_t>(4096, bytes.size() - at), now++);
        std::vector<TermEvent> e = d.take();
        benchmark::DoNotOptimize(e);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_DecodePaste)->Unit(benchmark::kMillisecond);

void BM_PasteGlyphs(benchmark::State &state) {
    const std::string text = words(1u << 20);
    const size_t limit = (size_t)state.range(0);
    for (auto _ : state) benchmark::DoNotOptimize(paste_glyphs(text, limit));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)std::min(limit, text.size()));
}
BENCHMARK(BM_PasteGlyphs)->Arg(66)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
