// Fuzzes the ASCII tab reader on any text.
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "files/files.h"
#include "song/global.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Init_test_chords();
    Init_TAB(); // after the bar that Init_test_chords records
    console_reset();
    console_push_byte('x'); // the key after "Maximum amount of memory reached!!!!"
    int len = -1;
    try {
        len = import_ascii(reinterpret_cast<const char *>(data), size);
    } catch (const ProgramExit &) {
        abort();
    }
    if (len < 0 || len > MAX_COLUMNS) abort();
    // Every cell is a fret of 0 to 29, a bar or empty.
    for (auto col : TAB)
        for (short v : col)
            if (v != NO_NOTE && v != BAR_MARK && (v < 0 || v > 29)) abort();
    return 0;
}
