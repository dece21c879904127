// The renderer's bytes, read back by a real terminal emulator (libvterm),
// must show the screen model: characters, colours and the cursor, after a
// full frame and after many incremental ones.
#include "console/cp437.h"
#include "console/term_render.h"
#include "console/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// Checks the renderer at two levels: exact strings for capability probing and colour codes, then,
// where HAVE_VTERM is defined, the screen that libvterm builds from the bytes. A test fills a
// TermFrame, calls render_text with nullptr for a full frame, changes the frame and calls again
// with the TermShown from the call before. That TermShown is the only record of what the terminal
// holds, so the bytes of each call must reach the emulator in order, or later comparisons mean
// nothing. expect_shows then compares emulator and frame, cell by cell.
TEST(TermCaps, ProbeReadsTermColortermAndLocale) {
    struct Case {
        const char *term, *colorterm, *locale;
        bool truecolor, color256, utf8;
    } cases[] = {
        {"xterm-256color", "truecolor", "en_US.UTF-8", true, true, true},
        {"tmux-256color", "24bit", "de_DE.utf8", true, true, true},
        {"xterm", "TrueColor", "C.UTF-8", true, true, true},
        {"xterm-256color", nullptr, "C", false, true, true},
        {"xterm", "yes", "POSIX", false, false, true},
        {"linux", nullptr, "de_DE.ISO-8859-1", false, false, false},
        {"vt100", "", "en_US", false, false, false},
        {nullptr, nullptr, nullptr, false, false, true},
    };
    // The table fixes the fallbacks. A COLORTERM of "yes" does not count as truecolor, while
    // truecolor on plain "xterm" brings color256 with it. A null, "C" or "POSIX" locale still
    // gives UTF-8, but "en_US", which names no character set, does not.
    for (const Case &c : cases) {
        TermCaps caps = probe_caps(c.term, c.colorterm, c.locale);
        // A null pointer must not reach the std::string constructor, so unset variables are shown
        // as "-".
        std::string what = std::string(c.term ? c.term : "-") + " " +
                           (c.colorterm ? c.colorterm : "-") + " " + (c.locale ? c.locale : "-");
        EXPECT_EQ(caps.truecolor, c.truecolor) << what;
        EXPECT_EQ(caps.color256, c.color256) << what;
        EXPECT_EQ(caps.utf8, c.utf8) << what;
    }
}

TEST(TermRender, AttributeColoursInTheirProperOrder) {
    TermCaps plain;
    // Attribute colour 1 is blue (ANSI 4), 4 is red (ANSI 1), 6 brown (ANSI 3).
    EXPECT_EQ(sgr_colour(1, false, plain), "34");
    EXPECT_EQ(sgr_colour(4, false, plain), "31");
    // The second argument picks the background: attribute colour 6 is ANSI 3, hence 40 + 3.
    // Colours from 8 up use the bright range instead, so 9 becomes 90 + 4 and 14 becomes 90 + 3.
    EXPECT_EQ(sgr_colour(6, true, plain), "43");
    EXPECT_EQ(sgr_colour(9, false, plain), "94");
    EXPECT_EQ(sgr_colour(14, false, plain), "93");
    TermCaps tc;
    tc.truecolor = true;
    // With truecolor the VGA components are sent as they are, after 38;2 for a foreground or 48;2
    // for a background, with no reordering to ANSI numbers.
    EXPECT_EQ(sgr_colour(6, false, tc), "38;2;170;85;0");
    EXPECT_EQ(sgr_colour(1, true, tc), "48;2;0;0;170");
}

TEST(TermRender, NothingChangedSendsNothing) {
    TermFrame f{};
    for (int r = 0; r < SCREEN_ROWS; r++)
        for (int c = 0; c < SCREEN_COLS; c++) {
            f.ch[r][c] = 177;
            f.attr[r][c] = 0x71;
        }
    f.cursor_on = true;
    f.cur_col = 9;
    f.cur_row = 5;
    TermCaps caps;
    TermShown shown;
    EXPECT_FALSE(render_text(nullptr, f, caps, shown).empty());
    // The same TermShown is both the earlier state and the place for the new one, so the full
    // frame above has to fill it in before this call can find nothing to send.
    EXPECT_EQ(render_text(&shown, f, caps, shown), "");
    // A blank whose foreground changes looks the same.
    f.ch[3][3] = ' ';
    render_text(&shown, f, caps, shown);
    // From 0x71 to 0x7e only the low four bits change, the foreground going from 1 to 14. The
    // background stays 7, and a blank shows nothing else.
    f.attr[3][3] = 0x7e;
    EXPECT_EQ(render_text(&shown, f, caps, shown), "");
}

