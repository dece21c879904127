// The console: a text screen of code-page-437 cells, 80 or more wide and 25
// or more rows tall (as wide and tall as the window lets the page grow), the text cursor,
// the key byte stream and the mouse, as the rest of the program sees them.
// Everything here works on the in-memory screen model; a backend (terminal or
// headless) shows that model and feeds the input queues.
#pragma once

#include <bitset>
#include <cstdint>

typedef unsigned short ushort;

constexpr int SCREEN_COLS = 80; // the page's own width, and its least
// A wider page grows in steps of a song column's three cells, so its tab
// lines end at its frame as on the page of 80; the widest page leaves a
// wider window's further columns empty.
constexpr int PAGE_COL_STEP = 3;
constexpr int MAX_SCREEN_COLS = SCREEN_COLS + PAGE_COL_STEP * 80;
constexpr int SCREEN_ROWS = 25; // the page's own height, and its least
// The tallest page: beyond it a window's further rows stay empty.
constexpr int MAX_SCREEN_ROWS = 250;
constexpr int KEY_EXT_BASE = 200;

// Rows of the screen, as one bit a row.
using RowSet = std::bitset<MAX_SCREEN_ROWS>;
// Every row of a page of SCREEN_ROWS rows.
constexpr uint32_t ALL_ROWS = (1u << SCREEN_ROWS) - 1;

constexpr int FB_WIDTH = 320;
constexpr int FB_HEIGHT = 200;

// Plain key bytes the program binds.
constexpr ushort KEY_BACKSPACE = 8;
constexpr ushort KEY_ENTER = 13;
constexpr ushort KEY_ESC = 27;

// PC scan codes, as the byte after a 0 in the raw key stream.
constexpr ushort SCAN_UP = 72;
constexpr ushort SCAN_LEFT = 75;
constexpr ushort SCAN_RIGHT = 77;
constexpr ushort SCAN_DOWN = 80;

// Key codes the program binds (KEY_EXT_BASE + scan code).
constexpr ushort KEY_ALT_Q = 216;
constexpr ushort KEY_ALT_E = 218;
constexpr ushort KEY_ALT_T = 220;
constexpr ushort KEY_ALT_P = 225;
constexpr ushort KEY_ALT_D = 232;
constexpr ushort KEY_ALT_F = 233;
constexpr ushort KEY_ALT_M = 250;
constexpr ushort KEY_UP = KEY_EXT_BASE + SCAN_UP;
constexpr ushort KEY_LEFT = KEY_EXT_BASE + SCAN_LEFT;
constexpr ushort KEY_RIGHT = KEY_EXT_BASE + SCAN_RIGHT;
constexpr ushort KEY_DOWN = KEY_EXT_BASE + SCAN_DOWN;
constexpr ushort KEY_INSERT = 282;
constexpr ushort KEY_DELETE = 283;

// Colour attributes the screens share: background * 16 + foreground.
constexpr ushort ATTR_RED = 4;          // red on black
constexpr ushort ATTR_YELLOW = 14;      // yellow on black: text rows, form texts
constexpr ushort ATTR_WHITE = 15;       // bright white on black: frame, strings, frets, bars
constexpr ushort ATTR_CHOSEN = 36;      // red on green: the chosen menu title or item
constexpr ushort ATTR_FORM = 79;        // bright white on red: a form's box
constexpr ushort ATTR_MENU = 112;       // black on grey: pull-down boxes and items
constexpr ushort ATTR_MENU_BAR = 113;   // blue on grey: the menu bar and the backdrop
constexpr ushort ATTR_NAME_TYPED = 116; // red on grey: a typed file-name character
constexpr ushort ATTR_NAME_BLANK = 119; // grey on grey: a file-name character rubbed out

// The mouse reports positions in its own units: 8 to a text cell, across
// and down.
constexpr int MOUSE_UNITS_PER_CELL = 8;

// Keys of the keyboard-only editing and of undo (control bytes, PC scan
// codes, and two free codes for Shift with Left and Right, which the PC
// keyboard does not tell apart). Ctrl+F is bound to nothing on purpose.
constexpr ushort KEY_CTRL_F = 6;
constexpr ushort KEY_TAB = 9;
constexpr ushort KEY_CTRL_Y = 25;
constexpr ushort KEY_CTRL_Z = 26;
constexpr ushort KEY_SHIFT_TAB = 215;
constexpr ushort KEY_ALT_X = 245;
constexpr ushort KEY_ALT_C = 246;
constexpr ushort KEY_ALT_V = 247;
constexpr ushort KEY_F1 = 259;
constexpr ushort KEY_F2 = 260;
constexpr ushort KEY_F3 = 261;
constexpr ushort KEY_F5 = 263;
constexpr ushort KEY_F6 = 264;
constexpr ushort KEY_HOME = 271;
constexpr ushort KEY_PGUP = 273;
constexpr ushort KEY_END = 279;
constexpr ushort KEY_PGDN = 281;
constexpr ushort KEY_CTRL_END = 317;
constexpr ushort KEY_CTRL_HOME = 319;
// Next and previous track.
constexpr ushort KEY_CTRL_PGDN = 318;
constexpr ushort KEY_CTRL_PGUP = 332;
constexpr ushort KEY_ALT_UP = 352;
constexpr ushort KEY_ALT_DOWN = 360;
constexpr int SCAN_SHIFT_LEFT = 180;
constexpr int SCAN_SHIFT_RIGHT = 181;
constexpr ushort KEY_SHIFT_LEFT = KEY_EXT_BASE + SCAN_SHIFT_LEFT;
constexpr ushort KEY_SHIFT_RIGHT = KEY_EXT_BASE + SCAN_SHIFT_RIGHT;

