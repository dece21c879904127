// Rendering the screen model as the fewest terminal bytes from one frame to the next.
#include "console/term_render.h"

#include "console/cp437.h"

#include <algorithm>

const uint8_t VGA_RGB[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xaa}, {0x00, 0xaa, 0x00}, {0x00, 0xaa, 0xaa},
    {0xaa, 0x00, 0x00}, {0xaa, 0x00, 0xaa}, {0xaa, 0x55, 0x00}, {0xaa, 0xaa, 0xaa},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xff}, {0x55, 0xff, 0x55}, {0x55, 0xff, 0xff},
    {0xff, 0x55, 0x55}, {0xff, 0x55, 0xff}, {0xff, 0xff, 0x55}, {0xff, 0xff, 0xff},
};

// Alternate screen; keep xterm's Alt/Meta as an Esc prefix; no autowrap,
// so writing the last column never scrolls; mouse presses reported, in the
// SGR form if the terminal has it, and moves with the button held (drags);
// pastes bracketed, so pasted text never arrives as keys.
const char TERM_ENTER[] =
    "\x1b[?1049h\x1b[?1036h\x1b[?1039h\x1b[?7l\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
// The user's own Alt/Meta setting, saved before TERM_ENTER changes it.
const char TERM_SAVE_MODES[] = "\x1b[?1036;1039s";
const char TERM_ASK_SYNC[] = "\x1b[?2026$p";
const char TERM_MOUSE_OFF[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
const char TERM_LEAVE[] =
    "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1036;1039r\x1b[0m\x1b[0 q\x1b[?25h"
    "\x1b[?7h\x1b[?1049l";

namespace {

// The PC numbers its colours blue first, ANSI red first.
const int ANSI_OF_VGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int fg_of(uint8_t a) {
    return a & 15;
}
int bg_of(uint8_t a) {
    return (a >> 4) & 7;
} // bit 7 is blink, not colour
bool blank(uint8_t ch) {
    return ch == 0 || ch == ' ';
}

// Two cells look the same: same character, same background, and the same
// foreground unless there is nothing to see of it.
bool same_look(uint8_t ch1, uint8_t a1, uint8_t ch2, uint8_t a2) {
    if (bg_of(a1) != bg_of(a2)) return false;
    if (blank(ch1) && blank(ch2)) return true;
    return ch1 == ch2 && fg_of(a1) == fg_of(a2);
}

// CSI, an optional number, a final byte: "\x1b[5C". Built by appends
// (no temporaries joined with +).
std::string csi(const char *number, char final) {
    std::string s("\x1b[");
    s.append(number);
    s.push_back(final);
    return s;
}

// A relative move of n cells; the count 1 is implied.
std::string csi_n(int n, char final) {
    return csi(n == 1 ? "" : std::to_string(n).c_str(), final);
}

// An absolute row (VPA) or column (CHA), 0-based; 1 is implied.
std::string csi_at(int at, char final) {
    return csi(at == 0 ? "" : std::to_string(at + 1).c_str(), final);
}

std::string cup(int col, int row) {
    std::string number;
    if (row > 0 || col > 0) number = std::to_string(row + 1);
    if (col > 0) {
        number.push_back(';');
        number.append(std::to_string(col + 1));
    }
    return csi(number.c_str(), 'H');
}

// A cell can be written in the colours in force: the same background, and
// the same foreground unless there is nothing to see of it.
bool pen_fits(const TermShown &st, uint8_t ch, uint8_t a) {
    return bg_of(a) == st.bg && (blank(ch) || fg_of(a) == st.fg);
}

// Writing the cells c0..c1-1 of a row again, as `next` has them, in the
// colours in force; false when one of them needs other colours or the text
// would grow longer than `limit`.
bool rewrite(std::string &o, const TermShown &st, const TermFrame &next, int row, int c0, int c1,
             size_t limit, const TermCaps &caps) {
    for (int c = c0; c < c1; c++) {
        uint8_t ch = next.ch[row][c], a = next.attr[row][c];
        if (!pen_fits(st, ch, a)) return false;
        o += cell_glyph(ch, caps);
        if (o.size() > limit) return false;
    }
    return true;
}

void keep_shorter(std::string &best, std::string &&s) {
    if (s.size() < best.size()) best = std::move(s);
}

// The shortest way from the terminal's cursor to (col, row): an absolute
// move, or a vertical part (line feeds, CUU/CUD, VPA) followed by a
// horizontal one (CR, backspaces, CUF/CUB, CHA, or writing the cells in
// between again when the colours in force suit them).
void move_to(std::string &o, TermShown &st, const TermFrame &next, int col, int row,
             const TermCaps &caps) {
    if (st.col == col && st.row == row) return;
    std::string best = cup(col, row);
    if (st.row >= 0) {
        std::string vert;
        if (row != st.row) {
            vert = csi_at(row, 'd');
            keep_shorter(vert, row > st.row ? csi_n(row - st.row, 'B') : csi_n(st.row - row, 'A'));
            // Output processing is off: a bare line feed keeps the column.
            if (row > st.row) keep_shorter(vert, std::string((size_t)(row - st.row), '\n'));
        }
        if (vert.size() < best.size()) {
            size_t room = best.size() - vert.size(); // the horizontal part must be shorter
            std::string horiz = csi_at(col, 'G');
            if (st.col == col) horiz.clear();
            if (col == 0) keep_shorter(horiz, "\r");
            if (st.col >= 0 && col < st.col) {
                keep_shorter(horiz, csi_n(st.col - col, 'D'));
                keep_shorter(horiz, std::string((size_t)(st.col - col), '\b'));
            }
            if (st.col >= 0 && col > st.col) {
                keep_shorter(horiz, csi_n(col - st.col, 'C'));
                std::string again;
                size_t limit = std::min(horiz.size(), room);
                if (rewrite(again, st, next, row, st.col, col, limit, caps))
                    keep_shorter(horiz, std::move(again));
            }
            if (col > 0) {
                std::string again("\r");
                size_t limit = std::min(horiz.size(), room);
                if (rewrite(again, st, next, row, 0, col, limit, caps))
                    keep_shorter(horiz, std::move(again));
            }
            if (horiz.size() < room) {
                best = std::move(vert);
                best.append(horiz);
            }
        }
    }
    o += best;
    st.col = col;
    st.row = row;
}

// Without colours the frame holds only MONO_* attributes: a bold
// foreground is MONO_BOLD's, reverse video MONO_REVERSE's background.
void set_looks(std::string &o, TermShown &st, int fg, int bg) {
    std::string params;
    if (fg >= 0 && fg != st.fg) {
        params = fg == (MONO_BOLD & 15) ? "1" : "22";
        st.fg = fg;
    }
    if (bg != st.bg) {
        if (!params.empty()) params += ';';
        params += bg == (MONO_REVERSE >> 4) ? "7" : "27";
        st.bg = bg;
    }
    if (!params.empty()) {
        o += "\x1b[";
        o += params;
        o += 'm';
    }
}

// Colours for a cell; fg -1 when the foreground does not show.
void set_colours(std::string &o, TermShown &st, int fg, int bg, const TermCaps &caps) {
    if (caps.no_colour) {
        set_looks(o, st, fg, bg);
        return;
    }
    std::string params;
    if (fg >= 0 && fg != st.fg) {
        params = sgr_colour(fg, false, caps);
        st.fg = fg;
    }
    if (bg != st.bg) {
        if (!params.empty()) params += ';';
        params += sgr_colour(bg, true, caps);
        st.bg = bg;
    }
    if (!params.empty()) {
        o += "\x1b[";
        o += params;
        o += 'm';
    }
}

// Past the last column the cursor stays on it (autowrap is off), but
// terminals differ on that edge: the column is no longer trusted, the row is.
void put_cell(std::string &o, TermShown &st, int width, uint8_t ch, uint8_t a,
              const TermCaps &caps) {
    set_colours(o, st, blank(ch) ? -1 : fg_of(a), bg_of(a), caps);
    o += cell_glyph(ch, caps);
    if (++st.col >= width) st.col = -1;
}

// The blanks of one background from (c, row) on: erased in one go (ECH, or
// EL when they reach the line's end) when that, and the move on to the next
// changed cell of the row, costs fewer bytes than writing the changed ones.
// Then the erase goes out, `c` becomes the run's last cell and the answer
// is true. Only for terminals that erase with the background in force.
template <class Changed>
bool erase_is_cheaper(std::string &o, TermShown &st, const TermFrame &next, int row, int &c,
                      Changed changed, const TermCaps &caps) {
    const int from = c;
    int bg = bg_of(next.attr[row][from]);
    int end = from + 1, last = from; // past the run; its last changed cell
    const int width = next.cols;
    while (end < width && blank(next.ch[row][end]) && bg_of(next.attr[row][end]) == bg) {
        if (changed(end)) last = end;
        end++;
    }
    if (last == from) return false; // one cell: a blank is never longer
    int after = end;                // the next changed cell past the run
    while (after < width && !changed(after)) after++;

    TermShown erased = st;
    std::string e;
    move_to(e, erased, next, from, row, caps);
    set_colours(e, erased, -1, bg, caps);
    if (end == width)
        e += "\x1b[K";
    else
        e += csi_n(last - from + 1, 'X');
    std::string erase_only = e;
    TermShown erase_state = erased;

    TermShown written = st;
    std::string w;
    for (int k = from; k <= last; k++) {
        if (!changed(k)) continue;
        move_to(w, written, next, k, row, caps);
        put_cell(w, written, width, next.ch[row][k], next.attr[row][k], caps);
    }
    if (after < width) {
        move_to(e, erased, next, after, row, caps);
        move_to(w, written, next, after, row, caps);
    }
    if (e.size() >= w.size()) return false;
    o += erase_only;
    st.col = erase_state.col;
    st.row = erase_state.row;
    st.fg = erase_state.fg;
    st.bg = erase_state.bg;
    c = last;
    return true;
}

// Text for the cells when the terminal cannot show UTF-8.
char ascii_glyph(uint8_t ch) {
    if (ch >= 32 && ch < 127) return (char)ch;
    if (blank(ch) || ch == 255) return ' ';
    char32_t u = CP437_TO_UNICODE[ch];
    if (u == 0x2500 || u == 0x2550) return u == 0x2500 ? '-' : '=';
    if (u == 0x2502 || u == 0x2551) return '|';
    if (u > 0x2500 && u < 0x2580) return '+';
    if (u >= 0x2580 && u < 0x25a0) return '#';
    return '?';
}

// Colours whose text stands out from the page's white and yellow: the
// sharps' red, and magenta.
bool marking_colour(int fg) {
    int c = fg & 7;
    return c == 4 || c == 5;
}

// The frame as the terminal without colours is to show it.
TermFrame without_colours(const TermFrame &f) {
    TermFrame m = f;
    for (int r = 0; r < f.rows; r++)
        for (int c = 0; c < f.cols; c++) {
            uint8_t a = f.attr[r][c];
            m.attr[r][c] = mono_attr(a);
            if (fg_of(a) == bg_of(a)) m.ch[r][c] = ' '; // text in its background's colour hides
        }
    return m;
}

} // namespace

uint8_t mono_attr(uint8_t a) {
    int fg = fg_of(a), bg = bg_of(a);
    // Green is the chosen item's background inside a grey menu: it shows
    // by bold alone, unlike the reverse video around it. Red behind text
    // is a selected sharp or a form's box.
    bool reverse = bg != 0 && bg != 2;
    bool bold = marking_colour(fg) || bg == 2 || bg == 4;
    if (fg == bg) bold = false; // nothing of the text shows
    uint8_t look = reverse ? MONO_REVERSE : MONO_PLAIN;
    if (bold) look = (uint8_t)((look & 0xf0) | (MONO_BOLD & 15));
    return look;
}

std::string synchronized_frame(std::string frame) {
    if (frame.size() < SYNC_MIN_BYTES) return frame;
    std::string o = "\x1b[?2026h";
    o.reserve(frame.size() + 16);
    o += frame;
    o += "\x1b[?2026l";
    return o;
}

std::string osc52_sequence(const std::string &text) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string o = "\x1b]52;c;";
    o.reserve(o.size() + (text.size() + 2) / 3 * 4 + 1);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size(), k = 0;
    for (; k + 2 < n; k += 3) {
        uint32_t v = (uint32_t)p[k] << 16 | (uint32_t)p[k + 1] << 8 | p[k + 2];
        for (int s = 18; s >= 0; s -= 6) o.push_back(digits[v >> s & 63]);
    }
    if (k < n) {
        uint32_t v = (uint32_t)p[k] << 16 | (k + 1 < n ? (uint32_t)p[k + 1] << 8 : 0);
        o.push_back(digits[v >> 18 & 63]);
        o.push_back(digits[v >> 12 & 63]);
        o.push_back(k + 1 < n ? digits[v >> 6 & 63] : '=');
        o.push_back('=');
    }
    o.push_back('\a'); // BEL ends it: older terminals know that end, not ST
    return o;
}

