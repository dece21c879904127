// practice.prf: the practice settings as text a user can also edit.
#include "song/practice.h"

#include "console/regular_file.h"
#include "song/pref_text.h"
#include "song/prefs.h"

namespace {

// Converts the practice settings to and from text by way of a list of ints, one per entry of
// fields(). The shared parser and writer see only that list; values_of and settings_of translate
// it. The three are tied by position alone, so a new setting needs the same place in each.
constexpr size_t PRACTICE_PREF_LIMIT = 4096;

const std::vector<PrefField> &fields() {
    static const std::vector<PrefField> f = {
        {"click", 0, 1},
        {"count_in", 0, 1},
        {"fretboard", 0, 2},
        {"trainer_start", 10, 100},
        {"trainer_step", 1, 50},
        {"trainer_passes", 1, 99},
        {"trainer_target", 10, 200},
        {"rhythm_row", 0, 2},
    };
    return f;
}

std::vector<int> values_of(const PracticeSettings &p) {
    return {p.click, p.count_in, p.fretboard, p.start, p.step, p.passes, p.target, p.rhythm_row};
}

// Needs all eight values; parse_pref_text ensures that by sizing the list to fields().
PracticeSettings settings_of(const std::vector<int> &v) {
    PracticeSettings p;
    p.click = v[0] != 0;
    p.count_in = v[1] != 0;
    p.fretboard = v[2];
    p.start = v[3];
    p.step = v[4];
    p.passes = v[5];
    p.target = v[6];
    p.rhythm_row = v[7];
    return p;
}

} // namespace

// Neither read_practice nor parse_practice touches this; they return their result for the caller
// to store.
PracticeSettings practice;

PracticeRead parse_practice(const std::string &text) {
    PracticeRead r;
    // Starts from a fresh PracticeSettings, so names absent from the text get the defaults, not
    // the session's current values.
    std::vector<int> values = values_of(r.settings);
    parse_pref_text(text, fields(), values, r.errors);
    r.settings = settings_of(values);
    return r;
}

PracticeRead read_practice() {
    FileCheck why;
    std::string path = find_pref_file("practice.prf", pref_folders(), why);
    // With no file anywhere, the path and errors both stay empty.
    if (path.empty()) return {};
    std::vector<unsigned char> bytes;
    if (read_whole_file(path, PRACTICE_PREF_LIMIT, bytes) != FileCheck::OK) {
        PracticeRead r;
        r.path = path;
        r.errors.push_back("cannot be read (a plain file of at most 4 KiB)");
        return r;
    }
    PracticeRead r = parse_practice(std::string(bytes.begin(), bytes.end()));
    r.path = path;
    return r;
}

std::string practice_text(const PracticeSettings &p) {
    return pref_text(fields(), values_of(p));
}
