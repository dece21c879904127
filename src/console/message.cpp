// The one-line messages and the key that dismisses them.
#include "console/message.h"

#include <cstdarg>
#include <cstdio>

void wait_in() {
    if (ReadConsoleByte() == 0) ReadConsoleByte();
}

namespace {
void (*before_message)() = nullptr;
} // namespace

void before_next_message(void (*draw)()) {
    before_message = draw;
}

void message_wait(ushort col, ushort row, const char *fmt, ...) {
    if (void (*draw)() = before_message) {
        // Cleared before the call, so a message shown by draw() itself does not run it again, and
        // a hook it sets stays for the next message.
        before_message = nullptr;
        draw();
    }
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 1023 bytes is cut off.
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    SetCursorPos(col, row, 0);
    con_puts(text);
    wait_in();
}
