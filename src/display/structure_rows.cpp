#include "display/structure_rows.h"

#include "console/asm.h"
#include "console/cp437.h"
#include "display/geometry.h"
#include "display/graph.h"
#include "session/session.h"
#include "song/global.h"
#include "song/marks.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr ushort ATTR_STRUCTURE = 10; // bright green, apart from the yellow 7th line under it
constexpr ushort ATTR_CHORD = 15;     // bright white
constexpr uint8_t DASH = 196, CORNER = 218;

bool bar_row = false, chord_row = false;

// What the bar row shows of a column's marks.
bool shows_on_bar_row(const ColumnMarks &m) {
    return m.endings || !m.section.empty() || m.segno || m.coda || m.fine || m.to_coda ||
           m.jump != Jump::NONE || m.repeat_close > 2;
}

// A mark's text in the page's code page: a character it lacks as '?'.
std::string page_text(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = (unsigned char)utf8[i];
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        bool ok = len > 1 || b < 0x80;
        for (int k = 1; k < len; k++) {
            if (i + (size_t)k >= utf8.size() || ((unsigned char)utf8[i + k] & 0xC0) != 0x80) {
                ok = false;
                len = k;
                break;
            }
            cp = cp << 6 | ((unsigned char)utf8[i + k] & 0x3F);
        }
        int c = ok ? cp437_from_unicode(cp) : -1;
        out += c >= 32 ? (char)c : '?';
        i += (size_t)len;
    }
    return out;
}

// One row's cells across the page, written over the blank row at the end.
struct RowCells {
    std::vector<uint8_t> ch;
    int end; // the first cell past the line
    RowCells() : ch((size_t)screen.cols, ' '), end(line_end_col()) {}
    bool free_at(int x) const { return x >= 0 && x < end && (ch[x] == ' ' || ch[x] == DASH); }
    // Text from x on, over blanks and dashes only; cut where it meets
    // anything else, at `limit` or at the line's end.
    void put(int x, const std::string &text, int limit = 1 << 30) {
        for (size_t i = 0; i < text.size(); i++, x++) {
            if (x >= limit || !free_at(x)) return;
            ch[(size_t)x] = (uint8_t)text[i];
        }
    }
    void draw(int row, ushort attr) const {
        SetCursorPos(5, (ushort)row, 0);
        WriteCharAtt(' ', ATTR_WHITE, (ushort)(screen.cols - 10), 0);
        for (int x = 0; x < screen.cols; x++)
            if (ch[(size_t)x] != ' ') {
                SetCursorPos((ushort)x, (ushort)row, 0);
                WriteCharAtt(ch[(size_t)x], attr, 1, 0);
            }
    }
};

// The bar column after `c` (past the song: -1).
int next_bar(const Song &song, int c) {
    for (int b = c + 1; b < song.size(); b++)
        if (song.at(b).is_bar()) return b;
    return -1;
}

// The bar column an ending opened at column `c` ends at: its measure's,
// or further on up to the repeat's close when that comes before another
// ending or repeat opens (the way the song is played); the song's end
// without a bar.
int ending_end(const Song &song, int c) {
    int first = next_bar(song, c);
    for (int b = first; b >= 0; b = next_bar(song, b)) {
        ColumnMarks m = song_marks(song, b);
        if (m.repeat_close) return b;
        if (m.endings || m.repeat_open) break;
    }
    return first < 0 ? song.size() : first;
}

// The x of a bar column's glyph, or of where column `k` of a line begins.
int bar_x(int k) {
    return cell_start_col(k) + 2;
}

// Where the dashes of an ending that ends at bar column `e` stop on a line:
// before the bar's glyph, or the line's end.
int dash_end(const RowCells &row, int line, int e) {
    const int k = e - line_columns() * line;
    return k < cells_in_line(line) ? bar_x(k) : row.end;
}

