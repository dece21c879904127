// The three text imports: numeric tab lists, numeric pitch lists and ASCII
// tab drawings, each read from the whole file in memory.
#include "display/geometry.h"
#include "files/files.h"

#include <algorithm>

#include "console/asm.h"
#include "console/cp437.h"
#include "console/message.h"
#include "display/graph.h"
#include "formats/effects.h"
#include "song/global.h"

#include <cstring>

namespace {

constexpr int TOKEN_CHARS = 99; // characters of an ASCII token looked at

bool is_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// --- Numeric lists ---------------------------------------------------------

struct Reader {
    const char *p, *end;
    void skip_space() {
        while (p < end && is_space((unsigned char)*p)) p++;
    }
    bool at_end() {
        skip_space();
        return p == end;
    }
    // A decimal integer with an optional sign, as a 16-bit reader takes it
    // (values wrap modulo 65536). False when no number starts here.
    bool number(short &out) {
        skip_space();
        const char *q = p;
        bool negative = false;
        if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
        if (q == end || !is_digit((unsigned char)*q)) return false;
        unsigned v = 0;
        while (q < end && is_digit((unsigned char)*q))
            v = (v * 10 + (unsigned)(*q++ - '0')) & 0xFFFF;
        if (negative) v = (0x10000 - v) & 0xFFFF;
        out = (short)(unsigned short)v;
        p = q;
        return true;
    }
};

// Groups of W numbers into table[0], table[1], ...; a last, incomplete
// group still counts as a column whose other cells stay empty. Ends at the
// end of the text, at anything that is not a number, or at the longest song
// (a number after it did not fit).
template <int W, class Table>
ImportReport import_list(const char *data, size_t n, const Table &table) {
    ImportReport r;
    Reader in{data, data + n};
    int cols = 0;
    while (!in.at_end()) {
        if (cols == MAX_COLUMNS) {
            short ignored;
            r.did_not_fit = in.number(ignored);
            break;
        }
        int got = 0;
        short v;
        while (got < W && in.number(v)) table[cols][got++] = v;
        if (got > 0) cols++;
        if (got < W) break;
    }
    r.length = cols;
    r.no_tab = cols == 0;
    return r;
}

// --- ASCII tab ---------------------------------------------------------------

// One character of a token, as its code page 437 code. A UTF-8 box-drawing
// character (U+2500..U+257F, bytes E2 94/95 xx) is one character, so a tab
// saved as UTF-8 lines up like a code page 437 one; any other byte is a
// character of its own.
unsigned char next_char(const char *&p, const char *end) {
    auto b = [&](int i) { return (unsigned char)p[i]; };
    if (b(0) == 0xE2 && end - p >= 3 && (b(1) == 0x94 || b(1) == 0x95) && (b(2) & 0xC0) == 0x80) {
        char32_t cp = 0x2500 + (b(1) - 0x94) * 64 + (b(2) & 0x3F);
        p += 3;
        int code = cp437_from_unicode(cp);
        return code < 0 ? 0 : (unsigned char)code;
    }
    return (unsigned char)*p++;
}

bool is_dash(unsigned char c) {
    return c == '-' || c == 196;
}

// The line characters a printout draws its measure bars with (a typed '|'
// stays an empty cell: hand-made tabs use it after the string letters too).
bool is_bar_glyph(unsigned char c) {
    return c == 179 || c == 191 || c == 192 || c == 193 || c == 194 || c == 217 || c == 218;
}

// The brackets a printout opens each string line with (top, middle, bottom).
bool is_line_bracket(unsigned char c) {
    return c == 218 || c == 179 || c == 192;
}

struct AsciiReader {
    int cnter[6] = {0, 0, 0, 0, 0, 0}; // at most MAX_COLUMNS
    // Where each string line of the block began with a printout's bracket,
    // or -1.
    int bracket_at[6] = {-1, -1, -1, -1, -1, -1};
    // String lines read: a file may hold any number of them that never fill
    // the table, so this must not wrap (a short did past 32,767).
    size_t string = 0;
    int rem = 0;

