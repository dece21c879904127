#include "console/terminal.h"

TermCaps probe_caps(const char *, const char *, const char *) { return TermCaps{}; }
TermCaps probe_caps_from_env() { return TermCaps{}; }
Backend *open_terminal_backend() { return nullptr; }
