// Terminal input into the DOS key stream: a table of byte sequences, the
// Esc timing, and the bytes a real terminal emulator (libvterm) sends.
#include "console/term_input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#ifdef HAVE_VTERM
#include <vterm.h>
#endif

namespace {

// Feeds byte sequences to an InputDecoder and compares the events it yields with the DOS keys,
// clicks and drags expected. collect() sorts the decoder's events into a Decoded, decode() does so
// for a whole input including the wait after it, and keys(), ext(), click(), drag() and nothing
// build the expected values. Tests about timing or split reads drive the decoder themselves with
// made-up clock values in milliseconds, so no test sleeps. With HAVE_VTERM the input comes from
// libvterm instead of handwritten strings, which checks the tables against what an emulator really
// sends.
struct Decoded {
    std::vector<uint8_t> keys; // the DOS byte stream
    std::vector<std::pair<int, int>> clicks;
    std::vector<std::pair<int, int>> drags;
    // Compares all three lists, so a case that expects a key also fails when a stray click or drag
    // comes with it.
    bool operator==(const Decoded &o) const = default;
};

// googletest prints a mismatch through this operator. The cast to int matters: a uint8_t would go
// out as a character, and codes such as 0 or 27 would be unreadable.
std::ostream &operator<<(std::ostream &os, const Decoded &d) {
    os << "keys {";
    for (uint8_t k : d.keys) os << " " << (int)k;
    os << " } clicks {";
    for (auto [c, r] : d.clicks) os << " (" << c << "," << r << ")";
    os << " } drags {";
    for (auto [c, r] : d.drags) os << " (" << c << "," << r << ")";
    return os << " }";
}

// Appends to `out`, so repeated calls gather one stream over several reads. The order between keys
// and mouse events is lost, as each kind has its own list.
void collect(InputDecoder &d, Decoded &out) {
    for (const TermEvent &e : d.take()) {
        // A drag has `click` set as well, so it must be tested first; the other way round it would
        // be counted as a press.
        if (e.click && e.drag)
            out.drags.push_back({e.col, e.row});
        else if (e.click)
            out.clicks.push_back({e.col, e.row});
        else
            out.keys.insert(out.keys.end(), e.bytes.begin(), e.bytes.end());
    }
}

// All bytes at once, then long enough for any wait to be over.
Decoded decode(const std::string &bytes) {
    InputDecoder d;
    Decoded out;
    // The clock values are arbitrary; what counts is the gap of 4000 ms to the timeout below, far
    // longer than the wait for a lone Esc.
    d.feed(bytes, 1000);
    collect(d, out);
    // Input still pending after the feed is settled here: a lone Esc becomes key 27, while an
    // unfinished sequence is dropped. The second collect() picks up what that releases.
    d.timeout(5000);
    collect(d, out);
    return out;
}

Decoded keys(std::vector<uint8_t> k) {
    return {std::move(k), {}, {}};
}
// An extended key is two bytes in the DOS stream, a 0 and then the scan code: Up is 0, 72. That is
// why a NUL in the input must not come through as a key.
Decoded ext(uint8_t scan) {
    return keys({0, scan});
}
// Columns and rows count from 0 here, while SGR reports count from 1: "\x1b[<0;10;5M" is click(9,
// 4).
Decoded click(int col, int row) {
    return {{}, {{col, row}}, {}};
}
Decoded drag(int col, int row) {
    return {{}, {}, {{col, row}}};
}
// Equals the result of input that was swallowed or ignored: no keys, no clicks, no drags.
const Decoded nothing;

// Builds an X10 mouse report: three bytes after ESC [ M, each offset by 32, with positions counted
// from 1. x10(0, 9, 4) ends in the bytes 32, 42 and 37. A position byte of 32 would therefore mean
// column -1, which is the off-screen case in the table.
std::string x10(int b, int col, int row) {
    return std::string("\x1b[M") + (char)(32 + b) + (char)(33 + col) + (char)(33 + row);
}

TEST(TermInput, SequencesBecomeDosKeysAndPresses) {
    struct Case {
        const char *what;
        // A std::string, not a char pointer, so that a case can contain a NUL. Some literals below
        // are split after an escape because a hex escape takes in all hex digits that follow:
        // "\x1bc" would be read as one number, not as Esc and c.
        std::string bytes;
        Decoded want;
    } cases[] = {
        {"Up", "\x1b[A", ext(72)},
        {"Down", "\x1b[B", ext(80)},
        {"Right", "\x1b[C", ext(77)},
        {"Left", "\x1b[D", ext(75)},
        {"Up, SS3 form", "\x1bOA", ext(72)},
        {"Left, SS3 form", "\x1bOD", ext(75)},
        {"Ctrl+Right still moves", "\x1b[1;5C", ext(77)},
        {"Shift+Left", "\x1b[1;2D", ext(180)},
        {"Shift+Right", "\x1b[1;2C", ext(181)},
        {"Shift+Up still moves", "\x1b[1;2A", ext(72)},
        {"Ctrl+Shift+Right still moves", "\x1b[1;6C", ext(77)},
        {"Ctrl+Home", "\x1b[1;5H", ext(119)},
        {"Ctrl+End", "\x1b[1;5F", ext(117)},
        {"Ctrl+Home, tilde form", "\x1b[7;5~", ext(119)},
        {"Ctrl+End, tilde form", "\x1b[4;5~", ext(117)},
        {"Shift+Home still Home", "\x1b[1;2H", ext(71)},
        {"Ctrl+PgUp", "\x1b[5;5~", ext(132)},
        {"Ctrl+PgDn", "\x1b[6;5~", ext(118)},
        {"Alt+Up", "\x1b[1;3A", ext(152)},
        {"Alt+Down", "\x1b[1;3B", ext(160)},
        {"Shift+PgDn still PgDn", "\x1b[6;2~", ext(81)},
        {"Shift+Tab", "\x1b[Z", ext(15)},
        {"Alt+c",
         "\x1b"
         "c",
         ext(46)},
        {"Alt+x",
         "\x1b"
         "x",
         ext(45)},
        {"Alt+v",
         "\x1b"
         "v",
         ext(47)},
        {"Home", "\x1b[H", ext(71)},
        {"End, SS3 form", "\x1bOF", ext(79)},
        {"Home, tilde form", "\x1b[1~", ext(71)},
        {"Insert", "\x1b[2~", ext(82)},
        {"Delete", "\x1b[3~", ext(83)},
        {"End, tilde form", "\x1b[4~", ext(79)},
        {"Page Up", "\x1b[5~", ext(73)},
        {"Page Down", "\x1b[6~", ext(81)},
        {"F1, SS3 form", "\x1bOP", ext(59)},
        {"F4, SS3 form", "\x1bOS", ext(62)},
        {"Shift+F1, old SS3 form with a parameter", "\x1bO2P", ext(59)},
        {"F1, CSI form", "\x1b[11~", ext(59)},
        {"F2 with Shift, CSI form", "\x1b[1;2Q", ext(60)},
        {"F5", "\x1b[15~", ext(63)},
        {"F6", "\x1b[17~", ext(64)},
        {"F10", "\x1b[21~", ext(68)},
        {"F3, Linux console", "\x1b[[C", ext(61)},
        {"Alt+q, Esc prefix", "\x1bq", ext(16)},
        {"Alt+Shift+Q", "\x1bQ", ext(16)},
        {"Alt+q, modifyOtherKeys", "\x1b[27;3;113~", ext(16)},
        {"Alt+q, CSI u", "\x1b[113;3u", ext(16)},
        {"Alt+m, CSI u with Shift", "\x1b[77;4u", ext(50)},
        {"Alt+1",
         "\x1b"
         "1",
         ext(120)},
        {"Alt+0",
         "\x1b"
         "0",
         ext(129)},
        {"Alt+9, CSI u", "\x1b[57;3u", ext(128)},
        {"Ctrl+c, CSI u", "\x1b[99;5u", keys({3})},
        {"Enter, CSI u", "\x1b[13u", keys({13})},
        {"Backspace 127", "\x7f", keys({8})},
        {"Backspace 8", "\x08", keys({8})},
        {"Enter", "\r", keys({13})},
        {"Line feed is Enter", "\n", keys({13})},
        {"Ctrl+C is a byte", "\x03", keys({3})},
        {"Tab", "\t", keys({9})},
        {"a letter", "a", keys({'a'})},
        {"UTF-8 e acute", "\xc3\xa9", keys({130})},
        {"UTF-8 n tilde", "\xc3\xb1", keys({164})},
        {"UTF-8 light shade", "\xe2\x96\x91", keys({176})},
        {"pasted text", "h\xc3\xa9llo", keys({'h', 130, 'l', 'l', 'o'})},
        {"no code page 437 glyph: dropped", "\xe2\x82\xac", nothing},
        // Glyphs numbered like the extended keys would act as commands.
        {"sharp s is not Alt+P", "\xc3\x9f", nothing},
        {"middle dot is not Alt+M", "\xc2\xb7", nothing},
        {"box corner is not a key", "\xe2\x95\x94", nothing},
        {"pasted text keeps what it can",
         "a\xc3\x9f\xc2\xb1\xc3\xbc"
         "b",
         keys({'a', 129, 'b'})},
        {"a heart is not Ctrl+C", "\xe2\x99\xa5", nothing},
        {"invalid UTF-8 dropped",
         "\xff\x80"
         "b",
         keys({'b'})},
        {"UTF-8 cut short",
         "\xc3"
         "b",
         keys({'b'})},
        {"NUL never starts a key", std::string("\0z", 2), keys({'z'})},
        {"Esc then Up", "\x1b\x1b[A", keys({27, 0, 72})},
        {"unknown tilde key swallowed", "\x1b[99~x", keys({'x'})},
        {"device reply swallowed", "\x1b[?1;2c", nothing},
        {"a paste is no keys (it is a paste event)", "\x1b[200~ab\x1b[201~", nothing},
        {"Alt with punctuation swallowed", "\x1b;", nothing},
        {"Alt with a non-ASCII letter swallowed", "\x1b\xc3\xa9", nothing},
        {"focus report swallowed", "\x1b[I", nothing},
        {"SGR left press", "\x1b[<0;10;5M", click(9, 4)},
        {"SGR left release ignored", "\x1b[<0;10;5m", nothing},
        {"SGR right press ignored", "\x1b[<2;10;5M", nothing},
        {"SGR middle press ignored", "\x1b[<1;10;5M", nothing},
        {"SGR drag with the left button", "\x1b[<32;11;5M", drag(10, 4)},
        {"SGR drag with Shift", "\x1b[<36;11;5M", drag(10, 4)},
        {"SGR drag with the right button ignored", "\x1b[<34;11;5M", nothing},
        {"SGR move without a button ignored", "\x1b[<35;11;5M", nothing},
        {"SGR wheel ignored", "\x1b[<64;10;5M", nothing},
        {"SGR press with Ctrl", "\x1b[<16;1;1M", click(0, 0)},
        {"SGR press far out", "\x1b[<0;300;120M", click(299, 119)},
        {"X10 left press", x10(0, 9, 4), click(9, 4)},
        {"X10 release ignored", x10(3, 9, 4), nothing},
        {"X10 right press ignored", x10(2, 9, 4), nothing},
        {"X10 wheel ignored", x10(64, 9, 4), nothing},
        {"SGR press off the screen", "\x1b[<0;0;5M", nothing},
        {"X10 press off the screen", "\x1b[M  %", nothing},
        {"X10 press then a key", x10(0, 79, 24) + "z", {{'z'}, {{79, 24}}, {}}},
    };
    // Each case gets a fresh decoder inside decode(), so a sequence left unfinished by one case
    // cannot swallow the start of the next.
    for (const Case &c : cases) EXPECT_EQ(decode(c.bytes), c.want) << c.what;
}

TEST(TermInput, AltWithEveryLetterAndDigitInAllThreeForms) {
    const char *order = "qwertyuiop"
                        "asdfghjkl"
                        "zxcvbnm"
                        "1234567890";
    // Runs parallel to `order`, 36 entries each: the letter rows start at 16, 30 and 44, and the
    // digits 1 to 0 take 120 to 129. A character added to one must be added to the other at the
    // same place.
    const int scans[] = {16, 17, 18,  19,  20,  21,  22,  23,  24,  25,  30,  31,
                         32, 33, 34,  35,  36,  37,  38,  44,  45,  46,  47,  48,
                         49, 50, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129};
    for (int i = 0; order[i]; i++) {
        int ch = order[i];
        SCOPED_TRACE(std::string("Alt+") + (char)ch);
        EXPECT_EQ(alt_scan_code(ch), scans[i]);
        Decoded want = ext((uint8_t)scans[i]);
        // The three forms are an Esc prefix, modifyOtherKeys and CSI u. In the last two the
        // character is sent as its decimal code and the modifier 3 means Alt, so Alt+q is
        // "\x1b[27;3;113~" or "\x1b[113;3u".
        EXPECT_EQ(decode(std::string("\x1b") + (char)ch), want);
        EXPECT_EQ(decode("\x1b[27;3;" + std::to_string(ch) + "~"), want);
        EXPECT_EQ(decode("\x1b[" + std::to_string(ch) + ";3u"), want);
    }
}

TEST(TermInput, LoneEscWaitsForAFollowingByte) {
    InputDecoder d;
    Decoded out;
    d.feed("\x1b", 100);
    collect(d, out);
    EXPECT_EQ(out, nothing);
    // The deadline is an absolute time on the clock passed to feed(), not a duration; once nothing
    // is pending it is -1, as checked below.
    EXPECT_EQ(d.deadline(), 100 + InputDecoder::ESC_WAIT_MS);
    d.timeout(110); // too early
    collect(d, out);
    EXPECT_EQ(out, nothing);
    // 30 ms after the Esc it must be released, while 10 ms after it must still be held. A change
    // to ESC_WAIT_MS has to stay between these two or this test fails.
    d.timeout(130);
    collect(d, out);
    EXPECT_EQ(out, keys({27}));
    EXPECT_EQ(d.deadline(), -1);

    // A byte within the wait makes it Alt; one after it is a key of its own.
    Decoded quick, slow;
    InputDecoder a, b;
    a.feed("\x1b", 0);
    a.feed("q", 10);
    collect(a, quick);
    b.feed("\x1b", 0);
    // No timeout() comes in between, so feed() itself has to notice from its time argument that
    // the Esc has expired before it takes the q.
    b.feed("q", 200);
    collect(b, slow);
    EXPECT_EQ(quick, ext(16));
    EXPECT_EQ(slow, keys({27, 'q'}));
}

// The cuts fall at awkward places: right after Esc, inside the number 12 of an SGR column, between
// the bytes of an X10 report and inside a UTF-8 character.
TEST(TermInput, SequencesSplitAcrossReadsAreJoined) {
    struct Case {
        const char *what;
        std::vector<std::string> parts;
        Decoded want;
    } cases[] = {
        {"Up in three reads", {"\x1b", "[", "A"}, ext(72)},
        {"Delete cut after its number", {"\x1b[3", "~"}, ext(83)},
        {"SGR press in pieces", {"\x1b[<0;1", "2;3", "M"}, click(11, 2)},
        {"X10 press in pieces", {"\x1b[M", " !", "!"}, click(0, 0)},
        {"UTF-8 character in pieces", {"\xe2\x96", "\x91"}, keys({176})},
    };
    for (const Case &c : cases) {
        InputDecoder d;
        Decoded out;
        int64_t t = 0;
        for (const std::string &p : c.parts) {
            d.feed(p, t);
            // Collecting after each read, not just at the end, also catches a decoder that gives
            // out the first part of a sequence as keys.
            collect(d, out);
            // 5 ms a read puts the third part at 10 ms, still within the Esc wait.
            t += 5;
        }
        EXPECT_EQ(out, c.want) << c.what;
    }
}

TEST(TermInput, AnIncompleteSequenceIsSwallowedAfterTheWait) {
    // Never typed as text: "[1;" must not show up as keys.
    EXPECT_EQ(decode("\x1b[1;"), nothing);
    EXPECT_EQ(decode("\x1b[<0;10"), nothing);
    // An X10 report has a fixed length and no final byte to look for; here one of its three bytes
    // has arrived.
    EXPECT_EQ(decode("\x1b[M!"), nothing);
    // Esc O on its own is Alt+O.
    EXPECT_EQ(decode("\x1bO"), ext(24));
    // A runaway parameter list does not hold input back forever.
    InputDecoder d;
    Decoded out;
    d.feed("\x1b[" + std::string(200, '1'), 0);
    // At 1 ms the wait is not over, so the length alone must have ended the sequence. Were it
    // still pending, z would be taken as its final byte and vanish.
    d.feed("z", 1);
    collect(d, out);
    EXPECT_EQ(out, keys({'z'}));
}

TEST(TermInput, EveryPendingSequenceHasTheSameBound) {
    // Parameter bytes that never reach a final byte, all at once or one
    // read at a time, clock standing still: nothing past the bound is held.
    for (const char *start : {"\x1b[", "\x1bO", "\x1b[?", "\x1b[<"})
        for (bool bytewise : {false, true}) {
            // Skips the Esc, which would otherwise reach the terminal or log as a live control
            // byte.
            SCOPED_TRACE(std::string(start + 1) + (bytewise ? " byte by byte" : " at once"));
            InputDecoder d;
            std::string runaway = start + std::string(100000, '1');
            if (bytewise)
                for (char c : runaway) d.feed(std::string(1, c), 0);
            else
                d.feed(runaway, 0);
            EXPECT_FALSE(d.waiting()) << "still holding input";
            // Empties the decoder so that the comparison below sees z alone.
            d.take();
            d.feed("z", 0);
            Decoded out;
            collect(d, out);
            EXPECT_TRUE(out == keys({'z'})) << "a key after it comes at once";
        }
}

TEST(TermInput, LatinOneTerminal) {
    // With false the bytes are single characters, not UTF-8, where 0xe9 would be a lead byte
    // waiting for two more. No timeout is needed, as each byte is complete by itself.
    InputDecoder d(false);
    Decoded out;
    d.feed("\xe9\xf1\xdf\xb7", 0); // e acute, n tilde, sharp s, middle dot
    collect(d, out);
    EXPECT_EQ(out, keys({130, 164})) << "no glyph numbered like an extended key";
}

#ifdef HAVE_VTERM

// A terminal emulator to produce the bytes of keys and mouse actions.
class VtKeyboard {
  public:
    VtKeyboard() {
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        // Obtaining the screen also creates it; the reset brings the emulator's state to its
        // defaults before any mode is set or key sent.
        vterm_screen_reset(vterm_obtain_screen(vt_), 1);
    }
    ~VtKeyboard() { vterm_free(vt_); }
    // Plays the program's side of the terminal: the sequence is what an application would print to
    // switch cursor-key or mouse modes.
    void mode(const std::string &seq) { vterm_input_write(vt_, seq.data(), seq.size()); }
    // Drains the emulator's output until nothing is left, so the bytes returned by one key or
    // mouse call never include those of an earlier one.
    std::string output() {
        std::string s;
        char buf[256];
        size_t n;
        while ((n = vterm_output_read(vt_, buf, sizeof buf)) > 0) s.append(buf, n);
        return s;
    }
    std::string key(VTermKey k, VTermModifier m = VTERM_MOD_NONE) {
        vterm_keyboard_key(vt_, k, m);
        return output();
    }
    std::string unichar(uint32_t c, VTermModifier m = VTERM_MOD_NONE) {
        vterm_keyboard_unichar(vt_, c, m);
        return output();
    }
    std::string press(int button, int col, int row, bool down) {
        // libvterm takes the row first, the reverse of this method's parameters. With mode 1000
        // alone a move sends nothing by itself; it sets the position that the button report will
        // carry.
        vterm_mouse_move(vt_, row, col, VTERM_MOD_NONE);
        vterm_mouse_button(vt_, button, down, VTERM_MOD_NONE);
        return output();
    }

