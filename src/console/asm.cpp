// The console operations on the in-memory screen model, and its input queues.
#include "console/asm.h"

#include "console/backend.h"
#include "console/paste.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

// Keeps the console as an in-memory page of characters and attributes, and queues the input that
// arrives for it. Drawing calls change the cells and set the touched rows' dirty bits, which tell
// the terminal what to redraw. Input runs the other way: bytes, presses and drags are pushed into
// the queues, and the reading calls take them out, pumping the current backend when no key is
// queued. The window's size is stored apart from the page's, so a resize alters no cell until the
// page is given a new size.
ScreenModel screen = [] {
    ScreenModel s{};
    s.rows = SCREEN_ROWS;
    s.cols = SCREEN_COLS;
    return s;
}();

namespace {

// Raw stream: a plain key is one non-zero byte, an extended key is a 0 followed by its scan code,
// so the two bytes must be queued together and in that order.
std::deque<uint8_t> key_bytes;
int click_count = 0;
int click_x = 0, click_y = 0; // mouse units of the last press
bool drag_moved = false;
int drag_x = 0, drag_y = 0; // mouse units of the last move with the button held
std::string exit_message;
int window_rows = SCREEN_ROWS;
int window_cols = SCREEN_COLS;

// Both ends are inclusive and clamped to the page, because a bit set past the rows in use would
// name a row that is not shown. A reversed range marks nothing.
void mark_rows(int first, int last) {
    if (first < 0) first = 0;
    if (last >= screen.rows) last = screen.rows - 1;
    for (int r = first; r <= last; r++) screen.dirty_rows.set((size_t)r);
}

void clear_text(uint8_t attribute) {
    screen.dirty_rows = all_rows();
    for (int r = 0; r < screen.rows; r++)
        for (int c = 0; c < screen.cols; c++) {
            screen.ch[r][c] = ' ';
            screen.attr[r][c] = attribute;
        }
}

bool on_screen(int col, int row) {
    return col >= 0 && col < screen.cols && row >= 0 && row < screen.rows;
}

// Teletype scroll at the bottom of the screen, as the video firmware does.
void scroll_up_one() {
    int last = screen.rows - 1;
    // Rows are stored MAX_SCREEN_COLS apart whatever the page's width, so whole stored rows are
    // moved; memmove because source and target overlap.
    memmove(screen.ch[0], screen.ch[1], sizeof screen.ch[0] * (size_t)last);
    memmove(screen.attr[0], screen.attr[1], sizeof screen.attr[0] * (size_t)last);
    for (int c = 0; c < screen.cols; c++) {
        screen.ch[last][c] = ' ';
        screen.attr[last][c] = 7;
    }
    screen.dirty_rows = all_rows();
}

void next_row() {
    screen.cur_col = 0;
    if (screen.cur_row < screen.rows - 1)
        screen.cur_row++;
    else
        scroll_up_one();
}

void teletype(uint8_t c) {
    switch (c) {
    case '\n':
        next_row();
        return;
    case '\r':
        screen.cur_col = 0;
        return;
    case '\a':
        return;
    case '\b':
        if (screen.cur_col > 0) screen.cur_col--;
        return;
    default:
        break;
    }
    if (on_screen(screen.cur_col, screen.cur_row)) {
        screen.ch[screen.cur_row][screen.cur_col] = c;
        mark_rows(screen.cur_row, screen.cur_row);
    }
    // The wrap comes as soon as the last column is filled, so a character put in the bottom right
    // cell scrolls the page at once.
    if (++screen.cur_col >= screen.cols) next_row();
}

void pump(bool block) {
    if (Backend *b = current_backend()) b->pump(block);
}

// -1 means empty, which keeps it distinct from the 0 byte that opens an extended key.
int pop_byte() {
    if (key_bytes.empty()) return -1;
    int b = key_bytes.front();
    key_bytes.pop_front();
    return b;
}

// Loops because a pump may return with no key byte, for instance after a mouse press alone.
int wait_byte() {
    while (key_bytes.empty()) {
        pump(true);
        // Without a backend nothing can ever arrive: end rather than spin.
        if (key_bytes.empty() && !current_backend()) KillWith(0);
    }
    return pop_byte();
}

} // namespace

