// mktitle: makes the title picture, a 320x200 256-colour PCX file.
//
//   mktitle OUT.pcx                     draws fretpad's own title
//   mktitle --from-png IN.png OUT.pcx   converts a picture of your own
//   mktitle --preview IN.pcx OUT.png [ZOOM]
//                                       what fretpad draws from IN.pcx
//   mktitle --preview-term IN.pcx OUT.png
//                                       the same as an 80x25 terminal shows it
//
// Copy the result to "title" in the folder fretpad runs in.
#include "console/asm.h"
#include "console/picture.h"
#include "title/view.h"

#ifdef HAVE_PNG
#include <png.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = FB_WIDTH, H = FB_HEIGHT;

struct Col {
    double r = 0, g = 0, b = 0;
};
Col operator+(Col a, Col b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Col operator-(Col a, Col b) {
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}
Col operator*(Col a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}
Col mix(Col a, Col b, double t) {
    return a + (b - a) * t;
}
Col rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

double clamp01(double v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
double smooth(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// An RGB picture, channels 0..1.
struct Picture {
    std::vector<Col> px = std::vector<Col>(W * H);
    Col &at(int x, int y) { return px[y * W + x]; }
};

// --- Noise for the wood and the pearl ---------------------------------------

double hash2(int x, int y) {
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y) {
    int xi = (int)std::floor(x), yi = (int)std::floor(y);
    double fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = hash2(xi, yi), b = hash2(xi + 1, yi), c = hash2(xi, yi + 1),
           d = hash2(xi + 1, yi + 1);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

double fbm(double x, double y) {
    double sum = 0, amp = 0.5;
    for (int i = 0; i < 4; i++) {
        sum += amp * value_noise(x, y);
        x *= 2.03;
        y *= 2.03;
        amp *= 0.5;
    }
    return sum / 0.9375;
}

// --- Pixel fonts ------------------------------------------------------------
//
// The picture is mostly seen on a terminal, 4x4 pixels to a half cell, so
// the lettering and the strings sit on that grid to stay crisp there.

// The name: glyphs of 9 rows, x-height on rows 2-6, descenders on rows 7-8.
struct BigGlyph {
    char c;
    const char *rows[9];
};
const BigGlyph BIG_FONT[] = {
    {'f', {"..##", ".#..", "####", ".#..", ".#..", ".#..", ".#..", "....", "...."}},
    {'r', {"....", "....", "#.##", "##..", "#...", "#...", "#...", "....", "...."}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".####", ".....", "....."}},
    {'t', {".#..", ".#..", "####", ".#..", ".#..", ".#..", "..##", "....", "...."}},
    {'p', {".....", ".....", "####.", "#...#", "#...#", "#...#", "####.", "#....", "#...."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####", ".....", "....."}},
    {'d', {"....#", "....#", ".####", "#...#", "#...#", "#...#", ".####", ".....", "....."}},
};

// Small capitals, 3x5.
struct SmallGlyph {
    char c;
    const char *rows[5];
};
const SmallGlyph SMALL_FONT[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}}, {'E', {"###", "#..", "##.", "#..", "###"}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}}, {'O', {".#.", "#.#", "#.#", "#.#", ".#."}},
    {'P', {"##.", "#.#", "##.", "#..", "#.."}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
};

const BigGlyph *big_glyph(char c) {
    for (const BigGlyph &g : BIG_FONT)
        if (g.c == c) return &g;
    return nullptr;
}

int big_width(char c) {
    const BigGlyph *g = big_glyph(c);
    return g ? (int)strlen(g->rows[0]) : 0;
}

bool big_cell(char c, int col, int row) {
    const BigGlyph *g = big_glyph(c);
    if (!g || col < 0 || col >= big_width(c) || row < 0 || row > 8) return false;
    return g->rows[row][col] == '#';
}

bool small_cell(char c, int col, int row) {
    if (col < 0 || col > 2 || row < 0 || row > 4) return false;
    for (const SmallGlyph &g : SMALL_FONT)
        if (g.c == c) return g.rows[row][col] == '#';
    return false;
}

// --- Our title --------------------------------------------------------------

const char NAME[] = "fretpad";
constexpr int NAME_LETTERS = 7;
constexpr double CELL = 8; // pixels per font cell of the name: two terminal columns
constexpr double NAME_TOP = 4;

double name_left() {
    int cols = -1;
    for (int i = 0; i < NAME_LETTERS; i++) cols += big_width(NAME[i]) + 1;
    return (W - cols * CELL) / 2;
}

struct NameHit {
    char ch = 0;
    int gx = 0, gy = 0;  // font cell
    double u = 0, v = 0; // position inside the cell, 0..1
};

// Finds the letter and font cell under (x, y).
bool name_locate(double x, double y, NameHit &h) {
    static const double left = name_left();
    double lx = x - left, ly = y - NAME_TOP;
    if (lx < 0 || ly < 0 || ly >= 9 * CELL) return false;
    double at = 0;
    for (int i = 0; i < NAME_LETTERS; i++) {
        double w = big_width(NAME[i]) * CELL;
        if (lx < at) return false; // between letters
        if (lx < at + w) {
            h.ch = NAME[i];
            h.gx = (int)((lx - at) / CELL);
            h.gy = (int)(ly / CELL);
            h.u = (lx - at) / CELL - h.gx;
            h.v = ly / CELL - h.gy;
            return true;
        }
        at += w + CELL;
    }
    return false;
}

// Set cells, plus a corner wedge in an empty cell wherever two set cells
// meet around it: diagonal strokes join up and inner corners round off.
bool name_covers(double x, double y) {
    NameHit h;
    if (!name_locate(x, y, h)) return false;
    auto cell = [&](int dx, int dy) { return big_cell(h.ch, h.gx + dx, h.gy + dy); };
    if (cell(0, 0)) return true;
    const double wedge = 0.55;
    if (cell(-1, 0) && cell(0, -1) && h.u + h.v < wedge) return true;
    if (cell(1, 0) && cell(0, -1) && (1 - h.u) + h.v < wedge) return true;
    if (cell(-1, 0) && cell(0, 1) && h.u + (1 - h.v) < wedge) return true;
    if (cell(1, 0) && cell(0, 1) && (1 - h.u) + (1 - h.v) < wedge) return true;
    return false;
}

// Distance (up to `reach`) from (x, y) to the lettering.
double name_distance(double x, double y, double reach) {
    double best = reach;
    for (double dy = -reach; dy <= reach; dy += 0.5)
        for (double dx = -reach; dx <= reach; dx += 0.5) {
            double d = std::sqrt(dx * dx + dy * dy);
            if (d < best && name_covers(x + dx, y + dy)) best = d;
        }
    return best;
}

// The neck, straight across the lower half, strings on the half-cell grid.
constexpr double NECK_TOP = 112, NECK_BOTTOM = 164;
constexpr double NUT_X = 16, NUT_W = 4;
constexpr double SCALE_LEN = 476; // the twelfth fret halfway
// Fret k (0 is the nut's edge), centred in a terminal column.
double fret_x(int k) {
    double x = NUT_X + NUT_W + SCALE_LEN * (1 - std::pow(2.0, -k / 12.0));
    return k == 0 ? x : std::floor(x / 4) * 4 + 2;
}
// Strings from high e (0, at the top, as tab shows them) to low E (5).
double string_y(int s) {
    return NECK_TOP + 6 + 8 * s;
}
const double STRING_THICK[6] = {1.0, 1.2, 1.5, 1.9, 2.3, 2.7};

struct Dot {
    int string, fret;
};
// A minor, as the hand would hold it.
const Dot CHORD[] = {{1, 1}, {2, 2}, {3, 2}};

Col background(double x, double y) {
    Col top = rgb(8, 10, 34), mid = rgb(44, 18, 70), low = rgb(20, 8, 28);
    Col c = y < 96 ? mix(top, mid, smooth(0, 96, y)) : mix(mid, low, smooth(96, 200, y));
    // A warm glow behind the name.
    double gx = (x - 160) / 150, gy = (y - 40) / 58;
    double glow = std::exp(-(gx * gx + gy * gy) * 2.2);
    c = c + rgb(255, 120, 50) * (0.34 * glow);
    // A few stars in the dark corners.
    int cx = (int)std::floor(x / 9), cy = (int)std::floor(y / 9);
    if (y < 100) {
        double h = hash2(cx + 101, cy + 37);
        if (h > 0.86) {
            double sx = cx * 9 + 1 + hash2(cx, cy + 5) * 7, sy = cy * 9 + 1 + hash2(cx + 9, cy) * 7;
            double d2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
            double bright = (h - 0.86) / 0.14 * (1 - glow);
            c = c + rgb(200, 210, 255) * (bright * std::exp(-d2 * 2.0));
        }
    }
    return c;
}

Col board(double x, double y) {
    double v = (y - NECK_TOP) / (NECK_BOTTOM - NECK_TOP); // 0..1 across the neck
    double grain = fbm(x * 0.018, y * 0.45);
    double streak = fbm(x * 0.006 + 7, y * 1.3);
    Col wood = mix(rgb(58, 30, 20), rgb(108, 60, 34), grain);
    wood = wood * (0.8 + 0.35 * streak);
    // Rounded: darker towards the edges.
    double edge = 1 - 4 * (v - 0.5) * (v - 0.5);
    wood = wood * (0.7 + 0.3 * edge);
    // Cream binding along both edges.
    if (y - NECK_TOP < 2 || NECK_BOTTOM - y < 2)
        wood = mix(rgb(236, 222, 190), rgb(170, 150, 120), v);
    return wood;
}

Col headstock(double y) {
    double v = (y - NECK_TOP) / (NECK_BOTTOM - NECK_TOP);
    Col c = mix(rgb(36, 30, 38), rgb(12, 10, 14), v);
    return c + rgb(120, 110, 140) * (0.25 * std::exp(-std::pow((v - 0.25) * 5, 2)));
}

Col metal(double t, Col tint) {
    // t in -1..1 across a round wire, light from above.
    double body = std::sqrt(std::max(0.0, 1 - t * t));
    double shine = std::exp(-std::pow((t + 0.35) * 3.2, 2));
    return tint * (0.35 + 0.55 * body) + rgb(255, 255, 255) * (0.55 * shine);
}

Col pearl(double x, double y, double d) {
    double n = fbm(x * 0.35, y * 0.35);
    Col c = mix(rgb(232, 228, 216), rgb(200, 222, 238), n);
    c = mix(c, rgb(242, 210, 226), fbm(x * 0.5 + 9, y * 0.5) * 0.6);
    return c * (1.08 - 0.3 * d * d);
}

// Distance to the nearest pearl dot: frets 3, 5, 7, 9, 15 and two at 12,
// between the middle strings.
double inlay_distance(double x, double y) {
    const int frets[] = {3, 5, 7, 9, 12, 15};
    double best = 1e9;
    for (int k : frets) {
        double cx = std::round((fret_x(k - 1) + fret_x(k)) / 8) * 4;
        double ys[2] = {(string_y(2) + string_y(3)) / 2, 0};
        int n = 1;
        if (k == 12) {
            ys[0] = (string_y(0) + string_y(1)) / 2 + 4;
            ys[1] = (string_y(4) + string_y(5)) / 2 - 4;
            n = 2;
        }
        for (int i = 0; i < n; i++) best = std::min(best, std::hypot(x - cx, y - ys[i]));
    }
    return best;
}

Col neck(double x, double y) {
    Col c;
    if (x < NUT_X) {
        c = headstock(y);
    } else if (x < NUT_X + NUT_W) {
        double t = (x - NUT_X) / NUT_W;
        c = mix(rgb(244, 238, 216), rgb(196, 184, 156), t);
    } else {
        c = board(x, y);
        double d = inlay_distance(x, y);
        if (d < 4.2) c = pearl(x, y, d / 4.2);
        // Fret wire, its shadow falling to the right.
        for (int k = 1; k <= 18; k++) {
            double t = (x - fret_x(k)) / 1.2;
            if (t > 1 && t < 3) c = c * (0.55 + 0.45 * smooth(1, 3, t));
            if (std::abs(t) <= 1) c = metal(t, rgb(200, 200, 208));
        }
    }
    // The strings, with their shadows on the wood just below.
    for (int s = 0; s < 6; s++) {
        double r = STRING_THICK[s] / 2;
        double sh = (y - (string_y(s) + 1.8)) / (r + 0.8);
        if (std::abs(sh) < 1 && x >= NUT_X) c = c * (0.55 + 0.45 * sh * sh);
    }
    for (int s = 0; s < 6; s++) {
        double r = STRING_THICK[s] / 2;
        double t = (y - string_y(s)) / r;
        if (std::abs(t) > 1) continue;
        bool wound = s >= 3;
        Col m = metal(t, wound ? rgb(218, 170, 108) : rgb(216, 220, 230));
        if (wound) m = m * (0.84 + 0.16 * std::sin((x * 2.2 + y) * 2.4));
        c = m;
    }
    return c;
}

// The held notes: glowing dots over the strings.
Col finger_dots(double x, double y, Col c) {
    for (const Dot &d : CHORD) {
        double cx =
            std::round((fret_x(d.fret - 1) + 0.62 * (fret_x(d.fret) - fret_x(d.fret - 1))) / 4) * 4;
        double cy = string_y(d.string);
        double dist = std::hypot(x - cx, y - cy);
        c = c + rgb(40, 200, 210) * (0.5 * std::exp(-dist * dist / 40.0));
        if (dist < 4.8) {
            double t = dist / 4.8;
            Col dot = mix(rgb(190, 255, 250), rgb(20, 150, 170), t * t);
            double hl = std::exp(-(std::pow(x - cx + 1.4, 2) + std::pow(y - cy + 1.6, 2)) / 2.2);
            dot = dot + rgb(255, 255, 255) * (0.6 * hl);
            c = mix(c, dot, smooth(1.0, 0.86, t));
        }
    }
    return c;
}

Col name_layer(double x, double y, Col c) {
    // Shadow: the name moved down and right, softened.
    double sd = name_distance(x - 4, y - 4, 2.5);
    if (sd < 2.5) c = c * (0.3 + 0.7 * smooth(0, 2.5, sd));
    if (!name_covers(x, y)) {
        double od = name_distance(x, y, 2);
        if (od < 1.8) c = mix(c, rgb(46, 14, 8), smooth(1.8, 0.9, od));
        return c;
    }
    // Gold from pale at the top of the letters to deep orange at the base.
    double ly = (y - NAME_TOP) / CELL; // 0..9 in font rows
    Col fill;
    if (ly < 7)
        fill = mix(rgb(255, 246, 196), rgb(236, 124, 28), smooth(0, 7, ly));
    else
        fill = mix(rgb(236, 124, 28), rgb(170, 64, 20), smooth(7, 9, ly));
    // A shine band across the small letters.
    fill = fill + rgb(255, 250, 220) * (0.3 * std::exp(-std::pow((ly - 3.0) * 2.0, 2)));
    // Bevel on the square cells: lit edges face up and left, shaded ones
    // down and right.
    NameHit h;
    name_locate(x, y, h);
    if (!big_cell(h.ch, h.gx, h.gy)) return fill * 0.9; // a corner wedge
    const double bevel = 2 / CELL;
    if (h.v < bevel && !big_cell(h.ch, h.gx, h.gy - 1)) fill = mix(fill, rgb(255, 255, 240), 0.5);
    if (h.u < bevel && !big_cell(h.ch, h.gx - 1, h.gy)) fill = mix(fill, rgb(255, 250, 220), 0.3);
    if (h.v > 1 - bevel && !big_cell(h.ch, h.gx, h.gy + 1)) fill = fill * 0.62;
    if (h.u > 1 - bevel && !big_cell(h.ch, h.gx + 1, h.gy)) fill = fill * 0.72;
    return fill;
}

// Small capitals, 4 pixels to a font cell, centred on the screen from row
// `top`; returns the left and right edge of the text.
std::pair<int, int> small_text(Picture &p, const char *text, int top, Col colour, Col shadow) {
    const int cell = 4, advance = 4 * cell;
    int n = (int)strlen(text);
    int width = n * advance - cell;
    int left = (W - width) / 2 / cell * cell;
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < n; i++)
            for (int row = 0; row < 5; row++)
                for (int col = 0; col < 3; col++) {
                    if (!small_cell(text[i], col, row)) continue;
                    int off = pass == 0 ? 2 : 0; // the shadow first, down and right
                    for (int y = 0; y < cell; y++)
                        for (int x = 0; x < cell; x++) {
                            int px = left + i * advance + col * cell + x + off;
                            int py = top + row * cell + y + off;
                            if (px >= W || py >= H) continue;
                            if (pass == 0)
                                p.at(px, py) = mix(p.at(px, py), shadow, 0.75);
                            else
                                p.at(px, py) = mix(colour, colour * 0.8, (row * cell + y) / 20.0);
                        }
                }
    return {left, left + width};
}

// Fine gold rules either side of the subtitle, fading outwards.
void rules(Picture &p, int y, int inner_left, int inner_right) {
    for (int x = 8; x < W - 8; x++) {
        if (x > inner_left && x < inner_right) continue;
        double d = x <= inner_left ? (inner_left - x) : (x - inner_right);
        double a = 0.9 * std::exp(-d / 40.0);
        p.at(x, y) = mix(p.at(x, y), rgb(240, 180, 90), a);
        p.at(x, y + 1) = mix(p.at(x, y + 1), rgb(120, 60, 40), a * 0.6);
    }
}

Picture draw_title() {
    Picture p;
    const int SS = 4; // samples per pixel and axis
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            Col sum;
            for (int j = 0; j < SS; j++)
                for (int i = 0; i < SS; i++) {
                    double sx = x + (i + 0.5) / SS, sy = y + (j + 0.5) / SS;
                    Col c = background(sx, sy);
                    // The neck's shadow on the backdrop.
                    double below = sy - NECK_BOTTOM;
                    if (below > 0 && below < 8) c = c * (0.3 + 0.7 * smooth(0, 8, below));
                    if (sy >= NECK_TOP && sy <= NECK_BOTTOM) c = neck(sx, sy);
                    c = finger_dots(sx, sy, c);
                    if (sy < 84) c = name_layer(sx, sy, c);
                    sum = sum + c;
                }
            Col c = sum * (1.0 / (SS * SS));
            double vx = (x - 160) / 160.0, vy = (y - 100) / 100.0;
            p.at(x, y) = c * (1 - 0.14 * (vx * vx + vy * vy)); // vignette
        }
    auto [l, r] = small_text(p, "GUITAR TAB EDITOR", 84, rgb(228, 224, 244), rgb(10, 4, 20));
    rules(p, 93, l - 8, r + 8);
    small_text(p, "PRESS ANY KEY", 176, rgb(128, 134, 178), rgb(6, 2, 12));
    return p;
}

// --- Reducing to 256 colours ------------------------------------------------

struct Palette {
    std::array<std::array<uint8_t, 3>, 256> v6{}; // six-bit, as the colour registers hold them
    int count = 0;
};

int to6(double v) {
    return (int)std::lround(clamp01(v) * 63);
}
Col from6(const std::array<uint8_t, 3> &c) {
    return rgb(c[0] * 255 / 63, c[1] * 255 / 63, c[2] * 255 / 63);
}

struct Entry {
    int key; // six-bit colour packed r<<12 | g<<6 | b
    int count;
    int ch(int k) const { return (key >> (12 - 6 * k)) & 63; }
};

struct Box {
    int begin, end; // entries [begin, end)
    double error;
    int axis;
};

void measure(const std::vector<Entry> &e, Box &b) {
    double n = 0, sum[3] = {}, sq[3] = {};
    for (int i = b.begin; i < b.end; i++)
        for (int k = 0; k < 3; k++) {
            double v = e[i].ch(k);
            sum[k] += v * e[i].count;
            sq[k] += v * v * e[i].count;
        }
    for (int i = b.begin; i < b.end; i++) n += e[i].count;
    b.error = 0;
    b.axis = 0;
    double best = -1;
    for (int k = 0; k < 3; k++) {
        // Green weighs most, blue least, as the eye sees them.
        const double weight[3] = {0.30, 0.59, 0.11};
        double var = (sq[k] - sum[k] * sum[k] / n) * weight[k];
        b.error += var;
        if (var > best) {
            best = var;
            b.axis = k;
        }
    }
    if (b.end - b.begin < 2) b.error = 0;
}

// Median cut on the six-bit colours in use: the box with the largest error
// is split at its weighted median along its widest channel.
Palette median_cut(const Picture &p) {
    std::vector<int> hist(1 << 18, 0);
    for (const Col &c : p.px) hist[(to6(c.r) << 12) | (to6(c.g) << 6) | to6(c.b)]++;
    std::vector<Entry> e;
    for (int k = 0; k < (1 << 18); k++)
        if (hist[k]) e.push_back({k, hist[k]});
    std::vector<Box> boxes;
    Box all{0, (int)e.size(), 0, 0};
    measure(e, all);
    boxes.push_back(all);
    while (boxes.size() < 256) {
        int worst = 0;
        for (size_t i = 1; i < boxes.size(); i++)
            if (boxes[i].error > boxes[worst].error) worst = (int)i;
        Box b = boxes[worst];
        if (b.error <= 0) break;
        std::sort(e.begin() + b.begin, e.begin() + b.end,
                  [&](const Entry &x, const Entry &y) { return x.ch(b.axis) < y.ch(b.axis); });
        long total = 0, half = 0;
        for (int i = b.begin; i < b.end; i++) total += e[i].count;
        int cut = b.begin + 1;
        for (int i = b.begin; i < b.end - 1; i++) {
            half += e[i].count;
            cut = i + 1;
            if (half * 2 >= total) break;
        }
        Box lo{b.begin, cut, 0, 0}, hi{cut, b.end, 0, 0};
        measure(e, lo);
        measure(e, hi);
        boxes[worst] = lo;
        boxes.push_back(hi);
    }
    Palette pal;
    for (const Box &b : boxes) {
        double n = 0, sum[3] = {};
        for (int i = b.begin; i < b.end; i++) {
            n += e[i].count;
            for (int k = 0; k < 3; k++) sum[k] += e[i].ch(k) * (double)e[i].count;
        }
        for (int k = 0; k < 3; k++) pal.v6[pal.count][k] = (uint8_t)std::lround(sum[k] / n);
        pal.count++;
    }
    // Darkest first, so colour 0 (the screen around a small picture) is black-ish.
    auto luma = [](const std::array<uint8_t, 3> &c) { return c[0] * 30 + c[1] * 59 + c[2] * 11; };
    std::sort(pal.v6.begin(), pal.v6.begin() + pal.count,
              [&](const auto &a, const auto &b) { return luma(a) < luma(b); });
    return pal;
}

int nearest(const Palette &pal, Col c) {
    int best = 0;
    double bd = 1e18;
    for (int i = 0; i < pal.count; i++) {
        Col q = from6(pal.v6[i]);
        double dr = (c.r - q.r) * 0.30, dg = (c.g - q.g) * 0.59, db = (c.b - q.b) * 0.11;
        double d = dr * dr + dg * dg + db * db;
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    return best;
}

// Colour numbers for the picture, with Floyd-Steinberg error diffusion when
// `dither` (photographs) or plain nearest colours (our flat artwork).
std::vector<uint8_t> map_colours(Picture p, const Palette &pal, bool dither) {
    std::vector<uint8_t> out(W * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            Col c = p.at(x, y);
            c = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
            int i = nearest(pal, c);
            out[y * W + x] = (uint8_t)i;
            if (!dither) continue;
            Col err = c - from6(pal.v6[i]);
            auto spread = [&](int dx, int dy, double k) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && nx < W && ny < H) p.at(nx, ny) = p.at(nx, ny) + err * k;
            };
            spread(1, 0, 7 / 16.0);
            spread(-1, 1, 3 / 16.0);
            spread(0, 1, 5 / 16.0);
            spread(1, 1, 1 / 16.0);
        }
    return out;
}

