// Fuzzes practice.prf: any text read as the practice settings gives values
// within their ranges, and the settings written out read back the same.
#include "song/practice.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    PracticeRead r = parse_practice(std::string((const char *)data, size));
    const PracticeSettings &p = r.settings;
    if (p.fretboard < FRETBOARD_OFF || p.fretboard > FRETBOARD_ALWAYS) abort();
    if (p.start < 10 || p.start > 100 || p.step < 1 || p.step > 50 || p.passes < 1 ||
        p.passes > 99 || p.target < 10 || p.target > 200)
        abort();
    PracticeRead again = parse_practice(practice_text(p));
    if (!again.errors.empty() || !(again.settings == p)) abort();
    return 0;
}
