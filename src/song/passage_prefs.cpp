// passage.prf: the passage fingering's weights as text a user can edit.
#include "song/passage_prefs.h"

#include "console/regular_file.h"
#include "song/prefs.h"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace {

constexpr size_t PASSAGE_PREF_LIMIT = 4096;

struct Field {
    const char *name;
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

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace((unsigned char)s.front())) s.remove_prefix(1);
    while (!s.empty() && std::isspace((unsigned char)s.back())) s.remove_suffix(1);
    return s;
}

// Words of the file in a message: printable, and short enough that the
// message fits the page's bottom line.
std::string shown(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 12)) out += std::isprint((unsigned char)c) ? c : '?';
    return s.size() > 12 ? out + "..." : out;
}

} // namespace

PassageWeightsRead parse_passage_weights(const std::string &text) {
    PassageWeightsRead r;
    size_t start = 0;
    int line_no = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        line_no++;
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        size_t gap = 0;
        while (gap < line.size() && !std::isspace((unsigned char)line[gap])) gap++;
        std::string_view name = line.substr(0, gap);
        std::string_view value = trim(line.substr(gap));
        std::string where = "line " + std::to_string(line_no) + ": ";
        const Field *field = nullptr;
        for (const Field &f : FIELDS)
            if (name == f.name) field = &f;
        if (!field) {
            r.errors.push_back(where + "unknown name \"" + shown(name) + "\"");
            continue;
        }
        int v = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() ||
            v < field->lo || v > field->hi) {
            r.errors.push_back(where + field->name + " takes " + std::to_string(field->lo) +
                               " to " + std::to_string(field->hi) + ", not \"" + shown(value) +
                               "\"");
            continue;
        }
        r.weights.*(field->value) = v;
    }
    return r;
}

PassageWeightsRead read_passage_weights() {
    FileCheck why;
    std::string path = find_pref_file("passage.prf", pref_folders(), why);
    if (path.empty()) return {};
    std::vector<unsigned char> bytes;
    if (read_whole_file(path, PASSAGE_PREF_LIMIT, bytes) != FileCheck::OK) {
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