bool cursor_visible() {
    return screen.cursor_start < 16 && screen.cursor_start <= screen.cursor_end;
}

void console_reset() {
    // The size is set before clear_text, which blanks just the rows and columns in use.
    screen.rows = window_rows = SCREEN_ROWS;
    screen.cols = window_cols = SCREEN_COLS;
    clear_text(7);
    screen.cur_col = screen.cur_row = 0;
    screen.cursor_start = 13;
    screen.cursor_end = 14;
    // One below visible: the first MakeMouse brings the counter to 0 and shows the pointer.
    screen.mouse_counter = -1;
    screen.video_mode = 3;
    memset(screen.fb, 0, sizeof screen.fb);
    memset(screen.dac, 0, sizeof screen.dac);
    key_bytes.clear();
    console_forget_pastes();
    click_count = 0;
    click_x = click_y = 0;
    drag_moved = false;
    drag_x = drag_y = 0;
    exit_message.clear();
}

void SetVideoMode(ushort mode) {
    screen.video_mode = mode;
    clear_text(7);
    screen.cur_col = screen.cur_row = 0;
    if (mode == 19) memset(screen.fb, 0, sizeof screen.fb);
}

// The position is stored unchecked and may lie off the page; the calls that read or write at the
// cursor test it themselves.
void SetCursorPos(ushort col, ushort row, ushort) {
    screen.cur_col = col;
    screen.cur_row = row;
}

void SetCursorShape(ushort start, ushort end) {
    screen.cursor_start = start;
    screen.cursor_end = end;
}

ushort GetCursorRow(ushort) {
    return screen.cur_row;
}
ushort GetCursorCol(ushort) {
    return screen.cur_col;
}

ushort GetCursorAttribute(ushort) {
    if (!on_screen(screen.cur_col, screen.cur_row)) return 0;
    return screen.attr[screen.cur_row][screen.cur_col];
}

ushort GetCursorCharacter(ushort) {
    if (!on_screen(screen.cur_col, screen.cur_row)) return 0;
    return screen.ch[screen.cur_row][screen.cur_col];
}

// Cells are counted in one run across the page. At 80 columns, with the cursor at column 78 of row
// 2 and number 4, pos goes from 238 to 241: columns 78 and 79 of row 2, then 0 and 1 of row 3, and
// rows 2 to 3 are marked. The run stops at the end of the page without scrolling.
void WriteCharAtt(ushort character, ushort attribute, ushort number, ushort) {
    // Like the firmware: runs on across rows from the cursor, cursor stays.
    const int cols = screen.cols;
    int pos = screen.cur_row * cols + screen.cur_col;
    // A column past the width would otherwise count as a cell of the next row.
    if (screen.cur_col >= cols || screen.cur_row >= screen.rows) return;
    int first = pos;
    for (int i = 0; i < number && pos < screen.rows * cols; i++, pos++) {
        screen.ch[pos / cols][pos % cols] = (uint8_t)character;
        screen.attr[pos / cols][pos % cols] = (uint8_t)attribute;
    }
    if (pos > first) mark_rows(first / cols, (pos - 1) / cols);
}

// Moves the cursor along, unlike WriteCharAtt. Past the last column each write is refused, so a
// long string is cut at the edge instead of wrapping, and control characters are stored as cells.
void WriteStringAtt(const char *string, ushort color, ushort page) {
    for (const char *p = string; *p; p++) {
        WriteCharAtt((uint8_t)*p, color, 1, page);
        SetCursorPos(GetCursorCol(page) + 1, GetCursorRow(page), page);
    }
}

void ScrollBox(ushort row_begin, ushort row_end, ushort col_begin, ushort col_end, ushort color) {
    // Reversed or off-page columns write no cell, so no row is marked for them.
    if (col_begin <= col_end && col_begin < screen.cols) mark_rows(row_begin, row_end);
    for (int r = row_begin; r <= row_end && r < screen.rows; r++)
        for (int c = col_begin; c <= col_end && c < screen.cols; c++) {
            screen.ch[r][c] = ' ';
            screen.attr[r][c] = (uint8_t)color;
        }
}