    // Writes one cell of string s; a cell past the longest song is dropped.
    // Every column from `filled_below` on is empty.
    int filled_below = 0;
    int clean = 0;

    void put(int s, short v) {
        if (cnter[s] >= MAX_COLUMNS) return;
        TAB[cnter[s]][s] = v;
        cnter[s]++;
        if (cnter[s] > filled_below) filled_below = cnter[s];
    }

    // One string line; false when the table is full.
    bool string_line(const unsigned char *chars, int count) {
        int s = 5 - (int)(string % 6);
        if (count > 0 && is_line_bracket(chars[0])) bracket_at[s] = cnter[s];
        for (int i = 0; i < count; i++) {
            unsigned char c = chars[i];
            bool two_digits = (c == '1' || c == '2') && i + 1 < count && is_digit(chars[i + 1]);
            if (two_digits) {
                put(s, (short)((c - '0') * 10 + (chars[i + 1] - '0')));
                put(s, NO_NOTE);
                i++;
            } else if (is_digit(c)) {
                put(s, (short)(c - '0'));
            } else if (is_bar_glyph(c)) {
                put(s, BAR_MARK);
            } else {
                put(s, NO_NOTE);
            }
            if (cnter[s] >= MAX_COLUMNS) return false;
        }
        string++;
        return true;
    }

    // After a block: close the gaps left by columns with nothing in them,
    // then continue every string after the last filled column. Gaps are
    // closed in one pass and only the filled part of the table is moved,
    // so a long file of empty lines costs little per line.
    // A printout opens every line with a bracket in the first of its first
    // column's three characters. It is that column's bar when the column is
    // one (nothing follows the bracket in those three); before a column of
    // frets it is only the frame, and no column of its own.
    void drop_frame() {
        int b = bracket_at[0];
        bool framed = b >= 0;
        for (int s = 0; s < 6; s++) {
            framed = framed && bracket_at[s] == b;
            bracket_at[s] = -1;
        }
        if (!framed) return;
        bool frets = false;
        for (int c = b + 1; c <= b + 2 && c < filled_below; c++)
            for (int s = 0; s < 6; s++) frets = frets || TAB[c][s] != NO_NOTE;
        if (frets)
            for (int s = 0; s < 6; s++) TAB[b][s] = NO_NOTE;
    }

    void tidy_up() {
        drop_frame();
        auto empty = [](int c) {
            for (int s = 0; s < 6; s++)
                if (TAB[c][s] != NO_NOTE) return false;
            return true;
        };
        auto move = [](int from, int to) {
            for (int s = 0; s < 6; s++) TAB[to][s] = TAB[from][s];
        };
        // The columns before `clean` hold something since the last tidy-up:
        // a long tab costs each block only its own columns.
        int limit = cnter[0];
        int kept = std::min(clean, limit);
        for (int c = kept; c < limit; c++)
            if (!empty(c)) move(c, kept++);
        clean = kept;
        int removed = limit - kept;
        if (removed > 0) {
            for (int c = limit; c < filled_below; c++) move(c, c - removed);
            for (int c = filled_below - removed; c < filled_below; c++)
                for (int s = 0; s < 6; s++) TAB[c][s] = NO_NOTE;
            filled_below -= removed;
        }
        int last = filled_below - 1;
        while (last >= 0 && empty(last)) last--;
        rem = last < 0 ? 1 : last + 1;
        for (int &c : cnter) c = rem;
        filled_below = rem;
    }
};

} // namespace