#ifdef HAVE_VTERM

// A libvterm terminal that takes the renderer's bytes and answers what is on the screen. It owns
// the VTerm and frees it at the end. Its accessors take the column first, while the constructor
// and libvterm's own positions take the row first.
class VtScreen {
  public:
    VtScreen(int rows = SCREEN_ROWS, int cols = SCREEN_COLS) {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        scr_ = vterm_obtain_screen(vt_);
        // Static because libvterm keeps the pointer to this table and does not copy it. The table
        // is positional: the fourth entry is the one for terminal properties.
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, &VtScreen::settermprop, nullptr, nullptr, nullptr, nullptr,
        };
        // The callback gets this object back as its user pointer, so a VtScreen has to stay at the
        // same address while it is fed.
        vterm_screen_set_callbacks(scr_, &callbacks, this);
        // The reset comes after the callbacks are set, so that the properties it puts in force are
        // reported to settermprop as well.
        vterm_screen_reset(scr_, 1);
    }
    ~VtScreen() { vterm_free(vt_); }
    void feed(const std::string &bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell cell(int col, int row) const {
        VTermScreenCell c;
        vterm_screen_get_cell(scr_, VTermPos{row, col}, &c);
        return c;
    }
    char32_t ch(int col, int row) const {
        uint32_t c = cell(col, row).chars[0];
        // libvterm gives 0 for a cell that was erased or never written. Turning it into a space
        // makes erased and written blanks compare equal, which matters because the renderer may
        // use either.
        return c == 0 ? U' ' : (char32_t)c;
    }
    std::string text(int row, int cols) const {
        std::string s;
        for (int c = 0; c < cols; c++) s += utf8_encode(ch(c, row));
        return s;
    }
    VTermPos cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursor_visible = true;
    int cursor_shape = 0;

  private:
    // Static so that it can serve as a C callback. It keeps the last cursor visibility and shape
    // the bytes asked for, and returns 1 to say that the property was handled.
    static int settermprop(VTermProp prop, VTermValue *val, void *user) {
        auto *self = static_cast<VtScreen *>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
        return 1;
    }
    VTerm *vt_;
    VTermScreen *scr_;
};

// Attribute colours have blue in bit 0 and red in bit 2, ANSI has them the other way round. So 1
// becomes 4, 3 becomes 6, and 14 becomes 8 + 3 = 11.
int ansi_index(int c) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return c < 8 ? ansi[c] : 8 + ansi[c - 8];
}

::testing::AssertionResult colour_is(const VTermColor &got, int c, const TermCaps &caps) {
    // In truecolor the cell must hold the exact VGA components; a palette index that happens to
    // look the same is a failure.
    if (caps.truecolor) {
        if (VTERM_COLOR_IS_RGB(&got) && got.rgb.red == VGA_RGB[c][0] &&
            got.rgb.green == VGA_RGB[c][1] && got.rgb.blue == VGA_RGB[c][2])
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not the VGA colour " << c;
    }
    if (VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == ansi_index(c))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour " << c << " shows as "
           << (VTERM_COLOR_IS_INDEXED(&got) ? (int)got.indexed.idx : -1);
}

