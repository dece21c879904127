// Decoding terminal input bytes into DOS key bytes and mouse presses.
#include "console/term_input.h"

#include "console/asm.h"
#include "console/cp437.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr uint8_t ESC = 0x1b;
// A sequence longer than this is not one a terminal sends for a key: give
// up on it rather than hold input back.
constexpr size_t MAX_SEQUENCE = 64;

// PC scan codes of the keys a terminal sends as sequences.
constexpr uint8_t SC_F1 = 59, SC_F2 = 60, SC_F3 = 61, SC_F4 = 62, SC_F5 = 63, SC_F6 = 64,
                  SC_F7 = 65, SC_F8 = 66, SC_F9 = 67, SC_F10 = 68, SC_F11 = 133, SC_F12 = 134;
constexpr uint8_t SC_HOME = 71, SC_UP = 72, SC_PGUP = 73, SC_LEFT = 75, SC_RIGHT = 77, SC_END = 79,
                  SC_DOWN = 80, SC_PGDN = 81, SC_INSERT = 82, SC_DELETE = 83, SC_BACKTAB = 15;
constexpr uint8_t SC_CTRL_END = 117, SC_CTRL_HOME = 119;
// The PC's own codes of Ctrl+PgDn, Ctrl+PgUp, Alt+Up and Alt+Down.
constexpr uint8_t SC_CTRL_PGDN = 118, SC_CTRL_PGUP = 132, SC_ALT_UP = 152, SC_ALT_DOWN = 160;
// Shift with Left and Right: no PC scan code of their own, the editor's pick.
constexpr uint8_t SC_SHIFT_LEFT = 180, SC_SHIFT_RIGHT = 181;

// The keys a modifier changes: Shift with Left or Right, Ctrl with Home,
// End, PgUp or PgDn, Alt with Up or Down. The rest still move as their
// plain key does.
uint8_t modified_scan(uint8_t scan, int mod) {
    int bits = mod > 1 ? mod - 1 : 0;
    bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
    if (shift && !alt && !ctrl) {
        if (scan == SC_LEFT) return SC_SHIFT_LEFT;
        if (scan == SC_RIGHT) return SC_SHIFT_RIGHT;
    }
    if (ctrl && !shift && !alt) {
        if (scan == SC_HOME) return SC_CTRL_HOME;
        if (scan == SC_END) return SC_CTRL_END;
        if (scan == SC_PGUP) return SC_CTRL_PGUP;
        if (scan == SC_PGDN) return SC_CTRL_PGDN;
    }
    if (alt && !shift && !ctrl) {
        if (scan == SC_UP) return SC_ALT_UP;
        if (scan == SC_DOWN) return SC_ALT_DOWN;
    }
    return scan;
}

// Final byte of CSI/SS3 cursor-key forms to scan code; 0 when not one.
uint8_t cursor_key_scan(uint8_t final) {
    switch (final) {
    case 'A':
        return SC_UP;
    case 'B':
        return SC_DOWN;
    case 'C':
        return SC_RIGHT;
    case 'D':
        return SC_LEFT;
    case 'H':
        return SC_HOME;
    case 'F':
        return SC_END;
    case 'P':
        return SC_F1;
    case 'Q':
        return SC_F2;
    case 'R':
        return SC_F3;
    case 'S':
        return SC_F4;
    default:
        return 0;
    }
}

// The number of a "CSI n ~" key to its scan code; 0 when not one.
uint8_t tilde_key_scan(int n) {
    switch (n) {
    case 1:
    case 7:
        return SC_HOME;
    case 2:
        return SC_INSERT;
    case 3:
        return SC_DELETE;
    case 4:
    case 8:
        return SC_END;
    case 5:
        return SC_PGUP;
    case 6:
        return SC_PGDN;
    case 11:
        return SC_F1;
    case 12:
        return SC_F2;
    case 13:
        return SC_F3;
    case 14:
        return SC_F4;
    case 15:
        return SC_F5;
    case 17:
        return SC_F6;
    case 18:
        return SC_F7;
    case 19:
        return SC_F8;
    case 20:
        return SC_F9;
    case 21:
        return SC_F10;
    case 23:
        return SC_F11;
    case 24:
        return SC_F12;
    default:
        return 0;
    }
}

bool is_letter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// What a terminal sends at the end of a bracketed paste.
constexpr std::string_view PASTE_END = "\x1b[201~";

