// The headless backend: a script of keys and clicks as input, the screen in memory.
#include "console/headless.h"

#include "console/asm.h"
#include "console/cp437.h"
#include "console/paste.h"
#include "console/term_input.h"
#include "console/term_render.h"

// Codes from KEY_EXT_BASE up become two bytes in one item, 0 and then the scan code: KEY_EXT_BASE
// + 59 gives {0, 59}. Both reach the console in one push, so a key is never half queued.
Script &Script::key(int code) {
    ScriptItem it;
    if (code >= KEY_EXT_BASE)
        it.bytes = {0, (uint8_t)(code - KEY_EXT_BASE)};
    else
        it.bytes = {(uint8_t)code};
    items.push_back(it);
    return *this;
}

Script &Script::keys(const std::string &text) {
    for (unsigned char c : text) key(c);
    return *this;
}

// All of `raw` is one item, so a single step of pump queues it whole, without the decoder.
Script &Script::bytes(const std::vector<uint8_t> &raw) {
    ScriptItem it;
    it.bytes = raw;
    items.push_back(it);
    return *this;
}

Script &Script::click(int col, int row) {
    ScriptItem it;
    it.click = true;
    it.col = col;
    it.row = row;
    items.push_back(it);
    return *this;
}

Script &Script::drag(int col, int row) {
    click(col, row);
    // click() has just appended the item, so back() is the one to mark.
    items.back().drag = true;
    return *this;
}

Script &Script::repeat(int code, int times) {
    for (int i = 0; i < times; i++) key(code);
    return *this;
}

// `rows` must not be 0: pump knows a resize by its nonzero window_rows.
Script &Script::resize(int rows) {
    ScriptItem it;
    it.window_rows = rows;
    items.push_back(it);
    return *this;
}

Script &Script::resize(int cols, int rows) {
    resize(rows);
    items.back().window_cols = cols;
    return *this;
}

Script &Script::terminal(const std::string &raw) {
    ScriptItem it;
    it.bytes.assign(raw.begin(), raw.end());
    it.terminal = true;
    items.push_back(it);
    return *this;
}

Script &Script::paste(const std::string &text) {
    std::string raw = "\x1b[200~";
    raw += text;
    raw += "\x1b[201~";
    return terminal(raw);
}

std::vector<std::string> &headless_clipboard() {
    // One list for the whole process, shared by every HeadlessBackend, so it outlives each run
    // until a caller clears it.
    static std::vector<std::string> sent;
    return sent;
}

void HeadlessBackend::clipboard(const std::string &text) {
    if (text.size() <= OSC52_MAX_TEXT) headless_clipboard().push_back(osc52_sequence(text));
}

// Terminal bytes as the terminal backend delivers them; the clock is the
// decoder's own, moved past any wait so nothing stays pending.
void HeadlessBackend::decode(const std::vector<uint8_t> &raw) {
    // A fresh decoder for each item: an escape sequence has to be complete within one terminal()
    // call, as no state carries over to the next.
    InputDecoder decoder;
    decoder.feed(raw.data(), raw.size(), 0);
    decoder.timeout(InputDecoder::PASTE_WAIT_MS + InputDecoder::ESC_WAIT_MS);
    for (TermEvent &e : decoder.take()) {
        // A drag event has `click` set too, so it is tested before the plain click.
        if (e.paste)
            console_push_paste(std::move(e.text), e.cut);
        else if (e.click && e.drag)
            console_push_drag(e.col, e.row);
        else if (e.click)
            console_push_click(e.col, e.row);
        else
            console_push_bytes(e.bytes.data(), (int)e.bytes.size());
    }
}

// Without `block` at most one script item is played. With it, items are played until
// console_input_pending() holds, a resize comes up or the script is empty.
void HeadlessBackend::pump(bool block) {
    presents_++;
    // A press still waiting to be asked for is input the program has yet to
    // see: let it ask before ending the run.
    if (!block && console_click_pending()) return;
    while (true) {
        if (script_.items.empty()) {
            // Bytes queued earlier are still the program's to read; the run ends only once they
            // are used up.
            if (console_input_pending()) return;
            if (!block && console_click_pending()) return;
            throw ProgramExit{0, true};
        }
        // Copied, because pop_front destroys the element.
        ScriptItem it = script_.items.front();
        script_.items.pop_front();
        if (it.window_rows) {
            // As a terminal's resize does: the waiting program wakes once.
            console_set_window_rows(it.window_rows);
            if (it.window_cols) console_set_window_cols(it.window_cols);
            return;
        }
        if (it.click && it.drag)
            console_push_drag(it.col, it.row);
        else if (it.click)
            console_push_click(it.col, it.row);
        else if (it.terminal)
            decode(it.bytes);
        else
            console_push_bytes(it.bytes.data(), (int)it.bytes.size());
        if (!block || console_input_pending()) return;
    }
}

void HeadlessBackend::finish(int status) {
    // Thrown so that the caller gets control back; script_ran_out is false, which tells this end
    // from pump's.
    throw ProgramExit{status, false};
}

std::string screen_text(int col, int row, int n) {
    std::string s;
    // Cells past the right edge are left out: on 80 columns, col 78 with n 5 gives two cells.
    // `row` is not checked.
    for (int c = col; c < col + n && c < screen.cols; c++) s += cp437_utf8(screen.ch[row][c]);
    return s;
}

std::string screen_text(int row) {
    return screen_text(0, row, screen.cols);
}
uint8_t screen_char(int col, int row) {
    return screen.ch[row][col];
}
uint8_t screen_attr(int col, int row) {
    return screen.attr[row][col];
}