// Draws the double-line frame in code page 437 characters over a blanked box, both corners
// included. With x_s 10 and x_f 14 the horizontal run is 3 cells, columns 11 to 13. The cursor is
// left on the bottom right corner.
void BoxandBorder(ushort x_s, ushort x_f, ushort y_s, ushort y_f, ushort color, ushort page) {
    ScrollBox(y_s, y_f, x_s, x_f, color);
    SetCursorPos(x_s, y_s, page);
    WriteCharAtt(201, color, 1, page);
    SetCursorPos(x_s + 1, y_s, page);
    WriteCharAtt(205, color, x_f - x_s - 1, page);
    SetCursorPos(x_f, y_s, page);
    WriteCharAtt(187, color, 1, page);
    for (int r = y_s + 1; r < y_f; r++) {
        SetCursorPos(x_s, r, page);
        WriteCharAtt(186, color, 1, page);
        SetCursorPos(x_f, r, page);
        WriteCharAtt(186, color, 1, page);
    }
    SetCursorPos(x_s, y_f, page);
    WriteCharAtt(200, color, 1, page);
    SetCursorPos(x_s + 1, y_f, page);
    WriteCharAtt(205, color, x_f - x_s - 1, page);
    SetCursorPos(x_f, y_f, page);
    WriteCharAtt(188, color, 1, page);
}

void BlankCol(ushort col, ushort row_s, ushort row_f, ushort color) {
    // A row_f of 65535 wraps the limit to 0, so nothing is blanked.
    for (ushort r = row_s; r < (ushort)(row_f + 1); r++) { // 16-bit, as the firmware counts
        SetCursorPos(col, r, 0);
        WriteCharAtt(' ', color, 1, 0);
    }
}

ushort CheckKey() {
    if (key_bytes.empty()) pump(false);
    int b = pop_byte();
    if (b < 0) return 0;
    if (b != 0) return (ushort)b;
    int scan = pop_byte(); // an extended key's scan code is already waiting
    // Bytes 0 and 72 give 272, which is KEY_UP.
    return scan > 0 ? (ushort)(KEY_EXT_BASE + scan) : 0;
}

ushort GetKey() {
    int b = wait_byte();
    if (b != 0) return (ushort)b;
    return (ushort)(KEY_EXT_BASE + wait_byte());
}

ushort ReadConsoleByte() {
    return (ushort)wait_byte();
}

