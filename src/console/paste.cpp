// The texts of pastes, kept for the keys that stand for them.
#include "console/paste.h"

#include <deque>
#include <utility>

namespace {

struct Waiting {
    int number;
    Pasted pasted;
};

std::deque<Waiting> waiting;
int next_number = 0;

} // namespace

void console_push_paste(std::string text, bool cut) {
    if (waiting.size() >= (size_t)PASTES_WAITING) waiting.pop_front();
    waiting.push_back({next_number, {std::move(text), cut}});
    const uint8_t key[2] = {0, (uint8_t)(SCAN_PASTE + next_number)};
    next_number = (next_number + 1) % PASTE_NUMBERS;
    console_push_bytes(key, 2);
}

Pasted take_paste(int key) {
    int number = key - KEY_PASTE;
    for (size_t k = 0; k < waiting.size(); k++) {
        if (waiting[k].number != number) continue;
        Pasted p = std::move(waiting[k].pasted);
        waiting.erase(waiting.begin(), waiting.begin() + (long)k + 1);
        return p;
    }
    return Pasted{}; // its text went for the bound
}
