// The .fret writer and reader, written by hand: the format is ours and
// small, and the writer must be safe in a signal handler.
#include "formats/fret.h"

#include "console/cp437.h"
#include "song/tuning.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The version number follows directly, so the blank at the end is part of what the reader
// compares.
const char MAGIC[] = "fretpad song ";
// Indexed by MIDI note modulo 12. The writer and the reader share this table, so a changed
// spelling would make existing files unreadable.
const char *const NOTE_NAMES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

// --- Writing -----------------------------------------------------------------

// Collects text in a buffer of its own and hands it on in pieces.
class Out {
  public:
    // The sink is called when the buffer fills and in finish(), not for each piece of text.
    explicit Out(FretSink sink) : sink_(sink) {}
    void text(const char *s, size_t n) {
        while (n > 0 && ok_) {
            // Between calls used_ is less than the buffer's size, so there is room for at least
            // one byte and the loop moves on. With 4090 bytes used, a text of 10 goes in as 6, a
            // flush, then 4.
            size_t room = sizeof buf_ - used_;
            size_t k = n < room ? n : room;
            memcpy(buf_ + used_, s, k);
            used_ += k;
            s += k;
            n -= k;
            if (used_ == sizeof buf_) flush();
        }
    }
    void text(const char *s) { text(s, strlen(s)); }
    // One character at a time is most of a file: straight into the buffer.
    void ch(char c) {
        // After a failed put the rest of the song is still walked, but its text is thrown away
        // here.
        if (!ok_) return;
        buf_[used_++] = c;
        if (used_ == sizeof buf_) flush();
    }
    void number(long v) {
        char digits[24];
        int n = 0;
        // Negating as unsigned also works for the lowest long, whose positive value a long cannot
        // hold.
        unsigned long u = v < 0 ? 0UL - (unsigned long)v : (unsigned long)v;
        // Digits come out last first and are written backwards below: 45 is stored as 5, 4. The do
        // loop gives 0 its one digit.
        do {
            digits[n++] = (char)('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) ch('-');
        while (n > 0) ch(digits[--n]);
    }
    // Must be called at the end: the last part of the text, less than a full buffer, is still
    // waiting here. The result covers all the puts before it as well.
    bool finish() {
        flush();
        return ok_;
    }

  private:
    void flush() {
        // One failed put leaves ok_ false for good, so the sink is not called again. The buffer is
        // emptied either way, which keeps used_ within bounds.
        if (ok_ && used_ > 0) ok_ = sink_.put(sink_.context, buf_, used_);
        used_ = 0;
    }
    FretSink sink_;
    char buf_[4096];
    size_t used_ = 0;
    bool ok_ = true;
};

// The reverse of Parser::cell. Marks are tested before numbers, so a value that equals a mark is
// written as the mark's word; drum cells go through put_drum_cell for that reason.
void put_cell(Out &out, short v) {
    switch (v) {
    case NO_NOTE:
        out.ch('-');
        break;
    case BAR_MARK:
        out.ch('|');
        break;
    case SPACE_MARK:
        out.ch('s');
        break;
    case BAR_REMOVED:
        out.ch('r');
        break;
    default:
        out.number(v);
    }
}

// A quote, a backslash or a control character inside quotes, escaped;
// false for any other byte.
bool put_escaped(Out &out, unsigned char b) {
    if (b == '"' || b == '\\') {
        out.ch('\\');
        out.ch((char)b);
    } else if (b < 32 || b == 127) {
        // Two hex digits are written even for small values, because the reader takes exactly two:
        // 27 becomes \x1b and 9 becomes \x09.
        const char hex[] = "0123456789abcdef";
        char esc[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
        out.text(esc, 4);
    } else {
        // Nothing has been written in this case; the caller writes the byte in its own encoding.
        return false;
    }
    return true;
}

// One page character (code page 437) inside quotes.
void put_page_char(Out &out, unsigned char b) {
    if (put_escaped(out, b)) return;
    // Bytes 32 to 126 are the same in code page 437 and ASCII; 127 has already been escaped.
    if (b < 127) {
        out.ch((char)b);
    } else {
        // UTF-8 of the character's Unicode, without a string.
        char32_t cp = CP437_TO_UNICODE[b];
        // Three bytes are enough, as the characters of code page 437 all lie below U+10000.
        char u[3];
        int n = 0;
        // For é, U+00E9, this gives C3 and then A9 below; a box line, U+2502, takes the other
        // branch and becomes E2 94 82.
        if (cp < 0x800) {
            u[n++] = (char)(0xC0 | (cp >> 6));
        } else {
            u[n++] = (char)(0xE0 | (cp >> 12));
            u[n++] = (char)(0x80 | ((cp >> 6) & 0x3F));
        }
        u[n++] = (char)(0x80 | (cp & 0x3F));
        out.text(u, (size_t)n);
    }
}

// The length is passed in because a column's text has no terminator; a zero byte would be written
// as \x00.
void put_quoted_page(Out &out, const char *text, int n) {
    out.ch('"');
    for (int i = 0; i < n; i++) put_page_char(out, (unsigned char)text[i]);
    out.ch('"');
}

// A UTF-8 setting (a title) inside quotes: only quotes, backslashes and
// control characters are escaped.
void put_quoted_utf8(Out &out, const std::string &s) {
    out.ch('"');
    for (unsigned char b : s)
        if (!put_escaped(out, b)) out.ch((char)b);
    out.ch('"');
}

// Takes MIDI numbers from 0 up. 40 gives NOTE_NAMES[4] and 40 / 12 - 1 = 2, so "E2";
// file_note_number turns it back.
void put_note_name(Out &out, int midi) {
    out.text(NOTE_NAMES[midi % 12]);
    out.number(midi / 12 - 1);
}

bool text_blank(const char *t) {
    for (int i = 0; i < COLUMN_TEXT; i++)
        if (t[i] != ' ') return false;
    return true;
}

// A FretSink's put for fret_text: `context` must point to a std::string.
bool append_to_string(void *context, const char *text, size_t n) {
    static_cast<std::string *>(context)->append(text, n);
    return true;
}

// --- Reading -----------------------------------------------------------------

struct Parser {
    // What follows the current line. This and cur are views into the caller's data, so that data
    // must outlive the parser.
    std::string_view rest;
    // Counts skipped blank and comment lines too, so that an error names the line as an editor
    // shows it.
    int line = 0;
    std::string_view cur; // the current line, what is left of it
    // The first failure's reason; empty means that nothing has failed yet.
    std::string error;

    bool next_line() {
        while (!rest.empty()) {
            size_t nl = rest.find('\n');
            // Without a newline left, find gives npos and substr takes the whole rest, so a last
            // line needs no newline.
            std::string_view l = rest.substr(0, nl);
            rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
            line++;
            // Files saved with CR LF line ends read the same as those with LF.
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            size_t first = l.find_first_not_of(" \t");
            // Blank lines and comments are for people.
            if (first == std::string_view::npos || l[first] == '#') continue;
            cur = l.substr(first);
            return true;
        }
        return false;
    }
    // Whether the next line is a column's mark line ("@ ..."): then it is
    // the current line, past the @; else nothing is taken.
    bool peek_mark() {
        // Most columns have none: a line that starts with anything but a
        // space, a comment or an @ is not one, seen without reading it.
        if (!rest.empty() && rest[0] != '@' && rest[0] != ' ' && rest[0] != '\t' &&
            rest[0] != '#' && rest[0] != '\r' && rest[0] != '\n')
            return false;
        // Blank lines and comments may stand before a mark line, so the next line has to be read
        // to know. If it is no mark line, all three fields go back and the line is read again as a
        // column, or as the end, with the right number.
        std::string_view keep_rest = rest, keep_cur = cur;
        int keep_line = line;
        if (next_line() && cur[0] == '@') {
            cur.remove_prefix(1);
            return true;
        }
        rest = keep_rest;
        cur = keep_cur;
        line = keep_line;
        return false;
    }
    bool fail(const std::string &why) {
        // The first reason is kept, as it is the nearest to the cause. The false returned lets
        // callers write return fail(...).
        if (error.empty()) error = why;
        return false;
    }
    void skip_space() {
        while (!cur.empty() && (cur[0] == ' ' || cur[0] == '\t')) cur.remove_prefix(1);
    }
    // An empty word means the line has ended; the loops over a line's words stop on that.
    std::string_view word() {
        skip_space();
        size_t n = 0;
        while (n < cur.size() && cur[n] != ' ' && cur[n] != '\t') n++;
        std::string_view w = cur.substr(0, n);
        cur.remove_prefix(n);
        return w;
    }
    bool at_end() {
        skip_space();
        return cur.empty();
    }
    // Used where a word is optional: if it is not the one looked for, it is still there for the
    // next step.
    std::string_view peek_word() {
        std::string_view keep = cur;
        std::string_view w = word();
        cur = keep;
        return w;
    }
    // A duration's words: "-", or a value and dots with an optional "n:d".
    bool duration(Duration &d) {
        std::string_view w = word();
        if (w == "-") {
            // No tuplet is looked for after "-", so the word that follows stays unread.
            d = Duration{};
            return true;
        }
        std::string tuplet;
        std::string_view next = peek_word();
        // ("n:d" has digits round its colon; a lone ":" opens the column's text.)
        if (next.size() > 1 && next.find(':') != std::string_view::npos)
            tuplet = std::string(word());
        // For "8. 3:2", w is "8." and the tuplet "3:2". The length is tested first, so a long
        // stray word is not handed to parse_duration.
        if (w.size() > 8 || !parse_duration(std::string(w), tuplet, d))
            return fail("a duration is 1, 2, 4 ... 64, up to two dots and a tuplet n:d");
        return true;
    }
    // Strings "0,2,5" of a track of `strings`, or "-" for none.
    bool string_set(unsigned char &bits, int strings) {
        std::string_view w = word();
        // Bit k stands for string k: "0,2" sets 1 and 4, giving 5. A string named twice sets the
        // same bit again.
        bits = 0;
        if (w == "-") return true;
        size_t i = 0;
        while (i < w.size()) {
            // A string is a single digit below the track's count, so "6" is refused on a
            // six-string track, whose strings are 0 to 5.
            if (w[i] < '0' || w[i] > '9' || w[i] - '0' >= strings)
                return fail("strings are numbers of the track's strings, with commas");
            bits |= (unsigned char)(1u << (w[i] - '0'));
            i++;
            if (i < w.size() && w[i++] != ',')
                return fail("strings are numbers of the track's strings, with commas");
        }
        return w.empty() ? fail("strings are numbers of the track's strings, with commas") : true;
    }
    // A column's rhythm after its "/": the duration, then tie, ring and
    // hold in that order, each when there.
    bool rhythm(Column &col, int strings) {
        // The duration cannot be left out: a column that has just a tie is written "/ - tie 0".
        if (!duration(col.duration)) return false;
        if (peek_word() == "tie") {
            word();
            if (!string_set(col.tie, strings)) return false;
        }
        if (peek_word() == "ring") {
            word();
            if (!string_set(col.ring, strings)) return false;
        }
        // Hold takes two words, its own duration and its strings, and either may be "-": "hold 2
        // 0" is a half note held on string 0.
        if (peek_word() == "hold") {
            word();
            if (!duration(col.hold) || !string_set(col.held, strings)) return false;
        }
        if (!col.has_rhythm()) return fail("a column's / stands before its rhythm");
        return true;
    }
    bool integer(std::string_view w, long lo, long hi, long &v) {
        // Seven characters, sign included, keep n below ten million, so it cannot overflow even a
        // 32-bit long.
        if (w.empty() || w.size() > 7) return false;
        size_t i = 0;
        bool neg = w[0] == '-';
        if (neg) i++;
        // A minus sign alone is no number.
        if (i == w.size()) return false;
        long n = 0;
        for (; i < w.size(); i++) {
            if (w[i] < '0' || w[i] > '9') return false;
            n = n * 10 + (w[i] - '0');
        }
        // v is set even when it lies outside lo to hi, so callers may use it just after a true.
        v = neg ? -n : n;
        return v >= lo && v <= hi;
    }
    bool cell(short &out) {
        bool mark;
        return cell(out, mark);
    }
    // `mark`: the cell was written as a mark's word (-, |, s, r), not a number.
    bool cell(short &out, bool &mark) {
        std::string_view w = word();
        mark = true;
        // "-" alone is a mark while "-5" is a number, so the length decides first. A single digit
        // is left for the number part.
        if (w.size() == 1 && !(w[0] >= '0' && w[0] <= '9')) {
            // The marks are one character each; a song holds more of them
            // than of any number.
            switch (w[0]) {
            case '-':
                out = NO_NOTE;
                return true;
            case '|':
                out = BAR_MARK;
                return true;
            case 's':
                out = SPACE_MARK;
                return true;
            case 'r':
                out = BAR_REMOVED;
                return true;
            default:
                return fail("a cell is -, |, s, r or a number");
            }
        }
        {
            // The range is that of a short, so the cast below keeps the value. An empty word means
            // the line ended early and gets a message of its own.
            mark = false;
            long v;
            if (!integer(w, -32768, 32767, v))
                return fail(w.empty() ? "a column is short of cells"
                                      : "a cell is -, |, s, r or a number");
            out = (short)v;
        }
        return true;
    }
    // One UTF-8 character or escape of a quoted text; false at its end.
    bool quoted_char(char32_t &cp, bool &escaped) {
        // False has two meanings here: the closing quote, with error empty, or a failure, with
        // error set. Callers must look at error after their loop.
        escaped = false;
        if (cur.empty()) return fail("a text has no closing quote");
        auto b = (unsigned char)cur[0];
        if (b == '"') {
            cur.remove_prefix(1);
            return false;
        }
        if (b == '\\') {
            escaped = true;
            if (cur.size() >= 2 && (cur[1] == '"' || cur[1] == '\\')) {
                cp = (unsigned char)cur[1];
                cur.remove_prefix(2);
                return true;
            }
            // Capital digits are read as well, though the writer puts small ones.
            auto hex = [](char c) {
                return c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
            };
            // "\x1b" gives 1 * 16 + 11 = 27 and takes four characters.
            if (cur.size() >= 4 && cur[1] == 'x' && hex(cur[2]) >= 0 && hex(cur[3]) >= 0) {
                cp = (char32_t)(hex(cur[2]) * 16 + hex(cur[3]));
                cur.remove_prefix(4);
                return true;
            }
            return fail("a text holds an unknown escape");
        }
        // The high bits of the first byte give the length: 110 is two bytes, 1110 three, 11110
        // four. A continuation byte in first place gives 0 and is refused.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || (int)cur.size() < n) return fail("a text is not UTF-8");
        // The first byte's own bits, to which each following byte adds six: C3 A9 gives 3, then 3
        // * 64 + 41 = 233, é.
        cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        for (int i = 1; i < n; i++) {
            auto c = (unsigned char)cur[(size_t)i];
            if ((c & 0xC0) != 0x80) return fail("a text is not UTF-8");
            cp = (cp << 6) | (c & 0x3F);
        }
        // The shortest form only (an overlong C0 9B would be ESC in
        // disguise), no surrogate halves, nothing past U+10FFFF.
        static constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < LEAST[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return fail("a text is not UTF-8");
        // Control characters come escaped: C0, DEL and C1.
        if (cp < 32 || (cp >= 127 && cp < 160)) return fail("a text holds a control character");
        cur.remove_prefix((size_t)n);
        return true;
    }
    // Leaves cur on the first character of the text, where quoted_char has to start.
    bool open_quote() {
        skip_space();
        if (cur.empty() || cur[0] != '"') return fail("a text starts with a quote");
        cur.remove_prefix(1);
        return true;
    }
    // Exactly COLUMN_TEXT page characters.
    bool page_text(char *out) {
        if (!open_quote()) return false;
        // Three plain characters and the quote, as most texts are: what
        // the character by character reading below would give.
        auto plain = [](char c) { return c >= 32 && c < 127 && c != '"' && c != '\\'; };
        if (cur.size() > (size_t)COLUMN_TEXT && cur[COLUMN_TEXT] == '"' &&
            std::all_of(cur.begin(), cur.begin() + COLUMN_TEXT, plain)) {
            // The quote goes with the text, hence one more than COLUMN_TEXT. No terminator is put
            // after the bytes in out.
            memcpy(out, cur.data(), COLUMN_TEXT);
            cur.remove_prefix(COLUMN_TEXT + 1);
            return true;
        }
        int n = 0;
        char32_t cp;
        bool escaped;
        while (quoted_char(cp, escaped)) {
            // An escape holds the page's byte itself, while a plain character is Unicode and must
            // be looked up in code page 437.
            int b = escaped ? (int)cp : cp437_from_unicode(cp);
            if (b < 0) return fail("a text holds a character the page cannot show");
            // Tested before the store, as out has room for COLUMN_TEXT bytes and no more.
            if (n == COLUMN_TEXT) return fail("a column's text is three characters");
            out[n++] = (char)b;
        }
        // The loop also ends on a failure, which must not be taken for the closing quote.
        if (!error.empty()) return false;
        if (n != COLUMN_TEXT) return fail("a column's text is three characters");
        return true;
    }
    bool utf8_text(std::string &out) {
        if (!open_quote()) return false;
        // A setting given twice keeps the later text instead of joining the two.
        out.clear();
        char32_t cp;
        bool escaped;
        while (quoted_char(cp, escaped)) {
            // An escaped byte stands for a control character: above them it
            // would be half of a UTF-8 character.
            if (escaped && cp >= 128) return fail("a text is not UTF-8");
            out += escaped ? std::string(1, (char)cp) : utf8_encode(cp);
            // Tested after each character, so a long text is refused early and not collected
            // whole.
            if (out.size() > FRET_TEXT_BYTES) return fail("a text is too long");
        }
        return error.empty();
    }
};

// Strict: sharps and capitals only, as the writer puts them.
int file_note_number(std::string_view w) {
    // From the last name down, so that sharps are tried before their naturals: with "C" first,
    // "C#2" would leave "#2" as its octave and be refused.
    for (int k = 11; k >= 0; k--) {
        size_t n = strlen(NOTE_NAMES[k]);
        if (w.size() <= n || w.substr(0, n) != NOTE_NAMES[k]) continue;
        std::string_view oct = w.substr(n);
        // The octave is one digit. The -1 for a bad name is below the lowest open note, so the
        // callers' range test refuses it as well.
        if (oct.size() != 1 || oct[0] < '0' || oct[0] > '9') return -1;
        // The reverse of put_note_name: "E2" is k = 4 and octave 2, so 12 * 3 + 4 = 40.
        return 12 * (oct[0] - '0' + 1) + k;
    }
    return -1;
}

bool fraction(std::string_view w, int &a, int &b) {
    size_t slash = w.find('/');
    if (slash == std::string_view::npos) return false;
    // Three digits at most and no sign, so the values stay within 0 to 999; which of them make
    // sense is for the caller to test.
    auto num = [](std::string_view d, int &v) {
        if (d.empty() || d.size() > 3) return false;
        v = 0;
        for (char c : d) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        return true;
    };
    return num(w.substr(0, slash), a) && num(w.substr(slash + 1), b);
}

// The words of a mark line after its @, in any order.
bool read_marks(Parser &p, ColumnMarks &m) {
    long v;
    // A mark given twice is no error: the later value replaces the earlier.
    for (std::string_view w = p.word(); !w.empty(); w = p.word()) {
        if (w == "open") {
            m.repeat_open = true;
        } else if (w == "close") {
            // A repeat played once is no repeat, so the count starts at 2; 0 in ColumnMarks means
            // that none ends here.
            if (!p.integer(p.word(), 2, REPEAT_MAX, v))
                return p.fail("a repeat is played 2 to " + std::to_string(REPEAT_MAX) + " times");
            m.repeat_close = (int)v;
        } else if (w == "ending") {
            std::string_view e = p.word();
            if (e.size() > 100 || !parse_endings(std::string(e), m.endings))
                return p.fail("an ending is like 1 or 1,2 (1 to 32)");
        } else if (w == "section") {
            if (!p.utf8_text(m.section)) return false;
            if (m.section.empty() || m.section.size() > MARK_TEXT_BYTES)
                return p.fail("a section name is 1 to 200 bytes");
        } else if (w == "chord") {
            if (!p.utf8_text(m.chord)) return false;
            if (m.chord.empty() || m.chord.size() > MARK_TEXT_BYTES)
                return p.fail("a chord name is 1 to 200 bytes");
        } else if (w == "tempo") {
            // The same range that put_bar_marks holds imported tempos to, so those can be read
            // back.
            if (!p.integer(p.word(), 20, 400, v)) return p.fail("a tempo is 20 to 400");
            m.tempo = (int)v;
        } else if (w == "time") {
            int a, b;
            if (!fraction(p.word(), a, b) || a < 1 || a > 32 ||
                (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 32))
                return p.fail("a time signature is like 4/4");
            m.beats = a;
            m.beat_type = b;
        } else if (w == "segno") {
            m.segno = true;
        } else if (w == "coda") {
            m.coda = true;
        } else if (w == "fine") {
            m.fine = true;
        } else if (w == "tocoda") {
            m.to_coda = true;
        } else if (w == "jump") {
            if (!jump_from_word(std::string(p.word()), m.jump))
                return p.fail("a jump is dc, ds, dc-fine, dc-coda, ds-fine or ds-coda");
        } else {
            // Cut to 20 bytes to keep the message short whatever the file holds.
            return p.fail("unknown mark " + std::string(w.substr(0, 20)));
        }
    }
    // The writer puts a mark line just for a column that has marks, so a bare @ is an error.
    if (m.empty()) return p.fail("a mark line holds no mark");
    return true;
}

// A track's line: its tuning (as many notes as it has strings), capo,
// program or percussion. False with no error when the key is none of them.
bool track_setting(Parser &p, std::string_view key, Instrument &t, bool any_strings, bool &known) {
    // Three results: true for a setting that was read, false with an error for a bad value, and
    // false with known off for another key. any_strings is off for version 1, which has six
    // strings and just a tuning and a capo here.
    known = true;
    if (key == "tuning") {
        Tuning tuning;
        tuning.count = 0;
        if (!any_strings) {
            // Exactly six are read; a missing note gives an empty word, which is no note and fails
            // the range test.
            for (int k = 0; k < 6; k++) {
                int m = file_note_number(p.word());
                if (m < LOWEST_OPEN_NOTE || m > HIGHEST_OPEN_NOTE)
                    return p.fail("a tuning is six notes from B0 to E5, low string first");
                tuning.notes[tuning.count++] = (short)m;
            }
            if (!p.at_end()) return p.fail("a tuning is six notes");
        }
        // With six strings fixed this loop gets an empty word and does not run.
        for (std::string_view w = any_strings ? p.word() : std::string_view{}; !w.empty();
             w = p.word()) {
            int m = file_note_number(w);
            // The count is tested before the store, so a ninth note is refused and not written
            // past the array.
            if (m < LOWEST_OPEN_NOTE || m > HIGHEST_OPEN_NOTE || tuning.count == MAX_STRINGS)
                return p.fail(any_strings
                                  ? "a tuning is 4 to 8 notes from B0 to E5, low string first"
                                  : "a tuning is six notes from B0 to E5, low string first");
            tuning.notes[tuning.count++] = (short)m;
        }
        if (any_strings ? tuning.count < MIN_STRINGS : tuning.count != 6)
            return p.fail(any_strings ? "a tuning is 4 to 8 notes" : "a tuning is six notes");
        for (int k = tuning.count; k < MAX_STRINGS; k++) tuning.notes[k] = 0;
        // Set after all the notes have passed, so a bad line leaves the track's tuning alone.
        t.tuning = tuning;
        return true;
    }
    long v;
    if (key == "capo") {
        if (!p.integer(p.word(), 0, CAPO_MAX, v) || !p.at_end()) return p.fail("a capo is 0 to 12");
        t.capo = (int)v;
        return true;
    }
    // In a version 1 file this key falls through to setting(), which refuses it as unknown.
    if (any_strings && key == "program") {
        if (!p.integer(p.word(), 0, 127, v) || !p.at_end()) return p.fail("a program is 0 to 127");
        t.program = (int)v;
        return true;
    }
    if (any_strings && key == "percussion") {
        std::string_view w = p.word();
        if ((w != "yes" && w != "no") || !p.at_end()) return p.fail("percussion is yes or no");
        t.percussion = w == "yes";
        return true;
    }
    if (any_strings && (key == "mute" || key == "solo")) {
        std::string_view w = p.word();
        if ((w != "yes" && w != "no") || !p.at_end())
            return p.fail(key == "mute" ? "mute is yes or no" : "solo is yes or no");
        (key == "mute" ? t.mute : t.solo) = w == "yes";
        return true;
    }
    // No word has been read and no error set, so the caller can still try the key elsewhere or
    // refuse it.
    known = false;
    return false;
}

// The settings of the whole song. staff_view is separate because it says how the song is shown and
// is no part of SongSettings. A key that is none of these fails the whole file.
bool setting(Parser &p, std::string_view key, SongSettings &s, bool &staff_view) {
    // Text behind the closing quote fails the line; the || sets the error while the expression
    // still gives false.
    if (key == "title") return p.utf8_text(s.title) && (p.at_end() || p.fail("after the title"));
    if (key == "artist") return p.utf8_text(s.artist) && (p.at_end() || p.fail("after the artist"));
    long v;
    if (key == "tempo") {
        if (!p.integer(p.word(), 20, 400, v) || !p.at_end()) return p.fail("a tempo is 20 to 400");
        s.tempo = (int)v;
        return true;
    }
    if (key == "grid") {
        // The settings hold just the lower number, so "1/16" is stored as 16 and the upper one
        // must be 1.
        int a, b;
        if (!fraction(p.word(), a, b) || a != 1 || (b != 4 && b != 8 && b != 16 && b != 32) ||
            !p.at_end())
            return p.fail("a grid is 1/4, 1/8, 1/16 or 1/32");
        s.grid = b;
        return true;
    }
    if (key == "time") {
        int a, b;
        if (!fraction(p.word(), a, b) || a < 1 || a > 32 ||
            (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 32) || !p.at_end())
            return p.fail("a time signature is like 4/4");
        s.beats = a;
        s.beat_type = b;
        return true;
    }
    if (key == "view") {
        std::string_view w = p.word();
        if ((w != "tab" && w != "staff") || !p.at_end()) return p.fail("a view is tab or staff");
        staff_view = w == "staff";
        return true;
    }
    return p.fail("unknown setting " + std::string(key.substr(0, 20)));
}

} // namespace

namespace {

// Standard tuning comes out as "tuning E2 A2 D3 G3 B3 E4". Version 1 has these lines among the
// song's settings, later versions in each track.
void put_track_head(Out &out, const Instrument &t) {
    out.text("tuning");
    for (short n : t.tuning) {
        out.ch(' ');
        put_note_name(out, n);
    }
    out.text("\ncapo ");
    out.number(t.capo);
    out.ch('\n');
}

// Bits 0 and 2 give "0,2". No bits would write no word at all, which the reader refuses, so
// callers test for that and write "-" or leave the part out.
void put_strings(Out &out, unsigned bits) {
    bool first = true;
    for (int s = 0; s < MAX_STRINGS; s++)
        if (bits >> s & 1) {
            if (!first) out.ch(',');
            out.number(s);
            first = false;
        }
}

// A dotted eighth in a triplet is "8. 3:2", and an unset duration is "-", as Parser::duration
// reads them.
void put_duration(Out &out, const Duration &d) {
    if (!d.is_set()) {
        out.ch('-');
        return;
    }
    out.number(d.value);
    for (int i = 0; i < d.dots; i++) out.ch('.');
    if (d.tuplet()) {
        out.ch(' ');
        out.number(d.tuplet_n);
        out.ch(':');
        out.number(d.tuplet_d);
    }
}

// " / 8. tie 0,2 ring 1 hold 2 0": a column's rhythm, when it has one.
void put_rhythm(Out &out, const Column &col) {
    if (!col.has_rhythm()) return;
    out.text(" / ");
    put_duration(out, col.duration);
    if (col.tie) {
        out.text(" tie ");
        put_strings(out, col.tie);
    }
    if (col.ring) {
        out.text(" ring ");
        put_strings(out, col.ring);
    }
    // Either half is enough to write both, since the reader expects two words after hold; the
    // missing one becomes "-".
    if (col.held || col.hold.is_set()) {
        out.text(" hold ");
        put_duration(out, col.hold);
        out.ch(' ');
        if (col.held)
            put_strings(out, col.held);
        else
            out.ch('-');
    }
}

// One such column in any track moves the whole file to version 4, because older readers know no
// "/" part.
bool song_has_rhythm(const Song &song) {
    for (const Track &t : song.tracks())
        for (int c = 0; c < t.used(); c++)
            if (t.at(c).has_rhythm()) return true;
    return false;
}

// The column's mark line: "@ open close 2 ending 1,2 section "Verse" ...".
void put_marks(Out &out, const ColumnMarks &m) {
    // The column must have at least one mark, as the reader refuses an empty mark line. The order
    // is fixed here, though read_marks takes any.
    out.ch('@');
    if (m.repeat_open) out.text(" open");
    if (m.repeat_close) {
        out.text(" close ");
        out.number(m.repeat_close);
    }
    if (m.endings) {
        out.text(" ending ");
        bool first = true;
        // Bit 0 is the first ending, so endings of 3 is written "1,2".
        for (int i = 0; i < ENDING_MAX; i++)
            if (m.endings >> i & 1) {
                if (!first) out.ch(',');
                out.number(i + 1);
                first = false;
            }
    }
    if (!m.section.empty()) {
        out.text(" section ");
        put_quoted_utf8(out, m.section);
    }
    if (m.tempo) {
        out.text(" tempo ");
        out.number(m.tempo);
    }
    if (m.beats) {
        out.text(" time ");
        out.number(m.beats);
        out.ch('/');
        out.number(m.beat_type);
    }
    if (m.segno) out.text(" segno");
    if (m.coda) out.text(" coda");
    if (m.fine) out.text(" fine");
    if (m.to_coda) out.text(" tocoda");
    if (m.jump != Jump::NONE) {
        out.text(" jump ");
        // jump_from_word must know each word jump_word gives, or the file cannot be read back.
        out.text(jump_word(m.jump));
    }
    if (!m.chord.empty()) {
        out.text(" chord ");
        put_quoted_utf8(out, m.chord);
    }
    out.ch('\n');
}

// A drum track's cell: its drum's note as a number, even one that is a
// mark's value on a guitar (70, 71, 80), and - for none. A bar is | on
// every string and a space keeps its s, so that only a bar or a space
// writes those words.
void put_drum_cell(Out &out, const Column &col, int k) {
    // A drum is written as its note number, not as the cell's stored value; the reader puts
    // numbers back with drum_cell. A value that is no drum's cell is written as it is.
    short v = col.fret(k);
    if (col.is_bar())
        out.ch('|');
    else if (v == NO_NOTE)
        out.ch('-');
    else if (col.is_space() && v == SPACE_MARK)
        out.ch('s');
    else
        out.number(cell_drum(v) >= 0 ? cell_drum(v) : v);
}

void put_columns(Out &out, const Track &track) {
    // The count goes first because the reader takes exactly that many columns before it looks for
    // "end".
    int n = track.used();
    out.text("columns ");
    out.number(n);
    out.ch('\n');
    for (int c = 0; c < n; c++) {
        const Column &col = track.at(c);
        for (int k = 0; k < track.strings(); k++) {
            if (k) out.ch(' ');
            if (track.percussion)
                put_drum_cell(out, col, k);
            else
                put_cell(out, col.fret(k));
        }
        out.text(" :");
        for (short p : col.pitch) {
            out.ch(' ');
            put_cell(out, p);
        }
        put_rhythm(out, col);
        // The two texts are written together or not at all: with one of them blank, the reader
        // still needs both to tell them apart.
        if (!text_blank(col.seventh) || !text_blank(col.lyric)) {
            out.text(" : ");
            put_quoted_page(out, col.seventh, COLUMN_TEXT);
            out.ch(' ');
            put_quoted_page(out, col.lyric, COLUMN_TEXT);
        }
        out.ch('\n');
        // A line of its own after the column it belongs to. write_fret gives a song with marks
        // version 3 or 4, the versions in which these lines are looked for.
        if (col.mark) put_marks(out, col.marks());
    }
    out.text("end\n");
}

} // namespace

// Lists what version 1 has no place for: more tracks, a track's name, another program, mute, solo
// and rhythm. Marks are not tested here, so write_fret tests them itself.
bool fret_version_one(const Song &song) {
    const Track &t = song.track(0);
    return song.one_guitar() && t.name.empty() && t.program == GUITAR_PROGRAM && !t.mute &&
           !t.solo && !song_has_rhythm(song);
}

bool write_fret(const Song &song, bool staff_view, FretSink sink) {
    Out out(sink);
    const SongSettings &s = song.settings;
    bool marked = song_has_marks(song);
    bool one = !marked && fret_version_one(song);
    out.text(MAGIC);
    // The lowest version that can hold the song, so that older readers can open what they
    // understand. Rhythm is asked before marks: a song with both gets 4, which includes mark
    // lines.
    out.number(one ? 1 : song_has_rhythm(song) ? 4 : marked ? 3 : 2);
    out.ch('\n');
    if (!s.title.empty()) {
        out.text("title ");
        put_quoted_utf8(out, s.title);
        out.ch('\n');
    }
    if (!s.artist.empty()) {
        out.text("artist ");
        put_quoted_utf8(out, s.artist);
        out.ch('\n');
    }
    // Must stand before the columns line, which ends the settings in version 1.
    if (one) put_track_head(out, song.track(0));
    out.text("tempo ");
    out.number(s.tempo);
    out.text("\ngrid 1/");
    out.number(s.grid);
    out.text("\ntime ");
    out.number(s.beats);
    out.ch('/');
    out.number(s.beat_type);
    out.text(staff_view ? "\nview staff\n" : "\nview tab\n");
    if (one) {
        put_columns(out, song.track(0));
        return out.finish();
    }
    // Ends the song's settings for the reader; what follows belongs to single tracks.
    out.text("tracks ");
    out.number(song.track_count());
    out.ch('\n');
    for (int i = 0; i < song.track_count(); i++) {
        const Track &t = song.track(i);
        out.text("track ");
        put_quoted_utf8(out, t.name);
        out.text("\nprogram ");
        out.number(t.program);
        // Written for every track, also when it is no, unlike mute and solo below.
        out.text(t.percussion ? "\npercussion yes\n" : "\npercussion no\n");
        // Only when set: a file of tracks without them is as it was.
        if (t.mute) out.text("mute yes\n");
        if (t.solo) out.text("solo yes\n");
        put_track_head(out, t);
        put_columns(out, t);
    }
    return out.finish();
}

std::string fret_text(const Song &song, bool staff_view) {
    std::string text;
    // A guess at 32 bytes a column and 200 for the settings; a longer text just makes the string
    // grow.
    text.reserve((size_t)song.used() * 32 + 200);
    // The result can be left alone, as append_to_string reports no failure.
    write_fret(song, staff_view, FretSink{append_to_string, &text});
    return text;
}

FretRead read_fret(const char *data, size_t n) {
    FretRead r;
    Parser p;
    p.rest = std::string_view(data, n);
    // A reason the parser has set goes before `why`, so callers pass "" where one is sure to be
    // there. The song is still in a local then, and r.song is left as it was made.
    auto failed = [&](const std::string &why) {
        r.error = p.error.empty() ? why : p.error;
        r.line = p.line;
        r.ok = false;
        return r;
    };
    // Tested before any parsing, so a huge file costs no time.
    if (n > FRET_FILE_LIMIT) return failed("the file is larger than any song");
    if (!p.next_line() || p.cur.substr(0, strlen(MAGIC)) != MAGIC)
        return failed("not a fretpad song");
    p.cur.remove_prefix(strlen(MAGIC));
    long version;
    // Numbers up to 9999 are read so that a file of a later version gets the message below, not
    // "not a fretpad song".
    if (!p.integer(p.word(), 1, 9999, version) || !p.at_end()) return failed("not a fretpad song");
    if (version > FRET_VERSION) return failed("made by a newer fretpad");

    Song song;
    bool v2 = version >= 2;
    // -1 until the tracks line is seen; version 1 has no such line and holds one track.
    long tracks = v2 ? -1 : 1;
    bool header_done = false;
    while (p.next_line()) {
        std::string_view key = p.word();
        if (!v2 && key == "columns") {
            header_done = true;
            break;
        }
        if (v2 && key == "tracks") {
            if (!p.integer(p.word(), 1, MAX_TRACKS, tracks) || !p.at_end())
                return failed("tracks is 1 to " + std::to_string(MAX_TRACKS));
            break;
        }
        bool known;
        // The track keys come first in version 1, as they are mixed with the song's settings.
        // Track 0 keeps them until its columns are read.
        if (!v2 && track_setting(p, key, song.track(0), false, known)) continue;
        // Tells a bad value from a key that is not the track's; just the second may go on to
        // setting().
        if (!p.error.empty()) return failed("");
        if (!setting(p, key, song.settings, r.staff_view)) return failed("");
    }
    if (tracks < 0) return failed("the song has no tracks line");
    // The loop above also ends when the file does, so reaching this point does not prove that a
    // columns line was there.
    if (!v2 && !header_done) return failed("the song has no columns line");
    std::vector<Track> read_tracks;
    for (long t = 0; t < tracks; t++) {
        Track track;
        if (v2) {
            if (!p.next_line()) return failed("the file ends before its last track");
            if (p.word() != "track" || !p.utf8_text(track.name) || !p.at_end())
                return failed("a track starts with track \"NAME\"");
            bool columns_line = false;
            // Settings come in any order, but all before the columns line: the tuning and
            // percussion decide how many cells a column has and how they are read.
            while (p.next_line()) {
                std::string_view key = p.word();
                if (key == "columns") {
                    columns_line = true;
                    break;
                }
                bool known;
                if (track_setting(p, key, track, true, known)) continue;
                if (!p.error.empty()) return failed("");
                return failed("unknown track setting " + std::string(key.substr(0, 20)));
            }
            if (!columns_line) return failed("a track has no columns line");
        } else {
            // Takes over the tuning and capo that the header loop left in track 0.
            track.instrument() = song.track(0).instrument();
        }
        long count;
        // In both versions cur still stands behind the word columns, so the count is the next
        // word.
        if (!p.integer(p.word(), 0, MAX_COLUMNS, count) || !p.at_end())
            return failed("columns is 0 to " + std::to_string(MAX_COLUMNS));
        std::vector<Column> cols;
        // Cannot ask for more than MAX_COLUMNS, whatever the file says.
        cols.reserve((size_t)count);
        int strings = track.strings();
        for (long c = 0; c < count; c++) {
            if (!p.next_line()) return failed("the file ends before its last column");
            // Without this test "end" would be read as a cell and give a misleading message.
            if (p.cur.size() == 3 && p.cur == "end")
                return failed("fewer columns than the columns line says");
            Column col = blank_column();
            ColumnKind drum_kind = ColumnKind::Notes;
            for (int k = 0; k < strings; k++) {
                short v;
                bool mark;
                if (!p.cell(v, mark)) return failed("");
                if (track.percussion) {
                    // The words say what the column is, a number is a drum:
                    // | first a bar, s a space; the other marks hold none
                    // (a file of an older fretpad wrote drums 70, 71, 75
                    // and 80 as r, s, - and |, and read them so).
                    if (mark && v == BAR_MARK && k == 0) drum_kind = ColumnKind::Bar;
                    // A bar stays a bar: an s after a first | does not turn the column into a
                    // space.
                    if (mark && v == SPACE_MARK && drum_kind == ColumnKind::Notes)
                        drum_kind = ColumnKind::Space;
                    v = !mark ? drum_cell(v) : v == SPACE_MARK ? SPACE_MARK : NO_NOTE;
                }
                // Strings past the sixth have a smaller range than the others: 200 fits on the
                // first six but fails here.
                if (!col.set_fret(k, v))
                    return failed("a cell of a seventh or eighth string is -128 to 127");
            }
            if (!track.percussion) {
                col.kind_from_cells(); // a guitar's bars and spaces are in its cells
            } else if (drum_kind == ColumnKind::Bar) {
                // The loop above stored a drum bar's | as no note, so the cells of a real bar are
                // copied in before the kind is set.
                Column bar = barred_column(strings);
                std::copy_n(bar.tab, 6, col.tab);
                std::copy_n(bar.tab_high, MAX_STRINGS - 6, col.tab_high);
                col.set_kind(drum_kind);
            } else {
                col.set_kind(drum_kind);
            }
            std::string_view colon = p.word();
            if (colon.size() != 1 || colon[0] != ':')
                return failed(strings == 6 ? "six frets, then a colon"
                                           : "a fret for every string, then a colon");
            for (short &v : col.pitch)
                if (!p.cell(v)) return failed("");
            // In an older version a "/" is left unread and then refused, because a colon is
            // expected there.
            if (version >= 4 && !p.at_end() && p.peek_word() == "/") {
                p.word();
                if (!p.rhythm(col, strings)) return failed("");
            }
            // The texts may be missing; the column then keeps those of blank_column().
            if (!p.at_end()) {
                colon = p.word();
                if (colon.size() != 1 || colon[0] != ':')
                    return failed("five pitches, then a colon and the texts");
                if (!p.page_text(col.seventh) || !p.page_text(col.lyric)) return failed("");
                if (!p.at_end()) return failed("a column ends after its lyric");
            }
            // In versions 1 and 2 a line with @ is read as the next column and fails there.
            if (version >= 3 && p.peek_mark()) {
                ColumnMarks m;
                if (!read_marks(p, m)) return failed("");
                if (!col.set_marks(m)) return failed("more different marks than a song holds");
            }
            cols.push_back(col);
        }
        if (!p.next_line() || p.cur != "end") {
            // Version 1 and the last track share one message; for an earlier track, more of the
            // file was expected after its end.
            if (!v2 || t + 1 == tracks) return failed("the file does not end with end");
            return failed("a track does not end with end");
        }
        track.insert(0, cols);
        track.take_touched();
        read_tracks.push_back(std::move(track));
    }
    // Blank lines and comments after the last end are skipped by next_line, so they are allowed.
    if (p.next_line()) return failed("more after the end");
    // A new Song already has a track 0, which the first one read replaces; adding it instead would
    // leave an empty track in front.
    for (size_t t = 0; t < read_tracks.size(); t++) {
        if (t == 0)
            song.track(0) = std::move(read_tracks[0]);
        else
            song.add_track(read_tracks[t]);
    }
    song.take_touched();
    for (int t = 0; t < song.track_count(); t++) song.track(t).take_touched();
    song.take_layout_changed();
    r.song = std::move(song);
    r.ok = true;
    // 0 is no line of the file, as lines count from 1.
    r.line = 0;
    return r;
}
