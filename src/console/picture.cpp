// The mode-19 framebuffer drawn with half-block characters in terminal colours.
#include "console/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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

// How a run of cells is drawn: a glyph in the pen, or blanks erased with
// the background (ECH then a move past them, or EL to the line's end).
enum class Step : unsigned char { UPPER, LOWER, BLANK, FULL, ERASE, ERASE_TO_END };

struct Action {
    Step step;
    int fg, bg; // the colours it needs (-1: any)
    int count;  // cells it covers
};

const char *const UPPER_HALF = "\xe2\x96\x80", *const LOWER_HALF = "\xe2\x96\x84",
                  *const FULL_BLOCK = "\xe2\x96\x88";

int digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

// The cheapest way through a stretch of picture rows, cell by cell: a
// search over the pens the terminal can be left with (the few cheapest of
// each cell are kept), so that the glyph of each cell (upper or lower half
// block, blank or full block) and each erase are picked for the fewest
// colour changes overall, not only from one cell to the next. The pen is
// carried from row to row; the cost of a colour is what colour_param
// writes for this terminal.
class Planner {
  public:
    Planner(const TermCaps &caps, int cols, bool erase_to_end)
        : caps_(caps), cols_(cols), erase_to_end_(erase_to_end) {}

    // The actions of each of `rows` rows (upper[r][c], lower[r][c]) from pen `start`.
    std::vector<std::vector<Action>> plan(const std::vector<std::vector<int>> &upper,
                                          const std::vector<std::vector<int>> &lower,
                                          const Pen &start) {
        size_t rows = upper.size();
        // layers[r][c]: the nodes before cell c of row r; [r][cols] ends the row.
        std::vector<std::vector<std::vector<Node>>> layers(rows);
        std::vector<Node> carry = {Node{start.fg, start.bg, 0, -1, -1, {}}};
        for (size_t r = 0; r < rows; r++) {
            auto &layer = layers[r];
            layer.assign(cols_ + 1, {});
            for (size_t i = 0; i < carry.size(); i++) {
                Node n = carry[i];
                n.from_col = -1;
                n.from = (int)i;
                layer[0].push_back(n);
            }
            const std::vector<int> &up = upper[r], &low = lower[r];
            for (int c = 0; c < cols_; c++) {
                prune(layer[c]);
                int t = up[c], b = low[c];
                // Colour parameter lengths of this cell's two colours.
                int fg_t = len(false, t), bg_t = len(true, t), fg_b = len(false, b),
                    bg_b = len(true, b);
                int run = 1;
                if (t == b)
                    while (c + run < cols_ && up[c + run] == t && low[c + run] == t) run++;
                for (size_t i = 0; i < layer[c].size(); i++) {
                    const Node &n = layer[c][i];
                    auto offer = [&](int to, Action a, int glyph, int lf, int lb) {
                        int cost = n.cost + glyph + sgr(n, a.fg, a.bg, lf, lb);
                        Node m{
                            a.fg >= 0 ? a.fg : n.fg, a.bg >= 0 ? a.bg : n.bg, cost, c, (int)i, a};
                        add(layer[to], m);
                    };
                    if (t != b) {
                        offer(c + 1, {Step::UPPER, t, b, 1}, 3, fg_t, bg_b);
                        offer(c + 1, {Step::LOWER, b, t, 1}, 3, fg_b, bg_t);
                        continue;
                    }
                    offer(c + 1, {Step::BLANK, -1, t, 1}, 1, 0, bg_t);
                    if (caps_.utf8) offer(c + 1, {Step::FULL, t, -1, 1}, 3, fg_t, 0);
                    if (!caps_.bce) continue;
                    for (int k = 2; k <= run; k++) {
                        int bytes = 2 * (3 + digits(k)); // ECH k, CUF k
                        if (bytes < k) offer(c + k, {Step::ERASE, -1, t, k}, bytes, 0, bg_t);
                    }
                    if (erase_to_end_ && c + run == cols_)
                        offer(cols_, {Step::ERASE_TO_END, -1, t, run}, 3, 0, bg_t);
                }
            }
            prune(layer[cols_]);
            carry = layer[cols_];
        }
        // The cheapest end, traced back.
        std::vector<std::vector<Action>> out(rows);
        size_t best = 0;
        for (size_t i = 1; i < carry.size(); i++)
            if (carry[i].cost < carry[best].cost) best = i;
        int node = (int)best;
        for (size_t r = rows; r-- > 0;) {
            int col = cols_;
            while (col > 0) {
                const Node &n = layers[r][col][node];
                out[r].push_back(n.action);
                node = n.from;
                col = n.from_col;
            }
            node = layers[r][0][node].from;
            std::reverse(out[r].begin(), out[r].end());
        }
        return out;
    }

  private:
    struct Node {
        int fg, bg, cost;
        int from_col, from; // the node it came from: column (-1: the row before) and index
        Action action;
    };

    // A cell's nodes: one for each pen, the cheapest, and only the few
    // cheapest pens at all.
    static constexpr size_t KEPT = 12;

    static void add(std::vector<Node> &nodes, const Node &m) {
        for (Node &n : nodes)
            if (n.fg == m.fg && n.bg == m.bg) {
                if (m.cost < n.cost) n = m;
                return;
            }
        nodes.push_back(m);
    }

    static void prune(std::vector<Node> &nodes) {
        if (nodes.size() <= KEPT) return;
        std::partial_sort(nodes.begin(), nodes.begin() + KEPT, nodes.end(),
                          [](const Node &a, const Node &b) { return a.cost < b.cost; });
        nodes.resize(KEPT);
    }

