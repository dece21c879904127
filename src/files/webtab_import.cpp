// The web tab import of File/open and the 7th-line symbols it needs.
#include "files/files.h"

#include "console/message.h"
#include "console/regular_file.h"
#include "formats/webtab.h"
#include "song/global.h"

#include <cstring>

bool read_top_symbols(LEGEND *slots) {
    // As Get_Top reads them, but a missing top.prf only means no symbols:
    // an import or an export must not end the program.
    memset(slots, 0, 16 * sizeof(LEGEND));
    std::vector<unsigned char> bytes;
    if (read_whole_file("top.prf", 4096, bytes) != FileCheck::OK || bytes.size() < 85) return false;
    for (int i = 0; i < 16; i++) memcpy(slots[i].aid, bytes.data() + 5 + 5 * i, 5);
    return true;
}

short import_web_tab(const char *data, size_t n) {
    LEGEND slots[16];
    read_top_symbols(slots);
    WebTab tab = read_web_tab(data, n, slots);
    short length = apply_web_tab(tab);
    if (tab.truncated) {
        message_wait(10, 22, "Maximum amount of memory reached!!!!");
    }
    if (tab.dropped > 0) {
        message_wait(10, 22, "%d marks dropped: no 7th-line symbol for them ", tab.dropped);
    }
    return length;
}