// Every cell of the emulator against the frame; the first few faults.
void expect_shows(const VtScreen &vt, const TermFrame &f, const TermCaps &caps) {
    // Counts faulty cells, not messages: a cell with a wrong character and a wrong background adds
    // two failures but one fault. Both loops stop at five, which keeps a badly broken frame
    // readable.
    int faults = 0;
    for (int r = 0; r < SCREEN_ROWS && faults < 5; r++)
        for (int c = 0; c < SCREEN_COLS && faults < 5; c++) {
            // The low four bits of the attribute are the foreground and bits 4 to 6 the
            // background. Bit 7 is masked off below, so 0x8f is expected as colour 15 on colour 0.
            uint8_t ch = f.ch[r][c], a = f.attr[r][c];
            VTermScreenCell cell = vt.cell(c, r);
            bool ok = true;
            char32_t want = ch == 0 ? U' ' : CP437_TO_UNICODE[ch];
            if (vt.ch(c, r) != want) {
                ADD_FAILURE() << "cell " << c << "," << r << " shows U+" << std::hex
                              << (int)vt.ch(c, r) << " for code " << std::dec << (int)ch;
                ok = false;
            }
            ::testing::AssertionResult bg = colour_is(cell.bg, (a >> 4) & 7, caps);
            if (!bg) {
                ADD_FAILURE() << "background of " << c << "," << r << ": " << bg.message();
                ok = false;
            }
            // A blank shows no foreground, and the renderer does not send a change of it, so the
            // emulator may rightly hold an older one there.
            if (ch != 0 && ch != ' ') {
                ::testing::AssertionResult fg = colour_is(cell.fg, a & 15, caps);
                if (!fg) {
                    ADD_FAILURE() << "foreground of " << c << "," << r << ": " << fg.message();
                    ok = false;
                }
            }
            faults += !ok;
        }
    EXPECT_EQ(vt.cursor_visible, f.cursor_on);
    // A hidden cursor may be left anywhere, so its position and shape are compared only while the
    // frame shows it.
    if (f.cursor_on) {
        EXPECT_EQ(vt.cursor().col, f.cur_col);
        EXPECT_EQ(vt.cursor().row, f.cur_row);
        EXPECT_EQ(vt.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    }
}

// Every code and every attribute somewhere on the screen.
TermFrame all_codes_frame() {
    TermFrame f{};
    for (int r = 0; r < SCREEN_ROWS; r++)
        for (int c = 0; c < SCREEN_COLS; c++) {
            int i = r * SCREEN_COLS + c;
            f.ch[r][c] = (uint8_t)i;
            // The i / 8 term keeps a code from meeting the same attribute each time it comes
            // round. Code 8 has attribute 41 at i = 8 (1 + 296, modulo 256) and 73 at i = 264.
            f.attr[r][c] = (uint8_t)(i / 8 + i * 37);
        }
    f.cursor_on = true;
    f.cur_col = 9;
    f.cur_row = 5;
    return f;
}

void mutate(TermFrame &f, std::mt19937 &rng) {
    // Gives 0 to n - 1, so n must be above zero. It draws straight from the engine, whose output
    // for a seed is fixed by the C++ standard.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    switch (pick(6)) {
    case 0: // a few scattered cells
        for (int k = pick(6) + 1; k > 0; k--) {
            int r = pick(SCREEN_ROWS), c = pick(SCREEN_COLS);
            f.ch[r][c] = (uint8_t)pick(256);
            f.attr[r][c] = (uint8_t)pick(256);
        }
        break;
    case 1: { // a box of one character and colour, as a menu opens
        int r0 = pick(SCREEN_ROWS), c0 = pick(SCREEN_COLS);
        // The extent is drawn from what is left of the screen, so the box cannot run off it: with
        // r0 = 20 of 25 rows, pick(5) adds at most 4 and r1 is at most 24.
        int r1 = r0 + pick(SCREEN_ROWS - r0), c1 = c0 + pick(SCREEN_COLS - c0);
        uint8_t ch = (uint8_t)pick(256), a = (uint8_t)pick(256);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                f.ch[r][c] = ch;
                f.attr[r][c] = a;
            }
        break;
    }
    case 2: { // text along a row in one colour
        int r = pick(SCREEN_ROWS), c = pick(SCREEN_COLS);
        uint8_t a = (uint8_t)pick(256);
        for (int n = pick(20); n > 0 && c < SCREEN_COLS; n--, c++) {
            f.ch[r][c] = (uint8_t)('A' + pick(26));
            f.attr[r][c] = a;
        }
        break;
    }
    case 3: { // changes a few cells apart on a row, in a few colours, as a
              // tab line does: a gap rewritten must keep its own colours
        static const uint8_t attrs[] = {0x0f, 0x0e, 0x07, 0x04, 0x8f};
        int r = pick(SCREEN_ROWS);
        // Steps of 2 to 5 columns leave one to four untouched cells between changes, short enough
        // that writing them again can cost less than a cursor move.
        for (int c = pick(8); c < SCREEN_COLS; c += 2 + pick(4)) {
            f.ch[r][c] = (uint8_t)(pick(2) ? ' ' : '0' + pick(10));
            f.attr[r][c] = attrs[pick(5)];
        }
        break;
    }
    case 4: // the cursor moves
        f.cur_col = pick(SCREEN_COLS);
        f.cur_row = pick(SCREEN_ROWS);
        break;
    default:
        f.cursor_on = !f.cursor_on;
        break;
    }
}

