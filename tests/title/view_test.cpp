// The title picture: checks, palette and run-length decoding into the framebuffer.
#include "display/geometry.h"
#include "support/harness.h"

#include "title/pcx_files.h"
#include "title/view.h"

#include <cstring>
#include <unistd.h>

namespace {

class TitleTest : public EditorTest {
  protected:
    void put_title(const std::string &bytes) { write_file(dir.file("title"), bytes); }
    // Shows the title with one key to end it; true when it waited for that key.
    bool show(const Script &keys = Script().key('x')) {
        RunResult r = run_with(keys, [] { Get_Title(); });
        return !r.script_ran_out && !r.killed;
    }
    uint8_t px(int x, int y) const { return screen.fb[y * FB_WIDTH + x]; }
};

// Rows of literal pixels: every value stays below 0xC0.
std::vector<uint8_t> literal_picture(int h, int bpl) {
    std::vector<uint8_t> d;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < bpl; x++) d.push_back((uint8_t)((x * 7 + y * 3) % 0xC0));
    return d;
}

} // namespace

TEST_F(TitleTest, UnsuitableFilesOnlyWriteTheirMessage) {
    PcxSpec version3;
    version3.version = 3;
    PcxSpec other_maker;
    other_maker.manufacturer = 11;
    PcxSpec bad_marker;
    bad_marker.marker = 10;
    PcxSpec no_palette; // a valid header and nothing after it
    std::string short_palette = pcx_file(PcxSpec{});
    short_palette.resize(short_palette.size() - 1); // marker now 770 bytes from the end
    struct Case {
        const char *what;
        bool present;
        std::string bytes;
        const char *message;
    } cases[] = {
        {"missing", false, "", "Error file title not found!"},
        {"empty", true, "", "Error reading file title"},
        {"short header", true, std::string(127, '\x0a'), "Error reading file title"},
        {"version 3", true, pcx_file(version3), "Not a 256 color PCX file"},
        {"manufacturer 11", true, pcx_file(other_maker), "Not a 256 color PCX file"},
        {"shorter than a palette", true, pcx_header(no_palette), "Error seeking to palette"},
        {"bad marker", true, pcx_file(bad_marker), "Error reading palette"},
        {"palette cut short", true, short_palette, "Error reading palette"},
    };
    for (const Case &c : cases) {
        fresh_state();
        unlink(dir.file("title").c_str());
        if (c.present) put_title(c.bytes);
        memset(screen.fb, 0x5A, sizeof screen.fb); // mode 19 would clear it
        SetCursorPos(5, 7, 0);
        // No key in the script: a wait for one would end the run.
        EXPECT_TRUE(show(Script())) << c.what;
        std::string msg = c.message;
        EXPECT_EQ(screen_text(5, 7, (int)msg.size() + 1), msg + " ") << c.what;
        EXPECT_EQ(screen.cur_col, 0) << c.what << ": the message ends with a line feed";
        EXPECT_EQ(screen.cur_row, 8) << c.what;
        EXPECT_EQ(screen.video_mode, 3) << c.what;
        EXPECT_EQ(screen.fb[0], 0x5A) << c.what << ": graphics mode was never selected";
        EXPECT_EQ(screen.fb[63999], 0x5A) << c.what;
    }
}

