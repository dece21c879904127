// Guitar Pro 6 files: a small file system ("BCFS") of 4 KiB sectors, most
// often compressed ("BCFZ"), holding score.gpif among other files.
//
// The compression is Guitar Pro's own bit-level LZ scheme; no Debian library
// reads it, so it is unpacked here, with every length and offset checked
// against what has been written and every read against the bytes there are.
// As its author described it: after "BCFZ" and the unpacked length (32 bits,
// little-endian), a stream of bits, most significant bit of each byte first,
// of chunks. A 0 bit starts raw bytes: a 2-bit count (least significant bit
// first), then that many bytes of 8 bits. A 1 bit starts a copy: a 4-bit
// word size (most significant bit first), then an offset back from the end
// of what was unpacked and a length, each of that many bits, least
// significant bit first.
#include "formats/gpscore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t SECTOR = 0x1000;

struct Bits {
    const unsigned char *p;
    size_t bits, at = 0;
    bool has(size_t n) const { return bits - at >= n; }
    int bit() {
        int b = p[at >> 3] >> (7 - (at & 7)) & 1;
        at++;
        return b;
    }
    uint32_t high_first(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) v = v << 1 | (uint32_t)bit();
        return v;
    }
    uint32_t low_first(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) v |= (uint32_t)bit() << i;
        return v;
    }
};

uint32_t le32(const unsigned char *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// `whole`: the stream gave all it said it would.
bool unpack_bcfz(const unsigned char *data, size_t n, std::string &out, bool &whole,
                 std::string &error) {
    if (n < 8) {
        error = "the file ends early";
        return false;
    }
    uint32_t expected = le32(data + 4);
    if (expected > GPIF_LIMIT) {
        error = "it unpacks to more than any Guitar Pro 6 file holds";
        return false;
    }
    out.clear();
    // Not the stated length at once: a few bytes may claim 64 MiB.
    out.reserve(std::min<size_t>(expected, 16 * n));
    Bits in{data + 8, (n - 8) * 8};
    // A file may end a few bits short of its stated length; what was
    // unpacked by then is checked as a file system below.
    while (out.size() < expected && in.has(1)) {
        if (in.bit() == 0) {
            if (!in.has(2)) break;
            uint32_t count = in.low_first(2);
            if (!in.has(8 * (size_t)count)) break;
            for (uint32_t i = 0; i < count && out.size() < expected; i++)
                out += (char)in.high_first(8);
        } else {
            if (!in.has(4)) break;
            int word = (int)in.high_first(4);
            if (!in.has(2 * (size_t)word)) break;
            uint32_t offset = in.low_first(word);
            uint32_t length = in.low_first(word);
            if (offset == 0 || offset > out.size()) {
                error = "its compressed data is damaged (a copy from before the start)";
                return false;
            }
            size_t from = out.size() - offset;
            // A copy longer than its offset repeats what it has just written.
            for (uint32_t i = 0; i < length && out.size() < expected; i++) out += out[from + i];
        }
    }
    whole = out.size() == expected;
    if (out.size() < 4 || memcmp(out.data(), "BCFS", 4) != 0) {
        error = "its compressed data is damaged";
        return false;
    }
    return true;
}

// The file named `name` of a BCFS image (from its "BCFS"): its entries are
// sectors starting with 2, the name (up to 127 bytes) at 4, the size at
// 0x8C and the list of its data sectors at 0x94, ended by a 0.
bool bcfs_file(const unsigned char *fs, size_t n, const char *name, std::string &out,
               std::string &error) {
    if (n < 4 || memcmp(fs, "BCFS", 4) != 0) {
        error = "not a Guitar Pro 6 file";
        return false;
    }
    fs += 4;
    n -= 4;
    size_t sectors = n / SECTOR;
    for (size_t s = 1; s < sectors; s++) {
        const unsigned char *e = fs + s * SECTOR;
        if (le32(e) != 2) continue;
        char entry[128] = {};
        memcpy(entry, e + 4, 127);
        if (strcmp(entry, name) != 0) continue;
        uint32_t size = le32(e + 0x8C);
        if (size > GPIF_LIMIT) {
            error = std::string(name) + " is larger than any Guitar Pro 6 file holds";
            return false;
        }
        out.clear();
        out.reserve(size);
        for (size_t at = 0x94; out.size() < size; at += 4) {
            if (at + 4 > SECTOR) {
                error = std::string(name) + "'s sector list is damaged";
                return false;
            }
            uint32_t block = le32(e + at);
            if (block == 0 || block >= sectors) {
                error = std::string(name) + " ends early";
                return false;
            }
            size_t take = std::min(SECTOR, (size_t)size - out.size());
            out.append((const char *)fs + (size_t)block * SECTOR, take);
        }
        return true;
    }
    error = std::string("no ") + name + " in the file";
    return false;
}

} // namespace

bool unpack_gpx(const unsigned char *data, size_t n, std::string &gpif, std::string &error) {
    if (n > GP_FILE_LIMIT) {
        error = "larger than any Guitar Pro file could be";
        return false;
    }
    if (n >= 4 && memcmp(data, "BCFZ", 4) == 0) {
        std::string fs;
        bool whole = false;
        if (!unpack_bcfz(data, n, fs, whole, error)) return false;
        if (bcfs_file((const unsigned char *)fs.data(), fs.size(), "score.gpif", gpif, error))
            return true;
        if (!whole) error = "the file ends early";
        return false;
    }
    if (n >= 4 && memcmp(data, "BCFS", 4) == 0)
        return bcfs_file(data, n, "score.gpif", gpif, error);
    error = "not a Guitar Pro 6 file";
    return false;
}

ScoreRead read_gpx(const unsigned char *data, size_t n) {
    std::string gpif, error;
    if (!unpack_gpx(data, n, gpif, error)) {
        ScoreRead r;
        r.error = error;
        return r;
    }
    return read_gpif(gpif.data(), gpif.size(), "Guitar Pro 6");
}
