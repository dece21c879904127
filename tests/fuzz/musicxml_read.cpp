// Fuzzes the MusicXML reader (text and zipped) on any bytes: a message or
// a well-formed score (score_check.h).
#include "formats/musicxml_read.h"
#include "score_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_score_read(read_musicxml(data, size), MUSICXML_MAX_PARTS);
    return 0;
}
