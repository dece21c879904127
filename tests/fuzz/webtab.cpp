// Fuzzes the web tab reader on any text, and writes back what it read.
#include "formats/webtab.h"
#include "song/global.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LEGEND legend[16] = {};
    const char *syms[15] = {"b1/2", "b",  "pb", "ub", "r",  "~",  "/", "h",
                            "p",    "()", "pm", "tr", "<>", "ah", "x"};
    for (int i = 0; i < 15; i++) strncpy(legend[i].aid, syms[i], 5);
    WebTab tab = read_web_tab(reinterpret_cast<const char *>(data), size, legend);
    if (tab.cols.size() > (size_t)MAX_COLUMNS) abort();
    int len = apply_web_tab(tab);
    if (len < 0 || len > MAX_COLUMNS) abort();
    // Every cell is a fret of 0 to 24, a bar or empty.
    for (auto col : TAB)
        for (short v : col)
            if (v != NO_NOTE && v != BAR_MARK && (v < 0 || v > LAST_FRET)) abort();
    // The export, at a width the input picks, is UTF-8 text (ASCII but for
    // the letters of the words beyond it), with no control character but
    // its line ends.
    std::vector<unsigned char> text =
        web_tab_image(edited_song(), 0, len - 1, 8 + (int)(size % 150));
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        if (c < 128) {
            if ((c < 32 && c != '\n') || c == 127) abort();
            i++;
            continue;
        }
        size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) abort();
        for (size_t k = 1; k < n; k++)
            if ((text[i + k] & 0xC0) != 0x80) abort();
        i += n;
    }
    return 0;
}
