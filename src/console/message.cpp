// The one-line messages and the key that dismisses them.
#include "console/message.h"

#include <cstdarg>
#include <cstdio>

void wait_in() {
    if (ReadConsoleByte() == 0) ReadConsoleByte();
}

void message_wait(ushort col, ushort row, const char *fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    SetCursorPos(col, row, 0);
    con_puts(text);
    wait_in();
}
