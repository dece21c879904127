// Fuzzes the Guitar Pro 6 reader (its compressed container and file system)
// on any bytes.
#include "score_check.h"

#include "formats/gpscore.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_score_read(read_gpx(data, size));
    return 0;
}
