// Small PCX files built byte by byte for the title reader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcxSpec {
    int manufacturer = 10;
    int version = 5;
    int width = 320, height = 200;
    int bytes_per_line = 320;
    std::vector<uint8_t> data;    // the image data as stored
    std::vector<uint8_t> palette; // 768 bytes; default: colour i is (i, 255 - i, i / 2)
    int marker = 12;
};

inline std::vector<uint8_t> default_palette() {
    std::vector<uint8_t> p(768);
    for (int i = 0; i < 256; i++) {
        p[3 * i] = (uint8_t)i;
        p[3 * i + 1] = (uint8_t)(255 - i);
        p[3 * i + 2] = (uint8_t)(i / 2);
    }
    return p;
}

inline std::string pcx_header(const PcxSpec &s) {
    std::string h(128, '\0');
    auto put16 = [&](int at, int v) {
        h[at] = (char)(v & 255);
        h[at + 1] = (char)((v >> 8) & 255);
    };
    h[0] = (char)s.manufacturer;
    h[1] = (char)s.version;
    h[2] = 1;
    h[3] = 8;
    put16(8, s.width - 1);
    put16(10, s.height - 1);
    h[65] = 1;
    put16(66, s.bytes_per_line);
    return h;
}

inline std::string pcx_file(const PcxSpec &s) {
    std::string f = pcx_header(s);
    f.append(s.data.begin(), s.data.end());
    f += (char)s.marker;
    std::vector<uint8_t> pal = s.palette.empty() ? default_palette() : s.palette;
    f.append(pal.begin(), pal.end());
    return f;
}

// `count` pixels of colour v, as runs of at most 63.
inline void append_run(std::vector<uint8_t> &data, int count, uint8_t v) {
    while (count > 0) {
        int n = count < 63 ? count : 63;
        data.push_back((uint8_t)(0xC0 | n));
        data.push_back(v);
        count -= n;
    }
}
