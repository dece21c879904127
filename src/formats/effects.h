// The effects of the 7th-line symbol slots of top.prf, and the column text
// the other formats match those symbols against.
#pragma once

#include "song/global.h"

#include <string>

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

// The symbol a slot holds, blanks trimmed ("" for an empty slot).
std::string slot_symbol(const LEGEND &slot);

// The text of song column c on a text row (Lyric or _7th), blanks trimmed;
// only printable ASCII, anything else is a blank.
std::string column_text(const TextRow &row, int c);
