// The terminal backend: shows the screen model on a real terminal (termios
// and xterm control sequences) and turns terminal input into the console's
// DOS-style key bytes and mouse presses.
#pragma once

#include "console/backend.h"
#include "console/term_caps.h"

#include <string>

// Takes over the terminal on stdin/stdout (raw mode, alternate screen,
// mouse reporting). Returns nullptr when stdin/stdout is not a terminal.
// A terminal that cannot move its cursor (TERM dumb or unset) is refused
// with a message on standard error and exit status 1, before raw mode.
Backend *open_terminal_backend();

// Called, once the terminal is handed back, when the program is told to end
// (SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
// SIGVTALRM, SIGPROF) or its terminal goes away, with the signal (SIGHUP
// for a lost terminal). Runs in a signal handler: it must be
// async-signal-safe. SIGXFSZ is ignored: the write it stands for fails
// with an error instead, and the program goes on.
void set_hangup_hook(void (*hook)(int sig));
