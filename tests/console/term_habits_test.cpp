// What the renderer sends for today's terminals: no colour at all under
// NO_COLOR (bold and reverse video instead, read back by libvterm), the
// synchronized-output marks around large frames, OSC 52 for the clipboard,
// and which terminals get which.
#include "console/asm.h"
#include "console/cp437.h"
#include "console/term_caps.h"
#include "console/term_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// The parameters of every SGR sequence in `bytes`; `finals` gets the final
// byte of every control sequence.
std::vector<int> sgr_params(const std::string &bytes, std::string &finals) {
    std::vector<int> out;
    for (size_t at = bytes.find("\x1b["); at != std::string::npos;
         at = bytes.find("\x1b[", at + 1)) {
        // The final byte of a control sequence lies in 0x40 to 0x7e. Digits, ';' and '?' are below
        // that range, so the scan passes over them.
        size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) end++;
        if (end < bytes.size()) finals.push_back(bytes[end]);
        if (end >= bytes.size() || bytes[end] != 'm') continue;
        std::string params = bytes.substr(at + 2, end - at - 2);
        // "1;34" gives 1 and then 34, where the missing second ';' lets substr run to the end. An
        // empty list, as in "\x1b[m", still gives one entry, 0, which is how SGR reads it.
        size_t p = 0;
        while (true) {
            size_t semi = params.find(';', p);
            out.push_back(std::atoi(params.substr(p, semi - p).c_str()));
            if (semi == std::string::npos) break;
            p = semi + 1;
        }
    }
    return out;
}

// 39 and 49 are inside the first range, so even a return to the default colour counts as colour.
// Bold (1), reverse (7) and their resets (22, 27) fall outside.
bool is_colour_param(int p) {
    return (p >= 30 && p <= 49) || (p >= 90 && p <= 107);
}

TermFrame frame_of_every_attribute() {
    TermFrame f{};
    for (int r = 0; r < SCREEN_ROWS; r++)
        for (int c = 0; c < SCREEN_COLS; c++) {
            // The cast wraps attributes at 256: cell 7 gets 1 + 259 = 260, kept as 4. Every third
            // cell is blank, so attributes meet spaces as well as letters.
            int i = r * SCREEN_COLS + c;
            f.ch[r][c] = (uint8_t)(i % 3 == 0 ? ' ' : 'A' + i % 26);
            f.attr[r][c] = (uint8_t)(i / 7 + i * 37);
        }
    return f;
}

} // namespace

TEST(TermHabits, CapsFromTheEnvironment) {
    struct Case {
        const char *term, *no_color, *osc52;
        bool no_colour, asks_modes, clipboard;
    } cases[] = {
        {"xterm-256color", nullptr, nullptr, false, true, true},
        {"tmux-256color", "1", nullptr, true, true, true},
        {"xterm", "", nullptr, false, true, true}, // set but empty: colours
        {"linux", "yes", nullptr, true, false, false},
        {"vt220", nullptr, "1", false, false, true},
        {"xterm", nullptr, "0", false, true, false},
    };
    for (const Case &c : cases) {
        // The last argument decides the clipboard both ways: "0" takes it from xterm, and "1"
        // gives it to vt220 although asks_modes stays false there.
        TermCaps caps = probe_caps(c.term, nullptr, "C.UTF-8", c.no_color, c.osc52);
        EXPECT_EQ(caps.no_colour, c.no_colour) << c.term;
        EXPECT_EQ(caps.asks_modes, c.asks_modes) << c.term;
        EXPECT_EQ(caps.clipboard, c.clipboard) << c.term;
    }
}

TEST(TermHabits, WhatColourToldIsBoldOrReverseVideo) {
    struct Case {
        const char *what;
        // A look is itself an attribute byte, with reverse in the high half and intensity in the
        // low half. Reversed bold therefore takes only the low half of MONO_BOLD.
        uint8_t attr, look;
    } cases[] = {
        {"frame and frets", ATTR_WHITE, MONO_PLAIN},
        {"text rows", ATTR_YELLOW, MONO_PLAIN},
        {"a sharp", ATTR_RED, MONO_BOLD},
        {"selected white", 0x70, MONO_REVERSE},
        {"selected yellow", 0x60, MONO_REVERSE},
        {"a selected sharp", 0x40, MONO_REVERSE | (MONO_BOLD & 15)},
        {"menu box", ATTR_MENU, MONO_REVERSE},
        {"chosen item", ATTR_CHOSEN, MONO_BOLD},
        {"form box", ATTR_FORM, MONO_REVERSE | (MONO_BOLD & 15)},
        {"typed file-name character", ATTR_NAME_TYPED, MONO_REVERSE | (MONO_BOLD & 15)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mono_attr(c.attr), c.look) << c.what;
        EXPECT_EQ(mono_attr(c.look), c.look) << c.what << ": a look is its own";
    }
}

