// Exporting a full song of 432 columns to each format (and reading the web
// tab back): chords, single notes with two-digit frets, a bar every nine
// columns, a 7th-line symbol on every third column and a lyric throughout.
#include "files/files.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/webtab.h"
#include "print/print.h"
#include "song/global.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>

namespace {

LEGEND legend[16];

void full_song() {
    static bool made = false;
    if (made) return;
    made = true;
    edited_song() = Song();
    const char *symbols[] = {"h", "p", "b", "~", "/", "pm"};
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
    for (int c = 0; c < NUM_COLUMNS; c++) {
        if (c % 9 == 0) {
            for (short &v : TAB[c]) v = BAR_MARK;
            continue;
        }
        if (c % 2) {
            const short g[6] = {3, 2, 0, 0, 0, 3};
            memcpy(TAB[c], g, sizeof g);
        } else {
            TAB[c][c % 6] = (short)(c % 22);
        }
        Column &col = *edited_song().edit(c);
        if (c % 3 == 0) memcpy(col.seventh, symbols[c % 6], strlen(symbols[c % 6]));
        memcpy(col.lyric, "la ", 3);
    }
    display = DISPLAY_TAB;
}

void BM_ExportGtr(benchmark::State &state) {
    full_song();
    for (auto _ : state) benchmark::DoNotOptimize(song_file_image());
}

void BM_ExportTxt(benchmark::State &state) {
    full_song();
    for (auto _ : state) benchmark::DoNotOptimize(web_tab_image(0, NUM_COLUMNS - 1));
}

void BM_ExportMid(benchmark::State &state) {
    full_song();
    for (auto _ : state) benchmark::DoNotOptimize(midi_file_image(0, 0, NUM_COLUMNS - 1));
}

void BM_ExportMusicXml(benchmark::State &state) {
    full_song();
    for (auto _ : state) benchmark::DoNotOptimize(musicxml_image(legend, 0, 0, NUM_COLUMNS - 1));
}

// As the first export of a session: the output's buffer in fresh pages
// from the system each time (a fixed mmap threshold stops glibc reusing the
// freed ones), so a string that grows pays a page fault a page at every
// doubling. Last of the benchmarks: the setting stays.
void BM_ExportMusicXmlFreshPages(benchmark::State &state) {
    full_song();
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(musicxml_image(legend, 0, 0, NUM_COLUMNS - 1));
}

void BM_ExportPnt(benchmark::State &state) {
    full_song();
    LEGEND1 sets[5] = {};
    sets[3].aid[0] = 'y';
    for (auto _ : state) benchmark::DoNotOptimize(printout_image(sets, legend));
}

void BM_ImportTxt(benchmark::State &state) {
    full_song();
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