// Sixteen colours or truecolor; blank runs erased or written.
class TermRenderVterm : public ::testing::TestWithParam<std::tuple<bool, bool>> {
  protected:
    TermCaps caps() const {
        TermCaps c;
        c.truecolor = std::get<0>(GetParam());
        // Follows truecolor, as probe_caps reports the two together.
        c.color256 = c.truecolor;
        c.bce = std::get<1>(GetParam());
        return c;
    }
    // Gives each of the four parameter pairs its own random sequence: seed(7, 1234) yields 7 or 8
    // with truecolor and 1234 or 1235 without, the higher one when blanks may be erased.
    unsigned seed(unsigned a, unsigned b) const {
        return (std::get<0>(GetParam()) ? a : b) + (std::get<1>(GetParam()) ? 1 : 0);
    }
};

TEST_P(TermRenderVterm, FullFrameShowsEveryCodeAndColour) {
    TermFrame f = all_codes_frame();
    VtScreen vt;
    TermShown shown;
    vt.feed(render_text(nullptr, f, caps(), shown));
    expect_shows(vt, f, caps());
}

TEST_P(TermRenderVterm, IncrementalFramesKeepTheTerminalInStep) {
    std::mt19937 rng(seed(7, 1234));
    TermFrame f = all_codes_frame();
    VtScreen vt;
    TermShown shown;
    vt.feed(render_text(nullptr, f, caps(), shown));
    // The frames build on each other, so a mistake in one would show again in those after it. The
    // loop ends at the first failure, and the trace names the frame where it began.
    for (int frame = 0; frame < 300 && !HasFailure(); frame++) {
        for (int k = (int)(rng() % 3) + 1; k > 0; k--) mutate(f, rng);
        vt.feed(render_text(&shown, f, caps(), shown));
        SCOPED_TRACE("frame " + std::to_string(frame));
        expect_shows(vt, f, caps());
    }
}

TEST_P(TermRenderVterm, OneChangedCellSendsOnlyThatCell) {
    TermFrame f = all_codes_frame();
    VtScreen vt;
    TermShown shown;
    vt.feed(render_text(nullptr, f, caps(), shown));
    f.ch[7][15] = '5';
    f.attr[7][15] = 0x0f;
    f.cur_row = 8;
    std::string bytes = render_text(&shown, f, caps(), shown);
    vt.feed(bytes);
    expect_shows(vt, f, caps());
    // In truecolor a single sequence setting white on black already takes 30 bytes, so the bound
    // leaves room for the cursor moves but not for rewriting a row.
    EXPECT_LT(bytes.size(), 60u) << "more than the cell, its colour and two moves";
    // Moving the cursor alone is a cursor move.
    f.cur_col += 3;
    bytes = render_text(&shown, f, caps(), shown);
    vt.feed(bytes);
    expect_shows(vt, f, caps());
    // Column 9 to 12 on the same row. The cells between have colours of their own, so one
    // four-byte move is expected and no rewriting.
    EXPECT_EQ(bytes, "\x1b[3C");
}