// A drag alone does not count as input here.
bool wait_for_input(int ms) {
    if (!key_bytes.empty() || click_count > 0) return true;
    if (Backend *b = current_backend())
        b->pump_for(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !key_bytes.empty() || click_count > 0;
}

// The counter stops at 0, so hides nest: after two HideMouse calls, two MakeMouse calls are needed
// to show the pointer again.
void MakeMouse() {
    if (screen.mouse_counter < 0) screen.mouse_counter++;
}

void HideMouse() {
    screen.mouse_counter--;
}

ushort MousePos(ushort button, ushort *row, ushort *col) {
    if (button != 0 || click_count == 0) return 0;
    // Presses since the last question collapse into one, at the latest position. When 0 is
    // returned, row and col are left untouched.
    click_count = 0;
    *row = (ushort)click_y;
    *col = (ushort)click_x;
    return 1;
}

ushort MouseDrag(ushort *row, ushort *col) {
    if (!drag_moved) return 0;
    drag_moved = false;
    *row = (ushort)drag_y;
    *col = (ushort)drag_x;
    return 1;
}

void SetPalette(int first, int count, const uint8_t *rgb) {
    // The mask keeps each value within six bits, and registers past 255 are ignored.
    for (int i = 0; i < count && first + i < 256; i++)
        for (int k = 0; k < 3; k++) screen.dac[first + i][k] = rgb[3 * i + k] & 63;
}

int con_printf(const char *fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    // Longer text is cut to 1023 characters, while the returned n is the full length it would have
    // had.
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    con_puts(buf);
    return n;
}

void con_puts(const char *text) {
    for (const char *p = text; *p; p++) teletype((uint8_t)*p);
}

void SetExitMessage(const char *text) {
    exit_message = text;
}
const char *ExitMessage() {
    return exit_message.c_str();
}

void Kill() {
    KillWith(0);
}

// The screen is back in blank text mode before the backend finishes. The exit is an exception, so
// destructors run on the way up and a catch-all handler in between would stop it.
void KillWith(int status) {
    HideMouse();
    SetVideoMode(3);
    if (Backend *b = current_backend()) b->finish(status);
    throw ProgramExit{status, false};
}

void console_push_byte(uint8_t b) {
    key_bytes.push_back(b);
}

void console_push_bytes(const uint8_t *b, int n) {
    for (int i = 0; i < n; i++) key_bytes.push_back(b[i]);
}

void console_push_click(int col, int row) {
    click_count++;
    click_x = col * MOUSE_UNITS_PER_CELL;
    click_y = row * MOUSE_UNITS_PER_CELL;
}

void console_push_drag(int col, int row) {
    drag_moved = true;
    drag_x = col * MOUSE_UNITS_PER_CELL;
    drag_y = row * MOUSE_UNITS_PER_CELL;
}

bool console_input_pending() {
    return !key_bytes.empty();
}

void console_drop_typeahead() {
    // Dropped before the page goes out: a key typed once it shows is kept.
    if (Backend *b = current_backend()) {
        b->drop_input();
        b->present();
    }
    key_bytes.clear();
    click_count = 0;
    drag_moved = false;
    console_forget_pastes();
}
bool console_click_pending() {
    return click_count > 0;
}

static Backend *the_backend = nullptr;
void set_backend(Backend *b) {
    the_backend = b;
}
Backend *current_backend() {
    return the_backend;
}

// The whole model is copied, so the cursor, page size, pointer counter and colours return with the
// cells.
void restore_screen(const ScreenModel &saved) {
    screen = saved;
    screen.dirty_rows = all_rows(); // the terminal still shows what covered it
}

RowSet all_rows() {
    RowSet rows;
    for (int r = 0; r < screen.rows; r++) rows.set((size_t)r);
    return rows;
}

int console_window_rows() {
    return window_rows;
}

void console_set_window_rows(int rows) {
    window_rows = rows < SCREEN_ROWS       ? SCREEN_ROWS
                  : rows > MAX_SCREEN_ROWS ? MAX_SCREEN_ROWS
                                           : rows;
}

namespace {

int page_cols_for(int cols) {
    if (cols <= SCREEN_COLS) return SCREEN_COLS;
    if (cols >= MAX_SCREEN_COLS) return MAX_SCREEN_COLS;
    // Rounds down to a whole step: 100 columns give 80 + 20 / 3 * 3 = 98.
    return SCREEN_COLS + (cols - SCREEN_COLS) / PAGE_COL_STEP * PAGE_COL_STEP;
}

} // namespace

int console_window_cols() {
    return window_cols;
}

void console_set_window_cols(int cols) {
    window_cols = page_cols_for(cols);
}

void console_set_rows(int rows) {
    console_set_size(screen.cols, rows);
}

void console_set_size(int cols, int rows) {
    screen.cols = page_cols_for(cols);
    screen.rows = rows < SCREEN_ROWS       ? SCREEN_ROWS
                  : rows > MAX_SCREEN_ROWS ? MAX_SCREEN_ROWS
                                           : rows;
    // Cleared after the new size is set, so that newly gained rows and columns are blanked too;
    // the cursor is then pulled inside the page.
    clear_text(7);
    if (screen.cur_row >= screen.rows) screen.cur_row = screen.rows - 1;
    if (screen.cur_col >= screen.cols) screen.cur_col = screen.cols - 1;
}

int bottom_row(int row_of_25) {
    // On a page of 40 rows, row 23 becomes 38.
    return row_of_25 + screen.rows - SCREEN_ROWS;
}

void set_cell_attr(int col, int row, uint8_t attribute) {
    if (!on_screen(col, row)) return;
    screen.attr[row][col] = attribute;
    mark_rows(row, row);
}
