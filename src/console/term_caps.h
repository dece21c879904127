// What the terminal can do, from TERM, COLORTERM and the locale.
#pragma once

struct TermCaps {
    bool addressable = true; // can move its cursor: the editor can run at all
    bool truecolor = false;  // 24-bit colour sequences
    bool color256 = false;   // the xterm 256-colour palette
    bool utf8 = true;        // UTF-8 output
    // The Linux console: a bright foreground is bold (SGR 90-97 turn bold
    // on and leave it on), so every foreground says its intensity.
    bool bright_by_bold = false;
    // Erasing (EL, ECH) fills with the background in force, not the
    // default one: a blank run of colour can go out as an erase.
    bool bce = false;
    // NO_COLOR is set (and not empty): no colour sequences at all; what the
    // colours tell is shown by bold and reverse video.
    bool no_colour = false;
    // The terminal can be asked what it supports (DECRQM): asked, it tells
    // whether it draws frames atomically (synchronized output).
    bool asks_modes = true;
    // The selection may go to the system clipboard with OSC 52.
    bool clipboard = true;
};

// The TERM table:
//   unset, empty, "dumb", "unknown", "vt52"   not addressable: refused
//   "linux" (the Linux console)               its own sixteen colours; COLORTERM
//                                             is ignored (it is often inherited)
//   "vt100", "vt102", "vt220", "vt320",       sixteen colours, COLORTERM ignored
//   "ansi", "cons25"
//   "...-256color"                            the 256-colour palette, and
//                                             truecolor when COLORTERM says so
//   "...-direct"                              truecolor
//   anything else (xterm, screen, tmux, ...)  sixteen colours, truecolor when
//                                             COLORTERM says so
// A name is matched on what comes before its first '-' (linux-16color is
// linux), except for the -256color and -direct endings.
// Erasing with the background colour (bce): "linux", "xterm", "rxvt",
// "alacritty", "konsole", "putty", "st" and "vte"; not screen or tmux, whose
// erase leaves the default background, nor the vt terminals and ansi.
// The Linux console and the vt terminals, ansi and cons25 are neither asked
// about modes nor sent OSC 52 (they know neither and might show the bytes);
// every other terminal is, as terminals that do not know them pass them
// over. FRETPAD_OSC52=0 in the environment keeps the clipboard off
// anywhere, FRETPAD_OSC52=1 turns it on anywhere.
TermCaps probe_caps(const char *term, const char *colorterm, const char *locale,
                    const char *no_color = nullptr, const char *osc52 = nullptr);
TermCaps probe_caps_from_env();
