// Symbols of top.prf and column text, trimmed for matching and writing.
#include "formats/effects.h"

#include "song/columns.h"

#include <cstring>

namespace {

std::string trimmed(const std::string &s) {
    size_t a = s.find_first_not_of(' ');
    // Blanks alone have no first letter, and substr from npos would throw, so they give "" here.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

} // namespace

std::string slot_symbol(const LEGEND &slot) {
    // At most five bytes are read, so a symbol with no terminating zero still ends.
    return trimmed(std::string(slot.aid, strnlen(slot.aid, 5)));
}

std::string column_text(const TextRow &row, int c) {
    std::string s;
    for (int k = 0; k < COLUMN_TEXT; k++) {
        auto ch = (unsigned char)row[COLUMN_TEXT * c + k];
        s += ch >= 32 && ch < 127 ? (char)ch : ' ';
    }
    return trimmed(s);
}
