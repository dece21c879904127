#include "console/picture.h"

#include <cmath>
#include <cstdio>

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

std::string colour_code(bool background, Rgb c, const TermCaps &caps) {
    char buf[48];
    if (caps.truecolor) {
        snprintf(buf, sizeof buf, "%d;2;%d;%d;%d", background ? 48 : 38, c.r, c.g, c.b);
    } else if (caps.color256) {
        snprintf(buf, sizeof buf, "%d;5;%d", background ? 48 : 38, nearest_xterm(c));
    } else {
        // The Linux console has no bright backgrounds.
        int i = nearest_ansi16(c, caps.bright_by_bold && background ? 8 : 16);
        if (caps.bright_by_bold && !background)
            snprintf(buf, sizeof buf, "%s;%d", i < 8 ? "22" : "1", 30 + (i & 7));
        else
            snprintf(buf, sizeof buf, "%d", (i < 8 ? 30 : 82) + (background ? 10 : 0) + i);
    }
    return buf;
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
    for (int r = 0; r < term_rows; r++) {
        move_to(out, 0, r);
        out += "\x1b[0m";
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
        bool have_prev = false;
        Rgb prev_fg{}, prev_bg{};
        for (int c = 0; c < cols; c++) {
            int x0 = c * FB_WIDTH / cols, x1 = (c + 1) * FB_WIDTH / cols;
            if (x1 == x0) x1 = x0 + 1;
            Rgb fg = block_mean(s, x0, x1, y0, y1);
            Rgb bg = block_mean(s, x0, x1, y1, y2);
            if (!caps.utf8) fg = bg = block_mean(s, x0, x1, y0, y2);
            std::string sgr;
            if (!have_prev || !(bg == prev_bg)) sgr += colour_code(true, bg, caps);
            if (caps.utf8 && (!have_prev || !(fg == prev_fg))) {
                if (!sgr.empty()) sgr += ';';
                sgr += colour_code(false, fg, caps);
            }
            if (!sgr.empty()) out += "\x1b[" + sgr + "m";
            have_prev = true;
            prev_fg = fg;
            prev_bg = bg;
            // Without UTF-8 the half block cannot be sent: a blank in the
            // cell's mean colour.
            out += caps.utf8 ? "\xe2\x96\x80" : " ";
        }
        out += "\x1b[0m";
        // At the last column the cursor waits to wrap and an erase would
        // take the cell just drawn.
        if (left + cols < term_cols) out += "\x1b[K";
    }
    return out;
}
