// How long the terminal backend may sleep waiting for input.
#pragma once

#include "console/term_input.h"

#include <cstdint>

// Until the decoder's deadline (an Esc waiting to be told apart from Alt, or
// a paste waiting for its end marker), in milliseconds for poll(); -1, no
// timeout at all, when nothing is pending: an idle program sleeps until a
// key, a press or a signal.
inline int wait_timeout_ms(const InputDecoder &decoder, int64_t now_ms) {
    int64_t due = decoder.deadline();
    if (due < 0) return -1;
    if (due <= now_ms) return 0;
    int64_t wait = due - now_ms;
    return wait > 60000 ? 60000 : (int)wait;
}
