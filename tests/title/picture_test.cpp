// The mode-19 picture as terminal output.
#include "support/harness.h"

#include "console/picture.h"

#include <cstring>

namespace {

// What one cell shows: the colour of its upper and of its lower half.
struct Cell {
    int top[3] = {-1, -1, -1}, bottom[3] = {-1, -1, -1};
    int top256 = -1, bottom256 = -1;
    bool drawn = false;
};

// Plays a terminal: follows cursor moves and colour changes and records
// what each cell shows, from an upper or a lower half block, a full block,
// or a blank on a background that was set.
struct Screen {
    int cols, rows;
    std::vector<Cell> cells;
    Screen(const std::string &out, int c, int r) : cols(c), rows(r), cells(c * r) {
        int row = 0, col = 0;
        struct Pen {
            int fg[3] = {-1, -1, -1}, bg[3] = {-1, -1, -1};
            int fg256 = -1, bg256 = -1;
        } pen;
        auto put = [&](bool upper_is_fg, bool lower_is_fg) {
            EXPECT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << row << "," << col;
            if (row >= 0 && row < rows && col >= 0 && col < cols) {
                Cell &cell = cells[row * cols + col];
                for (int j = 0; j < 3; j++) {
                    cell.top[j] = upper_is_fg ? pen.fg[j] : pen.bg[j];
                    cell.bottom[j] = lower_is_fg ? pen.fg[j] : pen.bg[j];
                }
                cell.top256 = upper_is_fg ? pen.fg256 : pen.bg256;
                cell.bottom256 = lower_is_fg ? pen.fg256 : pen.bg256;
                cell.drawn = true;
            }
            col++;
        };
        for (size_t i = 0; i < out.size();) {
            if (out[i] == '\x1b') {
                size_t end = out.find_first_of("HmKJ", i + 2);
                std::string p = out.substr(i + 2, end - i - 2);
                char op = out[end];
                i = end + 1;
                if (op == 'H') {
                    row = col = 0;
                    if (!p.empty()) sscanf(p.c_str(), "%d;%d", &row, &col), row--, col--;
                } else if (op == 'm') {
                    std::vector<int> v;
                    for (const char *q = p.c_str(); *q;) {
                        char *e;
                        v.push_back((int)strtol(q, &e, 10));
                        q = *e == ';' ? e + 1 : e;
                    }
                    for (size_t k = 0; k < v.size(); k++) {
                        if (v[k] == 0) pen = Pen{};
                        if ((v[k] == 38 || v[k] == 48) && k + 1 < v.size()) {
                            bool fg = v[k] == 38;
                            if (v[k + 1] == 2) {
                                for (int j = 0; j < 3; j++)
                                    (fg ? pen.fg : pen.bg)[j] = v[k + 2 + j];
                                k += 4;
                            } else {
                                (fg ? pen.fg256 : pen.bg256) = v[k + 2];
                                k += 2;
                            }
                        }
                    }
                }
                continue;
            }
            if (out.compare(i, 2, "\xe2\x96") == 0 &&
                (out[i + 2] == '\x80' || out[i + 2] == '\x84' || out[i + 2] == '\x88')) {
                char g = out[i + 2];
                put(g != '\x84', g != '\x80');
                i += 3;
                continue;
            }
            if (out[i] == '\r') {
                col = 0;
            } else if (out[i] == '\n') {
                row++;
            } else if (out[i] == ' ' && (pen.bg[0] >= 0 || pen.bg256 >= 0)) {
                put(false, false);
            } else {
                col++;
            }
            i++;
        }
    }
    const Cell &at(int c, int r) const { return cells[r * cols + c]; }
    int drawn() const {
        int n = 0;
        for (const Cell &c : cells) n += c.drawn;
        return n;
    }
};

void fill(uint8_t colour, int r6, int g6, int b6) {
    memset(screen.fb, colour, sizeof screen.fb);
    screen.dac[colour][0] = (uint8_t)r6;
    screen.dac[colour][1] = (uint8_t)g6;
    screen.dac[colour][2] = (uint8_t)b6;
}

TermCaps truecolor() {
    TermCaps c;
    c.truecolor = c.color256 = true;
    return c;
}

TermCaps xterm256() {
    TermCaps c;
    c.color256 = true;
    return c;
}

// A terminal whose erase fills with the background in force.
TermCaps erasing(TermCaps c) {
    c.bce = true;
    return c;
}

} // namespace

