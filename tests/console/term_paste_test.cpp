// Bracketed paste and mode replies in the terminal decoder: a paste is one
// event of text whatever the reads it came in, never keys; a lost end
// marker ends it after a pause; a huge one is bounded.
#include "console/term_input.h"

#include "console/asm.h"
#include "console/paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string START = "\x1b[200~", END = "\x1b[201~";

// The events, with keys joined into one byte string.
struct Out {
    std::vector<std::string> pastes;
    std::vector<bool> cut;
    std::string keys;
};

void collect(InputDecoder &d, Out &o) {
    for (const TermEvent &e : d.take()) {
        if (e.paste) {
            o.pastes.push_back(e.text);
            o.cut.push_back(e.cut);
        } else {
            o.keys.append(e.bytes.begin(), e.bytes.end());
        }
    }
}

// Fed in pieces of `step` bytes, a millisecond apart.
Out feed_in_steps(const std::string &bytes, size_t step, InputDecoder d = InputDecoder()) {
    Out o;
    int64_t now = 0;
    for (size_t at = 0; at < bytes.size(); at += step) {
        d.feed(bytes.substr(at, step), now++);
        collect(d, o);
    }
    EXPECT_FALSE(d.waiting()) << "a whole paste leaves nothing pending";
    return o;
}

} // namespace

TEST(TermPaste, OnePasteEventOverAnySplitOfTheReads) {
    // Keys around it; inside, bytes that would be Alt+Q, Ctrl+Z, an arrow, a
    // mouse report and a marker begun but not ended.
    const std::string text = "e|-3-|\r\n\x1bq\x1a\x1b[A\x1b[<0;5;5M\x1b[201x end";
    const std::string bytes = "a" + START + text + END + "b";
    for (size_t step : {bytes.size(), (size_t)1, (size_t)2, (size_t)5, (size_t)6, (size_t)7}) {
        SCOPED_TRACE("reads of " + std::to_string(step));
        Out o = feed_in_steps(bytes, step);
        ASSERT_EQ(o.pastes.size(), 1u);
        EXPECT_EQ(o.pastes[0], text);
        EXPECT_FALSE(o.cut[0]);
        EXPECT_EQ(o.keys, "ab") << "the keys before and after, none from inside";
    }
    Out two = feed_in_steps(START + "x" + END + START + END, 3);
    EXPECT_EQ(two.pastes, (std::vector<std::string>{"x", ""}));
}

TEST(TermPaste, AMissingEndMarkerEndsThePasteAfterAPause) {
    InputDecoder d;
    Out o;
    d.feed(START + "half a tab\x1b[20", 100);
    collect(d, o);
    EXPECT_TRUE(o.pastes.empty());
    EXPECT_EQ(d.deadline(), 100 + InputDecoder::PASTE_WAIT_MS);
    d.feed("1", 600); // more of it: the wait starts again
    collect(d, o);
    EXPECT_EQ(d.deadline(), 600 + InputDecoder::PASTE_WAIT_MS);
    d.timeout(600 + InputDecoder::PASTE_WAIT_MS - 1);
    collect(d, o);
    EXPECT_TRUE(o.pastes.empty()) << "too early";
    d.timeout(600 + InputDecoder::PASTE_WAIT_MS);
    collect(d, o);
    ASSERT_EQ(o.pastes.size(), 1u);
    EXPECT_EQ(o.pastes[0], "half a tab\x1b[201") << "as it stands";
    EXPECT_FALSE(d.waiting());
    // Then bytes are keys again.
    d.feed("q", 3000);
    collect(d, o);
    EXPECT_EQ(o.keys, "q");
}

TEST(TermPaste, AHugePasteKeepsItsFirstBytesAndStaysOnePaste) {
    std::string big(InputDecoder::PASTE_MAX + 5000, 'x');
    big[InputDecoder::PASTE_MAX + 10] = 'q'; // past the bound: still not a key
    Out o = feed_in_steps(START + big + END + "k", 4096);
    ASSERT_EQ(o.pastes.size(), 1u);
    EXPECT_EQ(o.pastes[0].size(), InputDecoder::PASTE_MAX);
    EXPECT_TRUE(o.cut[0]);
    EXPECT_EQ(o.keys, "k");
}

