// The mode-19 framebuffer drawn with half-block characters in terminal colours.
#include "console/picture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// sRGB byte to linear light and back. Averaging happens in linear light so a
// block of fine detail keeps its brightness.
struct LinearTable {
    double lin[256];
    LinearTable() {
        for (int i = 0; i < 256; i++) {
            double c = i / 255.0;
            lin[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
    }
    // The byte whose linear value is nearest: an average of equal bytes
    // comes back exactly.
    int to_byte(double v) const {
        int lo = 0, hi = 255;
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            if (lin[mid] < v)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo > 0 && v - lin[lo - 1] < lin[lo] - v) lo--;
        return lo;
    }
};

const LinearTable &linear() {
    static const LinearTable t;
    return t;
}

int dac_to_8bit(int v) {
    return (v & 63) * 255 / 63;
}

// The mean colour of the pixels x0 <= x < x1, y0 <= y < y1.
Rgb block_mean(const ScreenModel &s, int x0, int x1, int y0, int y1) {
    const LinearTable &t = linear();
    double sum[3] = {0, 0, 0};
    int count = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const uint8_t *c = s.dac[s.fb[y * FB_WIDTH + x]];
            for (int k = 0; k < 3; k++) sum[k] += t.lin[dac_to_8bit(c[k])];
            count++;
        }
    if (count == 0) return {0, 0, 0};
    return {t.to_byte(sum[0] / count), t.to_byte(sum[1] / count), t.to_byte(sum[2] / count)};
}

const int CUBE_LEVEL[6] = {0, 95, 135, 175, 215, 255};

int nearest_cube_index(int v) {
    int best = 0;
    for (int i = 1; i < 6; i++)
        if (std::abs(CUBE_LEVEL[i] - v) < std::abs(CUBE_LEVEL[best] - v)) best = i;
    return best;
}