std::string cell_glyph(uint8_t ch, const TermCaps &caps) {
    if (!caps.utf8) return std::string(1, ascii_glyph(ch));
    if (ch >= 32 && ch < 127) return std::string(1, (char)ch);
    return cp437_utf8(ch);
}

std::string sgr_colour(int c, bool background, const TermCaps &caps) {
    c &= 15;
    if (caps.truecolor) {
        const uint8_t *rgb = VGA_RGB[c];
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(rgb[0]) + ";" +
               std::to_string(rgb[1]) + ";" + std::to_string(rgb[2]);
    }
    if (caps.bright_by_bold && !background)
        return std::string(c < 8 ? "22;" : "1;") + std::to_string(30 + ANSI_OF_VGA[c & 7]);
    int base = c < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
    return std::to_string(base + ANSI_OF_VGA[c & 7]);
}

std::string render_text(const TermShown *shown, const TermFrame &next_in, const TermCaps &caps,
                        TermShown &after, const RowSet *rows) {
    // Without colours the frame is mapped to the looks first, and compared
    // as such: cells that differ only in colour look the same.
    TermFrame mono;
    if (caps.no_colour) mono = without_colours(next_in);
    const TermFrame &next = caps.no_colour ? mono : next_in;
    // Erasing fills with the background colour, never with reverse video.
    const bool bce = caps.bce && !caps.no_colour;
    TermShown st(next.cols, next.rows);
    std::string o;
    bool full =
        shown == nullptr || shown->frame.cols != next.cols || shown->frame.rows != next.rows;
    bool was_on = !full && shown->frame.cursor_on;
    if (full) {
        // Cursor hidden while drawing, the underline shape, a clean screen.
        o = "\x1b[?25l\x1b[0m\x1b[4 q\x1b[2J";
    } else {
        st = *shown;
        if (was_on && !next.cursor_on) o += "\x1b[?25l";
    }
    for (int r = 0; r < next.rows; r++) {
        if (!full && rows && !rows->test((size_t)r)) continue;
        auto changed = [&](int c) {
            return full || !same_look(st.frame.ch[r][c], st.frame.attr[r][c], next.ch[r][c],
                                      next.attr[r][c]);
        };
        for (int c = 0; c < next.cols; c++) {
            uint8_t ch = next.ch[r][c], a = next.attr[r][c];
            if (!changed(c)) continue;
            if (bce && blank(ch) && erase_is_cheaper(o, st, next, r, c, changed, caps)) continue;
            move_to(o, st, next, c, r, caps);
            put_cell(o, st, next.cols, ch, a, caps);
        }
    }
    if (next.cursor_on) {
        int col = std::clamp(next.cur_col, 0, next.cols - 1);
        int row = std::clamp(next.cur_row, 0, next.rows - 1);
        move_to(o, st, next, col, row, caps);
        if (!was_on) o += "\x1b[?25h";
    }
    st.frame = next;
    after = st;
    return o;
}

