// Fuzzes the GPIF document reader (score.gpif of Guitar Pro 6-8) on any
// text: its ids, lists and counts.
#include "score_check.h"

#include "formats/gpscore.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_score_read(read_gpif(reinterpret_cast<const char *>(data), size, "Guitar Pro 7"));
    return 0;
}
