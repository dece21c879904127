// Fuzzes the title picture's reader: any bytes as the file "title".
#include "console/asm.h"
#include "console/backend.h"
#include "title/view.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // fmemopen wants a writable buffer of at least one byte.
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.empty()) bytes.push_back(0);
    FILE *f = fmemopen(bytes.data(), size ? size : 1, "rb");
    if (!f) return 0;
    console_reset();
    console_push_byte('x'); // the key that ends the picture
    try {
        Show_PCX(f);
    } catch (const ProgramExit &) {
        abort(); // the key was there: nothing may end the program
    }
    if (screen.video_mode != 3) abort();
    return 0;
}
