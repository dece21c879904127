// Fuzzes passage.prf and the passage fingering: the bytes up to the first
// NUL are the file's text, the rest a passage (a string count, the open
// strings, then pitches, 0xff ending a column). Whatever the weights, every
// note placed sounds its pitch on a string of its own within the frets,
// and the weights written out read back the same.
#include "voicing/passage.h"
#include "song/passage_prefs.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    size_t nul = 0;
    while (nul < size && data[nul] != 0) nul++;
    PassageWeightsRead r = parse_passage_weights(std::string((const char *)data, nul));
    PassageWeightsRead again = parse_passage_weights(passage_weights_text(r.weights));
    if (!again.errors.empty() || !(again.weights == r.weights)) abort();

    size_t at = nul + 1;
    if (at >= size) return 0;
    int strings = data[at++] % 9; // 0 to 8
    std::vector<int> open;
    for (int s = 0; s < strings && at < size; s++) open.push_back(data[at++] % 48 - 12);
    std::vector<std::vector<int>> cols(1);
    for (; at < size; at++) {
        if (data[at] == 0xff)
            cols.emplace_back();
        else if (cols.back().size() < 12)
            cols.back().push_back(data[at] % 80 - 12);
    }
    PassageLimits lim;
    lim.hand = data[nul + 1] % 7;
    PassageFingering f = finger_passage(cols, open, r.weights, lim);
    if (f.notes.size() != cols.size()) abort();
    for (size_t c = 0; c < cols.size(); c++) {
        if (f.notes[c].size() != cols[c].size()) abort();
        std::set<int> used;
        for (size_t n = 0; n < cols[c].size(); n++) {
            NotePlace p = f.notes[c][n];
            if (p.string < 0) continue;
            if (p.string >= (int)open.size() || !used.insert(p.string).second) abort();
            if (p.fret < 0 || p.fret > lim.top_fret) abort();
            if (open[(size_t)p.string] + p.fret != cols[c][n]) abort();
        }
    }
    return 0;
}
