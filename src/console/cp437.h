// Code page 437 <-> Unicode.
#pragma once

#include <cstdint>
#include <string>

extern const char32_t CP437_TO_UNICODE[256];

// The code-page-437 byte for a Unicode character, or -1 when it has none.
// Printable ASCII maps to itself.
int cp437_from_unicode(char32_t cp);

std::string cp437_utf8(uint8_t b);
std::string utf8_encode(char32_t cp);
