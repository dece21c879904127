// The TERM table: which terminals the editor runs on, and with what colours.
#include "console/term_caps.h"
#include "console/term_render.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TermCaps, TheTermTable) {
    struct Case {
        const char *term;
        bool addressable, color256, truecolor, bright_by_bold, bce;
    };
    // Each with COLORTERM=truecolor in the environment, as a desktop
    // session leaves it for every program started from it.
    const Case cases[] = {
        {nullptr, false, false, false, false, false},
        {"", false, false, false, false, false},
        {"dumb", false, false, false, false, false},
        {"DUMB", false, false, false, false, false},
        {"unknown", false, false, false, false, false},
        {"vt52", false, false, false, false, false},
        {"linux", true, false, false, true, true},
        {"linux-16color", true, false, false, true, true},
        {"vt100", true, false, false, false, false},
        {"vt102", true, false, false, false, false},
        {"vt220", true, false, false, false, false},
        {"ansi", true, false, false, false, false},
        {"xterm", true, true, true, false, true},
        {"xterm-256color", true, true, true, false, true},
        {"screen", true, true, true, false, false},
        {"tmux-256color", true, true, true, false, false},
        {"xterm-direct", true, true, true, false, true},
        {"rxvt-unicode-256color", true, true, true, false, true},
        {"alacritty", true, true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term ? std::string("TERM=") + c.term : "no TERM");
        TermCaps caps = probe_caps(c.term, "truecolor", "C.UTF-8");
        EXPECT_EQ(caps.addressable, c.addressable);
        EXPECT_EQ(caps.color256, c.color256);
        EXPECT_EQ(caps.truecolor, c.truecolor);
        EXPECT_EQ(caps.bright_by_bold, c.bright_by_bold);
        EXPECT_EQ(caps.bce, c.bce);
    }
    // Without COLORTERM only the name speaks.
    EXPECT_FALSE(probe_caps("xterm", nullptr, nullptr).color256);
    EXPECT_TRUE(probe_caps("xterm-256color", nullptr, nullptr).color256);
    EXPECT_FALSE(probe_caps("xterm-256color", nullptr, nullptr).truecolor);
    EXPECT_TRUE(probe_caps("xterm-direct", nullptr, nullptr).truecolor);
}

TEST(TermCaps, TheLinuxConsoleGetsItsOwnSixteenColours) {
    // There SGR 90-97 turn bold on and leave it on: each foreground sets
    // its intensity, and no extended colour is ever sent.
    TermCaps linux_console = probe_caps("linux", "truecolor", "C.UTF-8");
    struct Case {
        int colour;
        bool background;
        const char *sgr;
    } cases[] = {
        {1, false, "22;34"}, {4, false, "22;31"}, {7, false, "22;37"}, {9, false, "1;34"},
        {12, false, "1;31"}, {15, false, "1;37"}, {0, true, "40"},     {6, true, "43"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sgr_colour(c.colour, c.background, linux_console), c.sgr)
            << c.colour << (c.background ? " background" : " foreground");
    // Elsewhere the bright colours stay the aixterm ones.
    EXPECT_EQ(sgr_colour(12, false, probe_caps("vt100", nullptr, nullptr)), "91");
}

} // namespace
