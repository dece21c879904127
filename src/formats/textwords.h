// The lyric and the 7th line as the exports read them: a run of non-blank
// characters is one word (a lyric syllable, a 7th-line symbol), and it
// belongs to the song column whose fret it stands over on the page.
//
// On the page the three text characters of column c are the two left of
// its fret and the one over the fret's last digit (index 3c + 2); a
// two-digit fret's first digit is under 3c + 1.
#pragma once

#include "song/columns.h"
#include "song/global.h"

#include <algorithm>
#include <string>
#include <vector>

// The text index over the (last) fret digit of column c.
constexpr int fret_text_index(int c) {
    return COLUMN_TEXT * c + COLUMN_TEXT - 1;
}

// The column whose fret lies nearest to text index i: 3c + 1 .. 3c + 3
// (3c itself is one right of the fret of c - 1). -1 for index 0.
constexpr int column_nearest_index(int i) {
    return (i - 1 + 3 * COLUMN_TEXT) / COLUMN_TEXT - COLUMN_TEXT;
}

// Where a reader writes a word (a symbol, a syllable) that belongs to
// column c: the first index that lies nearest its fret, so that every
// output gives the word to that column.
constexpr int word_start_index(int c) {
    return COLUMN_TEXT * c + 1;
}
// A character that ends a word: a blank, a control character, the code
// page's no-break space.
constexpr bool text_blank(unsigned char c) {
    return c <= ' ' || c == 127 || c == 255;
}

struct TextWord {
    int start;        // text index of its first character
    std::string text; // the page's bytes (code page 437)
};

// The words of a text row of `size` characters whose first character lies
// nearest to a fret of columns first..last, in order. A word ends at a
// blank, a control character or the end of a page line (LINE_CHARS).
std::vector<TextWord> text_words(const char *row, int size, int first, int last);
// The same over the song's lyric (`lyric`) or 7th line.
std::vector<TextWord> text_words(const Song &song, bool lyric, int first, int last);

// The column among first..last a word starting at text index `start`
// belongs to: the nearest one for which has_note(column) holds, by the
// distance from its fret; of two as near, the later. -1 when none does.
template <class HasNote> int word_owner(int start, int first, int last, HasNote has_note) {
    int best = -1, best_d = 0;
    int mid = std::max(first, std::min(last, column_nearest_index(start)));
    for (int c = mid; c >= first; c--)
        if (has_note(c)) {
            best = c;
            best_d = start > fret_text_index(c) ? start - fret_text_index(c)
                                                : fret_text_index(c) - start;
            break;
        }
    for (int c = mid + 1; c <= last; c++) {
        int d =
            start > fret_text_index(c) ? start - fret_text_index(c) : fret_text_index(c) - start;
        if (best >= 0 && d > best_d) break;
        if (has_note(c)) return c;
    }
    return best;
}

// Text of the page's code page as UTF-8 (ASCII stays as it is).
std::string page_text_utf8(const std::string &cp437);

// UTF-8 text with every control character (C0, DEL and C1: U+0000..U+001F,
// U+007F..U+009F) made a blank, for text that leaves in a file: a title, an
// artist, a lyric. An export may not carry anything that acts on the
// terminal or program that shows it.
std::string blank_controls(const std::string &utf8);