// --- PCX --------------------------------------------------------------------

void put16(std::vector<uint8_t> &f, int at, int v) {
    f[at] = (uint8_t)(v & 255);
    f[at + 1] = (uint8_t)(v >> 8);
}

std::vector<uint8_t> encode_pcx(const std::vector<uint8_t> &pixels, const Palette &pal) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 10; // ZSoft
    f[1] = 5;  // version 5: 256-colour palette at the end
    f[2] = 1;  // run-length encoded
    f[3] = 8;  // bits per pixel
    put16(f, 8, W - 1);
    put16(f, 10, H - 1);
    put16(f, 12, W);
    put16(f, 14, H);
    f[65] = 1; // one plane
    put16(f, 66, W);
    put16(f, 68, 1); // colour palette
    // Each row on its own; runs of up to 63, and any byte that looks like a
    // run count goes out as a run of one.
    for (int y = 0; y < H; y++) {
        const uint8_t *row = &pixels[y * W];
        for (int x = 0; x < W;) {
            int n = 1;
            while (x + n < W && n < 63 && row[x + n] == row[x]) n++;
            if (n > 1 || row[x] >= 0xC0) f.push_back((uint8_t)(0xC0 | n));
            f.push_back(row[x]);
            x += n;
        }
    }
    f.push_back(12);
    for (int i = 0; i < 256; i++)
        for (int k = 0; k < 3; k++) {
            int v = pal.v6[i][k];
            f.push_back((uint8_t)((v << 2) | (v >> 4))); // full 0..255 range
        }
    return f;
}

