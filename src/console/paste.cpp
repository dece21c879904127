// The text of the last paste, kept for the key that stands for it.
#include "console/paste.h"

#include <utility>

namespace {

// Only the latest: a paste whose key a dialog passed over must not come
// out with the next one.
Pasted last;

} // namespace

void console_push_paste(std::string text, bool cut) {
    last.text = std::move(text);
    last.cut = cut;
    const uint8_t key[2] = {0, (uint8_t)SCAN_PASTE};
    console_push_bytes(key, 2);
}

Pasted take_paste() {
    Pasted p = std::move(last);
    last = Pasted{};
    return p;
}
