// Exporting a full song of 432 columns to each format (and reading the web
// tab back): chords, single notes with two-digit frets, a bar every nine
// columns, a 7th-line symbol on every third column and a lyric throughout.
#include "display/geometry.h"
#include "files/files.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/webtab.h"
#include "print/print.h"
#include "song/global.h"

#include "bench_song.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <malloc.h>

namespace {

LEGEND legend[16];

// The 432-column song a .gtr file holds, made the edited one.
void use_full_song() {
    static bool made = false;
    if (made) return;
    made = true;
    bench_legend(legend);
    edited_song() = full_song(NUM_COLUMNS);
    display = DISPLAY_TAB;
}

void BM_ExportGtr(benchmark::State &state) {
    use_full_song();
    for (auto _ : state) benchmark::DoNotOptimize(song_file_image());
}

void BM_ExportTxt(benchmark::State &state) {
    use_full_song();
    for (auto _ : state) benchmark::DoNotOptimize(web_tab_image(0, NUM_COLUMNS - 1));
}

void BM_ExportMid(benchmark::State &state) {
    use_full_song();
    for (auto _ : state)
        benchmark::DoNotOptimize(midi_file_image(edited_song(), nullptr, 0, 0, NUM_COLUMNS - 1));
}

void BM_ExportMusicXml(benchmark::State &state) {
    use_full_song();
    for (auto _ : state)
        benchmark::DoNotOptimize(musicxml_image(edited_song(), legend, 0, 0, NUM_COLUMNS - 1));
}

// As the first export of a session: the output's buffer in fresh pages
// from the system each time (a fixed mmap threshold stops glibc reusing the
// freed ones), so a string that grows pays a page fault a page at every
// doubling. Last of the benchmarks: the setting stays.
void BM_ExportMusicXmlFreshPages(benchmark::State &state) {
    use_full_song();
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(musicxml_image(edited_song(), legend, 0, 0, NUM_COLUMNS - 1));
}

void BM_ExportPnt(benchmark::State &state) {
    use_full_song();
    LEGEND1 sets[5] = {};
    sets[3].aid[0] = 'y';
    for (auto _ : state) benchmark::DoNotOptimize(printout_image(edited_song(), sets, legend));
}

void BM_ImportTxt(benchmark::State &state) {
    use_full_song();
    std::vector<unsigned char> text = web_tab_image(0, NUM_COLUMNS - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            read_web_tab(reinterpret_cast<const char *>(text.data()), text.size(), legend));
}

} // namespace

BENCHMARK(BM_ExportGtr);
BENCHMARK(BM_ExportTxt);
BENCHMARK(BM_ExportMid);
BENCHMARK(BM_ExportMusicXml);
BENCHMARK(BM_ExportPnt);
BENCHMARK(BM_ImportTxt);
BENCHMARK(BM_ExportMusicXmlFreshPages);
BENCHMARK_MAIN();