TEST(TermHabits, WithoutColoursNoColourSequenceGoesOut) {
    TermCaps caps;
    caps.no_colour = true;
    caps.bce = true;
    // Both colour depths are tried because no_colour has to win even over a terminal that could
    // show everything.
    for (bool truecolor : {false, true}) {
        caps.truecolor = caps.color256 = truecolor;
        TermFrame f = frame_of_every_attribute();
        TermShown shown;
        std::string bytes = render_text(nullptr, f, caps, shown);
        std::mt19937 rng(5);
        for (int k = 0; k < 200; k++) {
            f.attr[rng() % SCREEN_ROWS][rng() % SCREEN_COLS] = (uint8_t)rng();
            // `shown` is both the state to compare with and the one to update, so render_text must
            // cope with the two being the same object.
            bytes += render_text(&shown, f, caps, shown);
        }
        std::string finals;
        for (int p : sgr_params(bytes, finals)) EXPECT_FALSE(is_colour_param(p)) << p;
        // Without this check the loop above would also pass if no SGR sequence had been sent.
        EXPECT_NE(finals.find('m'), std::string::npos);
        // No erase (EL, ECH) either: it fills with a colour, never reverse video.
        EXPECT_EQ(finals.find('K'), std::string::npos);
        EXPECT_EQ(finals.find('X'), std::string::npos);
    }
}

TEST(TermHabits, OnlyLargeFramesAreSynchronized) {
    EXPECT_EQ(synchronized_frame("\x1b[5G3"), "\x1b[5G3");
    // A frame of exactly SYNC_MIN_BYTES already counts as large.
    std::string big(SYNC_MIN_BYTES, 'x');
    EXPECT_EQ(synchronized_frame(big), "\x1b[?2026h" + big + "\x1b[?2026l");
}

TEST(TermHabits, Osc52CarriesTheTextInBase64) {
    EXPECT_EQ(osc52_sequence(""), "\x1b]52;c;\a");
    EXPECT_EQ(osc52_sequence("e|-3-"), "\x1b]52;c;ZXwtMy0=\a");
    EXPECT_EQ(osc52_sequence("ab"), "\x1b]52;c;YWI=\a");
    // Four bytes leave one over after "YWJj", hence two '='. 0xff checks that a char above 127 is
    // not sign-extended: its top six bits are 63, '/', and the last two, padded, are 48, 'w'.
    EXPECT_EQ(osc52_sequence("abc\xff"), "\x1b]52;c;YWJj/w==\a");
}

#ifdef HAVE_VTERM

// A terminal emulator without colours shown: every cell's look is the one
// its attribute stands for, in the terminal's own colours.
TEST(TermHabits, ATerminalShowsTheLooksInItsOwnColours) {
    TermCaps caps;
    caps.no_colour = true;
    VTerm *vt = vterm_new(SCREEN_ROWS, SCREEN_COLS);
    vterm_set_utf8(vt, 1);
    VTermScreen *scr = vterm_obtain_screen(vt);
    vterm_screen_reset(scr, 1);
    TermFrame f = frame_of_every_attribute();
    TermShown shown;
    std::string bytes = render_text(nullptr, f, caps, shown);
    vterm_input_write(vt, bytes.data(), bytes.size());
    std::mt19937 rng(11);
    // Each frame is a small change on top of the last, so a wrong cell would carry over; the loop
    // stops after the first bad frame.
    for (int frame = 0; frame < 100 && !::testing::Test::HasFailure(); frame++) {
        for (int k = 0; k < 20; k++) {
            int r = (int)(rng() % SCREEN_ROWS), c = (int)(rng() % SCREEN_COLS);
            f.attr[r][c] = (uint8_t)rng();
            f.ch[r][c] = (uint8_t)(rng() % 2 ? ' ' : 'a' + rng() % 26);
        }
        bytes = render_text(&shown, f, caps, shown);
        vterm_input_write(vt, bytes.data(), bytes.size());
        int faults = 0;
        for (int r = 0; r < SCREEN_ROWS && faults < 5; r++)
            for (int c = 0; c < SCREEN_COLS && faults < 5; c++) {
                VTermScreenCell cell;
                vterm_screen_get_cell(scr, VTermPos{r, c}, &cell);
                uint8_t a = f.attr[r][c], look = mono_attr(a);
                // Equal foreground and background hide the character, so a blank is expected: 0x77
                // is hidden, 0x7f is not. The mask drops bit 7, so 0xf7 is hidden too.
                bool hidden = (a & 15) == (a >> 4 & 7);
                char32_t want = hidden || f.ch[r][c] == ' ' ? U' ' : (char32_t)f.ch[r][c];
                // libvterm reports a cell that was never written or was erased as 0, which looks
                // the same as a space.
                char32_t got = cell.chars[0] ? (char32_t)cell.chars[0] : U' ';
                bool ok = got == want && cell.attrs.reverse == ((look >> 4) != 0) &&
                          VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) &&
                          VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
                // Weight cannot be seen on a blank, so the renderer may leave bold either way
                // there.
                if (want != U' ') ok = ok && cell.attrs.bold == ((look & 15) == (MONO_BOLD & 15));
                if (!ok) {
                    ADD_FAILURE() << "frame " << frame << " cell " << c << "," << r << " attr "
                                  << (int)a << " bold " << cell.attrs.bold << " reverse "
                                  << cell.attrs.reverse;
                    faults++;
                }
            }
    }
    vterm_free(vt);
}

#endif