std::string render_notice(int cols, int rows, const TermCaps &caps) {
    std::string text = "fretpad needs a terminal of at least 80x25 ";
    text += caps.utf8 ? "\xe2\x80\x94" : "-";
    text += " this one is " + std::to_string(cols) + "x" + std::to_string(rows);
    if (cols < 1) cols = 1;
    // Word-wrapped by hand: autowrap is off while the editor runs.
    std::string o = "\x1b[?25l\x1b[0m\x1b[2J\x1b[H";
    int width = 0, line = 0;
    size_t at = 0;
    while (at < text.size() && line < rows) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        int len = 0; // characters, not bytes
        for (unsigned char ch : word) len += (ch & 0xc0) != 0x80;
        if (width > 0 && width + 1 + len > cols) {
            if (++line >= rows) break;
            o += "\r\n";
            width = 0;
        }
        if (width > 0) {
            o += ' ';
            width++;
        }
        // A word longer than the line is cut at the edge.
        int room = cols - width;
        if (len > room) {
            size_t b = 0;
            for (int k = 0; k < room && b < word.size(); k++) do
                    b++;
                while (b < word.size() && (word[b] & 0xc0) == 0x80);
            word = word.substr(0, b);
            len = room;
        }
        o += word;
        width += len;
        at = end + 1;
    }
    return o;
}
