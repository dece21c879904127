// The ASCII printout: the tab in blocks of 22 song columns drawn with the
// line characters of code page 437, with an optional title block, the 7th
// line and lyric of each block and a legend of the 7th-line symbols.
//
// The file is DOS text whatever the host: single CP437 bytes, CR LF line
// ends, written in binary mode so nothing translates them.
#include "print/print.h"
#include "session/session.h"

#include "console/asm.h"
#include "console/cp437.h"
#include "console/message.h"
#include "display/graph.h"
#include "files/files.h"
#include "files/safe_write.h"
#include "song/global.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int FIELD_CUT = 27;    // what a dialog field may take in the printout
constexpr int LEGEND_LABEL = 27; // labels are padded to this width
constexpr int SLOT_CHARS = 5;    // a 7th-line symbol as top.prf keeps it

constexpr char DASH = (char)196;
constexpr char TOP_LEFT = (char)218;
constexpr char VERTICAL = (char)179;
constexpr char BOTTOM_LEFT = (char)192;
constexpr char TOP_TEE = (char)194;
constexpr char BOTTOM_TEE = (char)193;
constexpr char TOP_RIGHT = (char)191;
constexpr char BOTTOM_RIGHT = (char)217;

// The legend's lines: "Pull-off", "Ghost Note" and slot 15 have none.
const int LEGEND_SLOTS[13] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14};

void end_line(FILE *f) {
    fputs("\r\n", f);
}

void put_blanks(FILE *f, int n) {
    for (int i = 0; i < n; i++) fputc(' ', f);
}

// Text the user typed or a file gave: a control character would act on the
// terminal that shows the printout (retitle it, clear it), so it prints as
// a blank. The printout's own line ends are written by end_line alone.
void put_text_char(FILE *f, unsigned char c) {
    fputc(c < 32 || c == 127 ? ' ' : c, f);
}

void put_text(FILE *f, const char *text, size_t n) {
    for (size_t i = 0; i < n && text[i]; i++) put_text_char(f, (unsigned char)text[i]);
}

// One 7th-line or lyric row: 66 characters from `first`. The last line of a
// full song reaches past the song; those positions print as blanks.
void put_text_row(FILE *f, const Song &song, bool lyric, int first) {
    for (int i = 0; i < LINE_CHARS; i++) {
        int at = first + i;
        const Column &c = song.at(at / COLUMN_TEXT);
        const char *row = lyric ? c.lyric : c.seventh;
        char ch = row[at % COLUMN_TEXT];
        put_text_char(f, at < COLUMN_TEXT * song.size() ? (unsigned char)ch : ' ');
    }
    end_line(f);
}

// Whether string s of column k draws a bar: on a guitar track where its
// cell marks one, as the printout always drew a bar taken out (the first
// string's mark gone, the others left); on a drum track, whose cells are
// drums, where the column is a bar.
bool bar_on_string(const Song &song, int k, int s) {
    const Column &c = song.at(k);
    return song.track().percussion ? c.is_bar() : c.fret(s) == BAR_MARK;
}

bool column_has_bar(const Song &song, int k) {
    for (int s = 0; s < song.track().strings(); s++)
        if (bar_on_string(song, k, s)) return true;
    return false;
}

// The three characters of song column k on string s, at place p of its
// line. A bar stands at the right edge of its column; a line that starts
// the song or starts at a bar opens with a bracket.
void put_cell(FILE *f, const Song &song, int k, int s, int p) {
    short v = song.at(k).fret(s);
    const int top = song.track().strings() - 1;
    char start = s == top ? TOP_LEFT : s == 0 ? BOTTOM_LEFT : VERTICAL;
    char end = s == top ? TOP_RIGHT : s == 0 ? BOTTOM_RIGHT : VERTICAL;
    char tee = s == top ? TOP_TEE : s == 0 ? BOTTOM_TEE : VERTICAL;
    bool marked = bar_on_string(song, k, s) || k == 0;
    char cell[3] = {DASH, DASH, DASH};
    if (p == 0 && is_fret(v) && (k == 0 || column_has_bar(song, k))) {
        cell[0] = start;
        if (v >= 10) cell[1] = (char)('0' + v / 10);
        cell[2] = (char)('0' + v % 10);
    } else if (is_fret(v)) {
        if (v >= 10) cell[1] = (char)('0' + v / 10);
        cell[2] = (char)('0' + v % 10);
    } else if (marked && p == 0) {
        cell[0] = start;
    } else if (marked && p == LINE_COLUMNS - 1) {
        cell[2] = end;
    } else if (marked) {
        cell[2] = tee;
    }
    fwrite(cell, 1, 3, f);
}

bool says_yes(const char *field) {
    return field[0] == 'y' || field[0] == 'Y';
}

