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
};

class InputDecoder {
  public:
    // How long an Esc waits for the rest of a sequence before it counts as
    // the Esc key on its own.
    static constexpr int64_t ESC_WAIT_MS = 25;

    explicit InputDecoder(bool utf8 = true) : utf8_(utf8) {}

    void feed(const uint8_t *data, size_t n, int64_t now_ms);
    void feed(const std::string &bytes, int64_t now_ms) {
        feed(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), now_ms);
    }
    // Settles an incomplete sequence whose wait is over.
    void timeout(int64_t now_ms);
    // When timeout() has work to do; -1 when nothing is waiting.
    int64_t deadline() const { return pending_.empty() ? -1 : deadline_; }
    bool waiting() const { return !pending_.empty(); }

    // The keys and presses decoded so far, oldest first; clears them.
    std::vector<TermEvent> take();

  private:
    size_t decode_one(const uint8_t *p, size_t n, bool flush);
    size_t decode_escape(const uint8_t *p, size_t n, bool flush);
    size_t decode_csi(const uint8_t *p, size_t n, bool flush);
    size_t decode_utf8(const uint8_t *p, size_t n, bool flush, bool emit);
    void csi_final(uint8_t prefix, const std::vector<int> &params, uint8_t final);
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
};

// The PC scan code of Alt with a letter (either case), a digit, '-' or '=';
// 0 when the PC keyboard has none.
int alt_scan_code(int c);
