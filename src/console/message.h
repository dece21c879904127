// The program's one-line messages: write one where it belongs and wait for
// the key that dismisses it. Depends on the console alone, so every layer
// may show a message.
#pragma once

#include "console/asm.h"

// Waits for one whole key: an extended key's scan code is read too, so it
// cannot linger to be typed later.
void wait_in();

// Puts the text cursor at (col, row), writes the formatted message there in
// the cells' own colours and waits for a key (wait_in). Redrawing what the
// message covered is the caller's business.
// `draw` runs once before the next message is written, then is forgotten
// (nullptr: nothing): start-up puts the song just read on the page under
// what its reading has to say.
void before_next_message(void (*draw)());
void message_wait(ushort col, ushort row, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