bool write_bytes(const char *path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    if (!ok) remove(path);
    return ok;
}

#ifdef HAVE_PNG

// --- PNG in -------------------------------------------------------------------

// Tent filter of radius max(1, 1/scale): bilinear when enlarging, an area
// average when reducing. One axis of a separable resize.
std::vector<Col> resize_axis(const std::vector<Col> &src, int n_src, int lines, int n_dst,
                             double scale, double offset, bool along_x) {
    std::vector<Col> dst((size_t)n_dst * lines);
    double radius = std::max(1.0, 1.0 / scale);
    for (int d = 0; d < n_dst; d++) {
        double centre = (d + 0.5 + offset) / scale - 0.5;
        int lo = (int)std::floor(centre - radius), hi = (int)std::ceil(centre + radius);
        std::vector<std::pair<int, double>> taps;
        double total = 0;
        for (int s = lo; s <= hi; s++) {
            double w = 1 - std::abs(s - centre) / radius;
            if (w <= 0) continue;
            int sc = std::clamp(s, 0, n_src - 1);
            taps.push_back({sc, w});
            total += w;
        }
        for (int l = 0; l < lines; l++) {
            Col sum;
            for (auto &t : taps)
                sum = sum + (along_x ? src[(size_t)l * n_src + t.first]
                                     : src[(size_t)t.first * lines + l]) *
                                t.second;
            (along_x ? dst[(size_t)l * n_dst + d] : dst[(size_t)d * lines + l]) = sum * (1 / total);
        }
    }
    return dst;
}

