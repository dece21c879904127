// Symbols of top.prf and the 7th-line words made of them.
#include "formats/effects.h"

#include "formats/textwords.h"
#include "song/song.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Takes off spaces at both ends but keeps those inside; a text of nothing but spaces gives "".
std::string trimmed(const std::string &s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Compared in lower case, so "LR" and "Let-Ring" count too.
bool let_ring_word(const std::string &w) {
    std::string l;
    for (char c : w) l += (char)tolower((unsigned char)c);
    return l == "lr" || l == "l.r." || l == "let-ring";
}

} // namespace

// The length is bounded at 5 because a full slot may have no terminating zero.
std::string slot_symbol(const LEGEND &slot) {
    return trimmed(std::string(slot.aid, strnlen(slot.aid, 5)));
}

bool word_effects(const LEGEND *legend, const std::string &w, std::vector<int> &effects) {
    if (let_ring_word(w)) {
        effects.push_back(LET_RING);
        return true;
    }
    if (!legend) return false;
    // Matches are collected apart, so a word that fails half way leaves the caller's effects as
    // they were.
    std::vector<int> found;
    size_t at = 0;
    while (at < w.size()) {
        // The longest symbol that matches here wins, and of two equally long the lower slot. With
        // "p" and "pm" both in the legend, "pm~" is read as "pm" and then "~", not stopped at the
        // "m".
        int best = -1;
        size_t best_len = 0;
        for (int e = 0; e < NO_EFFECT; e++) {
            std::string sym = slot_symbol(legend[e]);
            for (const std::string &form :
                 {sym, sym.substr(0, std::min(sym.size(), (size_t)COLUMN_TEXT))})
                if (!form.empty() && form.size() > best_len &&
                    w.compare(at, form.size(), form) == 0) {
                    best = e;
                    best_len = form.size();
                }
        }
        if (best < 0) return false;
        // A symbol following itself counts once: "~~~~" gives one effect, while "~p~" gives three.
        if (found.empty() || found.back() != best) found.push_back(best);
        at += best_len;
    }
    effects.insert(effects.end(), found.begin(), found.end());
    return !found.empty();
}

std::string marks_dropped_message(int n) {
    return n == 1 ? "1 mark dropped: no 7th-line symbol for it"
                  : std::to_string(n) + " marks dropped: no 7th-line symbol for them";
}

std::string symbol_of(const LEGEND *legend, Effect e) {
    return legend ? slot_symbol(legend[e]) : "";
}

int place_effect_symbol(std::string &seventh, size_t column, const std::vector<Effect> &wanted,
                        const LEGEND *legend) {
    // An effect wanted twice is looked at once, so its repeat is not counted as dropped.
    std::vector<Effect> seen;
    bool placed = false;
    int dropped = 0;
    for (Effect e : wanted) {
        if (std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
        seen.push_back(e);
        std::string sym = symbol_of(legend, e);
        size_t pos = (size_t)word_start_index((int)column);
        // One symbol goes on a column: if vibrato and slide both have symbols and there is room,
        // vibrato is placed, slide is dropped and 1 is returned.
        bool fits = !sym.empty() && !placed;
        if (fits) {
            if (pos + sym.size() > seventh.size()) seventh.resize(pos + sym.size(), ' ');
            // Text already there is not overwritten; a single non-blank under the symbol drops it.
            for (size_t k = 0; k < sym.size(); k++)
                if (seventh[pos + k] != ' ') fits = false;
        }
        if (!fits) {
            dropped++;
            continue;
        }
        seventh.replace(pos, sym.size(), sym);
        placed = true;
    }
    return dropped;
}