class PictureTest : public EditorTest {};

TEST_F(PictureTest, OneColourFillsEveryCellWithItsRgb) {
    fill(9, 10, 20, 63); // 10*255/63 = 40, 20*255/63 = 80, 255
    std::string out = render_picture(screen, truecolor(), 80, 25);
    ASSERT_EQ(out.rfind("\x1b[H", 0), 0u) << "starts with cursor home";
    Screen s(out, 80, 25);
    EXPECT_EQ(s.drawn(), 80 * 25);
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            const Cell &cell = s.at(c, r);
            ASSERT_EQ(cell.top[0], 40);
            ASSERT_EQ(cell.top[1], 80);
            ASSERT_EQ(cell.top[2], 255);
            ASSERT_EQ(cell.bottom[0], 40);
            ASSERT_EQ(cell.bottom[2], 255);
        }
}

TEST_F(PictureTest, EachHalfCellAveragesItsFourByFourBlock) {
    memset(screen.fb, 0, sizeof screen.fb);
    screen.dac[1][0] = 63; // pure red
    // Cell (3, 2): upper half red, lower half half-red in linear light.
    for (int y = 16; y < 20; y++)
        for (int x = 12; x < 16; x++) screen.fb[y * FB_WIDTH + x] = 1;
    for (int y = 20; y < 24; y++)
        for (int x = 12; x < 16; x += 2)
            screen.fb[y * FB_WIDTH + x] = 1, screen.fb[y * FB_WIDTH + x + 1] = 0;
    Screen s(render_picture(screen, truecolor(), 80, 25), 80, 25);
    EXPECT_EQ(s.at(3, 2).top[0], 255);
    EXPECT_EQ(s.at(3, 2).top[1], 0);
    // Half the light of full red is sRGB 188, not the 128 of a plain mean.
    EXPECT_NEAR(s.at(3, 2).bottom[0], 188, 1);
    EXPECT_EQ(s.at(2, 2).top[0], 0);
    EXPECT_EQ(s.at(3, 1).bottom[0], 0);
    EXPECT_EQ(s.at(3, 3).top[0], 0);
}

TEST_F(PictureTest, WithoutTruecolourTheNearestXtermColourIsUsed) {
    struct Case {
        int r6, g6, b6;
        int code;
    } cases[] = {
        {63, 0, 0, 196},   // red: cube corner
        {0, 0, 0, 16},     // black from the cube, not the themed colour 0
        {63, 63, 63, 231}, // white
        {32, 32, 32, 244}, // 129 grey: grey ramp 8 + 10 * 12
        {0, 23, 63, 27},   // (0, 93, 255): cube (0, 95, 255)
        {63, 43, 0, 214},  // (255, 174, 0): cube (255, 175, 0)
    };
    for (const Case &c : cases) {
        fill(5, c.r6, c.g6, c.b6);
        Screen s(render_picture(screen, xterm256(), 80, 25), 80, 25);
        EXPECT_EQ(s.at(40, 12).top256, c.code) << c.r6 << "," << c.g6 << "," << c.b6;
        EXPECT_EQ(s.at(40, 12).bottom256, c.code);
        EXPECT_EQ(s.at(0, 0).top256, c.code);
    }
}