// The UTF-8 character at p: its length, and cp, or U+FFFD for a byte that
// starts none (then the length is 1).
size_t utf8_char(const uint8_t *p, size_t n, char32_t &cp) {
    uint8_t b = p[0];
    size_t len = b < 0x80                 ? 1
                 : b >= 0xc2 && b <= 0xdf ? 2
                 : b >= 0xe0 && b <= 0xef ? 3
                 : b >= 0xf0 && b <= 0xf4 ? 4
                                          : 0;
    cp = 0xfffd;
    if (len == 0 || len > n) return 1;
    char32_t v = len == 1 ? b : b & (0x7f >> len);
    for (size_t k = 1; k < len; k++) {
        if ((p[k] & 0xc0) != 0x80) return 1;
        v = (v << 6) | (p[k] & 0x3f);
    }
    bool overlong = (len == 3 && v < 0x800) || (len == 4 && v < 0x10000);
    if (overlong || (v >= 0xd800 && v <= 0xdfff) || v > 0x10ffff) return 1;
    cp = v;
    return len;
}

} // namespace

std::string paste_glyphs(const std::string &utf8, size_t limit) {
    std::string out;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(utf8.data());
    size_t n = utf8.size(), at = 0;
    while (at < n && out.size() < limit) {
        char32_t cp;
        at += utf8_char(p + at, n - at, cp);
        if (cp == '\r' && at < n && p[at] == '\n') at++; // CR LF: one break
        if (cp == '\t' || cp == '\r' || cp == '\n') {
            out.push_back(' ');
            continue;
        }
        if (cp < 32 || cp == 0xfffd) continue;
        int code = cp == 127 ? 0 : cp437_from_unicode(cp);
        if (code >= 32 && code < KEY_EXT_BASE) out.push_back((char)code);
    }
    return out;
}

namespace {} // namespace

int alt_scan_code(int c) {
    // Scan codes of the letter keys in alphabetical order.
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return letters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return 0;
}

void InputDecoder::key(uint8_t b) {
    TermEvent e;
    e.bytes = {b};
    out_.push_back(e);
}

void InputDecoder::ext(uint8_t scan) {
    TermEvent e;
    e.bytes = {0, scan};
    out_.push_back(e);
}

void InputDecoder::alt(int c) {
    if (int scan = alt_scan_code(c)) ext((uint8_t)scan);
}

// A typed character: code page 437 has it or it is dropped. Byte 0 would
// start an extended key, so nothing may ever push it on its own.
void InputDecoder::character(char32_t cp) {
    switch (cp) {
    case 127:
    case 8:
        key(8);
        return;
    case 10:
    case 13:
        key(13);
        return;
    default:
        break;
    }
    if (cp == 0) return;
    if (cp < 32) {
        key((uint8_t)cp);
        return;
    }
    glyph(cp437_from_unicode(cp));
}

// A code page 437 glyph as a typed key. Codes from KEY_EXT_BASE on are the
// same numbers as the extended keys (225 is Alt+P, 250 Alt+M): typed or
// pasted, they must never act as commands, so they are dropped.
void InputDecoder::glyph(int code) {
    if (code > 0 && code < KEY_EXT_BASE) key((uint8_t)code);
}

void InputDecoder::click(int col, int row, bool drag) {
    if (col < 0 || row < 0) return; // a report of column or row 0 names no cell
    TermEvent e;
    e.click = true;
    e.drag = drag;
    e.col = col;
    e.row = row;
    out_.push_back(e);
}

std::vector<TermEvent> InputDecoder::take() {
    std::vector<TermEvent> r;
    r.swap(out_);
    return r;
}

void InputDecoder::feed(const uint8_t *data, size_t n, int64_t now_ms) {
    // An Esc that has waited long enough before these bytes came is a key.
    timeout(now_ms);
    pending_.append(reinterpret_cast<const char *>(data), n);
    parse(false);
    if (in_paste_)
        deadline_ = now_ms + PASTE_WAIT_MS; // counted from the last bytes of the paste
    else if (!pending_.empty())
        deadline_ = now_ms + ESC_WAIT_MS;
}

void InputDecoder::timeout(int64_t now_ms) {
    if (!waiting() || now_ms < deadline_) return;
    parse(true);
    if (in_paste_) end_paste(); // nothing more came: the paste is what it is
}

