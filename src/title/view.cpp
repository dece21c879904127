// Reading and showing the start-up title picture, a 256-colour PCX file.
#include "title/view.h"

#include "console/asm.h"
#include "console/regular_file.h"
#include "song/prefs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

static_assert(sizeof(PCXHEAD) == 128, "the header is read whole from the file");

namespace {

// A 320x200 picture is at most 128,897 bytes (every pixel a run of one);
// far larger files are no title picture.
constexpr size_t TITLE_FILE_LIMIT = 4 * 1024 * 1024;
constexpr long PCX_DATA_START = 128;
constexpr long PALETTE_SECTION = 769; // the marker byte 12 and 768 palette bytes
constexpr int PALETTE_MARKER = 12;

// Closes the picture file however Show_PCX is left: a run may end while the
// picture waits for its key.
struct CloseTitle {
    PcxReading &r;
    ~CloseTitle() {
        if (r.fp) fclose(r.fp);
        r.fp = nullptr;
    }
};

int16_t le16(const uint8_t *p) {
    return (int16_t)(p[0] | (p[1] << 8));
}

// The header's fields from the 128 bytes as stored (little-endian), so the
// layout does not depend on the host.
void decode_header(PCXHEAD &header, const uint8_t *raw) {
    header.manufacturer = raw[0];
    header.version = raw[1];
    header.encoding = raw[2];
    header.bits_per_pixel = raw[3];
    header.xmin = le16(raw + 4);
    header.ymin = le16(raw + 6);
    header.xmax = le16(raw + 8);
    header.ymax = le16(raw + 10);
    header.hres = le16(raw + 12);
    header.vres = le16(raw + 14);
    memcpy(header.palette, raw + 16, sizeof header.palette);
    header.reserved = raw[64];
    header.colour_planes = raw[65];
    header.bytes_per_line = le16(raw + 66);
    header.palette_type = le16(raw + 68);
    memcpy(header.filler, raw + 70, sizeof header.filler);
}

// A byte of the image data; past the end of the file every byte reads as
// 255, so a short file still ends each row (runs of 63 pixels of 255).
unsigned char next_byte(FILE *fp) {
    int c = fgetc(fp);
    return c == EOF ? 255 : (unsigned char)c;
}

// `count` pixels of colour v from framebuffer offset `pos`. Rows may carry
// on past the last row: what falls outside the framebuffer is not shown.
void put_pixels(long pos, long count, unsigned char v) {
    long end = std::min(pos + count, (long)FB_WIDTH * FB_HEIGHT);
    if (pos < end) memset(screen.fb + pos, v, end - pos);
}

} // namespace

void Get_Title() {
    // Found where the preference files are; read whole, as a plain file of
    // bounded size: a FIFO or a device named "title" must not hang or flood
    // the start.
    FileCheck got;
    std::string path = find_pref_file("title", pref_folders(), got);
    std::vector<unsigned char> bytes;
    if (!path.empty()) got = read_whole_file(path, TITLE_FILE_LIMIT, bytes);
    if (got == FileCheck::MISSING) {
        con_printf("Error file title not found!\n");
        return;
    }
    FILE *f = got == FileCheck::OK && !bytes.empty() ? fmemopen(bytes.data(), bytes.size(), "rb")
                                                     : nullptr;
    if (!f) {
        con_printf("Error reading file title\n");
        return;
    }
    Show_PCX(f);
}

void Show_PCX(FILE *file) {
    PcxReading r{};
    r.fp = file;
    CloseTitle closer{r};
    uint8_t raw[128];
    if (fread(raw, 1, sizeof raw, file) != sizeof raw) {
        con_printf("Error reading file title\n");
        return;
    }
    decode_header(r.header, raw);
    if (r.header.manufacturer != 10 || r.header.version != 5) {
        con_printf("Not a 256 color PCX file\n");
        return;
    }
    if (fseek(file, -PALETTE_SECTION, SEEK_END) != 0) {
        con_printf("Error seeking to palette\n");
        return;
    }
    if (fgetc(file) != PALETTE_MARKER ||
        fread(r.palette, 1, sizeof r.palette, file) != sizeof r.palette) {
        con_printf("Error reading palette\n");
        return;
    }
    fseek(file, PCX_DATA_START, SEEK_SET);
    r.depth = (unsigned short)(r.header.ymax - r.header.ymin + 1);
    r.bytes = (unsigned short)r.header.bytes_per_line;
    Unpack_PCX_File(r);
}

void Unpack_PCX_File(PcxReading &r) {
    for (unsigned char &v : r.palette) v >>= 2;
    SetVideoMode(19);
    SetPalette(0, 256, r.palette);
    // Rows below the screen would never show; their decoding is skipped.
    for (int i = 0; i < r.depth && i < FB_HEIGHT; i++)
        Read_PCX_Line(r, (unsigned short)(FB_WIDTH * i));
    GetKey(); // the whole key, so none of it reaches the editor
    SetVideoMode(3);
}

void Read_PCX_Line(PcxReading &r, unsigned short vidoffset) {
    const unsigned bytes = r.bytes;
    long pos = vidoffset;
    unsigned n = 0;
    do {
        if (feof(r.fp)) {
            // Past the end every byte reads as 255: runs of 63 pixels of
            // 255 until the count is reached, written here in one go.
            unsigned left = n < bytes ? bytes - n : 0;
            put_pixels(pos, 63L * (left == 0 ? 1 : (left + 62) / 63), 255);
            return;
        }
        unsigned char c = next_byte(r.fp);
        if ((c & 0xC0) == 0xC0) {
            unsigned run = c & 0x3F;
            unsigned char v = next_byte(r.fp);
            put_pixels(pos, run, v);
            pos += run;
            n += run;
        } else {
            put_pixels(pos++, 1, c);
            n++;
        }
    } while (n < bytes);
}
