// PCX files made by other programs, against the pixels another decoder
// produced for them (cropped to the 320x200 window).
#include "support/harness.h"

#include "title/view.h"

#include <algorithm>

namespace {

// Puts each listed picture that can be read in place of the title file, runs Get_Title with one
// space key in the script and checks the screen it leaves. A refused file is checked for its
// message alone. A drawn one must also load the palette from the file's end into the colour
// registers and, where has_pixels is set, match a stored window pixel by pixel. State is made
// fresh before each run, so no case sees another's picture.
struct Expect {
    const char *file;
    const char *message; // nullptr: drawn
    bool has_pixels;     // NAME.pixels holds the expected window
};

const Expect CASES[] = {
    {"allegro5_allegro.pcx", nullptr, true},
    {"allegro5_mysha.pcx", nullptr, true},
    {"allegro5_planet.pcx", nullptr, true},
    {"ci_1plane8bppCompressed.pcx", nullptr, true},
    // Stored without compression, but no byte reaches 0xC0, so the run
    // decoding reads it the same.
    {"ci_1plane8bppUncompressed.pcx", nullptr, true},
    {"imagers_256-palette.pcx", nullptr, true},
    {"pil_odd_stride.pcx", nullptr, true},
    // Refused elsewhere, but it has what this reader checks for.
    {"kif_ccbug_463951.pcx", nullptr, false},
    {"ci_1plane1bppCompressed.pcx", "Not a 256 color PCX file", false},
    {"kif_ICONDOC.pcx", "Not a 256 color PCX file", false},
    {"pil_ossfuzz-4836216264589312.pcx", "Not a 256 color PCX file", false},
    {"imagers_24bit.pcx", "Error reading palette", false},
    {"kif_16color.pcx", "Error reading palette", false},
    {"pil_01r_00.pcx", "Error reading palette", false},
    {"pil_pil184.pcx", "Error reading palette", false},
};

// The uint8_t casts keep a char above 0x7F from spreading its sign into the high byte. The int16_t
// cast makes the result signed: FF FF gives -1. The caller makes sure both bytes exist.
int le16(const std::string &f, int at) {
    return (int16_t)((uint8_t)f[at] | ((uint8_t)f[at + 1] << 8));
}

} // namespace

class SharedPcxTest : public EditorTest {};

TEST_F(SharedPcxTest, FilesFromOtherProgramsDecodeAsTheirHeadersSay) {
    std::string folder = shared_material("pcx");
    if (folder.empty()) GTEST_SKIP() << "no shared PCX folder";
    for (const Expect &e : CASES) {
        SCOPED_TRACE(e.file);
        std::string pcx = read_file(folder + "/" + e.file);
        if (pcx.empty()) {
            ADD_FAILURE() << "missing from the shared folder";
            continue;
        }
        fresh_state();
        write_file(dir.file("title"), pcx);
        RunResult r = run_with(Script().key(' '), [] { Get_Title(); });
        EXPECT_FALSE(r.killed);
        if (e.message) {
            EXPECT_EQ(screen_text(0, 0, (int)strlen(e.message)), e.message);
            // The message ends its line, so the cursor has moved from row 0 to row 1.
            EXPECT_EQ(screen.cur_row, 1);
            continue;
        }
        EXPECT_EQ(screen_text(0, 0, 5), "     ") << "no message for a drawable file";
        EXPECT_FALSE(r.script_ran_out) << "the picture did not wait for its key";
        // The palette is the last 768 bytes, wherever the image data ends. The registers hold six
        // bits, so 255 becomes 63.
        const uint8_t *pal = reinterpret_cast<const uint8_t *>(pcx.data()) + pcx.size() - 768;
        for (int i = 0; i < 256; i++)
            for (int k = 0; k < 3; k++) ASSERT_EQ(screen.dac[i][k], pal[3 * i + k] >> 2) << i;
        if (!e.has_pixels) continue;

        // Dropping the four characters of ".pcx" turns pil_odd_stride.pcx into
        // pil_odd_stride.pixels.
        std::string want =
            read_file(folder + "/" + std::string(e.file, strlen(e.file) - 4) + ".pixels");
        // The header holds first and last column, both inclusive: 0 and 319 give 320.
        int w = std::min(le16(pcx, 8) - le16(pcx, 4) + 1, FB_WIDTH);
        int h = std::min(le16(pcx, 10) - le16(pcx, 6) + 1, FB_HEIGHT);
        // This guards the indexing below, where rows of want are w apart and framebuffer rows
        // FB_WIDTH apart.
        ASSERT_EQ(want.size(), (size_t)(w * h));
        int wrong = 0, first = -1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (screen.fb[y * FB_WIDTH + x] != (uint8_t)want[y * w + x]) {
                    // A framebuffer offset, so the report can split it again: 645 is row 2, column
                    // 5.
                    if (first < 0) first = y * FB_WIDTH + x;
                    wrong++;
                }
        EXPECT_EQ(wrong, 0) << "first at row " << first / FB_WIDTH << " column "
                            << first % FB_WIDTH;
    }
}
