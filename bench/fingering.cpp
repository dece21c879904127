// The passage fingering: how often it agrees with human tabbers on the
// six-string tracks of ../shared/gp and ../shared/scores (beside the lowest-fret choice and the
// per-column voicing search), printed per file and over all before the
// timings; then the time to finger passages of 1,000 to 50,000 columns.
#include "song/passage_prefs.h"
#include "voicing/passage.h"

#include "bench_files.h"
#include "fingering_agreement.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void print_agreement() {
    // The part is matched anywhere in the name, so ".gp" also takes in .gp5 and .gpx files.
    std::vector<BenchFile> files = shared_files("FRETPAD_GP_DIR", "gp", ".gp");
    // "." matches nearly any name, the folder's own "." and ".." entries included, which is why
    // the loop drops those two along with the notes in .md files.
    for (BenchFile &f : shared_files("FRETPAD_SCORES_DIR", "scores", ".")) {
        if (ends_with(f.name, ".md") || f.name == "." || f.name == "..") continue;
        // The prefix later decides which of the two subtotals a file goes to. File types are told
        // by the end of the name, so it does not disturb them.
        f.name = "scores/" + f.name;
        files.push_back(std::move(f));
    }
    if (files.empty()) {
        std::printf(
            "agreement: no Guitar Pro or MusicXML files in ../shared/gp or ../shared/scores\n");
        return;
    }
    std::sort(files.begin(), files.end(),
              [](const BenchFile &a, const BenchFile &b) { return a.name < b.name; });
    PassageWeights w = read_passage_weights().weights;
    Agreement all, gp, scores;
    int tracks = 0, counted = 0;
    std::printf("%-58s %6s %8s %8s %8s\n", "file (six-string tracks)", "notes", "passage", "lowest",
                "search");
    std::string left_out;
    for (const BenchFile &f : files) {
        FileAgreement fa = file_agreement(f.name, f.bytes, w);
        // why_none can still hold a reason after some track succeeded, so it is quoted only when
        // no track was counted.
        if (fa.tracks == 0 || fa.agreement.notes == 0) {
            left_out += "  " + f.name + ": " + (fa.tracks ? "no notes" : fa.why_none) + "\n";
            continue;
        }
        counted++;
        tracks += fa.tracks;
        const Agreement &a = fa.agreement;
        // 54 characters, a space and a one-digit count in brackets make the 58 of the heading's
        // first column.
        std::printf("%-54s (%d) %6ld %7.1f%% %7.1f%% %7.1f%%\n", f.name.c_str(), fa.tracks, a.notes,
                    a.percent(PASSAGE), a.percent(LOWEST_FRET), a.percent(COLUMN_SEARCH));
        // Counts are added, not percentages, so each note weighs the same: 10 notes all matched
        // and 990 half matched give 505 of 1,000, or 50.5%, not 75%.
        all.add(a);
        (f.name.compare(0, 7, "scores/") == 0 ? scores : gp).add(a);
    }
    // The first element is spelled std::pair because the list takes its type from it. A folder
    // that gave no notes prints 0.0%, as percent() guards the division.
    for (const auto &[what, part] : {std::pair{"../shared/gp", &gp}, {"../shared/scores", &scores}})
        std::printf("%s: %ld notes: passage %.1f%%, lowest fret %.1f%%, column search %.1f%%\n",
                    what, part->notes, part->percent(PASSAGE), part->percent(LOWEST_FRET),
                    part->percent(COLUMN_SEARCH));
    std::printf("over all: %d files, %d tracks, %ld columns, %ld notes\n", counted, tracks,
                all.columns, all.notes);
    // compare() puts each tabbed note under either same or one miss, so a row's matches and misses
    // add up to all.notes.
    for (int f = 0; f < FINGERERS; f++) {
        std::printf("  %-14s %6ld notes on the tabber's string and fret: %5.1f%%; misses:",
                    FINGERER_NAMES[f], all.same[f], all.percent(f));
        for (int m = 0; m < MISSES; m++) std::printf(" %s %ld", MISS_NAMES[m], all.misses[f][m]);
        std::printf("\n");
    }
    std::printf("  passage columns no fingering played whole: %ld\n", all.unplayable);
    // Open strings do not widen a column's span, but they are counted here with the rest of its
    // notes.
    std::printf("  notes in tabbed columns wider than the hand's reach: %ld\n", all.beyond);
    std::printf("files left out:\n%s", left_out.c_str());
}

// A passage of `n` columns: a melody over two octaves, open-string
// arpeggios, chords of three to six notes, rests between them.
std::vector<std::vector<int>> passage(int n) {
    // Pitches count semitones from the open low string, as in the tuning below: {0, 7, 12, 16, 19,
    // 24} can be played 0 2 2 1 0 0. An empty entry is a rest.
    static const std::vector<std::vector<int>> shapes = {{12},
                                                         {14},
                                                         {16},
                                                         {17},
                                                         {19},
                                                         {21},
                                                         {23},
                                                         {24},
                                                         {0, 7, 12, 16, 19, 24},
                                                         {},
                                                         {5},
                                                         {12},
                                                         {17},
                                                         {21},
                                                         {3, 7, 10, 15, 19, 27},
                                                         {26},
                                                         {24},
                                                         {22},
                                                         {8, 12, 15, 20, 24},
                                                         {},
                                                         {29},
                                                         {31},
                                                         {33},
                                                         {10, 17, 22, 26},
                                                         {2},
                                                         {9}};
    std::vector<std::vector<int>> out;
    out.reserve((size_t)n);
    // The 26 shapes repeat, so 1,000 columns are 38 rounds and 12 columns more.
    for (int i = 0; i < n; i++) out.push_back(shapes[(size_t)i % shapes.size()]);
    return out;
}

void BM_FingerPassage(benchmark::State &state) {
    std::vector<std::vector<int>> cols = passage((int)state.range(0));
    const std::vector<int> open = {0, 5, 10, 15, 19, 24};
    // Default weights, unlike the table above, which uses those read_passage_weights() returns.
    PassageWeights w;
    for (auto _ : state) {
        PassageFingering f = finger_passage(cols, open, w);
        benchmark::DoNotOptimize(f.notes.data());
    }
    // The inverted rate is seconds per 1,000 columns: 50,000 columns in 20 ms give 0.02 / 50 =
    // 0.0004. A figure that stays level over the three sizes means the cost grows in line with the
    // length.
    state.counters["per_1000_columns"] = benchmark::Counter(
        (double)state.range(0) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FingerPassage)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

// Written out in place of BENCHMARK_MAIN() so that the table comes first, whatever flags are
// given.
int main(int argc, char **argv) {
    print_agreement();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows, so anything left is a mistake and ends the run
    // before any timing.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
