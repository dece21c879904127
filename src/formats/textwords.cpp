// Words of the text rows and the columns they belong to.
#include "formats/textwords.h"

#include "console/cp437.h"
#include "song/global.h"

#include <algorithm>

std::vector<TextWord> text_words(const char *row, int size, int first, int last) {
    std::vector<TextWord> words;
    if (first > last) return words;
    // Index 3 * first is nearer to the fret before the range, except at the
    // song's start, where nothing lies before.
    int from = first == 0 ? 0 : COLUMN_TEXT * first + 1;
    int to = std::min(size - 1, COLUMN_TEXT * last + COLUMN_TEXT);
    for (int i = from; i <= to; i++) {
        if (text_blank((unsigned char)row[i])) continue;
        if (i % LINE_CHARS != 0 && !text_blank((unsigned char)row[i - 1]))
            continue; // the tail of a word of the columns before
        int e = i;
        while (e + 1 < size && (e + 1) % LINE_CHARS != 0 && !text_blank((unsigned char)row[e + 1]))
            e++;
        words.push_back({i, std::string(row + i, row + e + 1)});
        i = e;
    }
    return words;
}

std::vector<TextWord> text_words(const TextRow &row, int size, int first, int last) {
    std::string text = row.run(0, size);
    return text_words(text.data(), size, first, last);
}

std::string page_text_utf8(const std::string &cp437) {
    std::string out;
    for (unsigned char c : cp437) out += c < 128 ? std::string(1, (char)c) : cp437_utf8(c);
    return out;
}