void write_legend(FILE *f, const LEGEND *slots) {
    for (int slot : LEGEND_SLOTS) {
        fputs(EFFECT_NAMES[slot], f);
        put_blanks(f, LEGEND_LABEL - (int)strlen(EFFECT_NAMES[slot]));
        const char *aid = slots[slot].aid;
        put_text(f, aid, SLOT_CHARS);
        end_line(f);
    }
}

// The printout is made in memory and then written whole through a
// temporary file, so that a failure neither leaves half a printout nor
// spoils an older one of the same name.
struct MemoryFile {
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    ~MemoryFile() {
        if (f) fclose(f);
        free(data);
    }
    std::vector<unsigned char> bytes() {
        if (!f || fclose(f) != 0) {
            f = nullptr;
            return {};
        }
        f = nullptr;
        return std::vector<unsigned char>(data, data + size);
    }
};

void write_title_block(FILE *f, const char (*fields)[FIELD_CUT + 1]) {
    if (fields[0][0]) {
        put_blanks(f, 29);
        put_text(f, fields[0], FIELD_CUT);
        end_line(f);
        end_line(f);
    }
    if (fields[1][0]) {
        put_blanks(f, 39);
        put_text(f, fields[1], FIELD_CUT);
        end_line(f);
        end_line(f);
    }
    if (fields[2][0]) {
        put_blanks(f, 22);
        fputs("Tab by ", f);
        put_text(f, fields[2], FIELD_CUT);
        end_line(f);
        end_line(f);
    }
}

void write_blocks(FILE *f, const Song &song, int n, bool with_7th) {
    for (int b = 0; b <= n / LINE_COLUMNS; b++) {
        int first = LINE_COLUMNS * b;
        int last = first + LINE_COLUMNS < n ? first + LINE_COLUMNS : n; // one past
        if (with_7th) put_text_row(f, song, false, LINE_CHARS * b);
        for (int s = song.track().strings() - 1; s >= 0; s--) {
            for (int k = first; k < last; k++) put_cell(f, song, k, s, k - first);
            end_line(f);
        }
        put_text_row(f, song, true, LINE_CHARS * b);
        end_line(f);
    }
}

// Writes the whole printout; false when the file could not be made.
bool write_printout(const char *name, LEGEND1 *sets) {
    // Read the symbols before anything is written: a missing top.prf ends
    // the program, and that must not leave a file behind.
    LEGEND slots[16] = {};
    if (says_yes(sets[4].aid)) Get_Top(slots);
    // The editor's conversion reaches as far as the printout does.
    session().num_chords = printout_columns(edited_song());
    std::vector<unsigned char> bytes = printout_image(edited_song(), sets, slots);
    return !bytes.empty() && write_whole_file(name, bytes);
}

} // namespace

int printout_columns(const Song &song) {
    for (int c = song.size() - 1; c >= 0; c--)
        for (int s = 0; s < song.track().strings(); s++)
            if (song.at(c).fret(s) <= LAST_FRET) return c + 1;
    return 1;
}

std::vector<unsigned char> printout_image(const Song &song, LEGEND1 *sets, const LEGEND *slots) {
    // Fields may come without a terminator; each is cut to what the
    // printout takes of it.
    char fields[5][FIELD_CUT + 1] = {};
    for (int i = 0; i < 5; i++) memcpy(fields[i], sets[i].aid, strnlen(sets[i].aid, FIELD_CUT));
    bool with_7th = says_yes(fields[3]);
    bool with_legend = says_yes(fields[4]);

    MemoryFile out;
    FILE *f = out.f;
    if (!f) return {};

    write_title_block(f, fields);
    write_blocks(f, song, printout_columns(song), with_7th);
    for (int i = 0; i < 4; i++) end_line(f);
    if (with_legend) write_legend(f, slots);
    return out.bytes();
}

std::vector<unsigned char> printout_utf8(const std::vector<unsigned char> &cp437) {
    std::string out;
    out.reserve(cp437.size() * 2);
    for (size_t i = 0; i < cp437.size(); i++) {
        unsigned char c = cp437[i];
        // The printout's text has no control characters of its own (they
        // print as blanks): a CR is always the first half of a line end.
        if (c == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
        if (c < 0x80)
            out += (char)c;
        else
            out += cp437_utf8(c);
    }
    return std::vector<unsigned char>(out.begin(), out.end());
}

void print_tab_pretty(const char *name, LEGEND1 *sets) {
    if (write_printout(name, sets)) return;
    // The song keeps its name: a later save or hang-up writes where it
    // belongs, not to fretpad.gtr.
    message_wait(5, bottom_row(23), "Error opening %s ", name);
    Setup_Page();
}

void File_Print_Prefs(FILE *print) {
    LEGEND slots[16] = {};
    Get_Top(slots);
    write_legend(print, slots);
}
