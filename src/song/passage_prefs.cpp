// passage.prf: the passage fingering's weights as text a user can edit.
#include "song/passage_prefs.h"

#include "console/regular_file.h"
#include "song/pref_text.h"
#include "song/prefs.h"

#include <cstddef>

namespace {

// Reads and writes the passage weights through one table, FIELDS, which ties each name in the file
// to a member of PassageWeights and its range. Reading copies the defaults into a list of ints in
// table order, lets parse_pref_text replace those the text sets, and copies the list back. Writing
// walks the same table, so both directions agree on names and order.
constexpr size_t PASSAGE_PREF_LIMIT = 4096;

struct Field {
    const char *name;
    // A pointer to member, so one loop can reach each weight in any PassageWeights object.
    int PassageWeights::*value;
    int lo, hi;
};

// Wide ranges: a weight is free to be tuned, but not so large that a
// passage of the longest song could overflow its sum.
const Field FIELDS[] = {
    {"shift", &PassageWeights::shift, 0, 1000},
    {"position", &PassageWeights::position, 0, 1000},
    {"cross", &PassageWeights::cross, 0, 1000},
    {"stretch", &PassageWeights::stretch, 0, 1000},
    {"open", &PassageWeights::open, -1000, 1000},
    {"fret", &PassageWeights::fret, 0, 1000},
    {"free_frets", &PassageWeights::free_frets, 0, 24},
    {"free_shift", &PassageWeights::free_shift, 0, 100},
};

std::vector<PrefField> pref_fields() {
    std::vector<PrefField> out;
    for (const Field &f : FIELDS) out.push_back({f.name, f.lo, f.hi});
    return out;
}

} // namespace

PassageWeightsRead parse_passage_weights(const std::string &text) {
    PassageWeightsRead r;
    std::vector<int> values;
    for (const Field &f : FIELDS) values.push_back(r.weights.*(f.value));
    parse_pref_text(text, pref_fields(), values, r.errors);
    // The indexes match because pref_fields keeps the order of FIELDS and the parser leaves one
    // value per field.
    for (size_t i = 0; i < values.size(); i++) r.weights.*(FIELDS[i].value) = values[i];
    return r;
}

PassageWeightsRead read_passage_weights() {
    FileCheck why;
    std::string path = find_pref_file("passage.prf", pref_folders(), why);
    if (path.empty()) return {};
    std::vector<unsigned char> bytes;
    if (read_whole_file(path, PASSAGE_PREF_LIMIT, bytes) != FileCheck::OK) {
        // Defaults again, but with the path and an error set and found left false, which tells
        // this case from a file that is nowhere.
        PassageWeightsRead r;
        r.path = path;
        r.errors.push_back("cannot be read (a plain file of at most 4 KiB)");
        return r;
    }
    PassageWeightsRead r = parse_passage_weights(std::string(bytes.begin(), bytes.end()));
    r.found = true;
    r.path = path;
    return r;
}

std::string passage_weights_text(const PassageWeights &w) {
    std::string out;
    for (const Field &f : FIELDS)
        out += std::string(f.name) + " " + std::to_string(w.*(f.value)) + "\n";
    return out;
}
