// Turns the bytes a terminal sends into the DOS key stream (a character
// byte, or 0 then a PC scan code) and left-button presses. Pure: time comes
// in from the caller, so a lone Esc and a split sequence can be told apart
// by a test as by the real clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TermEvent {
    bool click = false;
    bool drag = false;          // with click: moved with the left button held
    int col = 0, row = 0;       // click: terminal cell, 0-based
    std::vector<uint8_t> bytes; // key: one byte, or 0 + scan code
    // A bracketed paste: its text, always UTF-8 (a Latin-1 terminal's bytes
    // are converted), never keys. `cut`: it was longer than PASTE_MAX and
    // only the first PASTE_MAX bytes are kept.
    bool paste = false;
    bool cut = false;
    std::string text;
    // A reply to a mode query (DECRQM: CSI ? mode ; value $ y): the mode
    // and the terminal's answer (0 not known, 1 set, 2 reset, 3 and 4
    // permanently set and reset).
    bool report = false;
    int mode = 0, mode_value = 0;
};

class InputDecoder {
  public:
    // How long an Esc waits for the rest of a sequence before it counts as
    // the Esc key on its own.
    static constexpr int64_t ESC_WAIT_MS = 25;
    // A paste whose end marker has not come for this long ends as it stands
    // (the terminal lost it, or the paste was cut off): what follows is keys
    // again. A terminal sends a paste in one burst, so a pause this long
    // within one is not expected.
    static constexpr int64_t PASTE_WAIT_MS = 1000;
    // The most of a paste kept: a web tab of the longest song is about as
    // long. The rest is read and dropped up to the end marker, never typed.
    static constexpr size_t PASTE_MAX = 4u << 20;

    explicit InputDecoder(bool utf8 = true) : utf8_(utf8) {}

    void feed(const uint8_t *data, size_t n, int64_t now_ms);
    void feed(const std::string &bytes, int64_t now_ms) {
        feed(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), now_ms);
    }
    // Settles an incomplete sequence whose wait is over.
    void timeout(int64_t now_ms);
    // When timeout() has work to do; -1 when nothing is waiting.
    int64_t deadline() const { return waiting() ? deadline_ : -1; }
    bool waiting() const { return !pending_.empty() || in_paste_; }

    // The keys and presses decoded so far, oldest first; clears them.
    std::vector<TermEvent> take();

  private:
    size_t decode_one(const uint8_t *p, size_t n, bool flush);
    size_t decode_escape(const uint8_t *p, size_t n, bool flush);
    size_t decode_csi(const uint8_t *p, size_t n, bool flush);
    size_t decode_utf8(const uint8_t *p, size_t n, bool flush, bool emit);
    size_t decode_paste(const uint8_t *p, size_t n, bool flush);
    void paste_bytes(const uint8_t *p, size_t n);
    void end_paste();
    void csi_final(uint8_t prefix, const std::vector<int> &params, uint8_t intermediate,
                   uint8_t final);
    void other_key(int code, int mod);
    void ss3(uint8_t c);
    void parse(bool flush);

    void key(uint8_t b);
    void ext(uint8_t scan);
    void alt(int c);
    void character(char32_t cp);
    void glyph(int code);
    void click(int col, int row, bool drag = false);

    bool utf8_;
    std::string pending_;
    int64_t deadline_ = -1;
    std::vector<TermEvent> out_;
    bool in_paste_ = false;
    TermEvent paste_;
};

// The code page 437 codes a pasted text types on a text row: each character
// as typing it gives (the same glyph rule: none from KEY_EXT_BASE on), a
// tab or a line break (CR, LF or CR LF) one blank, other control
// characters nothing. At most `limit` codes; the text is read only as far
// as they go.
std::string paste_glyphs(const std::string &utf8, size_t limit);

// The PC scan code of Alt with a letter (either case), a digit, '-' or '=';
// 0 when the PC keyboard has none.
int alt_scan_code(int c);
