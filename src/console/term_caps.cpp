// The TERM table: what a terminal can do, from its name, COLORTERM and the locale.
#include "console/term_caps.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

std::string lower(const char *s) {
    std::string r = s ? s : "";
    for (char &c : r) c = (char)tolower((unsigned char)c);
    return r;
}

bool ends_with(const std::string &s, const char *tail) {
    std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Terminals that take the cursor sequences but know nothing of COLORTERM's
// extended colours.
const char *const SIXTEEN_ONLY[] = {"linux", "vt100", "vt102", "vt220", "vt320", "ansi", "cons25"};
const char *const NOT_ADDRESSABLE[] = {"", "dumb", "unknown", "vt52"};
// Terminals whose erase fills with the background in force.
const char *const ERASE_WITH_BACKGROUND[] = {"linux",   "xterm", "rxvt", "alacritty",
                                             "konsole", "putty", "st",   "vte"};

} // namespace

TermCaps probe_caps(const char *term, const char *colorterm, const char *locale,
                    const char *no_color, const char *osc52) {
    TermCaps caps;
    std::string t = lower(term);
    std::string family = t.substr(0, t.find('-'));
    for (const char *name : NOT_ADDRESSABLE)
        if (t == name) caps.addressable = false;
    bool sixteen = false;
    for (const char *name : SIXTEEN_ONLY)
        if (family == name) sixteen = true;
    std::string ct = lower(colorterm);
    bool says_truecolor = ct == "truecolor" || ct == "24bit";
    caps.bright_by_bold = family == "linux";
    for (const char *name : ERASE_WITH_BACKGROUND)
        if (family == name) caps.bce = caps.addressable;
    if (!sixteen && caps.addressable) {
        caps.truecolor = says_truecolor || ends_with(t, "-direct");
        caps.color256 = caps.truecolor || t.find("256color") != std::string::npos;
    }
    caps.no_colour = no_color && *no_color;
    caps.asks_modes = caps.addressable && !sixteen;
    caps.clipboard = caps.asks_modes;
    std::string clip = lower(osc52);
    if (clip == "0" || clip == "1") caps.clipboard = clip == "1";
    // No locale, or the bare C one, says nothing about the terminal, and
    // terminals today are UTF-8; a locale naming another charset is meant.
    std::string loc = lower(locale);
    if (loc.empty() || loc == "c" || loc == "posix")
        caps.utf8 = true;
    else
        caps.utf8 = loc.find("utf-8") != std::string::npos || loc.find("utf8") != std::string::npos;
    return caps;
}

TermCaps probe_caps_from_env() {
    const char *locale = nullptr;
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = getenv(name);
        if (v && *v) {
            locale = v;
            break;
        }
    }
    return probe_caps(getenv("TERM"), getenv("COLORTERM"), locale, getenv("NO_COLOR"),
                      getenv("FRETPAD_OSC52"));
}