void fill_bar_row(RowCells &row, int line) {
    const Song &song = edited_song();
    const int first = line_columns() * line, cells = cells_in_line(line);
    // The brackets of endings that began on an earlier line run on here.
    for (int c = first - 1; c >= 0; c--) {
        if (!song.at(c).is_bar() && c > 0) continue;
        ColumnMarks m = song_marks(song, c);
        if (!m.endings) {
            if (c < first - 1 && song.at(c).is_bar() && m.repeat_open) break;
            continue;
        }
        const int e = ending_end(song, c);
        for (int x = cell_start_col(0); e > first && x < dash_end(row, line, e); x++)
            row.ch[(size_t)x] = DASH;
        break;
    }
    for (int k = 0; k < cells; k++) {
        const int c = first + k;
        if (c != 0 && !song.at(c).is_bar()) continue;
        ColumnMarks m = song_marks(song, c);
        if (!shows_on_bar_row(m)) continue;
        const int x = c == 0 && !song.at(c).is_bar() ? cell_start_col(0) + 1 : bar_x(k);
        if (m.endings)
            for (int j = x + 1; j < dash_end(row, line, ending_end(song, c)); j++)
                row.ch[(size_t)j] = DASH;
        // What ends at the bar, right against it.
        std::string ends;
        if (m.repeat_close > 2) ends = "x" + std::to_string(m.repeat_close);
        if (m.fine) ends += (ends.empty() ? "" : " ") + std::string("Fine");
        if (m.to_coda) ends += (ends.empty() ? "" : " ") + std::string("To Coda");
        if (m.jump != Jump::NONE)
            ends += (ends.empty() ? "" : " ") + std::string(jump_text(m.jump));
        if (!ends.empty() && c != 0) row.put(x - (int)ends.size(), ends, x);
        // What starts after it.
        std::string starts;
        if (m.endings) starts = std::string(1, (char)CORNER) + endings_text(m.endings);
        auto add = [&](const std::string &s) { starts += (starts.empty() ? "" : " ") + s; };
        if (m.segno) add("Segno");
        if (m.coda) add("Coda");
        if (!m.section.empty()) add(page_text(m.section));
        row.put(x, starts);
    }
}

void fill_chord_row(RowCells &row, int line) {
    const Track &t = edited_song().track();
    const int first = line_columns() * line, cells = cells_in_line(line);
    std::vector<std::pair<int, std::string>> names;
    for (int k = 0; k < cells; k++) {
        const Column &c = t.at(first + k);
        if (c.mark && !c.marks().chord.empty())
            names.push_back({cell_start_col(k) + 1, page_text(c.marks().chord)});
    }
    // Each name up to a blank before the next.
    for (size_t i = 0; i < names.size(); i++)
        row.put(names[i].first, names[i].second,
                i + 1 < names.size() ? names[i + 1].first - 1 : 1 << 30);
}

} // namespace

int structure_rows() {
    return (int)bar_row + (int)chord_row;
}

bool update_structure_rows() {
    const bool was_bar = bar_row, was_chord = chord_row;
    bar_row = chord_row = false;
    if (display == DISPLAY_TAB && screen.rows > SCREEN_ROWS) {
        // Asked on every redraw: a watch a track, kept between keys.
        static std::vector<ColumnWatch> bar_watch, chord_watch;
        const Song &song = edited_song();
        bool bars = false, chords = false;
        for (int i = 0; i < song.track_count(); i++) {
            while (bar_watch.size() <= (size_t)i) {
                bar_watch.emplace_back(
                    [](const Column &c) { return c.mark && shows_on_bar_row(c.marks()); });
                chord_watch.emplace_back(
                    [](const Column &c) { return c.mark && !c.marks().chord.empty(); });
            }
            bars = bars || bar_watch[(size_t)i].any(song.track(i));
            if (i == song.active()) chords = chord_watch[(size_t)i].any(song.track(i));
        }
        // Only while two lines still show: the chord names give way first.
        bar_row = bars;
        chord_row = chords;
        if (tab_lines_shown() < 2 && bar_row && chord_row) chord_row = false;
        if (tab_lines_shown() < 2) bar_row = chord_row = false;
    }
    return bar_row != was_bar || chord_row != was_chord;
}

void draw_structure_rows() {
    if (!structure_rows()) return;
    for (int i = 0, lines = tab_lines_shown(); i < lines; i++) {
        const int line = cur_Tab_line + i, top = tab_7th_row(i) - structure_rows();
        if (bar_row) {
            RowCells row;
            fill_bar_row(row, line);
            row.draw(top, ATTR_STRUCTURE);
        }
        if (chord_row) {
            RowCells row;
            fill_chord_row(row, line);
            row.draw(top + (int)bar_row, ATTR_CHORD);
        }
    }
}