TEST(TermPaste, ALatin1TerminalsPasteArrivesAsUtf8) {
    Out o = feed_in_steps(START + "caf\xe9" + END, 3, InputDecoder(false));
    ASSERT_EQ(o.pastes.size(), 1u);
    EXPECT_EQ(o.pastes[0], "caf\xc3\xa9");
}

TEST(TermPaste, PastedTextTypesAsTypedCharacters) {
    struct Case {
        const char *what;
        std::string text;
        size_t limit;
        std::string glyphs; // code page 437
    } cases[] = {
        {"plain text", "la la", 66, "la la"},
        {"tabs and line breaks are blanks", "a\tb\r\nc\nd\re", 66, "a b c d e"},
        {"controls, Delete and Esc are dropped",
         "a\x01\x7f\x1b"
         "b",
         66, "ab"},
        {"letters of code page 437",
         "\xc3\xbc"
         "ber \xc3\xa9t\xc3\xa9",
         66,
         "\x81"
         "ber \x82t\x82"},
        {"codes of the extended keys are dropped", "\xe2\x95\x90\xce\xb1", 66, ""},
        {"no such glyph, invalid bytes", "\xe6\x97\xa5\xff\xc3", 66, ""},
        {"only as many as the row has room for", std::string(1000000, 'x'), 3, "xxx"},
    };
    for (const Case &c : cases) EXPECT_EQ(paste_glyphs(c.text, c.limit), c.glyphs) << c.what;
}

TEST(TermPaste, ModeRepliesAreReportsNotKeys) {
    struct Case {
        std::string bytes;
        int mode, value;
    } cases[] = {
        {"\x1b[?2026;2$y", 2026, 2},
        {"\x1b[?2026;1$y", 2026, 1},
        {"\x1b[?2026;0$y", 2026, 0},
    };
    for (const Case &c : cases) {
        InputDecoder d;
        d.feed("a" + c.bytes + "b", 0);
        std::vector<TermEvent> e = d.take();
        ASSERT_EQ(e.size(), 3u) << c.bytes;
        EXPECT_TRUE(e[1].report);
        EXPECT_EQ(e[1].mode, c.mode);
        EXPECT_EQ(e[1].mode_value, c.value);
        EXPECT_EQ(e[0].bytes, std::vector<uint8_t>{'a'});
        EXPECT_EQ(e[2].bytes, std::vector<uint8_t>{'b'});
    }
}

TEST(TermPaste, EachPasteKeyGetsItsOwnTextEvenWhenOneIsPassedOver) {
    console_reset();
    console_push_paste("one", false);
    console_push_paste("two", true);
    ushort first = GetKey(), second = GetKey();
    ASSERT_TRUE(is_paste_key(first));
    ASSERT_TRUE(is_paste_key(second));
    Pasted p = take_paste(first);
    EXPECT_EQ(p.text, "one");
    p = take_paste(second);
    EXPECT_EQ(p.text, "two");
    EXPECT_TRUE(p.cut);

    // A loop passed over the first key: its text never comes out later.
    console_push_paste("passed over", false);
    console_push_paste("wanted", false);
    GetKey();
    EXPECT_EQ(take_paste(GetKey()).text, "wanted");
    console_push_paste("next", false);
    EXPECT_EQ(take_paste(GetKey()).text, "next");

    // More pastes waiting than are kept: the oldest texts go.
    std::vector<ushort> keys;
    for (int k = 0; k <= PASTES_WAITING; k++) {
        console_push_paste(std::to_string(k), false);
        keys.push_back(GetKey());
    }
    EXPECT_EQ(take_paste(keys[0]).text, "") << "dropped for the bound";
    for (int k = 1; k <= PASTES_WAITING; k++)
        EXPECT_EQ(take_paste(keys[(size_t)k]).text, std::to_string(k));
    console_reset();
}
