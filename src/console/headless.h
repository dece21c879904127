// The headless backend: input comes from a script of keys, raw bytes and
// clicks; the screen is only kept in memory. When the script runs out while
// the program waits for input, the run ends (ProgramExit with
// script_ran_out), so a test can never hang.
#pragma once

#include "console/backend.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct ScriptItem {
    std::vector<uint8_t> bytes; // one key's bytes (or raw bytes)
    bool click = false;
    bool drag = false; // with click: a move with the left button held
    int col = 0, row = 0;
    int window_rows = 0;   // a resize of the window to this many rows
    int window_cols = 0;   // and columns (0: as wide as it was)
    bool terminal = false; // bytes as a terminal sends them, through the decoder
};

class Script {
  public:
    Script &key(int code);                 // key code: < 200 one byte, else 0 + scan
    Script &keys(const std::string &text); // each character one key
    Script &bytes(const std::vector<uint8_t> &raw);
    Script &click(int col, int row);
    Script &drag(int col, int row); // the pointer moved there, button held
    Script &repeat(int code, int times);
    Script &resize(int rows);           // the window is now `rows` rows tall
    Script &resize(int cols, int rows); // `cols` wide and `rows` tall
    // `text` pasted: the bracketed-paste bytes a terminal sends, read by the
    // terminal's decoder.
    Script &paste(const std::string &text);
    // Bytes as a terminal sends them (escape sequences), through the decoder;
    // the run lets the decoder's wait run out after them.
    Script &terminal(const std::string &raw);
    std::deque<ScriptItem> items;
};

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(Script s) : script_(std::move(s)) {}
    void pump(bool block) override;
    [[noreturn]] void finish(int status) override;
    bool script_done() const { return script_.items.empty(); }
    int presents() const { return presents_; }
    void clipboard(const std::string &text) override;

  private:
    void decode(const std::vector<uint8_t> &raw);
    Script script_;
    int presents_ = 0;
};

// What headless runs sent to the system clipboard: each OSC 52 sequence as
// the terminal backend writes it, oldest first. Tests clear it.
std::vector<std::string> &headless_clipboard();

// Screen read-back for assertions.
std::string screen_text(int row);                 // UTF-8 text of a row
std::string screen_text(int col, int row, int n); // n cells from (col, row)
uint8_t screen_char(int col, int row);
uint8_t screen_attr(int col, int row);