// A page like the editor's: blanks on blue, a title and a few frets, in
// the handful of colours the program uses.
TermFrame page_frame() {
    TermFrame f{};
    for (int r = 0; r < SCREEN_ROWS; r++)
        for (int c = 0; c < SCREEN_COLS; c++) {
            f.ch[r][c] = ' ';
            // Light grey on blue: background 1, foreground 7. The exact byte strings in the tests
            // below rely on this attribute and on the cursor at (12, 6).
            f.attr[r][c] = 0x17;
        }
    for (int c = 0; c < 4; c++) f.ch[0][c] = (uint8_t) "File"[c];
    for (int c = 0; c < SCREEN_COLS; c++) f.ch[24][c] = 205;
    f.cursor_on = true;
    f.cur_col = 12;
    f.cur_row = 6;
    return f;
}

// Edits as the editor makes them: frets with the cursor after them, runs of
// text, boxes, cursor jumps, in its few colours.
void mutate_page(TermFrame &f, std::mt19937 &rng) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    static const uint8_t attrs[] = {0x17, 0x1f, 0x1e, 0x14, 0x70, 0x71, 0x24};
    uint8_t a = attrs[pick(7)];
    switch (pick(5)) {
    case 0: // a fret, the cursor one row down (chord) or three columns on (solo)
        f.ch[f.cur_row][f.cur_col] = (uint8_t)('0' + pick(10));
        // Two times in three the fret keeps the page's own colour, so many edits need no colour
        // change at all.
        f.attr[f.cur_row][f.cur_col] = pick(3) ? 0x17 : a;
        // The digit goes in before the cursor moves. Both moves wrap, so row 24 goes to 0 and
        // column 78 to 1.
        if (pick(2))
            f.cur_row = (f.cur_row + 1) % SCREEN_ROWS;
        else
            f.cur_col = (f.cur_col + 3) % SCREEN_COLS;
        break;
    case 1: { // a run of text
        int r = pick(SCREEN_ROWS), c = pick(SCREEN_COLS);
        for (int n = pick(30); n > 0 && c < SCREEN_COLS; n--, c++) {
            f.ch[r][c] = (uint8_t)(pick(4) ? 'a' + pick(26) : ' ');
            f.attr[r][c] = a;
        }
        break;
    }
    case 2: { // a box, as a menu opens or closes
        int r0 = pick(SCREEN_ROWS), c0 = pick(SCREEN_COLS);
        int r1 = r0 + pick(std::min(8, SCREEN_ROWS - r0)), c1 = c0 + pick(SCREEN_COLS - c0);
        for (int r = r0; r <= r1; r++)
            for (int c = c0; c <= c1; c++) {
                f.ch[r][c] = (r == r0 || r == r1) ? 205 : ' ';
                f.attr[r][c] = a;
            }
        break;
    }
    case 3: // the cursor jumps, often nearby
        // The near jump is at most four columns and two rows either way, clamped to the page.
        // Short distances are where backspaces, line feeds and rewritten cells compete with escape
        // sequences.
        f.cur_col = pick(2) ? pick(SCREEN_COLS) : std::clamp(f.cur_col + pick(9) - 4, 0, 79);
        f.cur_row = pick(2) ? pick(SCREEN_ROWS) : std::clamp(f.cur_row + pick(5) - 2, 0, 24);
        break;
    default: // cells at the edges of the page
        // After a character in the last column a terminal holds the wrap back until the next one,
        // so the cursor is not where simple counting puts it. These edits make the renderer deal
        // with that.
        f.ch[pick(SCREEN_ROWS)][SCREEN_COLS - 1] = (uint8_t)('A' + pick(26));
        f.ch[pick(SCREEN_ROWS)][0] = (uint8_t)('A' + pick(26));
        break;
    }
}

TEST_P(TermRenderVterm, IncrementalPageFramesKeepTheTerminalInStep) {
    std::mt19937 rng(seed(99, 5));
    TermFrame f = page_frame();
    VtScreen vt;
    TermShown shown;
    vt.feed(render_text(nullptr, f, caps(), shown));
    for (int frame = 0; frame < 500 && !HasFailure(); frame++) {
        for (int k = (int)(rng() % 2) + 1; k > 0; k--) mutate_page(f, rng);
        vt.feed(render_text(&shown, f, caps(), shown));
        SCOPED_TRACE("frame " + std::to_string(frame));
        expect_shows(vt, f, caps());
    }
}

