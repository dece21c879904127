// The terminal backend: shows the screen model on a real terminal (termios
// and xterm control sequences) and turns terminal input into the console's
// DOS-style key bytes and mouse presses.
#pragma once

#include "console/backend.h"

#include <string>

// What the terminal can do, from TERM, COLORTERM and the locale.
struct TermCaps {
    bool truecolor = false; // 24-bit colour sequences
    bool color256 = false;  // the xterm 256-colour palette
    bool utf8 = true;       // UTF-8 output
};

TermCaps probe_caps(const char *term, const char *colorterm, const char *locale);
TermCaps probe_caps_from_env();

// Takes over the terminal on stdin/stdout (raw mode, alternate screen,
// mouse reporting). Returns nullptr when stdin/stdout is not a terminal.
Backend *open_terminal_backend();

// Called, once the terminal is handed back, when the program is told to end
// (SIGHUP, SIGTERM) or its terminal goes away, with the signal (SIGHUP for a
// lost terminal). Runs in a signal handler: it must be async-signal-safe.
void set_hangup_hook(void (*hook)(int sig));
