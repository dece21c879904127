#include "title/view.h"

#include "console/asm.h"
#include "console/regular_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

static_assert(sizeof(PCXHEAD) == 128, "the header is read whole from the file");

namespace {

FILE *fp;
PCXHEAD header;
unsigned char palette[768];
unsigned short depth;
unsigned short bytes;

// A 320x200 picture is at most 128,897 bytes (every pixel a run of one);
// far larger files are no title picture.
constexpr size_t TITLE_FILE_LIMIT = 4 * 1024 * 1024;
constexpr long PCX_DATA_START = 128;
constexpr long PALETTE_SECTION = 769; // the marker byte 12 and 768 palette bytes
constexpr int PALETTE_MARKER = 12;

// Closes the picture file however Show_PCX is left: a run may end while the
// picture waits for its key.
struct CloseTitle {
    ~CloseTitle() {
        if (fp) fclose(fp);
        fp = nullptr;
    }
};

int16_t le16(const uint8_t *p) {
    return (int16_t)(p[0] | (p[1] << 8));
}

// The header's fields from the 128 bytes as stored (little-endian), so the
// layout does not depend on the host.
void decode_header(const uint8_t *raw) {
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
unsigned char next_byte() {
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
    // Read whole, as a plain file of bounded size: a FIFO or a device named
    // "title" must not hang or flood the start.
    std::vector<unsigned char> bytes;
    FileCheck got = read_whole_file("title", TITLE_FILE_LIMIT, bytes);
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
    fp = file;
    CloseTitle closer;
    uint8_t raw[128];
    if (fread(raw, 1, sizeof raw, fp) != sizeof raw) {
        con_printf("Error reading file title\n");
        return;
    }
    decode_header(raw);
    if (header.manufacturer != 10 || header.version != 5) {
        con_printf("Not a 256 color PCX file\n");
        return;
    }
    if (fseek(fp, -PALETTE_SECTION, SEEK_END) != 0) {
        con_printf("Error seeking to palette\n");
        return;
    }
    if (fgetc(fp) != PALETTE_MARKER || fread(palette, 1, sizeof palette, fp) != sizeof palette) {
        con_printf("Error reading palette\n");
        return;
    }
    fseek(fp, PCX_DATA_START, SEEK_SET);
    depth = (unsigned short)(header.ymax - header.ymin + 1);
    bytes = (unsigned short)header.bytes_per_line;
    Unpack_PCX_File();
}

void Unpack_PCX_File() {
    for (unsigned char &v : palette) v >>= 2;
    SetVideoMode(19);
    SetPalette(0, 256, palette);
    // Rows below the screen would never show; their decoding is skipped.
    for (int i = 0; i < depth && i < FB_HEIGHT; i++) Read_PCX_Line((unsigned short)(FB_WIDTH * i));
    GetKey(); // the whole key, so none of it reaches the editor
    SetVideoMode(3);
}

void Read_PCX_Line(unsigned short vidoffset) {
    long pos = vidoffset;
    unsigned n = 0;
    do {
        if (feof(fp)) {
            // Past the end every byte reads as 255: runs of 63 pixels of
            // 255 until the count is reached, written here in one go.
            unsigned left = n < bytes ? bytes - n : 0;
            put_pixels(pos, 63L * (left == 0 ? 1 : (left + 62) / 63), 255);
            return;
        }
        unsigned char c = next_byte();
        if ((c & 0xC0) == 0xC0) {
            unsigned run = c & 0x3F;
            unsigned char v = next_byte();
            put_pixels(pos, run, v);
            pos += run;
            n += run;
        } else {
            put_pixels(pos++, 1, c);
            n++;
        }
    } while (n < bytes);
}
