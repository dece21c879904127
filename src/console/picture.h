// Shows the mode-19 framebuffer (320x200, 256 six-bit colour registers) on a
// terminal with upper-half-block characters.
#pragma once

#include "console/asm.h"
#include "console/terminal.h"

#include <string>

// The bytes that draw the picture on a terminal of term_cols x term_rows
// cells: scaled to fit the 80x25 area (or the whole terminal when larger,
// centred), 24-bit colour when caps.truecolor, else the 256-colour palette.
std::string render_picture(const ScreenModel &s, const TermCaps &caps, int term_cols,
                           int term_rows);