namespace {

// An import makes a new song: nothing of the one before stays in it. One
// that finds no tab leaves the song, and its view, as they were.
template <class Read> ImportReport into_new_song(Read read) {
    Song kept = edited_song();
    short kept_view = display;
    Song song;
    song.settings = kept.settings;
    edited_song() = std::move(song);
    ImportReport r = read();
    if (r.no_tab) {
        edited_song() = std::move(kept);
        display = kept_view;
    }
    return r;
}

ImportReport tab_list(const char *data, size_t n) {
    ImportReport r = import_list<6>(data, n, TAB);
    if (!r.no_tab) display = DISPLAY_TAB;
    return r;
}

ImportReport staff_list(const char *data, size_t n) {
    ImportReport r = import_list<5>(data, n, test_chords);
    if (!r.no_tab) display = DISPLAY_STAFF;
    return r;
}

ImportReport ascii(const char *data, size_t n) {
    ImportReport report;
    const char *p = data, *end = data + n;
    // A byte-order mark would count as columns of the first string line.
    if (n >= 3 && (unsigned char)p[0] == 0xEF && (unsigned char)p[1] == 0xBB &&
        (unsigned char)p[2] == 0xBF)
        p += 3;

    AsciiReader r;
    unsigned char chars[TOKEN_CHARS];
    while (true) {
        while (p < end && is_space((unsigned char)*p)) p++;
        if (p == end) break;
        // The token's first characters; the rest of it is passed over.
        int count = 0, dash = 0;
        while (p < end && !is_space((unsigned char)*p)) {
            unsigned char c = next_char(p, end);
            if (count < TOKEN_CHARS) {
                chars[count++] = c;
                if (is_dash(c)) dash++;
            }
        }
        if (dash > 4 && !r.string_line(chars, count)) {
            report.did_not_fit = true;
            report.length = MAX_COLUMNS;
            break;
        }
        if (r.cnter[0] > r.rem) r.tidy_up();
    }
    // A drawing with no string line in it has not touched the tables.
    report.no_tab = r.string == 0 && !report.did_not_fit;
    if (!report.did_not_fit) report.length = r.rem;
    if (!report.no_tab) display = DISPLAY_TAB;
    return report;
}

} // namespace

ImportReport read_tab_list(const char *data, size_t n) {
    return into_new_song([&] { return tab_list(data, n); });
}
ImportReport read_staff_list(const char *data, size_t n) {
    return into_new_song([&] { return staff_list(data, n); });
}
ImportReport read_ascii(const char *data, size_t n) {
    return into_new_song([&] { return ascii(data, n); });
}

std::string import_refusal(const ImportReport &r, const std::string &file) {
    if (!r.refused.empty()) return file + ": " + r.refused;
    if (r.skipped.empty()) return "No tab found in " + file;
    return "No tab read from " + file + ": " + r.skipped;
}

int show_import(const ImportReport &r, const char *extension) {
    bool listed = strcmp(extension, ".tab") == 0 || strcmp(extension, ".stf") == 0 ||
                  strcmp(extension, ".asc") == 0;
    if (r.did_not_fit) {
        // The lists and drawings say it where the reading left the cursor.
        if (!listed)
            message_wait(10, bottom_row(22), "Maximum amount of memory reached!!!!");
        else
            message_wait(GetCursorCol(0), GetCursorRow(0), "Maximum amount of memory reached!!!!");
    }
    // The summary of a Guitar Pro file counts them already.
    bool summed = r.skipped.find(" marks dropped") != std::string::npos ||
                  r.skipped.find(" mark dropped") != std::string::npos;
    if (r.dropped > 0 && !summed) {
        message_wait(10, bottom_row(22), "%s ", marks_dropped_message(r.dropped).c_str());
        Setup_Page(); // the message ran over the file name's row
    }
    if (!r.skipped.empty()) set_border_note("%s", r.skipped.c_str());
    return r.length;
}

int import_tab_list(const char *data, size_t n) {
    return show_import(read_tab_list(data, n), ".tab");
}
int import_staff_list(const char *data, size_t n) {
    return show_import(read_staff_list(data, n), ".stf");
}
int import_ascii(const char *data, size_t n) {
    return show_import(read_ascii(data, n), ".asc");
}
