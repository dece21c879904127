// The plain-text preference files (passage.prf, practice.prf): one
// `name value` a line, `#` starts a comment, each value a whole number
// within its range. A line that is not one is refused with a message, the
// rest read.
#pragma once

#include <string>
#include <vector>

struct PrefField {
    const char *name;
    int lo, hi;
};

// The values of `text` for `fields`, in the same order: `values` keeps its
// value where no line (or only refused lines) gave one; `errors` gets a line
// for each refused line ("line 3: unknown name "shfit"").
void parse_pref_text(const std::string &text, const std::vector<PrefField> &fields,
                     std::vector<int> &values, std::vector<std::string> &errors);

// `name value` lines of every field, in order.
std::string pref_text(const std::vector<PrefField> &fields, const std::vector<int> &values);
