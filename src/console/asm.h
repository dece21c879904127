// The console: an 80x25 text screen of code-page-437 cells, the text cursor,
// the key byte stream and the mouse, as the rest of the program sees them.
// Everything here works on the in-memory screen model; a backend (terminal or
// headless) shows that model and feeds the input queues.
#pragma once

#include <cstdint>

typedef unsigned short ushort;

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int KEY_EXT_BASE = 200;

constexpr int FB_WIDTH = 320;
constexpr int FB_HEIGHT = 200;

// Key codes the program binds (KEY_EXT_BASE + scan code).
constexpr ushort KEY_ALT_Q = 216;
constexpr ushort KEY_ALT_T = 220;
constexpr ushort KEY_ALT_P = 225;
constexpr ushort KEY_ALT_D = 232;
constexpr ushort KEY_ALT_F = 233;
constexpr ushort KEY_ALT_M = 250;
constexpr ushort KEY_UP = 272;
constexpr ushort KEY_LEFT = 275;
constexpr ushort KEY_RIGHT = 277;
constexpr ushort KEY_DOWN = 280;
constexpr ushort KEY_DELETE = 283;

// The whole visible state of the console. One instance, `screen`.
struct ScreenModel {
    uint8_t ch[SCREEN_ROWS][SCREEN_COLS];
    uint8_t attr[SCREEN_ROWS][SCREEN_COLS];
    int cur_col, cur_row;       // text cursor position
    int cursor_start, cursor_end; // cursor shape in scan lines; start >= 16 hides it
    int mouse_counter;          // pointer visible exactly when 0
    int video_mode;             // 3 text, 19 graphics
    uint8_t fb[FB_WIDTH * FB_HEIGHT];
    uint8_t dac[256][3]; // six-bit colour registers
};

extern ScreenModel screen;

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
ushort CheckKey();
ushort GetKey();
void MakeMouse();
void HideMouse();
ushort MousePos(ushort button, ushort *row, ushort *col);
[[noreturn]] void Kill();
// Ends the program with a status (fatal errors use a non-zero one).
[[noreturn]] void KillWith(int status);

// Set a block of colour registers (six-bit values, three per register).
void SetPalette(int first, int count, const uint8_t *rgb);

// Teletype output at the text cursor: each character keeps the cell's
// attribute, wraps after column 79, '\n' starts the next row. This is where
// the program's messages go; nothing reaches the process's stdout.
int con_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void con_puts(const char *text);

// Raw console input, one byte: waits until one is there.
ushort ReadConsoleByte();
// Raw console input without waiting: -1 when nothing is waiting.
int PollConsoleByte();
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
bool console_input_pending();
bool console_click_pending();
void console_reset(); // screen, cursor, queues and counters as at power-on