// The whole visible state of the console. One instance, `screen`.
struct ScreenModel {
    uint8_t ch[MAX_SCREEN_ROWS][MAX_SCREEN_COLS];
    uint8_t attr[MAX_SCREEN_ROWS][MAX_SCREEN_COLS];
    int rows;                     // rows in use: SCREEN_ROWS, or more in a taller window
    int cols;                     // columns in use: SCREEN_COLS, or more in a wider window
    int cur_col, cur_row;         // text cursor position
    int cursor_start, cursor_end; // cursor shape in scan lines; start >= 16 hides it
    int mouse_counter;            // pointer visible exactly when 0
    int video_mode;               // 3 text, 19 graphics
    // One bit per text row written since the terminal last drew it, so an
    // unchanged screen costs nothing to present. Everything that writes ch
    // or attr sets its rows' bits.
    RowSet dirty_rows;
    uint8_t fb[FB_WIDTH * FB_HEIGHT];
    uint8_t dac[256][3]; // six-bit colour registers
};

extern ScreenModel screen;
// The rows of the page in use, all set.
RowSet all_rows();
// The rows the window would give the page (SCREEN_ROWS up to
// MAX_SCREEN_ROWS), as the backend last saw it. The editor takes them up at
// a moment of its choosing (console_set_rows): a dialog open over the page
// keeps the page it was drawn on.
int console_window_rows();
void console_set_window_rows(int rows);
// The same for the columns: the width the window gives the page,
// SCREEN_COLS and whole steps of PAGE_COL_STEP beyond, up to MAX_SCREEN_COLS.
int console_window_cols();
void console_set_window_cols(int cols);
// Gives the screen `rows` rows, blank; the page must be drawn again.
void console_set_rows(int rows);
// Gives the screen `cols` columns (whole steps, as console_window_cols) and
// `rows` rows, blank; the page must be drawn again.
void console_set_size(int cols, int rows);
// A row of the page's bottom border counted as on a page of SCREEN_ROWS
// rows (22 the file name's row, 23 the border): where it is on this page.
int bottom_row(int row_of_25);
// Puts back a copy of the screen taken earlier (a page drawn over it), to be
// drawn again whole.
void restore_screen(const ScreenModel &saved);
// Recolours one cell, leaving its character.
void set_cell_attr(int col, int row, uint8_t attribute);

bool cursor_visible();

// --- Operations of the console header -------------------------------------
void SetVideoMode(ushort mode);
void SetCursorPos(ushort col, ushort row, ushort page);
void SetCursorShape(ushort start, ushort end);
ushort GetCursorRow(ushort page);
ushort GetCursorCol(ushort page);
ushort GetCursorAttribute(ushort page);
ushort GetCursorCharacter(ushort page);
void WriteCharAtt(ushort character, ushort attribute, ushort number, ushort page);
void WriteStringAtt(const char *string, ushort color, ushort page);
void ScrollBox(ushort row_begin, ushort row_end, ushort col_begin, ushort col_end, ushort color);
void BoxandBorder(ushort x_s, ushort x_f, ushort y_s, ushort y_f, ushort color, ushort page);
void BlankCol(ushort col, ushort row_s, ushort row_f, ushort color);
// On a terminal, CheckKey with nothing queued waits for a key or a press:
// every loop that polls it has nothing else to do meanwhile, and an idle
// program must not wake up. Code that keeps working between polls waits
// with wait_for_input, which has a timeout.
ushort CheckKey();
ushort GetKey();
void MakeMouse();
void HideMouse();
ushort MousePos(ushort button, ushort *row, ushort *col);
// Where the pointer was last moved with the left button held, in mouse
// units, once per move: 1 when it moved since the last question.
ushort MouseDrag(ushort *row, ushort *col);
[[noreturn]] void Kill();
// Ends the program with a status (fatal errors use a non-zero one).
[[noreturn]] void KillWith(int status);

// Set a block of colour registers (six-bit values, three per register).
void SetPalette(int first, int count, const uint8_t *rgb);

// Teletype output at the text cursor: each character keeps the cell's
// attribute, wraps after the screen's last column, '\n' starts the next row. This is where
// the program's messages go; nothing reaches the process's stdout.
int con_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void con_puts(const char *text);

// Raw console input, one byte: waits until one is there.
ushort ReadConsoleByte();
// Waits at most `ms` milliseconds for a key byte or a mouse press, showing
// the screen meanwhile; true when one is waiting.
bool wait_for_input(int ms);

// A message meant for the user after the terminal is handed back (a fatal
// error). The terminal backend prints it on the restored terminal.
void SetExitMessage(const char *text);
const char *ExitMessage();

// --- Input queues, filled by the backends ----------------------------------
void console_push_byte(uint8_t b);
void console_push_bytes(const uint8_t *b, int n);
// A left-button press at a screen cell: counted, position kept.
void console_push_click(int col, int row);
// The pointer moved to a screen cell with the left button held.
void console_push_drag(int col, int row);
bool console_input_pending();
// Shows the screen as it is and forgets every key, press and paste that
// came before: none of them was typed at what the screen now shows.
void console_drop_typeahead();
bool console_click_pending();
void console_reset(); // screen, cursor, queues and counters as at power-on
