// Fuzzes the .fret reader: any bytes either give a song that writes back to
// a text reading as the same song, or a fault with its line; never a crash.
#include "formats/fret.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FretRead r = read_fret(reinterpret_cast<const char *>(data), size);
    if (!r.ok) {
        if (r.error.empty() || r.line < 0) abort();
        return 0;
    }
    if (r.song.used() > MAX_COLUMNS) abort();
    std::string again = fret_text(r.song, r.staff_view);
    FretRead back = read_fret(again.data(), again.size());
    if (!back.ok || !(back.song == r.song) || back.staff_view != r.staff_view) abort();
    return 0;
}