TEST_F(PictureTest, LargerTerminalsShowTheWholePictureScaledAndCentred) {
    // 200x50: the 80x25 shape scaled to 160x50, centred with 20 columns each side.
    memset(screen.fb, 0, sizeof screen.fb);
    screen.dac[2][1] = 63;
    for (int y = 0; y < FB_HEIGHT; y++) screen.fb[y * FB_WIDTH + FB_WIDTH - 1] = 2; // last column
    Screen s(render_picture(screen, truecolor(), 200, 50), 200, 50);
    EXPECT_EQ(s.drawn(), 160 * 50);
    EXPECT_FALSE(s.at(19, 10).drawn);
    EXPECT_TRUE(s.at(20, 10).drawn);
    EXPECT_TRUE(s.at(179, 49).drawn);
    EXPECT_FALSE(s.at(180, 10).drawn);
    EXPECT_GT(s.at(179, 25).top[1], 0) << "the picture's last column reaches the right edge";
    EXPECT_EQ(s.at(178, 25).top[1], 0);

    // A tall terminal: full width, rows centred.
    Screen t(render_picture(screen, truecolor(), 80, 40), 80, 40);
    EXPECT_EQ(t.drawn(), 80 * 25);
    EXPECT_FALSE(t.at(0, 6).drawn);
    EXPECT_TRUE(t.at(0, 7).drawn);
    EXPECT_TRUE(t.at(79, 31).drawn);
}

TEST_F(PictureTest, TooSmallATerminalGetsANotice) {
    for (auto [cols, rows] : {std::pair{79, 25}, std::pair{80, 24}, std::pair{40, 10}}) {
        std::string out = render_picture(screen, truecolor(), cols, rows);
        EXPECT_EQ(out.rfind("\x1b[H", 0), 0u);
        EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
        EXPECT_NE(out.find("fretpad needs a terminal of at least 80x25"), std::string::npos);
        EXPECT_EQ(out.find("\xe2\x96\x80"), std::string::npos);
    }
}

TEST_F(PictureTest, ASixteenColourTerminalGetsItsOwnColours) {
    fill(5, 63, 0, 0); // pure red lies nearer VGA red (170, 0, 0) than light red
    std::string out = render_picture(screen, TermCaps{}, 80, 25);
    EXPECT_NE(out.find("\x1b[41m "), std::string::npos) << "a blank on red";
    EXPECT_EQ(out.find(";5;"), std::string::npos) << "no palette colours";
    EXPECT_EQ(out.find(";2;"), std::string::npos) << "no direct colours";
    fill(6, 63, 63, 63);
    out = render_picture(screen, TermCaps{}, 80, 25);
    EXPECT_NE(out.find("\x1b[107m "), std::string::npos) << "white: bright white";
}

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

#include <random>

namespace {

#ifdef HAVE_VTERM
// What a real terminal emulator shows: per cell the colour of its upper and
// lower half (a blank shows its background in both).
struct Halves {
    VTermColor top, bottom;
};

std::vector<Halves> vterm_halves(const std::string &out) {
    VTerm *vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen *scr = vterm_obtain_screen(vt);
    vterm_screen_reset(scr, 1);
    vterm_input_write(vt, out.data(), out.size());
    std::vector<Halves> cells;
    for (int r = 0; r < 25; r++)
        for (int c = 0; c < 80; c++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(scr, VTermPos{r, c}, &cell);
            uint32_t ch = cell.chars[0];
            if (ch == 0x2580)
                cells.push_back({cell.fg, cell.bg});
            else if (ch == 0x2584)
                cells.push_back({cell.bg, cell.fg});
            else if (ch == 0x2588)
                cells.push_back({cell.fg, cell.fg});
            else
                cells.push_back({cell.bg, cell.bg}); // a blank, or anything else: a fault below
            EXPECT_TRUE(ch == 0x2580 || ch == 0x2584 || ch == 0x2588 || ch == ' ' || ch == 0)
                << c << "," << r;
        }
    vterm_free(vt);
    return cells;
}

bool same_colour(const VTermColor &a, const VTermColor &b) {
    if (VTERM_COLOR_IS_INDEXED(&a) != VTERM_COLOR_IS_INDEXED(&b)) return false;
    if (VTERM_COLOR_IS_INDEXED(&a)) return a.indexed.idx == b.indexed.idx;
    return a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green && a.rgb.blue == b.rgb.blue;
}
#endif

} // namespace

