// Fuzzes the Guitar Pro 7/8 reader (a zip holding score.gpif) on any bytes.
#include "score_check.h"

#include "formats/gpscore.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_score_read(read_gp7(data, size));
    return 0;
}