bool read_png(const char *path, Picture &out) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path)) {
        fprintf(stderr, "mktitle: %s: %s\n", path, img.message);
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    int w = (int)img.width, h = (int)img.height;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(img));
    png_color black = {0, 0, 0}; // transparent parts over black
    if (!png_image_finish_read(&img, &black, buf.data(), 0, nullptr)) {
        fprintf(stderr, "mktitle: %s: %s\n", path, img.message);
        png_image_free(&img);
        return false;
    }
    std::vector<Col> src((size_t)w * h);
    for (size_t i = 0; i < src.size(); i++)
        src[i] = rgb(buf[3 * i], buf[3 * i + 1], buf[3 * i + 2]);
    // Cover 320x200 and crop what sticks out, centred.
    double scale = std::max((double)W / w, (double)H / h);
    double off_x = (w * scale - W) / 2, off_y = (h * scale - H) / 2;
    std::vector<Col> wide = resize_axis(src, w, h, W, scale, off_x, true);
    out.px = resize_axis(wide, h, W, H, scale, off_y, false);
    return true;
}

// --- PNG out --------------------------------------------------------------------

bool write_png(const char *path, const std::vector<uint8_t> &rgb8, int w, int h) {
    png_image img;
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = w;
    img.height = h;
    img.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&img, path, 0, rgb8.data(), 0, nullptr)) {
        fprintf(stderr, "mktitle: %s: %s\n", path, img.message);
        return false;
    }
    return true;
}