// Pictures of 4x4 blocks in a few colours, so that neighbours and the two
// halves of a cell often share one: whichever glyph and colour changes the
// renderer picks, the terminal must show every half in its own colour.
TEST_F(PictureTest, EveryHalfShowsItsColourInARealTerminal) {
#ifndef HAVE_VTERM
    GTEST_SKIP() << "libvterm is not installed";
#else
    std::mt19937 rng(42);
    for (TermCaps caps : {truecolor(), xterm256(), erasing(truecolor()), erasing(xterm256())}) {
        // The last pictures' blocks are 16 cells wide: runs of one colour
        // that a terminal erasing with its background is sent as erases.
        for (int picture = 0; picture < 9; picture++) {
            int width = picture < 6 ? 4 : 64;
            memset(screen.dac, 0, sizeof screen.dac);
            for (int i = 0; i < 4; i++)
                for (int k = 0; k < 3; k++) screen.dac[i][k] = (uint8_t)(rng() % 64);
            for (int by = 0; by < 50; by++)
                for (int bx = 0; bx < FB_WIDTH / width; bx++) {
                    uint8_t v = (uint8_t)(rng() % 4);
                    for (int y = by * 4; y < by * 4 + 4; y++)
                        memset(screen.fb + y * FB_WIDTH + bx * width, v, (size_t)width);
                }
            // Each colour as the terminal shows it, from a picture of it alone.
            uint8_t saved[FB_WIDTH * FB_HEIGHT];
            memcpy(saved, screen.fb, sizeof saved);
            VTermColor shown_as[4];
            for (int i = 0; i < 4; i++) {
                memset(screen.fb, i, sizeof screen.fb);
                shown_as[i] = vterm_halves(render_picture(screen, caps, 80, 25))[0].top;
            }
            memcpy(screen.fb, saved, sizeof saved);

            std::string out = render_picture(screen, caps, 80, 25);
            std::vector<Halves> cells = vterm_halves(out);
            int faults = 0;
            for (int r = 0; r < 25 && faults < 5; r++)
                for (int c = 0; c < 80 && faults < 5; c++) {
                    int top = screen.fb[(r * 8) * FB_WIDTH + c * 4];
                    int bottom = screen.fb[(r * 8 + 4) * FB_WIDTH + c * 4];
                    const Halves &h = cells[r * 80 + c];
                    if (!same_colour(h.top, shown_as[top]) ||
                        !same_colour(h.bottom, shown_as[bottom])) {
                        ADD_FAILURE() << "picture " << picture << " cell " << c << "," << r;
                        faults++;
                    }
                }
        }
    }
#endif
}

// One colour all over: a blank a cell and a single colour change.
TEST_F(PictureTest, ASolidPictureIsBlanksInOneColour) {
    fill(3, 10, 40, 20);
    for (TermCaps caps : {truecolor(), xterm256(), TermCaps{}, erasing(xterm256())}) {
        std::string out = render_picture(screen, caps, 80, 25);
        size_t colour_changes = 0;
        for (size_t at = out.find('m'); at != std::string::npos; at = out.find('m', at + 1))
            colour_changes++;
        EXPECT_EQ(colour_changes, 2u) << "the colour, and the reset at the end";
        EXPECT_LT(out.size(), 80u * 25 + 24 * 2 + 60) << "a byte a cell, CR LF a row";
        if (caps.bce) {
            EXPECT_LT(out.size(), 25u * 5 + 60) << "an erase a row";
        }
    }
}