// Runs each TEST_P four times. The suffixes are Truecolor, TruecolorErase, Sixteen and
// SixteenErase; googletest needs them unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Colours, TermRenderVterm,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto &param_info) {
                             return std::string(std::get<0>(param_info.param) ? "Truecolor"
                                                                              : "Sixteen") +
                                    (std::get<1>(param_info.param) ? "Erase" : "");
                         });

// Blank runs of colour go out as an erase where the terminal erases with
// the background in force, and only where that is shorter; elsewhere as
// before. Each case starts from the page (blanks on blue) with the cursor
// at (12, 6).
TEST(TermRenderVterm, BlankRunsAreErasedWhenThatIsShorter) {
    struct Case {
        const char *what;
        void (*change)(TermFrame &);
        bool bce;
        const char *bytes;
    } cases[] = {
        {"a row to its end in another colour",
         [](TermFrame &f) {
             // Eight columns right to 20, the new background, then an erase to the line's end. The
             // erase leaves the cursor at 20, so eight columns back reach 12. The changed
             // foreground is not sent, as only blanks have it.
             for (int c = 20; c < SCREEN_COLS; c++) f.attr[6][c] = 0x70;
         },
         true, "\x1b[8C\x1b[47m\x1b[K\x1b[8D"},
        {"a dialog's row: a run, its text, a run",
         [](TermFrame &f) {
             // Three line feeds reach row 9 with the column kept. Columns 20 to 29 go out as one
             // space, an erase of nine and a move of nine: 9 bytes, against 10 for ten spaces or
             // for an erase and a move of ten. After "Shift" the cursor is at 35, and an erase of
             // 25 covers 35 to 59.
             for (int c = 20; c < 60; c++) f.attr[9][c] = 0x70;
             for (int c = 0; c < 5; c++) f.ch[9][30 + c] = (uint8_t) "Shift"[c];
         },
         true, "\n\n\n\x1b[8C\x1b[47m \x1b[9X\x1b[9C\x1b[30mShift\x1b[25X\x1b[7;13H"},
        {"three blanks: written, not erased",
         [](TermFrame &f) {
             // Three spaces take one byte less than the erase sequence \x1b[3X.
             for (int c = 12; c < 15; c++) f.attr[6][c] = 0x70;
         },
         true, "\x1b[47m   \b\b\b"},
        {"no erase on a terminal that erases to the default colour",
         [](TermFrame &f) {
             // Columns in the sequence count from 1, so 71 is column 70. The ten spaces end in the
             // last column, and the absolute move to 13 brings the cursor back to 12 whatever the
             // state of the wrap.
             for (int c = 70; c < SCREEN_COLS; c++) f.attr[6][c] = 0x70;
         },
         false, "\x1b[71G\x1b[47m          \x1b[13G"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TermCaps caps;
        caps.bce = c.bce;
        TermFrame f = page_frame();
        VtScreen vt;
        TermShown shown;
        vt.feed(render_text(nullptr, f, caps, shown));
        // Applied only after the full frame has been sent, so the next bytes hold this change and
        // nothing of the page itself.
        c.change(f);
        std::string bytes = render_text(&shown, f, caps, shown);
        vt.feed(bytes);
        EXPECT_EQ(bytes, c.bytes);
        expect_shows(vt, f, caps);
    }
}

// The cheapest way there: combined moves, the cells in between written
// again when the colours in force suit them, and no colour change the
// terminal does not need. Each case starts from the page with the cursor
// at (12, 6) and the colours of its blanks in force.
TEST(TermRenderVterm, CursorMovesAreTheCheapest) {
    struct Case {
        const char *what;
        void (*change)(TermFrame &);
        // The whole string must match, so a change in how moves are costed shows up here. For
        // "5\n\b" the digit leaves the cursor at column 13, the line feed keeps that column and
        // the backspace gives 12. Three spaces beat \x1b[3C by a byte. In the case of another
        // colour, column 13 is written in red, and column 14, still blue, is skipped with \x1b[C
        // rather than paying for a second colour change.
        const char *bytes;
    } cases[] = {
        {"a fret, the cursor below it", [](TermFrame &f) { f.ch[6][12] = '5', f.cur_row = 7; },
         "5\n\b"},
        {"three rows down", [](TermFrame &f) { f.cur_row = 9; }, "\n\n\n"},
        {"up to a line start", [](TermFrame &f) { f.cur_col = 0, f.cur_row = 2; }, "\x1b[3H"},
        {"right over blanks", [](TermFrame &f) { f.cur_col = 15; }, "   "},
        {"right over another colour", [](TermFrame &f) { f.attr[6][13] = 0x47, f.cur_col = 15; },
         " \x1b[41m \x1b[C"},
        {"back two", [](TermFrame &f) { f.cur_col = 10; }, "\b\b"},
        {"down and far left", [](TermFrame &f) { f.cur_col = 2, f.cur_row = 8; }, "\n\n\r  "},
        {"the last column, then the next row's first",
         [](TermFrame &f) { f.ch[5][79] = 'a', f.ch[6][0] = 'b'; }, "\x1b[6;80Ha\n\rb\x1b[13G"},
        {"a new foreground only where it shows",
         [](TermFrame &f) { f.ch[6][12] = 'x', f.attr[6][12] = 0x1e, f.attr[6][13] = 0x1c; },
         "\x1b[93mx\b"},
    };
    TermCaps caps;
    for (const Case &c : cases) {
        TermFrame f = page_frame();
        VtScreen vt;
        TermShown shown;
        vt.feed(render_text(nullptr, f, caps, shown));
        c.change(f);
        std::string bytes = render_text(&shown, f, caps, shown);
        vt.feed(bytes);
        EXPECT_EQ(bytes, c.bytes) << c.what;
        SCOPED_TRACE(c.what);
        expect_shows(vt, f, caps);
    }
}

TEST(TermRenderVterm, PageSitsTopLeftOfALargerTerminal) {
    TermFrame f = all_codes_frame();
    VtScreen vt(40, 120);
    // Fills four rows of 120 and 20 cells more, and leaves a blue background in force. The full
    // frame has to put the default colours back before it clears, or the area outside the page
    // would turn blue.
    vt.feed("\x1b[44m" + std::string(500, 'x')); // leftovers that must go
    TermShown shown;
    TermCaps caps;
    vt.feed(render_text(nullptr, f, caps, shown));
    expect_shows(vt, f, caps);
    for (int r = 0; r < 40; r++)
        for (int c = r < SCREEN_ROWS ? SCREEN_COLS : 0; c < 120; c++) {
            VTermScreenCell cell = vt.cell(c, r);
            ASSERT_EQ(vt.ch(c, r), U' ') << c << "," << r;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) << c << "," << r;
        }
}

