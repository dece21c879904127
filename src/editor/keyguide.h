// Every key of the editor and what it does: one table for the F1 page,
// `fretpad --help` and the README's key table.
#pragma once

struct KeyGuideEntry {
    const char *keys;
    const char *does;
};

// The guide, in the order it is shown; ends with {nullptr, nullptr}.
extern const KeyGuideEntry KEY_GUIDE[];

// F1: the guide on a page of its own; any key brings the page back as it
// was.
void show_key_guide();
