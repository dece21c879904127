// The texts of pastes, kept for the keys that stand for them.
#include "console/paste.h"

#include <deque>
#include <utility>

namespace {

struct Waiting {
    int number;
    Pasted pasted;
};

// Oldest first: pushes go to the back, so whatever stands before a match was pasted earlier.
std::deque<Waiting> waiting;
int next_number = 0;

} // namespace

void console_push_paste(std::string text, bool cut) {
    if (waiting.size() >= (size_t)PASTES_WAITING) waiting.pop_front();
    waiting.push_back({next_number, {std::move(text), cut}});
    // The leading 0 marks an extended key, as wait_in reads it; number 7 gives scan code 189, and
    // the next paste wraps to 0.
    const uint8_t key[2] = {0, (uint8_t)(SCAN_PASTE + next_number)};
    next_number = (next_number + 1) % PASTE_NUMBERS;
    console_push_bytes(key, 2);
}

void console_forget_pastes() {
    waiting.clear();
    next_number = 0;
}

Pasted take_paste(int key) {
    int number = key - KEY_PASTE;
    for (size_t k = 0; k < waiting.size(); k++) {
        if (waiting[k].number != number) continue;
        Pasted p = std::move(waiting[k].pasted);
        // Erases the match along with all before it: with 2, 3 and 4 waiting, taking 3 leaves only
        // 4.
        waiting.erase(waiting.begin(), waiting.begin() + (long)k + 1);
        return p;
    }
    return Pasted{}; // its text went for the bound
}

namespace {

std::string first_line(const std::string &text) {
    size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

std::string paste_first_line(int key, size_t limit) {
    // take_paste removes the text, so a second call with the same key gets an empty line.
    std::string line = first_line(take_paste(key).text), out;
    for (size_t k = 0; k < line.size();) {
        unsigned char c = (unsigned char)line[k];
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (k + len > line.size()) break;
        if (out.size() + len > limit) break;
        bool control = c < 32 || c == 127;
        bool stray = c >= 0x80 && len == 1; // a byte no character starts with
        for (size_t j = 1; j < len; j++)
            if (((unsigned char)line[k + j] & 0xC0) != 0x80) stray = true;
        // Steps over the bad byte alone, so what follows is judged afresh: C3 41 drops C3 and
        // keeps the A.
        if (stray) len = 1;
        if (!control && !stray) out.append(line, k, len);
        k += len;
    }
    return out;
}
