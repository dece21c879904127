// Helpers shared by the printout and dialog tests.
#pragma once

#include "console/cp437.h"
#include "display/geometry.h"
#include "print/print.h"
#include "song/global.h"

#include <cstring>
#include <string>
#include <vector>

// A UTF-8 text (box-drawing characters and ASCII) as the CP437 bytes the
// printout holds.
inline std::string cp437(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = (unsigned char)utf8[i];
        char32_t cp;
        int len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else {
            cp = c & 0x07, len = 4;
        }
        for (int k = 1; k < len; k++) cp = (cp << 6) | ((unsigned char)utf8[i + k] & 0x3F);
        i += len;
        out += (char)cp437_from_unicode(cp);
    }
    return out;
}

// The lines of a CR LF text, without their line ends. A text that does not
// end in CR LF, or that holds a bare LF, gives a last line "<broken>".
inline std::vector<std::string> crlf_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back("<broken>");
            break;
        }
        std::string line = text.substr(at, end - at);
        if (line.find('\n') != std::string::npos) line = "<broken>";
        lines.push_back(line);
        at = end + 2;
    }
    return lines;
}

// The six dialog fields.
struct Fields {
    LEGEND1 sets[6] = {};
    Fields(const char *title = "", const char *artist = "", const char *tabber = "",
           const char *seventh = "no", const char *legend = "no", const char *name = "") {
        const char *values[6] = {title, artist, tabber, seventh, legend, name};
        for (int i = 0; i < 6; i++) strncpy(sets[i].aid, values[i], sizeof sets[i].aid - 1);
    }
};

// A column of frets, strings 0 to 5; -1 leaves the string empty.
inline void set_column(int col, std::vector<int> frets) {
    for (int s = 0; s < 6; s++) TAB[col][s] = frets[s] < 0 ? NO_NOTE : (short)frets[s];
}

inline void set_bar(int col) {
    for (int s = 0; s < 6; s++) TAB[col][s] = BAR_MARK;
}

// An empty song as start-up leaves it: blank text rows, the opening bar.
inline void empty_song() {
    Init_TAB();
    Init_test_chords();
}