    // The bytes of the colour change pen_change writes from pen n.
    static int sgr(const Node &n, int fg, int bg, int fg_len, int bg_len) {
        bool f = fg >= 0 && fg != n.fg, b = bg >= 0 && bg != n.bg;
        if (!f && !b) return 0;
        return 3 + (f ? fg_len : 0) + (b ? bg_len : 0) + (f && b ? 1 : 0);
    }

    int len(bool background, int code) {
        auto &cache = background ? bg_len_ : fg_len_;
        for (auto &[c, n] : cache)
            if (c == code) return n;
        int n = (int)colour_param(background, code, caps_).size();
        if (cache.size() >= 64) cache.erase(cache.begin());
        cache.emplace_back(code, n);
        return n;
    }

    const TermCaps &caps_;
    int cols_;
    bool erase_to_end_;
    std::vector<std::pair<int, int>> fg_len_, bg_len_;
};

// Writes a planned row, moving `pen` along.
void put_actions(std::string &out, Pen &pen, const std::vector<Action> &row, const TermCaps &caps) {
    for (const Action &a : row) {
        std::string sgr = pen_change(pen, a.fg, a.bg, caps);
        if (!sgr.empty()) {
            out += "\x1b[";
            out += sgr;
            out += 'm';
        }
        if (a.fg >= 0) pen.fg = a.fg;
        if (a.bg >= 0) pen.bg = a.bg;
        switch (a.step) {
        case Step::UPPER:
            out += UPPER_HALF;
            break;
        case Step::LOWER:
            out += LOWER_HALF;
            break;
        case Step::BLANK:
            out += ' ';
            break;
        case Step::FULL:
            out += FULL_BLOCK;
            break;
        case Step::ERASE: {
            std::string n = std::to_string(a.count);
            out += "\x1b[";
            out += n;
            out += "X\x1b[";
            out += n;
            out += 'C';
            break;
        }
        case Step::ERASE_TO_END:
            out += "\x1b[K";
            break;
        }
    }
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

    // The two colours of every cell, as the terminal is told them.
    std::vector<std::vector<int>> upper(rows, std::vector<int>(cols)), lower = upper;
    for (int pr = 0; pr < rows; pr++) {
        // Two pixel bands per text row: the upper half cell and the lower.
        int y0 = pr * 2 * FB_HEIGHT / (2 * rows);
        int y1 = (pr * 2 + 1) * FB_HEIGHT / (2 * rows);
        int y2 = (pr * 2 + 2) * FB_HEIGHT / (2 * rows);
        if (y1 == y0) y1 = y0 + 1;
        if (y2 <= y1) y2 = y1 + 1;
        if (y2 > FB_HEIGHT) y2 = FB_HEIGHT;
        for (int c = 0; c < cols; c++) {
            int x0 = c * FB_WIDTH / cols, x1 = (c + 1) * FB_WIDTH / cols;
            if (x1 == x0) x1 = x0 + 1;
            if (caps.no_colour) {
                // Light or dark only, from the mean's brightness.
                upper[pr][c] = light(block_mean(s, x0, x1, y0, y1));
                lower[pr][c] = light(block_mean(s, x0, x1, caps.utf8 ? y1 : y0, y2));
                if (!caps.utf8) upper[pr][c] = lower[pr][c];
            } else if (caps.utf8) {
                upper[pr][c] = emitted_colour(block_mean(s, x0, x1, y0, y1), caps);
                lower[pr][c] = emitted_colour(block_mean(s, x0, x1, y1, y2), caps);
            } else {
                // Without UTF-8 the half blocks cannot be sent: a blank in
                // the cell's mean colour.
                upper[pr][c] = lower[pr][c] = emitted_colour(block_mean(s, x0, x1, y0, y2), caps);
            }
        }
    }
    // With margins each row starts from a reset pen and is planned alone;
    // else the pen goes on from row to row. EL is only for a row that ends
    // at the terminal's edge: at the last column the cursor waits to wrap
    // and an erase would take the cell just drawn.
    bool margin = left > 0 || left + cols < term_cols;
    Planner planner(caps, cols, left + cols == term_cols);
    std::vector<std::vector<Action>> plan;
    if (!margin && !caps.no_colour) plan = planner.plan(upper, lower, Pen{});

    std::string out = "\x1b[H";
    Pen pen;
    for (int r = 0; r < term_rows; r++) {
        // Autowrap is off: after the last column a CR and a line feed reach
        // the start of the next row.
        if (r > 0) out += "\r\n";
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
        if (caps.no_colour) {
            // The light halves drawn in the terminal's own text colour.
            static const char *const utf8_halves[4] = {" ", "\xe2\x96\x84", "\xe2\x96\x80",
                                                       "\xe2\x96\x88"};
            for (int c = 0; c < cols; c++) {
                if (caps.utf8)
                    out += utf8_halves[upper[pr][c] * 2 + lower[pr][c]];
                else
                    out += upper[pr][c] ? '#' : ' ';
            }
        } else if (margin) {
            put_actions(out, pen, planner.plan({upper[pr]}, {lower[pr]}, pen)[0], caps);
        } else {
            put_actions(out, pen, plan[pr], caps);
        }
        if (left + cols < term_cols) {
            out += "\x1b[0m\x1b[K";
            pen = Pen{};
        }
    }
    if (pen.fg >= 0 || pen.bg >= 0) out += "\x1b[0m";
    return out;
}