// Inside a paste: its bytes up to the end marker. A part of the marker at
// the end of what came waits for the rest; with `flush` the paste ends.
size_t InputDecoder::decode_paste(const uint8_t *p, size_t n, bool flush) {
    std::string_view data(reinterpret_cast<const char *>(p), n);
    size_t end = data.find(PASTE_END);
    if (end != std::string_view::npos) {
        paste_bytes(p, end);
        end_paste();
        return end + PASTE_END.size();
    }
    if (flush) {
        paste_bytes(p, n);
        end_paste();
        return n;
    }
    size_t keep = 0; // the longest tail that may start the marker
    for (size_t k = std::min(n, PASTE_END.size() - 1); k > 0; k--)
        if (data.substr(n - k) == PASTE_END.substr(0, k)) {
            keep = k;
            break;
        }
    paste_bytes(p, n - keep);
    return n - keep;
}

void InputDecoder::paste_bytes(const uint8_t *p, size_t n) {
    std::string &t = paste_.text;
    if (utf8_) {
        size_t room = t.size() < PASTE_MAX ? PASTE_MAX - t.size() : 0;
        if (n > room) paste_.cut = true;
        t.append(reinterpret_cast<const char *>(p), std::min(n, room));
        return;
    }
    for (size_t k = 0; k < n; k++) { // Latin-1: each byte is its own character
        if (t.size() + 2 > PASTE_MAX) {
            paste_.cut = true;
            return;
        }
        if (p[k] < 0x80) {
            t.push_back((char)p[k]);
        } else {
            t.push_back((char)(0xc0 | (p[k] >> 6)));
            t.push_back((char)(0x80 | (p[k] & 0x3f)));
        }
    }
}

void InputDecoder::end_paste() {
    in_paste_ = false;
    out_.push_back(std::move(paste_));
    paste_ = TermEvent{};
}

void InputDecoder::parse(bool flush) {
    size_t at = 0;
    while (at < pending_.size()) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(pending_.data()) + at;
        size_t n = pending_.size() - at;
        size_t used = in_paste_ ? decode_paste(p, n, flush) : decode_one(p, n, flush);
        if (used == 0) break;
        at += used;
    }
    pending_.erase(0, at);
}

// Bytes used by the key at p, or 0 when it is incomplete; with `flush` an
// incomplete key is settled as it stands.
size_t InputDecoder::decode_one(const uint8_t *p, size_t n, bool flush) {
    if (p[0] == ESC) return decode_escape(p, n, flush);
    if (p[0] >= 0x80) return decode_utf8(p, n, flush, true);
    character(p[0]);
    return 1;
}

size_t InputDecoder::decode_escape(const uint8_t *p, size_t n, bool flush) {
    if (n < 2) {
        if (!flush) return 0;
        key(27);
        return 1;
    }
    uint8_t c = p[1];
    if (c == '[') return decode_csi(p, n, flush);
    if (c == 'O') {
        if (n < 3) {
            if (!flush) return 0;
            alt('O'); // Alt+O, nothing followed
            return 2;
        }
        // Parameters (an old form of modified keys: ESC O 2 P) are passed
        // over, so the final byte is never typed as text.
        size_t i = 2;
        while (i < n && p[i] >= 0x30 && p[i] <= 0x3F) i++;
        if (i == n) return flush || n > MAX_SEQUENCE ? n : 0; // bounded, like CSI
        ss3(p[i]);
        return i + 1;
    }
    if (c == ESC) {
        key(27); // Esc pressed, and the next Esc starts a key of its own
        return 1;
    }
    if (is_letter(c) || is_digit(c) || c == '-' || c == '=') {
        alt(c);
        return 2;
    }
    if (c >= 0x80) {
        // Alt with a non-ASCII character: no PC key, swallow both.
        size_t m = decode_utf8(p + 1, n - 1, flush, false);
        return m == 0 ? 0 : 1 + m;
    }
    return 2; // Alt with punctuation or a control key: no PC key
}

size_t InputDecoder::decode_csi(const uint8_t *p, size_t n, bool flush) {
    size_t i = 2;
    if (i < n && p[i] == 'M') {
        // X10 mouse report: CSI M, then button, column and row, each + 32.
        if (n < 6) return flush ? n : 0;
        int b = p[3] - 32;
        if ((b & 3) == 0 && (b & (32 | 64)) == 0) click(p[4] - 33, p[5] - 33);
        return 6;
    }
    if (i < n && p[i] == '[') {
        // The Linux console's F1-F5: CSI [ A to CSI [ E.
        if (n < 4) return flush ? n : 0;
        if (p[3] >= 'A' && p[3] <= 'E') ext((uint8_t)(SC_F1 + (p[3] - 'A')));
        return 4;
    }
    uint8_t prefix = 0;
    if (i < n && p[i] >= '<' && p[i] <= '?') prefix = p[i++];
    std::vector<int> params;
    int value = -1;
    bool sub = false; // inside a ':' sub-parameter, which only adds detail
    for (; i < n && p[i] >= 0x30 && p[i] <= 0x3f; i++) {
        uint8_t c = p[i];
        if (is_digit(c)) {
            if (!sub && value < 100000) value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            params.push_back(value);
            value = -1;
            sub = false;
        } else if (c == ':') {
            sub = true;
        }
    }
    uint8_t intermediate = 0;
    for (; i < n && p[i] >= 0x20 && p[i] <= 0x2f; i++) intermediate = p[i];
    if (i >= n) {
        if (n > MAX_SEQUENCE) return n;
        return flush ? n : 0;
    }
    uint8_t final = p[i];
    if (final < 0x40 || final > 0x7e) return i; // broken off: drop what came, keep the byte
    params.push_back(value);
    csi_final(prefix, params, intermediate, final);
    return i + 1;
}

