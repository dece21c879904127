// Pasted text on its way from the backend to the program. A paste is one
// key in the key stream (KEY_PASTE), so it keeps its place among the keys
// typed before and after it, and its text waits here. A loop that does not
// know the key passes over it; its text is then replaced by the next paste.
#pragma once

#include "console/asm.h"

#include <string>

// A free scan code: no PC key has it.
constexpr int SCAN_PASTE = 182;
constexpr ushort KEY_PASTE = KEY_EXT_BASE + SCAN_PASTE;

// Queues KEY_PASTE with `text` (UTF-8); `cut` says it was longer than the
// backend keeps.
void console_push_paste(std::string text, bool cut);

struct Pasted {
    std::string text;
    bool cut = false;
};
// The text of the last paste, once: empty after that.
Pasted take_paste();