// The framebuffer the program draws from a PCX file.
bool decode_with_program(const char *path) {
    console_reset();
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "mktitle: cannot open %s\n", path);
        return false;
    }
    console_push_byte(' '); // the key that ends the picture
    Show_PCX(f);
    if (console_input_pending()) {
        std::string msg(reinterpret_cast<const char *>(screen.ch[0]), SCREEN_COLS);
        msg.erase(msg.find_last_not_of(' ') + 1);
        fprintf(stderr, "mktitle: %s: %s\n", path, msg.c_str());
        return false;
    }
    return true;
}

int preview(const char *in, const char *out, int zoom) {
    if (!decode_with_program(in)) return 1;
    std::vector<uint8_t> img((size_t)W * zoom * H * zoom * 3);
    for (int y = 0; y < H * zoom; y++)
        for (int x = 0; x < W * zoom; x++) {
            const uint8_t *c = screen.dac[screen.fb[(y / zoom) * W + x / zoom]];
            for (int k = 0; k < 3; k++)
                img[((size_t)y * W * zoom + x) * 3 + k] = (uint8_t)(c[k] * 255 / 63);
        }
    return write_png(out, img, W * zoom, H * zoom) ? 0 : 1;
}

// Plays the terminal's part: reads back the colours of the half-block cells
// that an 80x25 true-colour terminal would show, 8x16 pixels a cell.
int preview_term(const char *in, const char *out) {
    if (!decode_with_program(in)) return 1;
    TermCaps caps;
    caps.truecolor = true;
    std::string seq = render_picture(screen, caps, SCREEN_COLS, SCREEN_ROWS);
    const int CW = 8, CH = 16;
    std::vector<uint8_t> img(SCREEN_COLS * CW * SCREEN_ROWS * CH * 3);
    int row = 0, col = 0, fg[3] = {}, bg[3] = {};
    for (size_t i = 0; i < seq.size();) {
        if (seq[i] == '\x1b' && i + 1 < seq.size() && seq[i + 1] == '[') {
            size_t end = seq.find_first_of("HmKJ", i + 2);
            std::string params = seq.substr(i + 2, end - i - 2);
            if (seq[end] == 'H' && !params.empty()) {
                sscanf(params.c_str(), "%d;%d", &row, &col);
                row--;
                col--;
            } else if (seq[end] == 'm') {
                std::vector<int> v;
                for (char *p = params.data(); *p;) {
                    v.push_back((int)strtol(p, &p, 10));
                    if (*p == ';') p++;
                }
                for (size_t k = 0; k < v.size(); k++)
                    if ((v[k] == 38 || v[k] == 48) && k + 4 < v.size() && v[k + 1] == 2) {
                        int *dst = v[k] == 38 ? fg : bg;
                        for (int c = 0; c < 3; c++) dst[c] = v[k + 2 + c];
                        k += 4;
                    }
            }
            i = end + 1;
            continue;
        }
        if ((uint8_t)seq[i] == 0xE2 && i + 2 < seq.size()) { // U+2580
            for (int y = 0; y < CH; y++)
                for (int x = 0; x < CW; x++) {
                    size_t at = ((size_t)(row * CH + y) * SCREEN_COLS * CW + col * CW + x) * 3;
                    for (int c = 0; c < 3; c++) img[at + c] = (uint8_t)(y < CH / 2 ? fg[c] : bg[c]);
                }
            col++;
            i += 3;
            continue;
        }
        i++;
    }
    return write_png(out, img, SCREEN_COLS * CW, SCREEN_ROWS * CH) ? 0 : 1;
}