TEST_F(TitleTest, PaletteIsShiftedToSixBits) {
    PcxSpec s;
    s.palette = default_palette();
    s.palette[0] = 255;
    s.palette[1] = 3;
    s.palette[2] = 128;
    s.data = literal_picture(200, 320);
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    EXPECT_EQ(screen.dac[0][0], 63);
    EXPECT_EQ(screen.dac[0][1], 0);
    EXPECT_EQ(screen.dac[0][2], 32);
    for (int i = 1; i < 256; i++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(screen.dac[i][k], s.palette[3 * i + k] >> 2) << i;
    EXPECT_EQ(screen.video_mode, 3);
}

TEST_F(TitleTest, RunLengthDecodingCountsOnly) {
    PcxSpec s;
    s.width = 7;
    s.bytes_per_line = 7;
    s.height = 2;
    // Row 0: a run of five 7s, one literal 63, an empty run, a literal 1.
    // Row 1: one run of 9 for a row of 7: all of it is drawn.
    s.data = {0xC5, 0x07, 0x3F, 0xC0, 0x99, 0x01, 0xC9, 0x05};
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    const uint8_t row0[] = {7, 7, 7, 7, 7, 63, 1, 0};
    for (int x = 0; x < 8; x++) EXPECT_EQ(px(x, 0), row0[x]) << x;
    for (int x = 0; x < 9; x++) EXPECT_EQ(px(x, 1), 5) << x;
    EXPECT_EQ(px(9, 1), 0);
    EXPECT_EQ(px(0, 2), 0);
}

TEST_F(TitleTest, WideRowsSpillIntoTheNextRowUntilItIsDrawn) {
    PcxSpec s;
    s.width = s.bytes_per_line = 330;
    s.height = 2;
    append_run(s.data, 330, 1);
    append_run(s.data, 330, 2);
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    for (int x = 0; x < 320; x++) {
        ASSERT_EQ(px(x, 0), 1) << x;
        ASSERT_EQ(px(x, 1), 2) << x;
    }
    for (int x = 0; x < 10; x++) EXPECT_EQ(px(x, 2), 2) << x;
    EXPECT_EQ(px(10, 2), 0);
}

TEST_F(TitleTest, PicturesArePlacedAtTheTopLeft) {
    struct Case {
        int w, h;
    } cases[] = {{320, 200}, {200, 100}};
    for (const Case &c : cases) {
        fresh_state();
        PcxSpec s;
        s.width = s.bytes_per_line = c.w;
        s.height = c.h;
        s.data = literal_picture(c.h, c.w);
        put_title(pcx_file(s));
        ASSERT_TRUE(show());
        for (int y = 0; y < FB_HEIGHT; y++)
            for (int x = 0; x < FB_WIDTH; x++) {
                uint8_t want = x < c.w && y < c.h ? (uint8_t)((x * 7 + y * 3) % 0xC0) : 0;
                ASSERT_EQ(px(x, y), want) << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
}

TEST_F(TitleTest, NothingIsWrittenPastTheFramebuffer) {
    // Taller and wider than the screen: rows past 200 and the last row's
    // spill must not land in the colour registers that follow the pixels.
    PcxSpec s;
    s.width = s.bytes_per_line = 400;
    s.height = 260;
    for (int y = 0; y < s.height; y++) append_run(s.data, 400, 200);
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    for (int i = 0; i < FB_WIDTH * FB_HEIGHT; i++) ASSERT_EQ(screen.fb[i], 200) << i;
    std::vector<uint8_t> pal = default_palette();
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(screen.dac[i][k], pal[3 * i + k] >> 2) << i;
}

TEST_F(TitleTest, TruncatedDataEndsCleanlyWithColour255) {
    // Ten pixels of data for a full screen: the decoding reads on through
    // the palette section, then every missing byte reads as 255.
    PcxSpec s;
    s.data = std::vector<uint8_t>(10, 1);
    s.palette.assign(768, 0x05);
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    for (int x = 0; x < 10; x++) EXPECT_EQ(px(x, 0), 1);
    EXPECT_EQ(px(10, 0), 12); // the palette marker, read as a pixel
    EXPECT_EQ(px(11, 0), 0x05);
    // 10 + 1 + 768 bytes fill rows 0 and 1 and 139 pixels of row 2.
    EXPECT_EQ(px(138, 2), 0x05);
    for (int i = 320 * 2 + 139; i < FB_WIDTH * FB_HEIGHT; i++) ASSERT_EQ(screen.fb[i], 255) << i;

    // Narrow rows: past the end each row still takes whole runs of 63.
    fresh_state();
    s.width = s.bytes_per_line = 10;
    s.height = 100;
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    EXPECT_EQ(px(0, 1), 12);
    EXPECT_EQ(px(8, 77), 0x05); // the last palette byte
    for (int x = 9; x < 72; x++) ASSERT_EQ(px(x, 77), 255) << x;
    EXPECT_EQ(px(72, 77), 0);
    for (int y = 78; y < 100; y++) {
        for (int x = 0; x < 63; x++) ASSERT_EQ(px(x, y), 255) << x << "," << y;
        ASSERT_EQ(px(63, y), 0) << y;
    }
    EXPECT_EQ(px(0, 100), 0);
}

TEST_F(TitleTest, AnEmptyImageStillShowsAndWaits) {
    // Zero bytes per row: each row still takes one byte of data.
    PcxSpec s;
    s.bytes_per_line = 0;
    s.height = 3;
    s.data = {0x11, 0x22, 0xC2, 0x33};
    put_title(pcx_file(s));
    ASSERT_TRUE(show());
    EXPECT_EQ(px(0, 0), 0x11);
    EXPECT_EQ(px(0, 1), 0x22);
    EXPECT_EQ(px(0, 2), 0x33);
    EXPECT_EQ(px(1, 2), 0x33);
}

TEST_F(TitleTest, TheKeyEndingThePictureNeverReachesTheEditor) {
    PcxSpec s;
    s.data = literal_picture(200, 320);
    put_title(pcx_file(s));
    RunResult r = run_program(Script().key(KEY_ALT_Q).key(KEY_RIGHT));
    EXPECT_TRUE(r.script_ran_out) << "Alt+Q on the title quit the program";
    EXPECT_EQ(x_cor, 12);
    EXPECT_EQ(screen.video_mode, 3);
}

TEST_F(TitleTest, TheEditorStartsWithoutATitle) {
    RunResult r = run_program(Script().key(KEY_RIGHT));
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(x_cor, 12);
}

TEST_F(TitleTest, OurTitleIsAFullScreenPcxWithStrictRuns) {
    std::string f = read_file(data_dir() + "/title");
    ASSERT_GT(f.size(), 128u + 769u);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(f.data());
    auto u16 = [&](int at) { return b[at] | (b[at + 1] << 8); };
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 8);
    EXPECT_EQ(u16(4), 0);
    EXPECT_EQ(u16(6), 0);
    EXPECT_EQ(u16(8), 319);
    EXPECT_EQ(u16(10), 199);
    EXPECT_EQ(b[65], 1);
    EXPECT_EQ(u16(66), 320);
    size_t pal = f.size() - 769;
    ASSERT_EQ(b[pal], 12);

    // Every row encoded on its own, runs of 1 to 63, high bytes escaped.
    std::vector<uint8_t> pixels;
    size_t at = 128;
    for (int y = 0; y < 200; y++) {
        size_t row_start = pixels.size();
        while (pixels.size() - row_start < 320) {
            ASSERT_LT(at, pal) << "row " << y;
            uint8_t c = b[at++];
            if ((c & 0xC0) == 0xC0) {
                int n = c & 0x3F;
                ASSERT_GE(n, 1) << "row " << y;
                ASSERT_LT(at, pal);
                pixels.insert(pixels.end(), n, b[at++]);
            } else {
                pixels.push_back(c);
            }
        }
        ASSERT_EQ(pixels.size() - row_start, 320u) << "a run crosses the end of row " << y;
    }
    EXPECT_EQ(at, pal) << "bytes between the image and the palette";

    write_file(dir.file("title"), f);
    ASSERT_TRUE(show());
    int used[256] = {};
    for (int i = 0; i < FB_WIDTH * FB_HEIGHT; i++) {
        ASSERT_EQ(screen.fb[i], pixels[i]) << i;
        used[pixels[i]] = 1;
    }
    int colours = 0;
    for (int u : used) colours += u;
    EXPECT_GT(colours, 128) << "a picture, not a test card";
}
