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

std::vector<TextWord> text_words(const Song &song, bool lyric, int first, int last) {
    // The whole row: a word of the last column may run on past it.
    int columns = song.size();
    std::string row;
    row.reserve((size_t)columns * COLUMN_TEXT);
    for (int c = 0; c < columns; c++)
        row.append(lyric ? song.at(c).lyric : song.at(c).seventh, COLUMN_TEXT);
    return text_words(row.data(), (int)row.size(), first, last);
}

std::string page_text_utf8(const std::string &cp437) {
    std::string out;
    for (unsigned char c : cp437) out += c < 128 ? std::string(1, (char)c) : cp437_utf8(c);
    return out;
}

std::string blank_controls(const std::string &utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); i++) {
        auto c = (unsigned char)utf8[i];
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < utf8.size() && (unsigned char)utf8[i + 1] >= 0x80 &&
                   (unsigned char)utf8[i + 1] <= 0x9F) {
            out += ' '; // U+0080..U+009F
            i++;
        } else {
            out += (char)c;
        }
    }
    return out;
}