#endif

int usage() {
    fprintf(stderr, "usage: mktitle OUT.pcx\n"
                    "       mktitle --from-png IN.png OUT.pcx\n"
                    "       mktitle --preview IN.pcx OUT.png [ZOOM]\n"
                    "       mktitle --preview-term IN.pcx OUT.png\n");
    return 2;
}

int make_pcx(const Picture &p, bool dither, const char *out) {
    Palette pal = median_cut(p);
    std::vector<uint8_t> pixels = map_colours(p, pal, dither);
    if (!write_bytes(out, encode_pcx(pixels, pal))) {
        fprintf(stderr, "mktitle: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && argv[1][0] != '-') return make_pcx(draw_title(), false, argv[1]);
    if (argc == 4 || argc == 5) {
        std::string opt = argv[1];
        int zoom = argc == 5 ? std::clamp(atoi(argv[4]), 1, 8) : 1;
#ifdef HAVE_PNG
        if (opt == "--from-png") {
            Picture p;
            if (!read_png(argv[2], p)) return 1;
            return make_pcx(p, true, argv[3]);
        }
        if (opt == "--preview") return preview(argv[2], argv[3], zoom);
        if (opt == "--preview-term") return preview_term(argv[2], argv[3]);
#else
        if (opt == "--from-png" || opt == "--preview" || opt == "--preview-term") {
            fprintf(stderr, "mktitle: built without libpng\n");
            return 1;
        }
#endif
    }
    return usage();
}
