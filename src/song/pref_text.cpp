// The `name value` lines the plain-text preference files share.
#include "song/pref_text.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace {

// Parses and writes the lines of the preference files against a caller's table of names and
// ranges. parse_pref_text takes the text line by line, cuts the comment, splits name from value
// and checks both; a refused line adds a message and leaves the values alone. Names and values are
// views into the text, so nothing is copied until a message is built.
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

void parse_pref_text(const std::string &text, const std::vector<PrefField> &fields,
                     std::vector<int> &values, std::vector<std::string> &errors) {
    // One value per field from here on; a list passed in too short is padded with zeros.
    values.resize(fields.size());
    size_t start = 0;
    int line_no = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        // After a last line with no newline this passes the end of the text, which stops the loop.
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
        size_t field = fields.size();
        for (size_t i = 0; i < fields.size(); i++)
            if (name == fields[i].name) field = i;
        if (field == fields.size()) {
            errors.push_back(where + "unknown name \"" + shown(name) + "\"");
            continue;
        }
        const PrefField &f = fields[field];
        int v = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // from_chars reports overflow through ec, and the ptr test refuses leftovers: "12x" and "5
        // 6" both stop early.
        if (value.empty() || ec != std::errc() || ptr != value.data() + value.size() || v < f.lo ||
            v > f.hi) {
            errors.push_back(where + f.name + " takes " + std::to_string(f.lo) + " to " +
                             std::to_string(f.hi) + ", not \"" + shown(value) + "\"");
            continue;
        }
        // When a name is repeated, its last accepted line wins.
        values[field] = v;
    }
}

std::string pref_text(const std::vector<PrefField> &fields, const std::vector<int> &values) {
    std::string out;
    // Stops at the shorter list, so a missing value drops its line.
    for (size_t i = 0; i < fields.size() && i < values.size(); i++)
        out += std::string(fields[i].name) + " " + std::to_string(values[i]) + "\n";
    return out;
}