  private:
    // Owned by this object and freed in the destructor, the screen along with it.
    VTerm *vt_;
};

TEST(TermInputVterm, KeysOfARealTerminal) {
    struct Case {
        VTermKey key;
        Decoded want;
    } cases[] = {
        {VTERM_KEY_UP, ext(72)},          {VTERM_KEY_DOWN, ext(80)},
        {VTERM_KEY_LEFT, ext(75)},        {VTERM_KEY_RIGHT, ext(77)},
        {VTERM_KEY_INS, ext(82)},         {VTERM_KEY_DEL, ext(83)},
        {VTERM_KEY_HOME, ext(71)},        {VTERM_KEY_END, ext(79)},
        {VTERM_KEY_PAGEUP, ext(73)},      {VTERM_KEY_PAGEDOWN, ext(81)},
        {VTERM_KEY_BACKSPACE, keys({8})}, {VTERM_KEY_ENTER, keys({13})},
        {VTERM_KEY_TAB, keys({9})},       {VTERM_KEY_ESCAPE, keys({27})},
    };
    // Normal and application cursor-key modes send different forms.
    for (const char *cursor_mode : {"\x1b[?1l", "\x1b[?1h"}) {
        // A new emulator for each mode, so that nothing carries over from the form before: Up is
        // "\x1b[A" in the first and "\x1bOA" in the second.
        VtKeyboard vt;
        vt.mode(cursor_mode);
        for (const Case &c : cases) {
            std::string bytes = vt.key(c.key);
            EXPECT_EQ(decode(bytes), c.want) << "key " << c.key << " sent as " << bytes.substr(1);
        }
        // F1 to F10 have consecutive scan codes, 59 to 68, hence 58 + f.
        for (int f = 1; f <= 10; f++)
            EXPECT_EQ(decode(vt.key((VTermKey)VTERM_KEY_FUNCTION(f))), ext((uint8_t)(58 + f)))
                << "F" << f;
    }
}

TEST(TermInputVterm, CharactersAndAltOfARealTerminal) {
    VtKeyboard vt;
    for (char c = 'a'; c <= 'z'; c++) {
        EXPECT_EQ(decode(vt.unichar(c)), keys({(uint8_t)c}));
        EXPECT_EQ(decode(vt.unichar(c, VTERM_MOD_ALT)), ext((uint8_t)alt_scan_code(c))) << c;
        // Ctrl keeps the low five bits, so c (99) becomes 3. For j that is 10, although a bare
        // line feed byte counts as Enter (13): libvterm sends Ctrl+J as CSI u, which keeps the two
        // apart.
        EXPECT_EQ(decode(vt.unichar(c, VTERM_MOD_CTRL)), keys({(uint8_t)(c & 0x1f)})) << c;
    }
    for (char c = '0'; c <= '9'; c++)
        EXPECT_EQ(decode(vt.unichar(c, VTERM_MOD_ALT)), ext((uint8_t)alt_scan_code(c))) << c;
    // Ctrl+Alt+digit comes as CSI u; Alt decides.
    EXPECT_EQ(decode(vt.unichar('5', (VTermModifier)(VTERM_MOD_ALT | VTERM_MOD_CTRL))), ext(124));
    EXPECT_EQ(decode(vt.unichar(0xe9)), keys({130}));
    EXPECT_EQ(decode(vt.unichar(0x2591)), keys({176}));
    // A Chinese character, which code page 437 has no glyph for, so no key comes out.
    EXPECT_EQ(decode(vt.unichar(0x4e2d)), nothing);
}

TEST(TermInputVterm, MouseOfARealTerminal) {
    // SGR reports, then the older X10 form of a terminal without them.
    for (const char *modes : {"\x1b[?1000h\x1b[?1006h", "\x1b[?1000h"}) {
        VtKeyboard vt;
        vt.mode(modes);
        EXPECT_EQ(decode(vt.press(1, 12, 7, true)), click(12, 7)) << modes;
        EXPECT_EQ(decode(vt.press(1, 12, 7, false)), nothing) << "release";
        EXPECT_EQ(decode(vt.press(3, 20, 3, true)), nothing) << "right button";
        // The emulator remembers which buttons are down and reports changes, so each button is let
        // go before the next action.
        vt.press(3, 20, 3, false);
        EXPECT_EQ(decode(vt.press(4, 20, 3, true)), nothing) << "wheel";
        // The bottom right corner of the 80 by 25 screen, counted from 0.
        EXPECT_EQ(decode(vt.press(1, 79, 24, true)), click(79, 24));
        vt.press(1, 79, 24, false);
    }
}

#endif

} // namespace
