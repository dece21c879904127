// The weights of the passage fingering (voicing/passage.h) and their file,
// passage.prf: plain text, one `name value` a line, `#` starts a comment.
// Found as search.prf is (song/prefs.h); without one the defaults hold.
#pragma once

#include <string>
#include <vector>

// Costs a fingering of a passage adds up; the cheapest whole passage wins.
// All are whole numbers, compared only with each other.
struct PassageWeights {
    int shift = 2;       // per fret the hand moves between two columns
    int position = 6;    // each time it moves at all
    int cross = 2;       // per string between the strings of two columns in a row
    int stretch = 6;     // per fret a column reaches past the hand's four frets
    int open = -1;       // per open string (below 0: open strings are preferred)
    int fret = 1;        // per fret above `free_frets` of each fretted note
    int free_frets = 4;  // the frets near the nut that cost nothing
    int free_shift = 50; // percent of a shift that still counts after a column all open
    bool operator==(const PassageWeights &) const = default;
};

struct PassageWeightsRead {
    PassageWeights weights;
    bool found = false; // a passage.prf was read
    std::string path;   // where it was read from
    std::vector<std::string>
        errors; // lines refused ("line 3: unknown name "shfit""); their values kept as before
};

// Reads passage.prf text: the defaults with each well-formed line's value
// put in. A value is a whole number within its range (see passage_prefs.cpp);
// a line that is not one is refused and said in `errors`, the rest kept.
PassageWeightsRead parse_passage_weights(const std::string &text);

// passage.prf from where the preference files are found; the defaults when
// there is none (or it cannot be read: then `errors` says why).
PassageWeightsRead read_passage_weights();

// The weights as passage.prf text, in the order and with the names above.
std::string passage_weights_text(const PassageWeights &w);
