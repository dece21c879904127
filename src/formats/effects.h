// The effects of the 7th-line symbol slots of top.prf, and the words of
// the 7th line the other formats match those symbols against.
#pragma once

#include "song/global.h"

#include <string>
#include <vector>

// Slots 0..14 of top.prf, in the order of EFFECT_NAMES; slot 15 names none.
enum Effect {
    BEND_HALF,
    BEND_WHOLE,
    PRE_BEND,
    UNISON_BEND,
    RELEASE,
    VIBRATO,
    SLIDE,
    HAMMER_ON,
    PULL_OFF,
    GHOST,
    PALM_MUTE,
    TRILL,
    NATURAL_HARMONIC,
    ARTIFICIAL_HARMONIC,
    PERCUSSIVE,
    NO_EFFECT
};
// Let ring has no slot in top.prf; "lr", "l.r." or "let-ring" on the 7th
// line mean it.
constexpr int LET_RING = NO_EFFECT + 1;

// The symbol a slot holds, blanks trimmed ("" for an empty slot).
std::string slot_symbol(const LEGEND &slot);
// top.prf's symbol for an effect ("" without a legend or a symbol).
std::string symbol_of(const LEGEND *legend, Effect e);
// A reader's effects of column `column` on its 7th-line text: the first
// in `wanted` that the legend has a symbol for and that fits, at the
// column's word start. Returns how many it could not place.
int place_effect_symbol(std::string &seventh, size_t column, const std::vector<Effect> &wanted,
                        const LEGEND *legend);

// The effects a 7th-line word stands for, added to `effects`: one symbol
// of the legend (or the three characters older songs kept of a
// four-character one), a symbol repeated ("~~~~"), symbols side by side
// ("pm~"), or let ring. False when the word is none of these.
bool word_effects(const LEGEND *legend, const std::string &w, std::vector<int> &effects);

// What the imports say of `n` marks they had no 7th-line symbol for:
// "1 mark dropped: no 7th-line symbol for it", "3 marks dropped: ...".
std::string marks_dropped_message(int n);
