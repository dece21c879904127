// Fuzzes the terminal input decoder: the bytes come in chunks of random
// sizes with random steps of the clock between them, as reads from a
// terminal do. Every event must be a key the program knows, a press on a
// cell, a paste within its bound or a mode reply, and nothing may stay
// pending once the longest wait (a paste's) is over.
#include "console/term_input.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(InputDecoder &d) {
    for (const TermEvent &e : d.take()) {
        if (e.click) {
            if (e.col < 0 || e.row < 0 || !e.bytes.empty()) abort();
            continue;
        }
        if (e.paste || e.report) {
            if (e.paste && e.report) abort();
            if (!e.bytes.empty() || e.text.size() > InputDecoder::PASTE_MAX) abort();
            if (e.cut && e.text.size() + 4 < InputDecoder::PASTE_MAX) abort();
            continue;
        }
        // A character byte (0 only as the start of an extended key), or 0
        // and a scan code.
        if (e.bytes.size() == 1 && e.bytes[0] != 0) continue;
        if (e.bytes.size() == 2 && e.bytes[0] == 0 && e.bytes[1] != 0) continue;
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    InputDecoder d((data[0] & 1) != 0);
    int64_t now = 1000;
    size_t at = 1;
    // Each chunk: a length byte, a clock step byte, then the bytes.
    while (at + 2 <= size) {
        size_t len = data[at] % 64 + 1;
        int64_t step = data[at + 1] % 4 == 0 ? data[at + 1] : data[at + 1] % 8;
        at += 2;
        if (len > size - at) len = size - at;
        now += step;
        d.timeout(now);
        check(d);
        d.feed(data + at, len, now);
        at += len;
        check(d);
        if (d.waiting() && d.deadline() < now) abort();
    }
    now += InputDecoder::PASTE_WAIT_MS;
    d.timeout(now);
    check(d);
    if (d.waiting()) abort(); // the wait is over: nothing may be held
    return 0;
}