TEST(TermRenderVterm, NoticeForASmallTerminal) {
    TermCaps caps;
    VtScreen wide(20, 60);
    // render_notice takes columns then rows, the reverse of the VtScreen constructor.
    wide.feed(render_notice(60, 20, caps));
    std::string all;
    // Rows are joined with line breaks, so each phrase looked for below must stand whole on one
    // row.
    for (int r = 0; r < 20; r++) all += wide.text(r, 60) + "\n";
    EXPECT_NE(all.find("fretpad needs a terminal of at least 80x25"), std::string::npos) << all;
    EXPECT_NE(all.find("60x20"), std::string::npos) << all;
    EXPECT_FALSE(wide.cursor_visible);

    // Word-wrapped on a narrow one, nothing lost at the edge.
    VtScreen narrow(8, 20);
    narrow.feed(render_notice(20, 8, caps));
    std::string words;
    for (int r = 0; r < 8; r++) {
        std::string line = narrow.text(r, 20);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Joins the rows with single spaces and leaves out empty ones. A word split over two rows,
        // a letter lost at the edge or an indented row would all make the sentence differ.
        if (!line.empty()) words += (words.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(words, "fretpad needs a terminal of at least 80x25 \xe2\x80\x94 this one is 20x8");
}

#endif

} // namespace