int dist2(Rgb a, Rgb b) {
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// Per channel the nearest cube level is the nearest cube colour; the grey
// nearest the channels' mean is the nearest grey. The first 16 colours are
// left out: terminals theme them.
int nearest_xterm(Rgb c) {
    int ri = nearest_cube_index(c.r), gi = nearest_cube_index(c.g), bi = nearest_cube_index(c.b);
    Rgb cube = {CUBE_LEVEL[ri], CUBE_LEVEL[gi], CUBE_LEVEL[bi]};
    int mean = (c.r + c.g + c.b) / 3;
    int gi24 = (mean - 8 + 5) / 10;
    if (gi24 < 0) gi24 = 0;
    if (gi24 > 23) gi24 = 23;
    int gv = 8 + 10 * gi24;
    Rgb grey = {gv, gv, gv};
    if (dist2(c, grey) < dist2(c, cube)) return 232 + gi24;
    return 16 + 36 * ri + 6 * gi + bi;
}

// The sixteen colours of a terminal without a palette, in ANSI order, as
// VGA shows them.
const Rgb ANSI16[16] = {{0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                        {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                        {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                        {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

int nearest_ansi16(Rgb c, int count = 16) {
    int best = 0;
    for (int i = 1; i < count; i++)
        if (dist2(c, ANSI16[i]) < dist2(c, ANSI16[best])) best = i;
    return best;
}

// The colour as the terminal is told it: the RGB value packed with
// truecolor, else the palette index (xterm's 256, or the 16 ANSI ones).
// Two colours that come out as the same code need no change between them.
int emitted_colour(Rgb c, const TermCaps &caps) {
    if (caps.truecolor) return c.r << 16 | c.g << 8 | c.b;
    if (caps.color256) return nearest_xterm(c);
    return nearest_ansi16(c);
}

int light(Rgb c) {
    return 299 * c.r + 587 * c.g + 114 * c.b >= 128 * 1000;
}

std::string colour_param(bool background, int code, const TermCaps &caps) {
    char buf[48];
    if (caps.truecolor) {
        snprintf(buf, sizeof buf, "%d;2;%d;%d;%d", background ? 48 : 38, code >> 16 & 255,
                 code >> 8 & 255, code & 255);
    } else if (caps.color256) {
        snprintf(buf, sizeof buf, "%d;5;%d", background ? 48 : 38, code);
    } else if (caps.bright_by_bold) {
        // The Linux console has no bright backgrounds, and its bright
        // foregrounds are bold ones.
        if (background)
            snprintf(buf, sizeof buf, "%d", 40 + nearest_ansi16(ANSI16[code & 15], 8));
        else
            snprintf(buf, sizeof buf, "%s;%d", code < 8 ? "22" : "1", 30 + (code & 7));
    } else {
        snprintf(buf, sizeof buf, "%d", (code < 8 ? 30 : 82) + (background ? 10 : 0) + code);
    }
    return buf;
}

// The colours the terminal draws with; -1 when not known (after a reset).
struct Pen {
    int fg = -1, bg = -1;
};

// The parameters that take the pen to fg and bg (-1: any will do).
std::string pen_change(const Pen &pen, int fg, int bg, const TermCaps &caps) {
    std::string sgr;
    if (bg >= 0 && bg != pen.bg) sgr = colour_param(true, bg, caps);
    if (fg >= 0 && fg != pen.fg) {
        if (!sgr.empty()) sgr += ';';
        sgr += colour_param(false, fg, caps);
    }
    return sgr;
}

// One cell of the picture, upper half `top`, lower half `bottom`: a blank
// on the background when both are one colour, else an upper or a lower half
// block, whichever needs the shorter colour change from the pen in force.
void put_halves(std::string &out, Pen &pen, int top, int bottom, const TermCaps &caps) {
    int fg = -1, bg = top;
    const char *glyph = " ";
    std::string sgr = pen_change(pen, fg, bg, caps);
    if (top != bottom) {
        std::string upper = pen_change(pen, top, bottom, caps);
        std::string lower = pen_change(pen, bottom, top, caps);
        bool use_lower = lower.size() < upper.size();
        fg = use_lower ? bottom : top;
        bg = use_lower ? top : bottom;
        sgr = use_lower ? lower : upper;
        glyph = use_lower ? "\xe2\x96\x84" : "\xe2\x96\x80";
    }
    if (!sgr.empty()) {
        out += "\x1b[";
        out += sgr;
        out += 'm';
    }
    if (fg >= 0) pen.fg = fg;
    pen.bg = bg;
    out += glyph;
}

void move_to(std::string &out, int col, int row) {
    char buf[32];
    snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
    out += buf;
}

std::string too_small(int term_cols, int term_rows) {
    static const char notice[] = "fretpad needs a terminal of at least 80x25";
    int len = sizeof notice - 1;
    std::string out = "\x1b[H\x1b[0m\x1b[2J";
    int col = term_cols > len ? (term_cols - len) / 2 : 0;
    int row = term_rows > 1 ? (term_rows - 1) / 2 : 0;
    move_to(out, col, row);
    out += notice;
    return out;
}

} // namespace

std::string render_picture(const ScreenModel &s, const TermCaps &caps, int term_cols,
                           int term_rows) {
    if (term_cols < SCREEN_COLS || term_rows < SCREEN_ROWS) return too_small(term_cols, term_rows);

    // The largest grid of the 80x25 screen's shape that fits, centred.
    int cols = term_cols, rows = term_cols * SCREEN_ROWS / SCREEN_COLS;
    if (rows > term_rows) {
        rows = term_rows;
        cols = term_rows * SCREEN_COLS / SCREEN_ROWS;
    }
    int left = (term_cols - cols) / 2, top = (term_rows - rows) / 2;

    std::string out = "\x1b[H";
    Pen pen;
    for (int r = 0; r < term_rows; r++) {
        // Autowrap is off: after the last column a CR and a line feed reach
        // the start of the next row.
        if (r > 0) out += "\r\n";
        bool margin = left > 0 || left + cols < term_cols;
        if (r < top || r >= top + rows || margin) {
            if (pen.fg >= 0 || pen.bg >= 0) out += "\x1b[0m";
            pen = Pen{};
        }
        if (r < top || r >= top + rows) {
            out += "\x1b[2K";
            continue;
        }
        if (left > 0) out += std::string(left, ' ');
        int pr = r - top;
        // Two pixel bands per text row: the upper half cell and the lower.
        int y0 = pr * 2 * FB_HEIGHT / (2 * rows);
        int y1 = (pr * 2 + 1) * FB_HEIGHT / (2 * rows);
        int y2 = (pr * 2 + 2) * FB_HEIGHT / (2 * rows);
        if (y1 == y0) y1 = y0 + 1;
        if (y2 <= y1) y2 = y1 + 1;
        if (y2 > FB_HEIGHT) y2 = FB_HEIGHT;
        std::vector<int> upper(cols), lower(cols);
        for (int c = 0; c < cols; c++) {
            int x0 = c * FB_WIDTH / cols, x1 = (c + 1) * FB_WIDTH / cols;
            if (x1 == x0) x1 = x0 + 1;
            if (caps.no_colour) {
                // Light or dark only, from the mean's brightness.
                upper[c] = light(block_mean(s, x0, x1, y0, y1));
                lower[c] = light(block_mean(s, x0, x1, caps.utf8 ? y1 : y0, y2));
                if (!caps.utf8) upper[c] = lower[c];
            } else if (caps.utf8) {
                upper[c] = emitted_colour(block_mean(s, x0, x1, y0, y1), caps);
                lower[c] = emitted_colour(block_mean(s, x0, x1, y1, y2), caps);
            } else {
                // Without UTF-8 the half blocks cannot be sent: a blank in
                // the cell's mean colour.
                upper[c] = lower[c] = emitted_colour(block_mean(s, x0, x1, y0, y2), caps);
            }
        }
        for (int c = 0; c < cols; c++) {
            if (caps.no_colour) {
                // The light halves drawn in the terminal's own text colour.
                static const char *const utf8_halves[4] = {" ", "\xe2\x96\x84", "\xe2\x96\x80",
                                                           "\xe2\x96\x88"};
                if (caps.utf8)
                    out += utf8_halves[upper[c] * 2 + lower[c]];
                else
                    out += upper[c] ? '#' : ' ';
                continue;
            }
            if (caps.bce && upper[c] == lower[c]) {
                // A run of blanks of one colour: erased, and passed over
                // with a move unless it reaches the row's end, when that
                // is shorter than the blanks.
                int end = c + 1;
                while (end < cols && upper[end] == upper[c] && lower[end] == upper[c]) end++;
                int n = end - c;
                bool to_end = end == cols && left + cols == term_cols;
                std::string count = n == 1 ? "" : std::to_string(n);
                size_t erase = to_end ? 3 : 2 * (3 + count.size());
                if (erase < (size_t)n) {
                    std::string sgr = pen_change(pen, -1, upper[c], caps);
                    if (!sgr.empty()) {
                        out += "\x1b[";
                        out += sgr;
                        out += 'm';
                    }
                    pen.bg = upper[c];
                    if (to_end) {
                        out += "\x1b[K";
                    } else {
                        out += "\x1b[" + count + "X";
                        out += "\x1b[" + count + "C";
                    }
                    c = end - 1;
                    continue;
                }
            }
            put_halves(out, pen, upper[c], lower[c], caps);
        }
        // At the last column the cursor waits to wrap and an erase would
        // take the cell just drawn.
        if (left + cols < term_cols) {
            out += "\x1b[0m\x1b[K";
            pen = Pen{};
        }
    }
    if (pen.fg >= 0 || pen.bg >= 0) out += "\x1b[0m";
    return out;
}
