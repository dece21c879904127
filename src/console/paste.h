// Pasted text on its way from the backend to the program. A paste is one
// key in the key stream, so it keeps its place among the keys typed before
// and after it, and its text waits here. A loop that does not know the key
// passes over it: each paste's key carries one of a few numbers, so that
// the text of a paste passed over never comes out for a later one.
#pragma once

#include "console/asm.h"

#include <string>

// Free scan codes: no PC key has them. Twice as many numbers as texts
// wait, so the waiting texts never share one.
constexpr int SCAN_PASTE = 182;
constexpr int PASTE_NUMBERS = 8;
constexpr int PASTES_WAITING = PASTE_NUMBERS / 2;
constexpr ushort KEY_PASTE = KEY_EXT_BASE + SCAN_PASTE; // to KEY_PASTE + PASTE_NUMBERS - 1

inline bool is_paste_key(int key) {
    return key >= KEY_PASTE && key < KEY_PASTE + PASTE_NUMBERS;
}

// Queues a paste key with `text` (UTF-8); `cut` says it was longer than the
// backend keeps. At most PASTES_WAITING texts wait: the oldest goes first.
void console_push_paste(std::string text, bool cut);

// Drops every waiting text (the console is reset).
void console_forget_pastes();

struct Pasted {
    std::string text;
    bool cut = false;
};
// The text of the paste `key` stands for (empty when there is none); the
// texts of earlier pastes, whose keys were passed over, are dropped.
Pasted take_paste(int key);

// The first line of a paste's text, without control characters, cut to at
// most `limit` bytes at a character's end (UTF-8 kept).
std::string paste_first_line(int key, size_t limit);