void InputDecoder::csi_final(uint8_t prefix, const std::vector<int> &params, uint8_t intermediate,
                             uint8_t final) {
    auto param = [&](size_t k, int dflt) {
        return k < params.size() && params[k] >= 0 ? params[k] : dflt;
    };
    if (prefix == '<') {
        // SGR mouse report: CSI < button ; column ; row M (press) or m (release).
        if (final != 'M') return;
        int b = param(0, 0);
        // Shift, Meta and Ctrl held still make a press; wheel does not. A
        // move with the left button held is a drag.
        int plain = b & ~(4 | 8 | 16);
        if (plain == 0) click(param(1, 1) - 1, param(2, 1) - 1);
        if (plain == 32) click(param(1, 1) - 1, param(2, 1) - 1, true);
        return;
    }
    if (prefix == '?' && intermediate == '$' && final == 'y') {
        TermEvent e; // what the terminal says of a mode it was asked about
        e.report = true;
        e.mode = param(0, 0);
        e.mode_value = param(1, 0);
        out_.push_back(e);
        return;
    }
    if (prefix) return; // replies to queries, not keys
    if (uint8_t scan = cursor_key_scan(final)) {
        ext(modified_scan(scan, param(1, 1)));
        return;
    }
    switch (final) {
    case '~': {
        int n = param(0, 0);
        if (n == 27) {
            other_key(param(2, 0), param(1, 1)); // xterm modifyOtherKeys
            return;
        }
        if (n == 200) { // a bracketed paste begins: bytes are text until its end
            in_paste_ = true;
            paste_ = TermEvent{};
            paste_.paste = true;
            return;
        }
        if (uint8_t scan = tilde_key_scan(n)) ext(modified_scan(scan, param(1, 1)));
        return;
    }
    case 'u':
        other_key(param(0, 0), param(1, 1));
        return;
    case 'Z':
        ext(SC_BACKTAB);
        return;
    default:
        return;
    }
}

// A key reported with its modifiers (CSI 27;mod;code~ or CSI code;mod u).
void InputDecoder::other_key(int code, int mod) {
    int bits = mod > 0 ? mod - 1 : 0;
    bool alt_held = bits & 2, ctrl_held = bits & 4;
    if (code <= 0 || code > 0x10ffff) return;
    if (alt_held) {
        alt(code);
        return;
    }
    if (ctrl_held) {
        if (is_letter(code)) key((uint8_t)(code & 0x1f));
        return;
    }
    character((char32_t)code);
}

void InputDecoder::ss3(uint8_t c) {
    if (uint8_t scan = cursor_key_scan(c)) {
        ext(scan);
        return;
    }
    if (c == 'M') key(13); // keypad Enter
}

// A UTF-8 character at p (or a Latin-1 byte when the terminal is not
// UTF-8); invalid bytes are dropped one at a time.
size_t InputDecoder::decode_utf8(const uint8_t *p, size_t n, bool flush, bool emit) {
    uint8_t b = p[0];
    if (!utf8_) {
        if (emit) character(b);
        return 1;
    }
    size_t len = 0;
    char32_t cp = 0;
    if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
        cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        cp = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        cp = b & 0x07;
    } else {
        return 1; // a stray continuation byte or an invalid lead
    }
    for (size_t k = 1; k < len; k++) {
        if (k >= n) return flush ? n : 0;
        if ((p[k] & 0xc0) != 0x80) return k; // cut short: drop it, keep the next byte
        cp = (cp << 6) | (p[k] & 0x3f);
    }
    bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    bool surrogate = cp >= 0xd800 && cp <= 0xdfff;
    if (emit && !overlong && !surrogate && cp <= 0x10ffff) {
        glyph(cp437_from_unicode(cp));
    }
    return len;
}
