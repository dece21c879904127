// Fuzzes the numeric tab and pitch list readers. The first byte picks the
// reader; the rest is the file.
#include "console/asm.h"
#include "console/backend.h"
#include "display/geometry.h"
#include "files/files.h"
#include "song/global.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    bool staff = data[0] & 1;
    const char *text = reinterpret_cast<const char *>(data + 1);
    Init_TAB();
    Init_test_chords();
    console_reset();
    console_push_byte('x'); // the key after "Maximum amount of memory reached!!!!"
    int cols = -1;
    try {
        cols = staff ? import_staff_list(text, size - 1) : import_tab_list(text, size - 1);
    } catch (const ProgramExit &) {
        abort();
    }
    if (cols < 0 || cols > MAX_COLUMNS) abort();
    // A list with no number in it leaves the song and its view as they were.
    if (cols > 0 && display != (staff ? DISPLAY_STAFF : DISPLAY_TAB)) abort();
    return 0;
}
