// The web tab import of File/open, with the 7th-line symbols of top.prf.
#include "files/files.h"

#include "console/message.h"
#include "formats/webtab.h"
#include "song/global.h"

int import_web_tab(const char *data, size_t n) {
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
