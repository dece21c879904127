// The mode-19 picture as terminal output.
#include "support/harness.h"

#include "console/picture.h"

#include <cstring>

namespace {

struct Cell {
    int fg[3] = {-1, -1, -1}, bg[3] = {-1, -1, -1};
    int fg256 = -1, bg256 = -1;
    bool drawn = false;
};

// Plays a terminal: follows cursor moves and colour changes and records
// what each half-block cell was drawn with.
struct Screen {
    int cols, rows;
    std::vector<Cell> cells;
    Screen(const std::string &out, int c, int r) : cols(c), rows(r), cells(c * r) {
        int row = 0, col = 0;
        Cell pen;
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
                        if (v[k] == 0) pen = Cell{};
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
            if (out.compare(i, 3, "\xe2\x96\x80") == 0) {
                EXPECT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << row << "," << col;
                if (row >= 0 && row < rows && col >= 0 && col < cols) {
                    cells[row * cols + col] = pen;
                    cells[row * cols + col].drawn = true;
                }
                col++;
                i += 3;
                continue;
            }
            col++;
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
            ASSERT_EQ(cell.fg[0], 40);
            ASSERT_EQ(cell.fg[1], 80);
            ASSERT_EQ(cell.fg[2], 255);
            ASSERT_EQ(cell.bg[0], 40);
            ASSERT_EQ(cell.bg[2], 255);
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
    EXPECT_EQ(s.at(3, 2).fg[0], 255);
    EXPECT_EQ(s.at(3, 2).fg[1], 0);
    // Half the light of full red is sRGB 188, not the 128 of a plain mean.
    EXPECT_NEAR(s.at(3, 2).bg[0], 188, 1);
    EXPECT_EQ(s.at(2, 2).fg[0], 0);
    EXPECT_EQ(s.at(3, 1).bg[0], 0);
    EXPECT_EQ(s.at(3, 3).fg[0], 0);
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
        EXPECT_EQ(s.at(40, 12).fg256, c.code) << c.r6 << "," << c.g6 << "," << c.b6;
        EXPECT_EQ(s.at(40, 12).bg256, c.code);
        EXPECT_EQ(s.at(0, 0).fg256, c.code);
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
    EXPECT_GT(s.at(179, 25).fg[1], 0) << "the picture's last column reaches the right edge";
    EXPECT_EQ(s.at(178, 25).fg[1], 0);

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
    EXPECT_NE(out.find("\x1b[41;31m"), std::string::npos) << "red on red";
    EXPECT_EQ(out.find(";5;"), std::string::npos) << "no palette colours";
    EXPECT_EQ(out.find(";2;"), std::string::npos) << "no direct colours";
    fill(6, 63, 63, 63);
    out = render_picture(screen, TermCaps{}, 80, 25);
    EXPECT_NE(out.find("\x1b[107;97m"), std::string::npos) << "white: bright white";
}
