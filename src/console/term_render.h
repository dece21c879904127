// Turns the text screen into terminal output: from what the terminal shows
// now to the next frame, only the cells that changed, with the fewest cursor
// moves and colour changes. Pure: bytes in a string, nothing written.
#pragma once

#include "console/asm.h"
#include "console/terminal.h"

#include <cstdint>
#include <string>
#include <vector>

// Cells of a frame, row by row: grid[r][c].
class CellGrid {
  public:
    CellGrid(int cols, int rows) : cols_(cols), cells_((size_t)cols * (size_t)rows, 0) {}
    uint8_t *operator[](int row) { return &cells_[(size_t)row * (size_t)cols_]; }
    const uint8_t *operator[](int row) const { return &cells_[(size_t)row * (size_t)cols_]; }

  private:
    int cols_;
    std::vector<uint8_t> cells_;
};

// One text frame as the terminal is to show it: the whole window, the page
// somewhere in it.
struct TermFrame {
    explicit TermFrame(int cols_ = SCREEN_COLS, int rows_ = SCREEN_ROWS)
        : cols(cols_), rows(rows_), ch(cols_, rows_), attr(cols_, rows_) {}
    int cols, rows;
    CellGrid ch, attr;
    int cur_col = 0, cur_row = 0;
    bool cursor_on = false;
};

// What the terminal shows after a frame, as the renderer left it.
struct TermShown {
    TermShown() = default;
    TermShown(int cols, int rows) : frame(cols, rows) {}
    TermFrame frame;
    int col = -1, row = -1; // the terminal's cursor; -1 when not known
    int fg = -1, bg = -1;   // colours in force; -1 the terminal's default
};

// The bytes that turn `shown` into `next` (everything, screen cleared
// first, when `shown` is null or of another size); `after` receives the new
// state and may be the same object as `*shown`. The frame sits at the
// terminal's top left. Only the rows in `rows` are compared (all when it is
// null): the others must be the same in both frames.
std::string render_text(const TermShown *shown, const TermFrame &next, const TermCaps &caps,
                        TermShown &after, const RowSet *rows = nullptr);

// What a terminal smaller than the page shows instead of it.
std::string render_notice(int cols, int rows, const TermCaps &caps);

// The text of one cell's character (a blank for 0).
std::string cell_glyph(uint8_t ch, const TermCaps &caps);

// Colour parameters of SGR for attribute colour c (0-15) as foreground or
// background, e.g. "34" for blue; the exact VGA colour with truecolor.
std::string sgr_colour(int c, bool background, const TermCaps &caps);

extern const uint8_t VGA_RGB[16][3];

// Without colours (NO_COLOR) every attribute becomes one of four looks,
// written as attributes that are their own look: plain, bold, reverse
// video, and both. Grey, black, white and yellow text on black is plain; red
// and magenta text is bold; a coloured background (the selection, menus,
// forms) is reverse video, green (the chosen item) bold alone, red reverse
// and bold. Text in its own background's colour is not shown at all.
constexpr uint8_t MONO_PLAIN = 0x07, MONO_BOLD = 0x0c, MONO_REVERSE = 0x70;
uint8_t mono_attr(uint8_t attribute);

// A frame of at least this many bytes goes out between the synchronized
// output marks, when the terminal has said it knows them: a few cells
// change at once anyway, and the marks would double a cursor move.
constexpr size_t SYNC_MIN_BYTES = 256;
std::string synchronized_frame(std::string frame);

// OSC 52: `text` for the system clipboard, base64. Terminals bound what
// they take (xterm about 100,000 bytes of base64, some less): the editor
// sends at most OSC52_MAX_TEXT bytes of text (base64 grows it by 4/3).
constexpr size_t OSC52_MAX_TEXT = 74994;
std::string osc52_sequence(const std::string &text);

// The terminal's sequences around a run of the editor.
extern const char TERM_ENTER[];      // alternate screen, mouse reports, Alt as Esc
extern const char TERM_SAVE_MODES[]; // the modes TERM_ENTER changes and TERM_LEAVE restores
extern const char TERM_LEAVE[];      // all of that undone, cursor back to normal
extern const char TERM_MOUSE_OFF[];
extern const char TERM_ASK_SYNC[]; // DECRQM for mode 2026, synchronized output
