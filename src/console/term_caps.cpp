#include "console/terminal.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

std::string lower(const char *s) {
    std::string r = s ? s : "";
    for (char &c : r) c = (char)tolower((unsigned char)c);
    return r;
}

} // namespace

TermCaps probe_caps(const char *term, const char *colorterm, const char *locale) {
    TermCaps caps;
    std::string ct = lower(colorterm);
    caps.truecolor = ct == "truecolor" || ct == "24bit";
    caps.color256 = caps.truecolor || lower(term).find("256color") != std::string::npos;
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
    return probe_caps(getenv("TERM"), getenv("COLORTERM"), locale);
}
