// Web tab reader and writer.
//
// Layout written (and expected back): every song column is a slot three
// characters wide on each string line, "-3-", "---" for a rest and "-|-" for
// a bar; a column with a two-digit fret is four wide on every string
// ("-12-", "----"). The lyric and 7th-line characters of a column stand
// under and over the first three characters of its slot. Reading a tab
// written by hand, a fret or bar is one column, and every further three
// filler characters between two of them are one rest. The layouts read are
// listed in docs/webtab-format.md.
#include "formats/webtab.h"

#include "console/cp437.h"
#include "formats/effects.h"
#include "formats/notes.h"
#include "formats/textwords.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ---- reading ------------------------------------------------------------

// One line decoded to one character per position: tabs expanded, UTF-8 and
// code-page-437 line drawing turned into '-' and '|', other UTF-8 letters
// into the page's code page 437, anything else outside ASCII into '?'.
std::string decode_line(const char *p, size_t n) {
    std::string out;
    size_t i = 0;
    auto box = [](unsigned cp) {
        // Box drawing: horizontals are filler, everything else a bar.
        static const unsigned horizontal[] = {0x2500, 0x2501, 0x2504, 0x2505, 0x2508,
                                              0x2509, 0x254C, 0x254D, 0x2550, 0x2574,
                                              0x2576, 0x2578, 0x257A, 0x257C, 0x257E};
        for (unsigned h : horizontal)
            if (cp == h) return '-';
        return '|';
    };
    while (i < n) {
        unsigned char c = (unsigned char)p[i];
        if (c == '\r') {
            i++;
            continue;
        }
        if (c == '\t') {
            do out += ' ';
            while (out.size() % 8);
            i++;
            continue;
        }
        if (c < 0x80) {
            out += c < 32 ? ' ' : (char)c;
            i++;
            continue;
        }
        int len = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool utf8 = len > 0 && i + len <= n;
        unsigned cp = len ? c & (0x7F >> len) : 0;
        for (int k = 1; utf8 && k < len; k++) {
            unsigned char d = (unsigned char)p[i + k];
            if ((d & 0xC0) != 0x80) utf8 = false;
            cp = cp << 6 | (d & 0x3F);
        }
        if (utf8) {
            if (cp >= 0x2500 && cp <= 0x257F)
                out += box(cp);
            else if (cp >= 0x2010 && cp <= 0x2015)
                out += '-'; // dashes of word processors
            else if (int b = cp437_from_unicode(cp); b >= 128)
                out += (char)b; // a letter the page can show, as the page stores it
            else
                out += '?';
            i += len;
            continue;
        }
        // A byte of code page 437, as our own printout writes.
        // (0x96 and 0x97: the dashes of a Windows word processor.)
        if (c == 196 || c == 205 || c == 0x96 || c == 0x97)
            out += '-';
        else if (c == 0xB7)
            out += '.'; // the middle dot of Latin-1 pages: a dotted note ("-0\xB7--")
        else if (c == 179 || c == 186 || (c >= 180 && c <= 218 && c != 196 && c != 205))
            out += '|';
        else
            out += '?';
        i++;
    }
    return out;
}

// An ASCII letter, without the C library's locale lookup (every character
// of a file passes here).
constexpr bool ascii_letter(char c) {
    return (c | 32) >= 'a' && (c | 32) <= 'z';
}

bool note_letter(char c) {
    return c != 0 && strchr("ABCDEFGabcdefg", c) != nullptr;
}

// A string crowded with slurs ("---0h2p0h2p0h2p0-|-2p0h2p0-|"): nothing
// but frets, dashes and bars, each h or p between two frets. No text looks so.
bool slurred_only(const std::string &line, size_t from) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    bool slur = false;
    for (size_t p = from; p < line.size(); p++) {
        char c = line[p];
        if (c == 'h' || c == 'p') {
            if (p == from || p + 1 >= line.size() || !digit(line[p - 1]) || !digit(line[p + 1]))
                return false;
            slur = true;
        } else if (!digit(c) && c != '-' && c != '|' && c != ' ') {
            return false;
        }
    }
    return slur;
}

// Whether a line from `from` on is string content: dashes, frets, bars,
// repeat dots, held notes ("0===") and technique marks, mostly dashes, with
// a few letters at most (a tabber's "L" or "g"; words make no string).
bool tab_body(const std::string &line, size_t from, bool labelled = false) {
    size_t dashes = 0, chars = 0, letters = 0;
    for (size_t p = from; p < line.size(); p++) {
        char c = line[p];
        if (c == ' ') continue;
        // Techniques and let ring (L) are no words; ' , # ? + mark a note, %
        // is a segno, [ ] bracket a fret, @ are a repeat's dots.
        if (ascii_letter((char)c))
            letters += strchr("hpbrstxXL", c) == nullptr;
        else if (!strchr("-=~0123456789|/\\()<>^.*:',#?+[]@%", c))
            return false;
        chars++;
        dashes += c == '-' || c == '=';
    }
    // Dense lines ("|-3h6-5-3h5-6-10h13-|", "--000-111-333-") are strings
    // when bars hold them or nothing but frets stands between the dashes.
    // (An opening bar or a label holds a string as well: "||--5h7p5h7--",
    // "E:--5h7p5---5h8p5--".)
    bool barred = labelled || line.find('|', from) != std::string::npos ||
                  (from > 0 && line[from - 1] == '|');
    // (Harmonics too: "<12>--<12>--".)
    bool frets_only = line.find_first_not_of("-0123456789<> ", from) == std::string::npos;
    return dashes >= 5 &&
           (dashes * 2 >= chars || ((barred || frets_only) && dashes * 4 >= chars) ||
            (barred && slurred_only(line, from))) &&
           letters * 4 <= chars;
}

// Whether blanks stand among the marks of a line from `from` on, as they
// do between the fingers of a fingering line ("4       1---1   2") and
// never inside a string.
bool spaced_out(const std::string &line, size_t from) {
    size_t last = line.find_last_not_of(' ');
    size_t gap = line.find("  ", from);
    return gap != std::string::npos && gap < last;
}

// A string line as the archives write it: where its content starts (past
// its label and its opening bar or repeat sign) and its label, the string's
// note name ("" for a line without one).
struct StringLine {
    int start = -1; // -1: no string line
    std::string label;
};

StringLine string_line(const std::string &line) {
    StringLine out;
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return out;
    // A measure's number before a label ("1  E-----|", "12 e|--"): the
    // label starts the string.
    {
        size_t d = i;
        while (d < line.size() && isdigit((unsigned char)line[d])) d++;
        size_t l = line.find_first_not_of(' ', d);
        if (d > i && l != std::string::npos && l > d && l + 1 < line.size() &&
            note_letter(line[l]) && (line[l + 1] == '|' || line[l + 1] == '-'))
            i = l;
    }
    // An instrument's name before a label (" Guitar D|---"): the label
    // starts the string.
    {
        size_t w = i;
        while (w < line.size() && ascii_letter(line[w])) w++;
        if (w - i >= 3 && w + 2 < line.size() && line[w] == ' ' && note_letter(line[w + 1]) &&
            (line[w + 2] == '|' || line[w + 2] == '-'))
            i = w + 1;
    }
    // A note written left of a string, clear of it ("2nd ending.    |-5--"):
    // the string starts past it.
    if (size_t gap = line.find("  ", i); gap != std::string::npos) {
        size_t body = line.find_first_not_of(' ', gap);
        bool words = false, strings = false;
        for (size_t p = i; p < gap; p++) {
            strings |= line[p] == '-' || line[p] == '|';
            words |= ascii_letter((char)line[p]) && ascii_letter((char)line[p + 1]);
        }
        if (words && !strings && body != std::string::npos && line[body] == '|') i = body;
    }
    auto opening_bar = [&](size_t p) {
        while (p < line.size() &&
               (line[p] == '|' || line[p] == ':' || line[p] == '*' || line[p] == '@' ||
                (line[p] == 'o' && p > 0 && line[p - 1] == '|')))
            p++;
        return p;
    };
    size_t j = i;
    if (line[j] == '|' && j + 1 < line.size() && note_letter(line[j + 1])) j++; // "|e|"
    // "h|": the German name of the B string, only before a bar ("h5" opens a
    // string with a hammer-on).
    const bool german_b =
        (line[j] == 'h' || line[j] == 'H') && j + 1 < line.size() && line[j + 1] == '|';
    if (note_letter(line[j]) || german_b) {
        size_t k = j + 1;
        // A string tuned to a black key: "Eb|", "C#|".
        if (k + 1 < line.size() && (line[k] == '#' || line[k] == 'b') &&
            strchr(" |-:", line[k + 1]))
            k++;
        std::string label = line.substr(j, k - j);
        size_t m = k;
        while (m < line.size() && line[m] == ' ') m++;
        if (m < line.size() && line[m] == '|') {
            // "e|", "e |", "E||": read as ever, whatever follows.
            out.start = (int)opening_bar(m);
            out.label = label;
            return out;
        }
        size_t start = std::string::npos;
        if (m == k && m + 1 < line.size() && line[m] == '-' && line[m + 1] == '|')
            start = opening_bar(m + 1); // "E-|", "E-||"
        else if (m < line.size() && line[m] == ':')
            start = opening_bar(m + 1); // "E:", "E  :"
        else if (m < line.size() && line[m] == '*')
            start = opening_bar(m); // a repeat's dots after the label: "E*--7--", "G *--0--"
        else if (m < line.size() &&
                 (line[m] == '-' || line[m] == '=' || line[m] == '/' || line[m] == '(' ||
                  (m > k && isdigit((unsigned char)line[m]) && !spaced_out(line, m))))
            start = m; // "E-----", "E -----", "e ====8--", "B 2-----", "A ///9=="
                       // (not "f 4       1---1   2", a line of fingers)
        if (start != std::string::npos && tab_body(line, start, true)) {
            out.start = (int)start;
            out.label = label;
        }
        return out;
    }
    // No label: "--5--|", "|--5--", "||--5--". Such a line starts on its
    // string, with filler or a fret: marker lines touching a system ("II---",
    // "VI---", "tr====", "(A.H.19) VII---") and a legend's lines with words
    // or signs before the label ("String| G-|", "/ E-|") are none.
    size_t start = opening_bar(i);
    if (start >= line.size()) return out;
    // A slide or slur carried over from the system before opens a string
    // on its fret or on filler ("h5---", "/10--", "S-6----").
    const bool carried = start + 1 < line.size() && strchr("hpsS/", line[start]) &&
                         (isdigit((unsigned char)line[start + 1]) ||
                          (line[start] != '/' && strchr("-=", line[start + 1])));
    if (!strchr("-=0123456789(<", line[start]) && !carried) return out;
    // "(3)--", "h5---", "/10--" (from the system before) open a string too.
    bool fret_next = start + 1 < line.size() && isdigit((unsigned char)line[start + 1]);
    if (line[start] == '(' && !fret_next) return out;
    if (tab_body(line, start)) out.start = (int)start;
    return out;
}

// The tuning a system's string names tell, given high string first: each
// name the note nearest the standard string. False unless all six are notes.
bool labelled_tuning(const StringLine *lines, short *tuning) {
    std::string names;
    for (int k = 5; k >= 0; k--)
        names += (lines[k].label == "h" || lines[k].label == "H" ? "B" : lines[k].label) + ' ';
    return parse_tuning_notes(names, tuning);
}

// The tuning the string names of a system of `n` strings other than six
// tell (high string first): each the note nearest the standard string of
// a track of n strings. False unless all are notes.
bool labelled_strings(const StringLine *lines, int n, short *tuning) {
    Tuning standard = standard_tuning(n);
    short out[MAX_STRINGS];
    for (int k = 0; k < n; k++) {
        int s = n - 1 - k;
        int pc = note_class(lines[k].label == "h" || lines[k].label == "H" ? "B" : lines[k].label);
        if (pc < 0) return false;
        int near = standard[s];
        int up = ((pc - near % 12) % 12 + 12) % 12; // semitones up to the named note
        out[s] = (short)(up <= 6 ? near + up : near + up - 12);
    }
    std::copy(out, out + n, tuning);
    return true;
}

std::string trimmed(const std::string &line) {
    size_t a = line.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return line.substr(a, line.find_last_not_of(' ') - a + 1);
}

std::string lower_trimmed(const std::string &line) {
    std::string l = trimmed(line);
    for (char &c : l) c = (char)tolower((unsigned char)c);
    return l;
}

// Strings retuned by their numbers, the others standard: "6=D", "(6) = D",
// "(6)=D (5)=G", "Drop D tunning: 6=D" (what follows a colon).
bool string_numbers_tuning(const std::string &line, short *tuning) {
    size_t colon = line.rfind(':');
    std::string l = trimmed(colon == std::string::npos ? line : line.substr(colon + 1));
    std::string names[6] = {"E", "A", "D", "G", "B", "E"}; // low string first
    bool any = false;
    for (size_t p = 0; p < l.size();) {
        if (l[p] == ' ' || l[p] == ',') {
            p++;
            continue;
        }
        bool paren = l[p] == '(';
        p += paren;
        if (p >= l.size() || l[p] < '1' || l[p] > '6') return false;
        int string = l[p++] - '1'; // 1: the high string
        if (paren && (p >= l.size() || l[p++] != ')')) return false;
        while (p < l.size() && l[p] == ' ') p++;
        if (p >= l.size() || l[p++] != '=') return false;
        while (p < l.size() && l[p] == ' ') p++;
        size_t q = p;
        if (q < l.size() && note_letter(l[q])) q++;
        if (q < l.size() && (l[q] == '#' || l[q] == 'b')) q++;
        if (q == p || note_class(l.substr(p, q - p)) < 0) return false;
        names[5 - string] = l.substr(p, q - p);
        any = true;
        p = q;
    }
    if (!any) return false;
    std::string text;
    for (const std::string &n : names) text += n + ' ';
    return parse_tuning_notes(text, tuning);
}

// Strings retuned by their number in words, the others standard: "6th
// string: tuned to D", "6th string = D", "Tune 6th string up to F", "the
// sixth string is dropped to D", "the low E must be tuned down to D".
// (Not "G (1st string, 3rd fret) changed to D": a correction, no tuning.)
bool string_words_tuning(const std::string &line, short *tuning) {
    std::string l = lower_trimmed(line);
    std::string names[6] = {"E", "A", "D", "G", "B", "E"}; // low string first
    static const char *const ordinals[] = {"first", "second", "third", "fourth", "fifth", "sixth"};
    bool any = false;
    for (size_t at = 0; (at = l.find("string", at)) != std::string::npos; at += 6) {
        // Which string: "6th", "6", "sixth" before the word, or "low e".
        int number = -1;
        size_t w = at;
        while (w > 0 && l[w - 1] == ' ') w--;
        size_t v = w;
        while (v > 0 && l[v - 1] != ' ') v--;
        std::string word = l.substr(v, w - v);
        if (!word.empty() && word[0] >= '1' && word[0] <= '6' &&
            (word.size() == 1 || word.substr(1) == "st" || word.substr(1) == "nd" ||
             word.substr(1) == "rd" || word.substr(1) == "th"))
            number = word[0] - '0';
        for (int k = 0; k < 6; k++)
            if (word == ordinals[k]) number = k + 1;
        if (number < 0) continue;
        // Then only words of retuning up to "to" or "=", and a note.
        std::string rest = l.substr(at + 6);
        size_t p = 0;
        bool to = false;
        while (!to) {
            p = rest.find_first_not_of(" :", p);
            if (p == std::string::npos) break;
            size_t e = rest.find_first_of(" :=", p);
            if (e == p) e = p + 1; // "="
            std::string t = rest.substr(p, e == std::string::npos ? e : e - p);
            if (t == "to" || t == "=")
                to = true;
            else if (t != "is" && t != "tuned" && t != "dropped" && t != "lowered" &&
                     t != "raised" && t != "must" && t != "be" && t != "down" && t != "up")
                break;
            p = e == std::string::npos ? rest.size() : e;
        }
        if (!to) continue;
        p = rest.find_first_not_of(' ', p);
        if (p == std::string::npos) continue;
        size_t q = p + 1;
        if (q < rest.size() && (rest[q] == '#' || rest[q] == 'b')) q++;
        if (note_class(rest.substr(p, q - p)) < 0 || (q < rest.size() && ascii_letter(rest[q])))
            continue;
        std::string name = rest.substr(p, q - p);
        name[0] = (char)toupper((unsigned char)name[0]);
        names[6 - number] = name;
        any = true;
    }
    // "the low E ... tuned down to D"
    if (size_t low = l.find("low e "); !any && low != std::string::npos) {
        size_t to = l.find(" to ", low);
        std::string between = to == std::string::npos ? "" : l.substr(low + 6, to - low - 6);
        if (to != std::string::npos && between.find("tuned") != std::string::npos &&
            between.size() < 24) {
            size_t p = to + 4, q = p + 1;
            if (q < l.size() && (l[q] == '#' || l[q] == 'b')) q++;
            if (note_class(l.substr(p, q - p)) >= 0 && (q >= l.size() || !ascii_letter(l[q]))) {
                names[0] = (char)toupper((unsigned char)l[p]) + l.substr(p + 1, q - p - 1);
                any = true;
            }
        }
    }
    if (!any) return false;
    std::string text;
    for (const std::string &n : names) text += n + ' ';
    return parse_tuning_notes(text, tuning);
}

// Six notes from `at` on, as a tabber lists them: letters apart or run
// together, with blanks, commas or dashes between ("E A D G B E",
// "EADF#BE", "E-A-D-g-b-e", "D2 A2 D3"), perhaps in brackets ("(DADGBE)"),
// and anything after them ("EADGBE   time: 4/4", "D A D G B E Q=100").
// Written from the high string ("EBGDAE": backwards they are a named
// tuning, forwards none), they are turned round.
bool notes_at(const std::string &line, size_t at, short *tuning) {
    std::vector<std::string> notes;
    size_t p = at;
    while (p < line.size() && line[p] == ' ') p++;
    bool bracket = p < line.size() && (line[p] == '(' || line[p] == '[');
    p += bracket;
    while (p < line.size() && notes.size() < 6) {
        char c = line[p];
        if (c == ' ' || c == ',' ||
            (c == '-' && !notes.empty() && p + 1 < line.size() && line[p + 1] != ' ')) {
            p++;
            continue;
        }
        if (!note_letter(c)) break;
        // Notes run together have a capital among them ("EADGBe"): "added"
        // and "face" are words.
        size_t run = p;
        bool capital = false;
        while (run < line.size() && (note_letter(line[run]) || line[run] == '#')) {
            capital |= line[run] >= 'A' && line[run] <= 'G';
            run++;
        }
        if (run - p >= 3 && !capital) return false;
        size_t q = p + 1;
        if (q < line.size() && (line[q] == '#' || line[q] == 'b')) q++;
        if (q < line.size() && isdigit((unsigned char)line[q])) q++;
        // A note stands alone or among notes: "Add" and "bad" are words.
        if (q < line.size() && ascii_letter(line[q]) && !note_letter(line[q])) return false;
        notes.push_back(line.substr(p, q - p));
        p = q;
    }
    if (notes.size() != 6) return false;
    // The six are all: a seventh note or a word run on makes them none.
    if (p < line.size() && (ascii_letter(line[p]) || line[p] == '#')) return false;
    std::string text, back;
    for (size_t k = 0; k < 6; k++) text += notes[k] + ' ', back += notes[5 - k] + ' ';
    short forward[6], reversed[6];
    bool ok = parse_tuning_notes(text, forward);
    if (parse_tuning_notes(back, reversed) && preset_of(reversed) && !(ok && preset_of(forward))) {
        std::copy(reversed, reversed + 6, tuning);
        return true;
    }
    if (ok) std::copy(forward, forward + 6, tuning);
    return ok;
}

// A named tuning in the words of `l` (lower case) from `from` on: "drop d",
// "drop-d", "dropped d", "open g", "dadgad", "half step down"; or nullptr.
const TuningPreset *named_tuning(const std::string &l, size_t from, size_t *where = nullptr) {
    const TuningPreset *best = nullptr;
    size_t first = std::string::npos;
    auto consider = [&](const std::string &name, const TuningPreset *p) {
        for (size_t at = l.find(name, from); at != std::string::npos; at = l.find(name, at + 1)) {
            bool alone = (at == 0 || !ascii_letter(l[at - 1])) &&
                         (at + name.size() >= l.size() || !ascii_letter(l[at + name.size()]));
            if (alone && at < first) first = at, best = p;
            if (alone) break;
        }
    };
    for (const TuningPreset &p : TUNING_PRESETS) {
        if (&p == &TUNING_PRESETS[0]) continue; // "standard" is said in other ways too
        std::string name = lower_trimmed(p.name);
        consider(name, &p);
        std::string dashed = name;
        std::replace(dashed.begin(), dashed.end(), ' ', '-');
        if (dashed != name) consider(dashed, &p);
    }
    consider("dropped d", tuning_preset("drop-d"));
    consider("dropped-d", tuning_preset("drop-d"));
    consider("low d", tuning_preset("drop-d"));
    if (where) *where = first;
    return best;
}

// A line that names the tuning. Where the word "tuning" stands (at the
// start, or after other headings: "key: Dm  tuning: E A D G B e  time:
// 2/4", "1) Guitar tuning: DGDGBE"), the notes after it, past a few words
// ("Tuning low to high - E A D G B E", "Tuning Standard : EADGBE", "Open G
// tuning except for high E - D G D G B e"), or in brackets on the line
// ("Tuning: Standard (EADGBE)", "Drop-D Tuning (D A D G B E)"), or right
// before it ("E-A-D-G-B-d tuning"); else a named tuning on the line
// ("Time: 3/8, Drop D Tuning, 80 bpm", "tuning - Drop D", "This piece has
// drop D tuning."), "standard" or "normal" last. A named tuning in
// brackets beside notes that disagree wins ("(dropped D) DAGDBE": the
// notes slipped). With no "tuning": a named tuning alone on its line
// ("Drop D", "DADGAD"), strings by number ("6=D", "(6) = D") or in words
// ("6th string: tuned to D").
bool heading_tuning(const std::string &line, short *tuning) {
    std::string l = lower_trimmed(line);
    // What a list of versions says of a later one ("4th version - ..., in A
    // (drop D tuning)", "version 2 - ...") is not the tuning the song
    // starts in.
    {
        size_t d = l.rfind("version ", 0) == 0 ? 8 : 0;
        size_t e = l.find_first_not_of("0123456789", d);
        int n = e > d ? atoi(l.c_str() + d) : 0;
        bool later = n >= 2 && (d > 0 || l.find("version", e) < e + 4);
        if (later) return false;
    }
    if (string_numbers_tuning(line, tuning) || string_words_tuning(line, tuning)) return true;
    std::string t = trimmed(line); // its case kept: "Eb" and "eb" are E flat, "B" a B
    size_t word = std::string::npos;
    for (const char *w : {"tuning", "tunning"})
        if (word == std::string::npos) word = l.find(w);
    if (word == std::string::npos) {
        if (l.size() > 7 && l.compare(l.size() - 7, 7, " tuning") == 0) l.resize(l.size() - 7);
        return tuning_preset(l) && parse_tuning(l, tuning);
    }
    if (word > 0 && ascii_letter(l[word - 1])) return false; // "detuning"
    // A named tuning in brackets: "(dropped D)", "(standard)".
    for (size_t open = l.find('('); open != std::string::npos; open = l.find('(', open + 1)) {
        size_t close = l.find(')', open);
        if (close == std::string::npos) break;
        std::string inside = l.substr(open + 1, close - open - 1);
        const TuningPreset *p = tuning_preset(inside);
        if (!p && (inside == "dropped d" || inside == "dropped-d")) p = tuning_preset("drop-d");
        if (p) {
            std::copy(p->notes, p->notes + 6, tuning);
            return true;
        }
    }
    size_t after = word + (l.compare(word, 7, "tunning") == 0 ? 7 : 6);
    // The notes after it, past up to six words.
    for (size_t p = after, words = 0; p < t.size() && words <= 6; words++) {
        p = t.find_first_not_of(" :=-|", p);
        if (p == std::string::npos) break;
        if (notes_at(t, p, tuning)) return true;
        // (A named tuning comes first: "Tuning - Open G (D G D G B D)" is
        // read by its brackets below.)
        if (t[p] == '(' || t[p] == '[') break;
        p = t.find_first_of(" :=", p);
    }
    for (size_t open = t.find_first_of("(["); open != std::string::npos;
         open = t.find_first_of("([", open + 1))
        if (notes_at(t, open, tuning)) return true;
    // Right before it: "E-A-D-G-B-d tuning".
    {
        size_t e = word;
        while (e > 0 && t[e - 1] == ' ') e--;
        size_t b = e;
        while (b > 0 && t[b - 1] != ' ') b--;
        if (e > b && notes_at(t.substr(0, e), b, tuning)) return true;
    }
    if (const TuningPreset *p = named_tuning(l, 0)) {
        std::copy(p->notes, p->notes + 6, tuning);
        return true;
    }
    for (const char *plain : {"standard", "normal", "standart"})
        if (l.find(plain) != std::string::npos) return parse_tuning("standard", tuning);
    return false;
}

// "Capo: 2", "Capo 3rd fret", "capo on fret 5", "no capo": the capo's fret,
// or -1 for a line of no capo.
int heading_capo(const std::string &line) {
    std::string l = lower_trimmed(line);
    if (l == "no capo" || l == "capo: none" || l == "capo none") return 0;
    // A tuning given as a capo, as lute music is played on a guitar
    // ("Lute tuning: capo on third fret (key F)").
    if (size_t t = l.find("tuning:"); t != std::string::npos && t < 24) {
        size_t c = l.find_first_not_of(' ', t + 7);
        if (c != std::string::npos && l.compare(c, 4, "capo") == 0) l = l.substr(c);
    }
    if (l.rfind("capo", 0) != 0) return -1;
    // "capo on third fret": the fret as an ordinal word.
    {
        static const char *const ordinals[] = {"first", "second", "third",    "fourth",
                                               "fifth", "sixth",  "seventh",  "eighth",
                                               "ninth", "tenth",  "eleventh", "twelfth"};
        size_t w = l.find_first_not_of(" :", 4);
        for (const char *skip : {"on ", "at ", "the "})
            if (w != std::string::npos && l.compare(w, strlen(skip), skip) == 0) w += strlen(skip);
        for (int k = 0; k < 12 && w != std::string::npos; k++) {
            size_t n = strlen(ordinals[k]);
            if (l.compare(w, n, ordinals[k]) == 0 && (w + n >= l.size() || !ascii_letter(l[w + n])))
                return k + 1 <= CAPO_MAX ? k + 1 : -1;
        }
    }
    // "Capo II", "capo at VII": the fret in Roman numerals, as scores write it.
    {
        size_t w = l.find_first_not_of(" :", 4);
        if (w != std::string::npos && l.compare(w, 3, "on ") == 0) w += 3;
        if (w != std::string::npos && l.compare(w, 3, "at ") == 0) w += 3;
        static const char *const roman[] = {"i",   "ii",   "iii", "iv", "v",  "vi",
                                            "vii", "viii", "ix",  "x",  "xi", "xii"};
        size_t e = w == std::string::npos ? w : l.find_first_not_of("ivx", w);
        std::string word =
            w == std::string::npos ? "" : l.substr(w, e == std::string::npos ? e : e - w);
        for (int k = 0; k < 12 && !word.empty(); k++)
            if (word == roman[k] && (e == std::string::npos || !ascii_letter(l[e])))
                return k + 1 <= CAPO_MAX ? k + 1 : -1;
    }
    size_t d = l.find_first_of("0123456789");
    if (d == std::string::npos || d > 16) return -1;
    int v = 0;
    for (size_t k = d; k < l.size() && isdigit((unsigned char)l[k]) && v <= CAPO_MAX; k++)
        v = v * 10 + (l[k] - '0');
    return v <= CAPO_MAX ? v : -1;
}

// A legend's heading: "Legend", "Tablature Legend:", "TABLATURE
// EXPLANATION:". The systems right under it show signs, not music.
bool legend_heading(const std::string &line) {
    size_t a = line.find_first_not_of(' '), b = line.find_last_not_of(' ');
    if (a == std::string::npos || b - a > 34) return false;
    std::string l = lower_trimmed(line);
    while (!l.empty() && (l.back() == ':' || l.back() == ' ')) l.pop_back();
    auto ends = [&](const char *w) {
        size_t n = strlen(w);
        return l.size() >= n && l.compare(l.size() - n, n, w) == 0;
    };
    // A heading of four words at most ("Notes and Legend"); a sentence
    // pointing to one ("See below tab for legend") is none.
    int words = 0;
    for (size_t p = 0; p < l.size(); p++) words += l[p] != ' ' && (p == 0 || l[p - 1] == ' ');
    return l.size() <= 32 && words <= 4 && (ends("legend") || ends("explanation"));
}

// A line holding a number alone (" 1", "12"): a measure's number, over music.
bool number_line(const std::string &line) {
    std::string t = trimmed(line);
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
}

// Whether a line holds a word of four letters or more between its first
// and last dash: text written on a string, as credits drawn in a tab's
// frame are ("B-|--Tabbed by:-...--|"); a "Fine" after the system is not.
bool word_inside(const std::string &line) {
    size_t a = line.find('-'), b = line.rfind('-');
    int run = 0;
    for (size_t p = a; a != std::string::npos && p < b; p++) {
        run = ascii_letter((char)line[p]) ? run + 1 : 0;
        if (run >= 4) return true;
    }
    return false;
}

// A note to the player written in a bar of a string ("--|-here-you-
// repeat--|-1--0--8--|"): bars holding a word of three letters or more
// become filler when another bar of the line holds a fret. Returns how many
// numbers went with the words (the line so changed in `blanked`), or -1
// when there is no such note.
int blank_bar_notes(const std::string &line, std::string &blanked) {
    if (std::count(line.begin(), line.end(), '|') < 3) return -1;
    // Most lines hold no word at all: nothing to copy.
    bool letters = false;
    for (size_t p = 0; p + 2 < line.size() && !letters; p++)
        letters = ascii_letter((char)line[p]) && ascii_letter((char)line[p + 1]) &&
                  ascii_letter((char)line[p + 2]);
    if (!letters) return -1;
    std::string out = line;
    bool fret_left = false, noted = false;
    int numbers = 0;
    for (size_t a = 0; a <= line.size();) {
        size_t b = std::min(line.find('|', a), line.size());
        int run = 0;
        bool words = false, digits = false;
        for (size_t p = a; p < b; p++) {
            run = ascii_letter((char)line[p]) ? run + 1 : 0;
            words |= run >= 3;
            digits |= isdigit((unsigned char)line[p]) != 0;
        }
        // Only inside the string: between two bars, or from the line's start
        // when that is filler ("--here-you-repeat--|"), not "2nd time  |".
        bool inside = b < line.size() && (a > 0 || line[line.find_first_not_of(' ')] == '-');
        if (words && inside) {
            for (size_t p = a; p < b; p++) {
                numbers += isdigit((unsigned char)line[p]) &&
                           (p == a || !isdigit((unsigned char)line[p - 1]));
                if (line[p] != ' ') out[p] = '-';
            }
            noted = true;
        } else {
            fret_left |= digits;
        }
        a = b + 1;
    }
    if (!noted || !fret_left) return -1;
    blanked = std::move(out);
    return numbers;
}

// A line that joins the staves of a score for several guitars: one '|'
// under the labels and nothing but words after it (" |", " | Q  E E").
bool staff_joint(const std::string &line) {
    size_t a = line.find_first_not_of(' ');
    return a != std::string::npos && line[a] == '|' &&
           line.find_first_of("|-", a + 1) == std::string::npos;
}

// How many lines a legend's systems stand apart at most (its text between
// them); a system farther down is music again.
constexpr size_t LEGEND_REACH = 6;

// "Title: Romanza", "Artist: Anon.", "Composer: ...", "Tempo: 96",
// "Tempo: presto, 142 bpm": the first of each goes to the tab.
void heading_words(const std::string &line, WebTab &tab) {
    size_t a = line.find_first_not_of(' ');
    size_t colon = line.find(':');
    if (a == std::string::npos || colon == std::string::npos || colon - a > 8) return;
    std::string name = lower_trimmed(line.substr(a, colon - a));
    std::string value = trimmed(line.substr(colon + 1));
    if (value.empty()) return;
    if (name == "title" && tab.title.empty()) tab.title = value;
    if ((name == "artist" || name == "composer") && tab.artist.empty()) tab.artist = value;
    if (name == "tempo" && tab.tempo == 0) {
        size_t d = value.find_first_of("0123456789");
        int v = 0;
        for (size_t k = d; d != std::string::npos && k < value.size() &&
                           isdigit((unsigned char)value[k]) && v < 1000;
             k++)
            v = v * 10 + (value[k] - '0');
        if (v >= 20 && v <= 400) tab.tempo = v;
    }
}

// A line of fingers under a system ("   4 1 2", "1---1   2"): digits 0 to
// 4 with blanks and the dashes of a finger held from note to note; nothing
// a lyric is made of.
bool fingering_line(const std::string &line) {
    bool digits = false;
    for (char c : line) {
        if (c >= '0' && c <= '4')
            digits = true;
        else if (c != ' ' && c != '-')
            return false;
    }
    return digits;
}

bool blank_line(const std::string &line) {
    return line.find_first_not_of(' ') == std::string::npos;
}

// A labelled string line with something on its string.
bool labelled_line(const StringLine &sl, const std::string &line) {
    return sl.start >= 0 && !sl.label.empty() &&
           line.find('-', (size_t)sl.start) != std::string::npos;
}

// A string line this reader does not take (no label, or a label such as
// "E-" or "e:"): dashes, frets, bars, held notes ("0===") and technique
// marks, mostly dashes.
bool dash_line(const std::string &line) {
    size_t dashes = 0, chars = 0;
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    if (strchr("ABCDEFGabcdefg", line[i]) && i + 1 < line.size() &&
        !ascii_letter((char)line[i + 1]))
        i++;
    for (char c : line.substr(i)) {
        if (c == ' ') continue;
        if (!strchr("-=0123456789|/\\hpbrstxX~()<>^.*:',#?+[]@%", c)) return false;
        chars++;
        dashes += c == '-' || c == '=';
    }
    bool barred = line.find('|', i) != std::string::npos;
    bool frets_only = line.find_first_not_of("-0123456789 ", i) == std::string::npos;
    return dashes >= 4 && (dashes * 2 >= chars || ((barred || frets_only) && dashes * 4 >= chars));
}

int technique_of(char c) {
    switch (c) {
    case 'h':
    case 'H':
        return HAMMER_ON;
    case 'p':
    case 'P':
        return PULL_OFF;
    case 'b':
    case 'B':
        return BEND_WHOLE; // or half: decided by the frets around it
    case 'r':
    case 'R':
        return RELEASE;
    case '/':
    case '\\':
    case 's':
    case 'S':
        return SLIDE;
    case '~':
        return VIBRATO;
    case 'x':
    case 'X':
        return PERCUSSIVE;
    case '(':
        return GHOST;
    case '<':
        return NATURAL_HARMONIC;
    case 't':
    case 'T':
    case '?':      // a sign lost on the way to text, counted with the marks
        return -1; // tapping: no effect of the legend stands for it
    default:
        return -2; // not a technique
    }
}

// Techniques that belong to the note before them; the others lead into the
// note after them.
bool follows_note(int effect) {
    return effect == BEND_HALF || effect == BEND_WHOLE || effect == RELEASE || effect == VIBRATO;
}

// ---- structure: repeats, counts, sections, chord names ------------------

// A repeat's count written near its close or over the system: "x2", "2x",
// "X3", "(x3)", "x 3"... within one token or two, and "repeat 2 times",
// "play 3 times". Returns the times played in all (2..99) and where the
// count starts in `text`, or 0.
int repeat_count_at(const std::string &text, size_t &where) {
    auto number = [](const std::string &w) {
        static const char *words[] = {"two", "three", "four",  "five",
                                      "six", "seven", "eight", "nine"};
        for (int k = 0; k < 8; k++)
            if (w == words[k]) return k + 2;
        if (w.empty() || w.size() > 2 ||
            !std::all_of(w.begin(), w.end(), [](char c) { return isdigit((unsigned char)c); }))
            return 0;
        return atoi(w.c_str());
    };
    std::vector<std::pair<size_t, std::string>> words;
    for (size_t i = 0; (i = text.find_first_not_of(' ', i)) != std::string::npos;) {
        size_t e = text.find(' ', i);
        if (e == std::string::npos) e = text.size();
        std::string w = text.substr(i, e - i);
        // "(x3)", "[x2]", "x2." and "X2:" as "x2".
        size_t a = w.find_first_not_of("([{"), b = w.find_last_not_of(")]}.,:;!");
        w = a == std::string::npos || b == std::string::npos || b < a ? "" : w.substr(a, b - a + 1);
        for (char &c : w) c = (char)tolower((unsigned char)c);
        words.push_back({i, w});
        i = e;
    }
    for (size_t k = 0; k < words.size(); k++) {
        const std::string &w = words[k].second;
        int n = 0;
        if (w.size() >= 2 && w[0] == 'x')
            n = number(w.substr(1));
        else if (w.size() >= 2 && w.back() == 'x')
            n = number(w.substr(0, w.size() - 1));
        else if (w == "x" && k + 1 < words.size())
            n = number(words[k + 1].second);
        else if ((w == "times" || w == "time") && k > 0)
            n = number(words[k - 1].second);
        if (n >= 2 && n <= REPEAT_MAX) {
            where = words[w == "times" || w == "time" ? k - 1 : k].first;
            return n;
        }
    }
    return 0;
}

// A chord name as tabbers write it over a system: a root, a suffix of
// qualities and extensions, a bass after a slash ("Am", "G/B", "F#m7b5",
// "Bbmaj7", "Dsus4", "C(add9)", "E7#9", "A5").
bool chord_name(const std::string &w) {
    size_t i = 0;
    auto root = [&]() {
        if (i >= w.size() || w[i] < 'A' || w[i] > 'G') return false;
        i++;
        if (i < w.size() && (w[i] == '#' || w[i] == 'b')) i++;
        return true;
    };
    if (!root()) return false;
    static const char *parts[] = {"maj", "min", "dim", "aug", "sus", "add", "m", "M", "+",
                                  "-",   "#",   "b",   "(",   ")",   "o",   "0", "1", "2",
                                  "3",   "4",   "5",   "6",   "7",   "9",   ","};
    while (i < w.size() && w[i] != '/') {
        size_t took = 0;
        for (const char *part : parts)
            if (w.compare(i, strlen(part), part) == 0) {
                took = strlen(part);
                break;
            }
        if (!took) return false;
        i += took;
    }
    if (i < w.size()) { // "/B", "/F#"
        i++;
        if (!root()) return false;
    }
    return i == w.size();
}

// Whether a string line ends, at `last`, with a repeat's close (":|",
// ":||") and nothing after it but a count ("x3", "3x", "(x3)").
bool closes_with_count(const std::string &l, size_t last) {
    size_t b = last;
    while (b > 0 && l[b] == '|') b--;
    if (l[last] != '|' || l[b] != ':') return false;
    std::string rest = l.substr(last + 1);
    size_t where = 0;
    if (!repeat_count_at(rest, where)) return false;
    std::string token = rest.substr(where);
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return token.size() <= 6 && token.find(' ') == std::string::npos;
}

// A line over a system holding only chord names and a repeat's count (or
// either alone): the names with where each starts.
bool chord_line(const std::string &line, std::vector<std::pair<int, std::string>> &names) {
    names.clear();
    size_t count_at = std::string::npos;
    repeat_count_at(line, count_at);
    for (size_t i = 0; (i = line.find_first_not_of(' ', i)) != std::string::npos;) {
        size_t e = line.find(' ', i);
        if (e == std::string::npos) e = line.size();
        std::string w = line.substr(i, e - i);
        std::string l = w;
        for (char &c : l) c = (char)tolower((unsigned char)c);
        // The count's words: "x2", "x 2", "repeat 2 times", "play 3 times".
        bool count = count_at != std::string::npos &&
                     (i == count_at || (i > count_at && i <= count_at + 3) || l == "repeat" ||
                      l == "play" || l == "times" || l == "time");
        if (chord_name(w))
            names.push_back({(int)i, w});
        else if (!count)
            return false;
        i = e;
    }
    // "C2  C5", "C10": the barre marks of classical tabs (a barre at the
    // fret), not chords.
    bool barres = !names.empty() && std::all_of(names.begin(), names.end(), [](const auto &n) {
        const std::string &w = n.second;
        return w.size() >= 2 && w[0] == 'C' && std::all_of(w.begin() + 1, w.end(), [](char c) {
                   return isdigit((unsigned char)c);
               });
    });
    if (barres) return false;
    return !names.empty() || count_at != std::string::npos;
}

// A section's title on a line of its own: "[Verse]", "[Chorus 2]",
// "Intro:", "Chorus", "Part A", "Section 2:". Only the usual names of a
// song's parts, so a note in brackets ("[and so on]", "[pp]") is none.
std::string section_title(const std::string &line) {
    std::string t = trimmed(line);
    bool bracketed = t.size() > 2 && t.front() == '[' && t.back() == ']';
    if (bracketed)
        t = trimmed(t.substr(1, t.size() - 2));
    else if (!t.empty() && t.back() == ':')
        t = trimmed(t.substr(0, t.size() - 1));
    if (t.empty() || t.size() > 40) return "";
    std::string l = t;
    for (char &c : l) c = (char)tolower((unsigned char)c);
    static const char *names[] = {"pre-chorus", "prechorus", "intro",        "verse",     "chorus",
                                  "bridge",     "outro",     "solo",         "interlude", "refrain",
                                  "coda",       "main riff", "riff",         "ending",    "part",
                                  "section",    "theme",     "instrumental", "breakdown", "hook"};
    for (const char *n : names) {
        size_t len = strlen(n);
        if (l.compare(0, len, n) != 0) continue;
        std::string rest = trimmed(l.substr(len));
        // A number, a letter or a roman numeral after it ("Verse 2", "Part
        // A", "Part II"), or nothing.
        bool ok =
            rest.empty() || (rest.size() <= 4 && std::all_of(rest.begin(), rest.end(), [](char c) {
                                 return isdigit((unsigned char)c) || strchr("abcdivx", c);
                             }));
        if (ok && (rest.empty() || l[len] == ' ')) return t;
    }
    return "";
}

// ---- rhythm lines -------------------------------------------------------

// One duration a rhythm line writes over a system: where its letter (or
// number) stands on the page, its value, and whether a '+' before it ties
// the note on from the one before.
struct Beat {
    int pos;
    Duration d;
    bool tie = false;
};

// The value of a duration letter: W whole, H half, Q quarter, E eighth, S
// 16th, T 32nd, X 64th, in either case; 0 for another character.
int letter_value(char c) {
    switch (c | 32) {
    case 'w':
        return 1;
    case 'h':
        return 2;
    case 'q':
        return 4;
    case 'e':
        return 8;
    case 's':
        return 16;
    case 't':
        return 32;
    case 'x':
        return 64;
    default:
        return 0;
    }
}

// Where the music of a line over a system starts, past a measure's number
// ("1 ", "13 ", "(8) ", "13-S S", "56|--3--|"), or at its first mark.
size_t past_measure_number(const std::string &line) {
    size_t p = line.find_first_not_of(' ');
    if (p == std::string::npos) return p;
    size_t q = p + (line[p] == '(');
    size_t d = q;
    while (d < line.size() && isdigit((unsigned char)line[d])) d++;
    if (d == q) return p;
    if (line[p] == '(') {
        if (d >= line.size() || line[d] != ')') return p;
        d++;
    }
    if (d < line.size() && (line[d] == ' ' || line[d] == '-')) return d + 1;
    if (d < line.size() && line[d] == '|') return d;
    return p;
}

// A rhythm line over a system, as the archives write it: duration letters
// at the frets they time ("1    Q    E  E", "S. T E", "+Q", "E SSSSSS",
// "q  e  q."), a dot or two after a letter, a '+' before one that ties;
// or numbers of the values ("4    4  8  8  8", "8."). Letters need two
// beats at least, and a line of nothing but E's three (fewer are chord
// names), but after a measure's number one will do. Lower-case h, s, t and x are also techniques (a
// 7th line of hammer-ons "h   h", the tremolo marks "t   t   t" of Tarrega's tabs), so a line of
// lower case is rhythm only with a w, q or e among them. Numbers need three and one of 8 or more:
// "1." and "2." over a system are endings, "3   1" a fingering.
bool rhythm_marks(const std::string &line, size_t from, bool numbers, std::vector<Beat> &beats) {
    beats.clear();
    bool other_than_e = false, upper = false, plain_lower = false, tie = false;
    int most = 0;
    for (size_t p = from; p < line.size();) {
        char c = line[p];
        if (c == ' ' || c == '+') {
            if (tie) return false; // a '+' goes right before its value
            tie = c == '+';
            p++;
            continue;
        }
        int v = 0;
        size_t at = p;
        if (numbers) {
            // A number stands alone: "8", "16", "4."
            if (!isdigit((unsigned char)c) || (p > from && line[p - 1] != ' ' && !tie))
                return false;
            while (p < line.size() && isdigit((unsigned char)line[p]) && v <= 64)
                v = v * 10 + (line[p++] - '0');
            if (v == 0 || v > 64 || (v & (v - 1)) != 0) return false;
        } else {
            v = letter_value(c);
            if (!v) return false;
            p++;
            other_than_e |= (c | 32) != 'e';
            upper |= c >= 'A' && c <= 'Z';
            plain_lower |= c == 'w' || c == 'q' || c == 'e';
        }
        unsigned char dots = 0;
        while (p < line.size() && line[p] == '.') dots++, p++;
        if (dots > 2) return false;
        if (numbers && p < line.size() && line[p] != ' ') return false;
        beats.push_back({(int)at, Duration{(unsigned char)v, dots, 1, 1}, tie});
        tie = false;
        most = std::max(most, v);
    }
    if (tie) return false;
    if (numbers) return beats.size() >= 3 && most >= 8;
    // (After a measure's number one letter will do: "16 T".)
    size_t fewest = from > line.find_first_not_of(' ') ? 1u : other_than_e ? 2u : 3u;
    return beats.size() >= fewest && (upper || plain_lower);
}

bool rhythm_line(const std::string &line, std::vector<Beat> &beats) {
    size_t from = past_measure_number(line);
    if (from == std::string::npos) return false;
    if (rhythm_marks(line, from, false, beats) ||
        rhythm_marks(line, line.find_first_not_of(' '), true, beats))
        return true;
    beats.clear();
    return false;
}

// A line of tuplet brackets over a rhythm line: "|-3-|", "|--3--|",
// "--3--", "__3__", "[3]", "|----6----|", a measure's number before them
// ("5 |---3---|"). Each gives its span on the page and its number.
struct Tuplet {
    int from, to, n;
};

bool tuplet_line(const std::string &line, std::vector<Tuplet> &out) {
    out.clear();
    size_t from = past_measure_number(line);
    if (from == std::string::npos) return false;
    for (size_t p = from; (p = line.find_first_not_of(' ', p)) != std::string::npos;) {
        size_t e = line.find(' ', p);
        if (e == std::string::npos) e = line.size();
        int n = 0, digits = 0;
        bool drawn = false; // a bracket's line or end beside the number
        for (size_t k = p; k < e; k++) {
            char c = line[k];
            if (isdigit((unsigned char)c)) {
                if (digits && !isdigit((unsigned char)line[k - 1])) return false; // two numbers
                n = n * 10 + (c - '0');
                digits++;
            } else if (strchr("|-_[]", c)) {
                drawn = true;
            } else {
                return false;
            }
        }
        if (!drawn || digits == 0 || digits > 2 || n < 3) return false;
        out.push_back({(int)p, (int)e - 1, n});
        p = e;
    }
    return !out.empty();
}

// The tuplet a bracket's number makes: n notes in the time of the largest
// power of two below n (3:2, 5:4, 6:4, 7:4).
Duration in_tuplet(Duration d, int n) {
    int in = 1;
    while (in * 2 < n) in *= 2;
    d.tuplet_n = (unsigned char)n;
    d.tuplet_d = (unsigned char)in;
    return d;
}

// What stands right over a system: a rhythm line (and tuplet brackets
// over it), and over those the line read for the 7th line.
struct Over {
    const std::string *seventh = nullptr;
    const std::string *rhythm = nullptr;
    const std::string *tuplets = nullptr;
};

struct Event {
    int start, end; // positions in the content, end inclusive
    bool bar;
    bool dead = false;       // an x on some string
    short fret[MAX_STRINGS]; // by string, 0 = the low one
    std::vector<int> effects;
};

struct Reader {
    const LEGEND *legend;
    WebTab tab;

    bool full() const { return tab.truncated; }

    // Adds one song column; refuses one past the longest song.
    Column *add_column() {
        if ((int)tab.cols.size() >= MAX_COLUMNS) {
            tab.truncated = true;
            return nullptr;
        }
        tab.cols.push_back(blank_column());
        return &tab.cols.back();
    }

    // Words of the lyric and the 7th line, each at the text index it is
    // meant for; placed when every system is read (place_words).
    struct Wanted {
        int index;
        std::string text;
    };
    std::vector<Wanted> lyric_words, seventh_words;
    std::vector<bool> has_effect; // by column: a symbol stands over its fret

    // An effect's symbol over the fret of column c; one a column.
    void put_effect(size_t c, int effect) {
        std::string sym = effect >= 0 ? slot_symbol(legend[effect]) : "";
        if (has_effect.size() <= c) has_effect.resize(c + 1);
        if (sym.empty() || has_effect[c]) {
            tab.dropped++;
            return;
        }
        has_effect[c] = true;
        seventh_words.push_back({fret_text_index((int)c), sym});
    }

    // Words into the text row of the columns read, left to right, each
    // one blank at least after the one before. A word that runs past the
    // last column gets blank columns to stand over (only text: the exports
    // count it for the column it begins at); at the song's end it moves
    // left as far as that allows.
    void place_words(std::vector<Wanted> &words, bool lyric) {
        std::stable_sort(words.begin(), words.end(),
                         [](const Wanted &a, const Wanted &b) { return a.index < b.index; });
        std::string row;
        int prev_end = -2;
        for (const Wanted &w : words) {
            int len = (int)w.text.size();
            int at = std::max(w.index, prev_end + 2);
            while (COLUMN_TEXT * (int)tab.cols.size() < at + len &&
                   (int)tab.cols.size() < MAX_COLUMNS)
                tab.cols.push_back(blank_column());
            int size = COLUMN_TEXT * (int)tab.cols.size();
            if (at + len > size) at = std::max(prev_end + 2, size - len);
            if ((int)row.size() < size) row.resize((size_t)size, ' ');
            for (int k = 0; k < len && at + k < size; k++)
                row[(size_t)(at + k)] = w.text[(size_t)k];
            prev_end = at + len - 1;
        }
        row.resize(COLUMN_TEXT * tab.cols.size(), ' ');
        for (size_t c = 0; c < tab.cols.size(); c++)
            memcpy(lyric ? tab.cols[c].lyric : tab.cols[c].seventh, row.data() + COLUMN_TEXT * c,
                   COLUMN_TEXT);
    }

    // Whether a word is symbols of the legend written side by side (a 7th
    // line keeps three characters of a four-character symbol).
    bool made_of_symbols(const std::string &w) const {
        size_t at = 0;
        while (at < w.size()) {
            size_t best = 0;
            for (int k = 0; k < 15; k++) {
                std::string s = slot_symbol(legend[k]);
                for (const std::string &form :
                     {s, s.substr(0, std::min(s.size(), (size_t)COLUMN_TEXT))})
                    if (!form.empty() && form.size() > best &&
                        w.compare(at, form.size(), form) == 0)
                        best = form.size();
            }
            if (!best) return false;
            at += best;
        }
        return true;
    }

    // The symbol a word repeats ("~~~" gives "~"), or "" for another word.
    std::string single_symbol_run(const std::string &w) const {
        for (int k = 0; k < 15; k++) {
            std::string s = slot_symbol(legend[k]);
            if (s.empty() || w.size() <= s.size() || w.size() % s.size()) continue;
            bool run = true;
            for (size_t at = 0; at < w.size() && run; at += s.size())
                run = w.compare(at, s.size(), s) == 0;
            if (run) return s;
        }
        return "";
    }

    // A line right over a system is its 7th line when every word on it is a
    // symbol of the legend or a palm-muting mark ("PM", "P.M.--|");
    // headings and chord names are not.
    bool read_seventh_words(const std::string &line, std::vector<std::pair<int, int>> &pm,
                            std::vector<std::pair<int, int>> &symbols) const {
        size_t i = 0;
        bool any = false;
        while ((i = line.find_first_not_of(' ', i)) != std::string::npos) {
            size_t e = line.find(' ', i);
            if (e == std::string::npos) e = line.size();
            std::string w = line.substr(i, e - i);
            bool ok = false;
            if (w.rfind("PM", 0) == 0 || w.rfind("P.M.", 0) == 0) {
                size_t head = w[1] == 'M' ? 2 : 4;
                ok = w.find_first_not_of("-|.", head) == std::string::npos;
                if (ok) pm.push_back({(int)i, (int)w.size()});
            } else {
                ok = made_of_symbols(w);
                if (ok) symbols.push_back({(int)i, (int)w.size()});
            }
            if (!ok) return false;
            any = true;
            i = e;
        }
        return any;
    }

    // The system read last: its first column, where its columns stand
    // (position in the high string's content, column) and where that
    // content starts on the page, and its repeats' closes.
    size_t system_first = 0;
    std::vector<std::pair<int, int>> system_anchors;
    int system_from = 0;
    std::vector<std::pair<int, size_t>> system_closes; // the bar's position, its column

    // Changes column c's marks (a mark the table cannot take is dropped,
    // counted).
    template <class F> void mark(size_t c, F change) {
        ColumnMarks m = tab.cols[c].marks();
        change(m);
        if (!tab.cols[c].set_marks(m)) tab.dropped++;
    }
    // Where what opens the last system goes (a repeat's open, a section):
    // the bar column ending the system before, else its own first column.
    size_t opening_column() const {
        size_t f = system_first;
        if (f > 0 && f <= tab.cols.size() && tab.cols[f - 1].is_bar()) return f - 1;
        return f;
    }
    // The column of the last system nearest a page position.
    int column_at(int pos) const {
        int q = pos - system_from;
        auto it =
            std::lower_bound(system_anchors.begin(), system_anchors.end(), std::make_pair(q, 0));
        if (it == system_anchors.end() ||
            (it != system_anchors.begin() && q - std::prev(it)->first < it->first - q))
            --it;
        return it->second;
    }
    // A repeat's count at a page position (over the system) or after it
    // (pos < 0): the close nearest left of it, else the first.
    void put_count(int times, int pos) {
        if (system_closes.empty()) return;
        auto it = system_closes.end() - 1;
        if (pos >= 0) {
            int q = pos - system_from;
            while (it != system_closes.begin() && it->first > q + 2) --it;
        }
        mark(it->second, [&](ColumnMarks &m) { m.repeat_close = times; });
    }
    // Reads the lines around the system just read: chord names and a count
    // over it (`over`), a count after its strings (`after`), a section's
    // title above (`title`).
    void read_structure(const std::string *over, const std::string &after,
                        const std::string &title) {
        if (system_anchors.empty()) return;
        std::vector<std::pair<int, std::string>> names;
        if (over && chord_line(*over, names)) {
            int prev = -1;
            for (auto &[pos, name] : names) {
                int c = column_at(pos);
                if (c == prev) c++; // two names over one column: the next
                if (c >= (int)tab.cols.size()) break;
                std::string chord = name.substr(0, MARK_TEXT_BYTES);
                mark((size_t)c, [&](ColumnMarks &m) { m.chord = chord; });
                prev = c;
            }
            size_t where = 0;
            if (int times = repeat_count_at(*over, where)) put_count(times, (int)where);
        }
        size_t where = 0;
        if (int times = repeat_count_at(after, where)) put_count(times, -1);
        if (!title.empty())
            mark(opening_column(),
                 [&](ColumnMarks &m) { m.section = title.substr(0, MARK_TEXT_BYTES); });
    }

    // The beats of the rhythm line over a system, in the system's content
    // positions (`from`: where its content starts on the page), each in the
    // tuplet a bracket over it draws; none without a rhythm line.
    static std::vector<Beat> timed_beats(const Over &over, int from) {
        std::vector<Beat> beats;
        if (!over.rhythm || !rhythm_line(*over.rhythm, beats)) return {};
        std::vector<Tuplet> tuplets;
        if (over.tuplets && tuplet_line(*over.tuplets, tuplets))
            for (Beat &b : beats)
                for (const Tuplet &t : tuplets)
                    if (b.pos >= t.from - 1 && b.pos <= t.to + 1) b.d = in_tuplet(b.d, t.n);
        for (Beat &b : beats) b.pos -= from;
        return beats;
    }

    // A system's columns as its rhythm line times them: each letter over a
    // note (a fret's characters, or one beside them) gives that note's
    // column its duration, a '+' a tie of its strings; a letter over no
    // note is a rest of its value (one with a '+' lengthens the note
    // before, where the sum is a value a column holds); a note under no
    // letter lasts as the letter before it (the first letter for notes
    // before any). The spacing makes no rests here: the letters say them.
    // Returns where the last column's slot ends.
    int timed_columns(const std::vector<Event> &events, std::vector<Beat> &beats,
                      std::vector<std::pair<int, int>> &anchors,
                      std::vector<std::vector<int>> &effects,
                      std::vector<std::pair<const Event *, size_t>> &bar_columns) {
        // Each beat to the note it stands over: within a character of the
        // fret first, then two.
        std::vector<int> note_of(beats.size(), -1);
        std::vector<int> beat_of(events.size(), -1);
        for (int reach = 1; reach <= 2; reach++) {
            size_t e = 0;
            for (size_t b = 0; b < beats.size(); b++) {
                if (note_of[b] >= 0) continue;
                int q = beats[b].pos;
                while (e < events.size() && events[e].end + reach < q) e++;
                for (size_t k = e; k < events.size() && events[k].start - reach <= q; k++)
                    if (!events[k].bar && beat_of[k] < 0) {
                        beat_of[k] = (int)b;
                        note_of[b] = (int)k;
                        break;
                    }
            }
        }
        Duration held = beats.front().d;
        int last_note = -1; // the song column of the note before
        int slot_end = 0;
        size_t b = 0;
        auto rest_beats_until = [&](int pos) {
            for (; b < beats.size() && beats[b].pos < pos; b++) {
                if (note_of[b] >= 0) continue;
                held = beats[b].d;
                if (beats[b].tie && last_note >= 0) {
                    Duration &d = tab.cols[(size_t)last_note].duration;
                    if (!d.tuplet() && !held.tuplet())
                        if (Duration sum = duration_of_ticks(d.ticks() + held.ticks());
                            sum.is_set()) {
                            d = sum;
                            continue;
                        }
                }
                Column *c = add_column();
                if (!c) return false;
                c->duration = held;
                anchors.push_back({beats[b].pos, (int)tab.cols.size() - 1});
                effects.emplace_back();
                slot_end = std::max(slot_end, beats[b].pos + 2);
            }
            return true;
        };
        for (size_t k = 0; k < events.size(); k++) {
            const Event &e = events[k];
            int at = beat_of[k] >= 0 ? beats[(size_t)beat_of[k]].pos : e.start;
            if (!rest_beats_until(std::min(at, e.start))) return slot_end;
            Column *c = add_column();
            if (!c) return slot_end;
            if (e.bar) bar_columns.push_back({&e, tab.cols.size() - 1});
            for (int s = 0; s < MAX_STRINGS; s++) c->set_fret(s, e.fret[s]);
            if (e.bar) c->set_kind(ColumnKind::Bar);
            if (!e.bar) {
                if (beat_of[k] >= 0) {
                    const Beat &beat = beats[(size_t)beat_of[k]];
                    held = beat.d;
                    if (beat.tie)
                        for (int s = 0; s < tab.strings; s++)
                            if (is_fret(e.fret[s])) c->tie |= (unsigned char)(1 << s);
                }
                c->duration = held;
                last_note = (int)tab.cols.size() - 1;
            }
            anchors.push_back({e.bar ? e.start : e.end, (int)tab.cols.size() - 1});
            effects.push_back(e.effects);
            slot_end = std::max(slot_end, e.end + 2);
        }
        rest_beats_until(INT_MAX);
        return slot_end;
    }

    // `rows`: the system's string lines (tab.strings of them, six but in a
    // tab of other tracks), high e first.
    void read_system(const std::string *const *rows, const int *starts, const Over &over,
                     const std::string *below_line) {
        const std::string *above_line = over.seventh;
        auto lines = [rows](int i) -> const std::string & { return *rows[i]; };
        const int n = tab.strings;
        // content[i]: string line i from the top (high e first).
        std::string content[MAX_STRINGS];
        size_t width = 0;
        // The system is cut where the song would be full. A string's every
        // three characters give a column at least (a fret, a bar or a rest),
        // so nothing past three times the room left can reach the song; and
        // without the cut a system of megabytes took twenty times its size
        // in runs and events (and so ran out of memory) before the column
        // limit was ever looked at.
        const size_t room = 3 * (size_t)(MAX_COLUMNS - (int)tab.cols.size()) + 6;
        bool cut = false;
        // Opening signs of different lengths ("||*--|" under "||---|") leave
        // the strings aligned: all start where the latest does, when what
        // the others skip so is filler.
        // Where one of them opens on a fret ("D||3---" under "g||*-2-"), the
        // repeat's dots stand in its column: the others start there, their
        // dots as filler.
        int latest = *std::max_element(starts, starts + n);
        int earliest = *std::min_element(starts, starts + n);
        int from[MAX_STRINGS];
        bool forward = true, back = true;
        for (int i = 0; i < n; i++) {
            std::string gap = lines(i).substr((size_t)starts[i], (size_t)(latest - starts[i]));
            bool filler = gap.find_first_not_of("-|:*o") == std::string::npos &&
                          (size_t)latest <= lines(i).size();
            forward &= filler;
            from[i] = filler ? latest : starts[i];
            std::string sign = lines(i).substr((size_t)earliest, (size_t)(starts[i] - earliest));
            back &= sign.empty() || (sign.find_first_not_of("-|:*o") == std::string::npos &&
                                     sign.find_first_of(":*o") != std::string::npos);
        }
        back &= !forward;
        for (int i = 0; i < n; i++) {
            if (back) from[i] = earliest;
            content[i] = lines(i).substr((size_t)from[i], room);
            if (back) std::fill_n(content[i].begin(), starts[i] - earliest, '-');
            cut |= lines(i).size() - (size_t)from[i] > room;
            width = std::max(width, content[i].size());
        }
        // The text over and under it likewise (a word a character).
        std::string above_cut, below_cut;
        auto cut_text = [&](const std::string *line, std::string &kept) -> const std::string * {
            if (!line || line->size() <= (size_t)from[0] + room) return line;
            kept = line->substr(0, (size_t)from[0] + room);
            return &kept;
        };
        const std::string *above = cut_text(above_line, above_cut);
        const std::string *below = cut_text(below_line, below_cut);
        auto at = [&](int i, size_t p) { return p < content[i].size() ? content[i][p] : ' '; };
        auto digit = [](char c) { return c >= '0' && c <= '9'; };

        // Frets and dead notes, string by string, as runs; overlapping runs
        // on different strings sound together.
        struct Run {
            int start, end, string;
            short fret;
            bool dead; // an x
        };
        std::vector<Run> runs;
        for (int i = 0; i < n; i++) {
            int s = n - 1 - i;
            int pair_limit = 24;
            for (size_t p = 0; p < content[i].size();) {
                char c = content[i][p];
                if (digit(c)) {
                    // Two digits when they make a fret a guitar has (up to
                    // 24), else one: crammed frets ("-575-") stay apart. In a
                    // longer run a pair goes only up to 21, where most necks
                    // end: "1112" is 11 12, but "232" a trill 2 3 2.
                    size_t e = p;
                    int v = c - '0';
                    if (p == 0 || !digit(content[i][p - 1])) {
                        size_t r = p;
                        while (r < content[i].size() && digit(content[i][r])) r++;
                        pair_limit = r - p >= 3 ? 21 : 24;
                        // "111" of a tremolo is one fret thrice.
                        if (r - p == 3 && content[i][p + 1] == c && content[i][p + 2] == c)
                            pair_limit = 0;
                    }
                    if (p + 1 < content[i].size() && digit(content[i][p + 1]) && v > 0 &&
                        v * 10 + (content[i][p + 1] - '0') <= pair_limit)
                        v = v * 10 + (content[i][++e] - '0');
                    bool dropped = v > LAST_FRET; // past the song's frets
                    if (dropped) tab.dropped++, tab.high_frets++;
                    runs.push_back({(int)p, (int)e, s, dropped ? NO_NOTE : (short)v, false});
                    p = e + 1;
                } else if (c == 'x' || c == 'X') {
                    runs.push_back({(int)p, (int)p, s, NO_NOTE, true});
                    p++;
                } else {
                    p++;
                }
            }
        }
        std::sort(runs.begin(), runs.end(),
                  [](const Run &a, const Run &b) { return a.start < b.start; });
        std::vector<Event> events;
        for (const Run &r : runs) {
            if (events.empty() || r.start > events.back().end) {
                Event e{r.start, r.end, false, false, {}, {}};
                std::fill(e.fret, e.fret + MAX_STRINGS, NO_NOTE);
                events.push_back(e);
            }
            Event &e = events.back();
            e.end = std::max(e.end, r.end);
            e.dead |= r.dead;
            if (e.fret[r.string] == NO_NOTE) e.fret[r.string] = r.fret;
        }
        // An x among frets is a string not played; alone it is a dead note.
        // (A fret dropped alone leaves a rest.)
        for (Event &e : events)
            if (e.dead && std::all_of(e.fret, e.fret + n, [](short f) { return f == NO_NOTE; }))
                e.effects.push_back(PERCUSSIVE);
        // Bars: a '|' on at least half the strings where no fret stands.
        // The note events so far do not overlap and come in order, so the
        // one that could hold a position is found by halving.
        const size_t note_events = events.size();
        auto inside_note = [&](int p) {
            auto end = events.begin() + (long)note_events;
            auto it = std::upper_bound(events.begin(), end, p,
                                       [](int q, const Event &e) { return q < e.start; });
            return it != events.begin() && std::prev(it)->end >= p;
        };
        for (size_t p = 0; p < width; p++) {
            int bars = 0, filler = 0;
            for (int i = 0; i < n; i++) bars += at(i, p) == '|', filler += at(i, p) == '-';
            // Some tabbers draw the bar on a few strings only ("e|---|--"
            // over "b|------"): from the top string down, filler on the rest.
            bool top_down = at(0, p) == '|' && bars + filler == n;
            if ((bars >= 3 || top_down) && !inside_note((int)p)) {
                // A double bar or a repeat sign ("||", "||*", ":|") is one.
                if (events.size() > note_events && events.back().end == (int)p - 1) {
                    events.back().end = (int)p;
                    continue;
                }
                Event e{(int)p, (int)p, true, false, {}, {}};
                std::fill(e.fret, e.fret + MAX_STRINGS, NO_NOTE);
                std::fill(e.fret, e.fret + (n == 6 ? 6 : MAX_STRINGS), BAR_MARK);
                events.push_back(e);
            }
        }
        std::sort(events.begin(), events.end(),
                  [](const Event &a, const Event &b) { return a.start < b.start; });

        // Techniques between the notes, once per run of the same mark. The
        // note events (bars left out) are in order of both start and end.
        std::vector<Event *> notes;
        for (Event &e : events)
            if (!e.bar) notes.push_back(&e);
        auto next_note = [&](int p) -> Event * { // the first starting after p
            auto it = std::upper_bound(notes.begin(), notes.end(), p,
                                       [](int q, const Event *e) { return q < e->start; });
            return it == notes.end() ? nullptr : *it;
        };
        auto prev_note = [&](int p) -> Event * { // the last ending before p
            auto it = std::lower_bound(notes.begin(), notes.end(), p,
                                       [](const Event *e, int q) { return e->end < q; });
            return it == notes.begin() ? nullptr : *std::prev(it);
        };
        for (int i = 0; i < n; i++) {
            char last = 0;
            for (size_t p = 0; p < content[i].size(); p++) {
                char c = content[i][p];
                int effect = technique_of(c);
                if (effect == -2 || c == 'x' || c == 'X' || c == last) {
                    last = effect == -2 ? 0 : c;
                    continue;
                }
                last = c;
                Event *next = next_note((int)p);
                Event *prev = prev_note((int)p);
                if (effect == BEND_WHOLE && prev && next) {
                    int s = n - 1 - i;
                    if (prev->fret[s] <= LAST_FRET && next->fret[s] <= LAST_FRET &&
                        next->fret[s] - prev->fret[s] == 1)
                        effect = BEND_HALF;
                }
                if (effect >= 0 && follows_note(effect) && prev)
                    prev->effects.push_back(effect);
                else if (effect >= 0 && next)
                    next->effects.push_back(effect);
                else
                    tab.dropped++;
            }
        }

        // Song columns, with a rest for every three spare filler characters.
        size_t first = tab.cols.size();
        // Where each column's fret stands (its last digit; a rest's middle,
        // a bar's '|'), and the column, in order.
        std::vector<std::pair<int, int>> anchors;
        std::vector<std::vector<int>> effects;
        int slot_end = 0;
        auto rests_until = [&](int pos) {
            if (pos - slot_end < 3) return true;
            for (int k = 0; k < (pos - slot_end) / 3; k++) {
                if (!add_column()) return false;
                anchors.push_back({slot_end + 3 * k + 1, (int)tab.cols.size() - 1});
                effects.emplace_back();
            }
            slot_end += (pos - slot_end) / 3 * 3;
            return true;
        };
        std::vector<std::pair<const Event *, size_t>> bar_columns;
        std::vector<Beat> beats = timed_beats(over, from[0]);
        if (!beats.empty()) {
            // Filler past the last letter and note, as in a plain system:
            // columns without a duration (text may stand over them).
            slot_end = timed_columns(events, beats, anchors, effects, bar_columns);
            if (!full()) rests_until((int)width);
        } else {
            for (const Event &e : events) {
                if (!rests_until(e.start)) break;
                Column *c = add_column();
                if (!c) break;
                if (e.bar) bar_columns.push_back({&e, tab.cols.size() - 1});
                // (A six-string bar keeps strings 6 and 7 empty, as ever.)
                for (int k = 0; k < MAX_STRINGS; k++) c->set_fret(k, e.fret[k]);
                if (e.bar) c->set_kind(ColumnKind::Bar);
                int origin = std::max(e.start - 1, slot_end);
                anchors.push_back({e.bar ? e.start : e.end, (int)tab.cols.size() - 1});
                effects.push_back(e.effects);
                slot_end = std::max(e.end + 2, origin + 3);
            }
            if (!full()) rests_until((int)width);
        }
        // (A system cut is one the song cannot hold whole.)
        if (cut) tab.truncated = true;

        for (size_t k = 0; k < effects.size(); k++)
            for (int eff : effects[k]) put_effect(first + k, eff);

        // Repeat signs: dots (":", "*", "o") right before a bar close a
        // repeat ("-:|", "*||", "o||"), right after it open one ("|:-",
        // "||*", "||o"), on any string.
        system_first = first;
        system_closes.clear();
        auto sign = [](char c) { return c == ':' || c == '*' || c == 'o'; };
        for (auto [e, col] : bar_columns) {
            bool close = false, open = false;
            for (int i = 0; i < n; i++) {
                close |= e->start > 0 && sign(at(i, (size_t)e->start - 1));
                open |= sign(at(i, (size_t)e->end + 1));
            }
            if (close) system_closes.push_back({e->start, col});
            if (close || open)
                mark(col, [&](ColumnMarks &m) {
                    if (close) m.repeat_close = 2;
                    m.repeat_open |= open;
                });
        }
        // An opening sign after the labels ("e|:", "G||*", "E*--") opens
        // the system's first measure.
        bool opens = false;
        for (int i = 0; i < n; i++) {
            std::string head = lines(i).substr(0, (size_t)starts[i]);
            size_t k = head.find_last_not_of("|:*o@");
            std::string signs = head.substr(k == std::string::npos ? 0 : k + 1);
            size_t dot = signs.find_first_of("*o@");
            size_t colon = signs.find(':');
            opens |=
                dot != std::string::npos || (colon != std::string::npos && signs.find('|') < colon);
        }
        if (opens && first < tab.cols.size())
            mark(opening_column(), [](ColumnMarks &m) { m.repeat_open = true; });
        system_anchors.clear();
        system_from = from[0];
        if (anchors.empty()) return;
        system_anchors = anchors;

        // Text above and below, by the high e line's label: a word keeps its
        // place beside the fret nearest its first character, so one written
        // over a fret stands over it on the page.
        const int lo =
            anchors.front().second == 0 ? 0 : fret_text_index(anchors.front().second) - 1;
        const int hi = fret_text_index(anchors.back().second) + 1;
        auto nearest = [&](int q) { // of two as near, the later
            auto it = std::lower_bound(anchors.begin(), anchors.end(), std::make_pair(q, 0));
            if (it == anchors.end() ||
                (it != anchors.begin() && q - std::prev(it)->first < it->first - q))
                --it;
            return it;
        };
        auto page_index = [&](int pos) {
            int q = pos - from[0];
            auto it = nearest(q);
            int i = fret_text_index(it->second) + q - it->first;
            return std::max(lo, std::min(hi, i));
        };
        if (above) {
            std::vector<std::pair<int, int>> pm, symbols;
            if (read_seventh_words(*above, pm, symbols)) {
                for (auto [pos, len] : symbols) {
                    // A run of one symbol ("~~~~") marks its note once.
                    std::string w = above->substr(pos, len);
                    std::string one = single_symbol_run(w);
                    seventh_words.push_back({page_index(pos), one.empty() ? w : one});
                }
                for (auto [pos, len] : pm) {
                    (void)len;
                    put_effect((size_t)nearest(pos - from[0])->second, PALM_MUTE);
                }
            }
        }
        if (below && fingering_line(*below)) {
            // The song has no place for fingers yet: left out and counted.
            tab.fingerings++;
        } else if (below) {
            const std::string &line = *below;
            for (size_t i = 0; (i = line.find_first_not_of(' ', i)) != std::string::npos;) {
                size_t e = line.find(' ', i);
                if (e == std::string::npos) e = line.size();
                lyric_words.push_back({page_index((int)i), line.substr(i, e - i)});
                i = e;
            }
        }
    }
};

// ---- writing ------------------------------------------------------------

// Text of the song (title, artist, words) as it may leave: a control
// character (an ESC or BEL a .fret title can hold) becomes a blank, so
// nothing written can drive the terminal it is shown or pasted in, and the
// words keep their places over the frets.
std::string without_controls(std::string text) {
    for (char &c : text)
        if ((unsigned char)c < 32 || c == 127) c = ' ';
    return text;
}

// A song's columns written as a web tab, `width` characters a system at
// most.
struct Writer {
    const Song &song;
    int width;
    bool rhythm = false; // a rhythm line over each system whose columns have durations
    // Bars before column bars_counted_to_, for the rhythm line's measure numbers.
    mutable int bars_counted_to_ = 0, bars_before_ = 0;

    bool is_bar(int c) const { return song.at(c).is_bar(); }
    // The strings of the song's track: six, or a bass's four, ...
    int strings() const { return song.track().strings(); }
    bool has_note(int c) const {
        for (int s = 0; s < strings(); s++)
            if (is_fret(song.at(c).fret(s))) return true;
        return false;
    }

    // A column's part of a system: its bar ("-|-"), then its frets or rest
    // ("-3-", "-12-" on every string when a fret has two digits). A bar
    // alone has no second part; frets typed into a bar's column stand after
    // the bar.
    int note_width(int c) const {
        if (is_bar(c) && !has_note(c)) return 0;
        for (int s = 0; s < strings(); s++)
            if (short v = song.at(c).fret(s); is_fret(v) && v >= 10) return 4;
        return 3;
    }
    const ColumnMarks &marks(int c) const { return song.at(c).marks(); }
    // A bar's part: "-|-", a repeat's close "-:|-", open "-|:-", both
    // "-:|:-".
    int bar_width(int c) const { return 3 + (marks(c).repeat_close > 0) + marks(c).repeat_open; }
    int slot_width(int c) const { return (is_bar(c) ? bar_width(c) : 0) + note_width(c); }
    mutable int written_last = 0; // the last column of the image
    // The section a system starting at c opens: on the bar before it, or
    // on its own first column.
    std::string section_at(int c) const {
        std::string name = c > 0 && is_bar(c - 1) ? marks(c - 1).section : "";
        if (name.empty() && (c == 0 || !is_bar(c - 1))) name = marks(c).section;
        return trimmed(without_controls(name));
    }

    // A text word as written: over the fret of `column`, `offset`
    // characters right of it, as it stands on the page.
    struct Placed {
        int column, offset;
        std::string text; // code page 437
    };

    std::vector<Placed> placed_words(bool lyric, int first, int last) const {
        // The whole row: a word of the last column may run on past it.
        int columns = song.size();
        std::string row;
        row.reserve((size_t)columns * COLUMN_TEXT);
        for (int c = 0; c < columns; c++)
            row.append(lyric ? song.at(c).lyric : song.at(c).seventh, COLUMN_TEXT);
        std::vector<Placed> out;
        for (const TextWord &w : text_words(row.data(), (int)row.size(), first, last)) {
            int c = std::max(first, std::min(last, column_nearest_index(w.start)));
            out.push_back({c, w.start - fret_text_index(c), w.text});
        }
        return out;
    }

    // The words of columns first..last at their frets (`anchor[c - first]`,
    // positions in the line), each one blank at least after the one before
    // and, where there is room, within the system's width. The words come
    // in column order, so a system looks only at its own (a long song has
    // thousands of systems).
    std::string text_line(const std::vector<Placed> &words, const std::vector<int> &anchor,
                          int first, int last) const {
        std::string line;
        int prev_end = -2;
        auto from = std::lower_bound(words.begin(), words.end(), first,
                                     [](const Placed &w, int col) { return w.column < col; });
        for (auto it = from; it != words.end() && it->column <= last; ++it) {
            const Placed &w = *it;
            int len = (int)w.text.size();
            int at = std::max(anchor[(size_t)(w.column - first)] + w.offset, prev_end + 2);
            if (at + len > width) at = std::max(prev_end + 2, width - len);
            if ((int)line.size() < at + len) line.resize((size_t)(at + len), ' ');
            line.replace((size_t)at, (size_t)len, w.text);
            prev_end = at + len - 1;
        }
        return line;
    }

    // The string names of the song's tuning, "E|" to "e|" in standard, all
    // as wide as the widest: the highest in lower case as tabs write it, and
    // where two strings share a name the higher too, as low E and high e
    // are told apart ("D A d G B e" for drop D): a name for every string.
    void string_labels(std::string (&labels)[MAX_STRINGS]) const {
        const int n = strings();
        size_t most = 1;
        for (int s = 0; s < n; s++) {
            std::string name = note_name(song.track().tuning[s]);
            labels[s] = name.substr(0, name[1] == '#' ? 2 : 1);
            for (int lower = 0; lower < s; lower++)
                if (labels[lower] == labels[s])
                    labels[s][0] = (char)tolower((unsigned char)labels[s][0]);
            most = std::max(most, labels[s].size());
        }
        labels[n - 1][0] = (char)tolower((unsigned char)labels[n - 1][0]);
        for (int s = 0; s < n; s++) labels[s].resize(most, ' '), labels[s] += '|';
    }

    // The rhythm line of columns first..last (their frets at `anchor`), as
    // the reader takes it back: each column's value over its fret (W H Q E
    // S T X, dots after it, a '+' before it where its strings are tied
    // on), a rest's over its dashes, no letter over a bar; tuplets in
    // brackets over them ("|--3--|"), a bracket for each n notes of an n
    // tuplet. The system's first measure number opens the line where it
    // fits before the first letter. Only a system with a duration written
    // has one, its columns without one (up to its last duration) at a step
    // of the song's grid.
    void rhythm_lines(int first, int last, const std::vector<int> &anchor, int label_width,
                      std::string &beats, std::string &tuplets) const {
        // (Columns after the last duration are left without letters: read
        // back, the filler after the rhythm line is columns without one.)
        int timed_last = -1;
        for (int c = first; c <= last; c++)
            if (song.at(c).duration.is_set()) timed_last = c;
        if (timed_last < 0) return;
        const Duration step = duration_of_ticks(TICKS_PER_WHOLE / song_grid(song));
        auto put_at = [](std::string &line, int at, const std::string &text) {
            if ((int)line.size() < at + (int)text.size())
                line.resize((size_t)at + text.size(), ' ');
            for (size_t k = 0; k < text.size(); k++)
                if (line[(size_t)at + k] == ' ') line[(size_t)at + k] = text[k];
        };
        static const char letters[] = "WHQESTX"; // 1, 2, 4, ... 64
        int first_letter = -1;
        // A run of tuplet columns: its first letter, its last and how many.
        int run_from = -1, run_to = -1, run_count = 0, run_n = 0;
        auto close_run = [&]() {
            if (run_count == 0) return;
            std::string bracket((size_t)(run_to - run_from + 1), '-');
            bracket.front() = '|';
            bracket.back() = '|';
            std::string number = std::to_string(run_n);
            int at = run_from;
            if (bracket.size() < number.size() + 2) {
                // One note alone: "|3|" centred over it, clear of its neighbours.
                bracket = "|" + number + "|";
                at = std::max(0, run_from - 1);
            } else {
                size_t mid = std::min(bracket.size() / 2, bracket.size() - 1 - number.size());
                bracket.replace(mid, number.size(), number);
            }
            put_at(tuplets, at, bracket);
            run_count = 0;
        };
        for (int c = first; c <= timed_last; c++) {
            const Column &col = song.at(c);
            if (is_bar(c) && !has_note(c)) {
                close_run();
                continue;
            }
            Duration d = col.duration.is_set() ? col.duration : step;
            int v = 0;
            while (v < 7 && (1 << v) != d.value) v++;
            if (v == 7 || !d.is_set()) continue; // (no letter for it)
            int at = anchor[(size_t)(c - first)] - (note_width(c) == 4 ? 1 : 0);
            std::string letter(1, letters[v]);
            letter += std::string(d.dots, '.');
            if (col.tie && has_note(c)) put_at(beats, at - 1, "+");
            put_at(beats, at, letter);
            if (first_letter < 0) first_letter = at - (col.tie ? 1 : 0);
            if (d.tuplet() && run_count && d.tuplet_n == run_n && run_count < run_n) {
                run_to = at;
                run_count++;
            } else {
                close_run();
                if (d.tuplet()) run_from = run_to = at, run_count = 1, run_n = d.tuplet_n;
            }
            if (run_count == run_n) close_run();
        }
        close_run();
        // The measure's number, where it fits: "12 E  E".
        // Systems are written in order: the bars before this one counted on
        // from the last system's.
        if (first < bars_counted_to_) bars_counted_to_ = bars_before_ = 0;
        for (; bars_counted_to_ < first; bars_counted_to_++)
            bars_before_ += is_bar(bars_counted_to_);
        std::string number = std::to_string(bars_before_ + 1);
        if (first_letter > (int)number.size() && (int)number.size() < label_width + 1)
            beats.replace(0, number.size(), number);
    }

    void put_system(std::string &out, int first, int last, const std::vector<Placed> &seventh_words,
                    const std::vector<Placed> &lyric_words,
                    const std::string (&labels)[MAX_STRINGS]) const {
        const int n = this->strings();
        std::string strings[MAX_STRINGS];
        for (int s = 0; s < n; s++) strings[s] = labels[s];
        std::vector<int> anchor;
        // A repeat opened by the bar ending the system before opens this
        // one: "e|:".
        if ((first > 0 && is_bar(first - 1) && marks(first - 1).repeat_open) ||
            (first == 0 && !is_bar(0) && marks(0).repeat_open))
            for (int s = 0; s < n; s++) strings[s] += ':';
        std::vector<Placed> over; // chord names and repeat counts
        for (int c = first; c <= last; c++) {
            int at = (int)strings[0].size();
            const ColumnMarks &m = marks(c);
            if (is_bar(c)) {
                bool alone = note_width(c) == 0;
                std::string bar = "-";
                if (m.repeat_close) bar += ':';
                bar += '|';
                // (At a system's end the next system shows the open.)
                if (m.repeat_open && (!(alone && c == last) || c == written_last)) bar += ':';
                if (!(alone && c == last)) bar += '-'; // a system ends on its bar
                for (int s = 0; s < n; s++) strings[s] += bar;
                if (m.repeat_close > 2)
                    over.push_back({c, 0, "x" + std::to_string(m.repeat_close)});
                int bar_at = at + 1 + (m.repeat_close > 0);
                if (alone) {
                    anchor.push_back(bar_at);
                    continue;
                }
                at += (int)bar.size();
            }
            if (!m.chord.empty()) over.push_back({c, 0, without_controls(m.chord)});
            int w = note_width(c);
            bool wide = w == 4;
            const Column &col = song.at(c);
            for (int s = 0; s < n; s++) {
                std::string cell((size_t)w, '-');
                short v = col.fret(s);
                if (is_fret(v)) cell.replace(1, v >= 10 ? 2 : 1, std::to_string(v));
                strings[s] += cell;
            }
            anchor.push_back(at + (wide ? 2 : 1));
        }
        auto put = [&](std::string line) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += page_text_utf8(without_controls(line));
            out += '\n';
        };
        std::string beats, tuplets;
        if (rhythm) rhythm_lines(first, last, anchor, (int)labels[0].size(), beats, tuplets);
        std::string seventh = text_line(seventh_words, anchor, first, last);
        std::string lyric = text_line(lyric_words, anchor, first, last);
        std::string section = section_at(first);
        if (!section.empty()) put("[" + section + "]");
        std::string chords = text_line(over, anchor, first, last);
        if (!blank_line(chords)) put(chords);
        if (!blank_line(seventh)) put(seventh);
        if (!blank_line(tuplets)) put(tuplets);
        if (!blank_line(beats)) put(beats);
        for (int s = n - 1; s >= 0; s--) put(strings[s]);
        if (!blank_line(lyric)) put(lyric);
    }

    // What a tab states before its music, as the reader takes it back: the
    // title and artist, and the settings that are not the editor's own;
    // `heading` (a track's name) before the track's own lines, and the
    // song's lines only with `song_lines`.
    std::string header(bool song_lines = true, const std::string &heading = "") const {
        const SongSettings &set = song.settings;
        const SongSettings plain;
        std::string out;
        auto line = [&](const char *name, const std::string &value) {
            out += name;
            out += ": ";
            out += page_text_utf8(value);
            out += '\n';
        };
        const std::string title = trimmed(without_controls(set.title));
        const std::string artist = trimmed(without_controls(set.artist));
        const bool tempo = song_lines && set.tempo != plain.tempo && set.tempo > 0;
        if (song_lines && !title.empty()) line("Title", title);
        if (song_lines && !artist.empty()) line("Artist", artist);
        // Under a heading the tempo stays with the song's lines, before it.
        if (!heading.empty()) {
            if (tempo) line("Tempo", std::to_string(set.tempo));
            if (!out.empty()) out += '\n';
            out += page_text_utf8(heading) + '\n';
        }
        const Instrument &strings = song.track();
        // (Another string count's tuning is told by the labels alone.)
        if (strings.strings() == 6 && !is_standard_tuning(strings.tuning))
            line("Tuning", tuning_text(strings.tuning));
        if (strings.capo) line("Capo", std::to_string(strings.capo));
        if (heading.empty() && tempo) line("Tempo", std::to_string(set.tempo));
        if (!out.empty()) out += '\n';
        return out;
    }

    std::string image(int first, int last, bool song_lines = true,
                      const std::string &heading = "") const {
        first = std::max(first, 0);
        last = std::min(last, song.size() - 1);
        std::vector<Placed> seventh = placed_words(false, first, last);
        std::vector<Placed> lyric = placed_words(true, first, last);
        written_last = last;
        // The whole file in one allocation: six string lines a system, its
        // 7th line and lyric (UTF-8, up to three bytes a character), labels.
        size_t columns_width = 0;
        for (int k = first; k <= last; k++) columns_width += (size_t)slot_width(k);
        std::string out = header(song_lines, heading);
        std::string labels[MAX_STRINGS];
        string_labels(labels);
        // The last slot's text may overhang by one; a system holds a column
        // at least, however narrow the width asked for.
        const int content_width = std::max(4, width - (int)labels[0].size() - 1);
        bool first_system = true;
        out.reserve(out.size() + columns_width * (size_t)(strings() + 6) +
                    (columns_width / (size_t)content_width + 1) *
                        (40 + labels[0].size() * (size_t)strings()));
        int c = first;
        while (c <= last) {
            // As many columns as fit; a system ends on its last bar when it
            // has one (before it, when frets stand in the bar's column).
            int used = 0, end = c, last_bar = -1;
            while (end <= last && used + slot_width(end) <= content_width) {
                used += slot_width(end);
                if (is_bar(end) && end > c) last_bar = has_note(end) ? end - 1 : end;
                end++;
                // A section starts a system of its own, under its title.
                if (is_bar(end - 1) && !has_note(end - 1) && end - 1 > c &&
                    !section_at(end).empty() && end <= last)
                    break;
            }
            if (end == c) end = c + 1; // a column wider than a system still goes
            if (end <= last && last_bar >= c) end = last_bar + 1;
            if (!first_system) out += '\n';
            first_system = false;
            put_system(out, c, end - 1, seventh, lyric, labels);
            c = end;
        }
        return out;
    }
};

} // namespace

WebTab read_web_tab(const char *data, size_t n, const LEGEND *legend) {
    std::vector<std::string> lines;
    // Words set off after a string line, by line: few lines have them, so
    // only those are kept (a file of many short lines stays small).
    std::vector<std::pair<size_t, std::string>> tails;
    // (An empty file may come as no buffer at all: nothing to search.)
    for (size_t i = 0; i < n;) {
        const char *nl = static_cast<const char *>(memchr(data + i, '\n', n - i));
        size_t e = nl ? (size_t)(nl - data) : n;
        if (e > i || nl) {
            lines.push_back(decode_line(data + i, e - i));
            // A measure's number after the last bar ("--||[13]") is no fret,
            // nor words set off after a string ("-||     ENJOY!!").
            std::string &l = lines.back();
            if (size_t last = l.find_last_of("-|"); last != std::string::npos && last > 0) {
                size_t word = l.find_first_not_of(' ', last + 1);
                // (One blank sets them off after a bar: "-*|| d.c. and fine".)
                if (word != std::string::npos && word >= last + (l[last] == '|' ? 2 : 3) &&
                    std::any_of(l.begin() + (long)word, l.end(),
                                [](char c) { return ascii_letter((char)c) || c == '!'; })) {
                    tails.emplace_back(lines.size() - 1, l.substr(last + 1));
                    l.resize(last + 1);
                } else if (word != std::string::npos && closes_with_count(l, last)) {
                    // ":|x3": the count of the repeat closing there, no fret.
                    tails.emplace_back(lines.size() - 1, " " + l.substr(last + 1));
                    l.resize(last + 1);
                }
            }
            size_t open = l.rfind('[');
            if (open != std::string::npos && open > 0 && l[open - 1] == '|' && l.back() == ']' &&
                open + 2 < l.size() &&
                std::all_of(l.begin() + (long)open + 1, l.end() - 1,
                            [](char c) { return isdigit((unsigned char)c); }))
                l.resize(open);
        }
        i = e + 1;
        if (!nl) break;
    }
    Reader r{};
    r.legend = legend;
    std::vector<StringLine> sl(lines.size());
    std::vector<int> noted(lines.size(), 0); // numbers of notes in bars, by line
    for (size_t k = 0; k < lines.size(); k++) {
        std::string l;
        int numbers = blank_bar_notes(lines[k], l);
        if (numbers >= 0) {
            StringLine noted_line = string_line(l);
            if (noted_line.start >= 0) {
                lines[k] = std::move(l);
                noted[k] = numbers;
                sl[k] = noted_line;
                continue;
            }
        }
        sl[k] = string_line(lines[k]);
    }
    size_t used_as_lyric = (size_t)-1;
    std::vector<bool> read(lines.size(), false);
    std::vector<bool> other(lines.size(), false); // other guitars' staves of a score
    std::vector<bool> as_lyric(lines.size(), false);
    // What stands around a system read (lines at..to): over it a chord line
    // (or a 7th line and a chord line over that), a section's title above
    // those (or one blank line above), a count after its strings.
    auto structure = [&](size_t at, const std::vector<size_t> &rows) {
        const std::string *over = nullptr;
        std::string title;
        size_t k = at;
        std::vector<std::pair<int, std::string>> names;
        for (int touching = 0; k > 0 && touching < 3; touching++, k--) {
            const std::string &l = lines[k - 1];
            if (blank_line(l) || read[k - 1] || as_lyric[k - 1] || sl[k - 1].start >= 0) break;
            // (A rhythm line and its tuplets are no chord names: "E  E  E".)
            std::vector<Beat> beats;
            std::vector<Tuplet> tuplets;
            if (rhythm_line(l, beats) || tuplet_line(l, tuplets)) {
                touching--;
                continue;
            }
            title = section_title(l);
            if (!title.empty()) break;
            if (!over && chord_line(l, names)) over = &l;
        }
        if (title.empty() && k > 1 && blank_line(lines[k - 1]) && !read[k - 2] &&
            !as_lyric[k - 2] && sl[k - 2].start < 0)
            title = section_title(lines[k - 2]);
        std::string after;
        for (size_t row : rows) {
            auto t = std::lower_bound(tails.begin(), tails.end(), row,
                                      [](const auto &e, size_t line) { return e.first < line; });
            if (t != tails.end() && t->first == row) after += t->second;
            after += ' ';
        }
        r.read_structure(over, after, title);
    };
    // What stands over the system whose first line is `at`: a rhythm line
    // right over it (tuplet brackets over that), and the line over those
    // read for its 7th line. Only lines no system or lyric has taken.
    // (Over a block of other strings, any line but a blank one, as ever.)
    auto over_at = [&](size_t at, bool unclaimed = true) {
        Over o;
        auto free = [&](size_t k) {
            return !blank_line(lines[k]) &&
                   (!unclaimed || (k != used_as_lyric && !read[k] && !as_lyric[k]));
        };
        if (at == 0 || !free(at - 1)) return o;
        size_t k = at - 1;
        std::vector<Beat> beats;
        std::vector<Tuplet> tuplets;
        if (rhythm_line(lines[k], beats)) {
            o.rhythm = &lines[k];
            if (k > 0 && free(k - 1) && tuplet_line(lines[k - 1], tuplets)) o.tuplets = &lines[--k];
            if (k > 0 && free(k - 1)) o.seventh = &lines[k - 1];
        } else {
            o.seventh = &lines[k];
        }
        return o;
    };
    bool labels_seen = false;
    size_t i = 0;
    // Systems are runs of string lines, all labelled or none; six lines a
    // system (twelve are two), high e on top. Runs of another size (four-
    // and seven-string tabs, a system torn by a stray line) are not read
    // but reported below.
    size_t legend_until = 0; // systems starting up to here are a legend's
    bool in_legend = false;
    // Reads lines from..to, six a system; `labelled` and the legend state
    // as the run they belong to.
    auto read_systems = [&](size_t from, size_t to, bool labelled) {
        for (size_t at = from; at < to && !r.full(); at += 6) {
            // A measure's number over a system ends a legend: this is music.
            if (in_legend && at > 0 && number_line(lines[at - 1])) in_legend = false;
            if (in_legend && at <= legend_until) {
                // Left unread, and so reported with the other blocks.
                legend_until = at + 6 + LEGEND_REACH;
                continue;
            }
            // A staff joined to the one above it is another guitar's part of a
            // score: the song takes the top guitar's, and the rest is
            // reported with the blocks left unread.
            size_t up = at;
            while (up > 0 && staff_joint(lines[up - 1])) up--;
            if (up < at && up > 0 && sl[up - 1].start >= 0) {
                r.tab.other_staves++;
                std::fill(other.begin() + (long)at, other.begin() + (long)at + 6, true);
                continue;
            }
            // Words on two labelled strings or more: credits in a tab's frame
            // (a "WHOLE REST" written across a system is still music).
            int worded = 0;
            for (size_t k = at; k < at + 6; k++) worded += word_inside(lines[k]);
            if (labelled && worded >= 2) continue;
            int starts[6];
            for (int k = 0; k < 6; k++) starts[k] = sl[at + k].start;
            const Over over = over_at(at);
            const std::string *below = nullptr;
            if (at + 6 == to && to < lines.size() && !blank_line(lines[to]) && sl[to].start < 0) {
                below = &lines[to];
                used_as_lyric = to;
                as_lyric[to] = true;
            }
            if (labelled && !labels_seen) {
                labels_seen = true;
                r.tab.labels_tuning = labelled_tuning(&sl[at], r.tab.tuning);
            }
            const std::string *rows[6];
            for (int k = 0; k < 6; k++) rows[k] = &lines[at + (size_t)k];
            r.read_system(rows, starts, over, below);
            r.tab.systems++;
            std::fill(read.begin() + (long)at, read.begin() + (long)at + 6, true);
            structure(at, {at, at + 1, at + 2, at + 3, at + 4, at + 5});
            for (size_t k = at; k < at + 6; k++) r.tab.dropped += noted[k], r.tab.noted += noted[k];
        }
    };
    while (i < lines.size() && !r.full()) {
        if (sl[i].start < 0) {
            if (legend_heading(lines[i])) in_legend = true, legend_until = i + LEGEND_REACH;
            i++;
            continue;
        }
        const bool labelled = !sl[i].label.empty();
        size_t e = i;
        while (e < lines.size() && sl[e].start >= 0 && sl[e].label.empty() != labelled) e++;
        // A system torn by one blank line (two strings, a blank, four): the
        // parts as wide as each other make it whole.
        if (e - i < 6 && e + 1 < lines.size() && blank_line(lines[e]) && sl[e + 1].start >= 0 &&
            sl[e + 1].label.empty() != labelled) {
            size_t f = e + 1;
            while (f < lines.size() && sl[f].start >= 0 && sl[f].label.empty() != labelled) f++;
            auto width = [&](size_t k) { return lines[k].find_last_not_of(' '); };
            if ((e - i) + (f - e - 1) == 6 && width(i) == width(e + 1) &&
                sl[i].start == sl[e + 1].start && !(in_legend && i <= legend_until)) {
                const std::string *six[6];
                int starts[6];
                for (size_t k = i, m = 0; k < f; k++) {
                    if (k == e) continue;
                    six[m] = &lines[k];
                    starts[m++] = sl[k].start;
                    read[k] = true;
                    r.tab.dropped += noted[k], r.tab.noted += noted[k];
                }
                const Over over = over_at(i);
                const std::string *below = nullptr;
                if (f < lines.size() && !blank_line(lines[f]) && sl[f].start < 0)
                    below = &lines[f], used_as_lyric = f, as_lyric[f] = true;
                r.read_system(six, starts, over, below);
                r.tab.systems++;
                std::vector<size_t> rows;
                for (size_t k = i; k < f; k++)
                    if (k != e) rows.push_back(k);
                structure(i, rows);
                i = f;
                continue;
            }
        }
        // A run of another size may hold systems with a fingering or text
        // line touching them ("  1---1"), which starts its string elsewhere:
        // the lines that start alike make the systems.
        std::vector<std::pair<size_t, size_t>> groups;
        if ((e - i) % 6 == 0)
            groups.push_back({i, e});
        else
            for (size_t g = i; g < e;) {
                size_t h = g + 1;
                while (h < e && sl[h].start == sl[g].start) h++;
                if ((h - g) % 6 == 0) groups.push_back({g, h});
                g = h;
            }
        for (auto [from, to] : groups) read_systems(from, to, labelled);
        // A legend's rule or a sign of it drawn in a few lines ("------"
        // under its heading) keeps the legend going as its systems do.
        if (groups.empty() && in_legend && i <= legend_until) legend_until = e + LEGEND_REACH;
        i = e;
    }
    // A tab with no six-line system whose blocks of string lines are of
    // another size (a bass's four, a seven-string guitar's seven) holds its
    // music in them: the blocks of the commonest size are its systems, read
    // as a track of that many strings. (Beside six-line systems such
    // blocks are left out and counted below.)
    if (r.tab.systems == 0 && !r.full()) {
        std::vector<std::pair<size_t, size_t>> runs;
        int count[MAX_STRINGS + 1] = {};
        for (size_t k = 0; k < lines.size();) {
            if (sl[k].start < 0) {
                k++;
                continue;
            }
            const bool labelled = !sl[k].label.empty();
            size_t e = k;
            while (e < lines.size() && sl[e].start >= 0 && sl[e].label.empty() != labelled) e++;
            size_t run = e - k;
            if (run >= MIN_STRINGS && run <= MAX_STRINGS && run != 6) {
                count[run]++;
                runs.push_back({k, e});
            }
            k = e;
        }
        int size = 0;
        for (int m = MIN_STRINGS; m <= MAX_STRINGS; m++)
            if (count[m] > count[size]) size = m;
        if (size) {
            r.tab.strings = size;
            bool named = false;
            for (auto [from, to] : runs) {
                if ((int)(to - from) != size || r.full()) continue;
                const std::string *rows[MAX_STRINGS];
                int starts[MAX_STRINGS];
                for (int k = 0; k < size; k++) {
                    rows[k] = &lines[from + (size_t)k];
                    starts[k] = sl[from + (size_t)k].start;
                }
                if (!sl[from].label.empty() && !named) {
                    named = true;
                    r.tab.labels_tuning = labelled_strings(&sl[from], size, r.tab.tuning);
                }
                const Over over = over_at(from, false);
                const std::string *below = nullptr;
                if (to < lines.size() && !blank_line(lines[to]) && sl[to].start < 0)
                    below = &lines[to], as_lyric[to] = true;
                r.read_system(rows, starts, over, below);
                r.tab.systems++;
                std::fill(read.begin() + (long)from, read.begin() + (long)to, true);
                std::vector<size_t> row_lines;
                for (size_t k = from; k < to; k++) row_lines.push_back(k);
                structure(from, row_lines);
                for (size_t k = from; k < to; k++)
                    r.tab.dropped += noted[k], r.tab.noted += noted[k];
            }
        }
    }
    // What looks like tab and was not read, up to where the reading stopped
    // (a tab cut at the last column is not passed over, only cut).
    size_t end = r.full() ? std::min(i, lines.size()) : lines.size();
    for (size_t k = 0; k < end;) {
        size_t e = k;
        bool labelled = false;
        while (e < end && !read[e] && !other[e] &&
               (labelled_line(sl[e], lines[e]) || sl[e].start >= 0 || dash_line(lines[e]))) {
            labelled = labelled || labelled_line(sl[e], lines[e]);
            e++;
        }
        size_t run = e - k;
        // A lone line with neither fret nor bar ("A-----men." of a lyric)
        // is no tab.
        if (run == 1 && lines[k].find_first_of("0123456789|") == std::string::npos)
            run = 0, e = k + 1;
        // Nor is a drawing without a fret whose strings are broken up (the
        // repeat sign of a legend, "|---  ---|" over "|*--  --*|"): no four
        // strings together, so no music is left out.
        if (run >= 4 && !labelled) {
            bool fret = false;
            size_t together = 0, most = 0;
            for (size_t m = k; m < e; m++) {
                fret |= lines[m].find_first_of("0123456789") != std::string::npos;
                together = sl[m].start >= 0 ? together + 1 : 0;
                most = std::max(most, together);
            }
            if (!fret && most < 4) {
                k = e;
                continue;
            }
        }
        if (run > 0 && (labelled || run >= 4)) {
            r.tab.skipped.push_back({(int)k + 1, (int)e});
            r.tab.skipped_systems += std::max<int>(1, (int)(run + 3) / 6);
        }
        k = run > 0 ? e : k + 1;
    }
    // A heading that states the tuning says more than the string names,
    // which carry no octave.
    bool stated = false;
    for (size_t k = 0; k < lines.size(); k++) {
        if (read[k] || sl[k].start >= 0) continue;
        short t[6];
        // (Six notes tell nothing of a track of other strings.)
        if (!stated && r.tab.strings == 6 && heading_tuning(lines[k], t)) {
            std::copy(t, t + 6, r.tab.tuning);
            r.tab.labels_tuning = r.tab.stated_tuning = stated = true;
        }
        if (r.tab.capo < 0) r.tab.capo = heading_capo(lines[k]);
        heading_words(lines[k], r.tab);
    }
    r.place_words(r.lyric_words, true);
    r.place_words(r.seventh_words, false);
    return r.tab;
}

std::string web_tab_skips(const WebTab &tab) {
    if (tab.skipped.empty()) return "";
    std::string out = "skipped " + std::to_string(tab.skipped_systems) + " (line";
    if (tab.skipped.size() > 1 || tab.skipped[0].first != tab.skipped[0].second) out += 's';
    const size_t shown = 3;
    for (size_t k = 0; k < tab.skipped.size() && k < shown; k++) {
        auto [a, b] = tab.skipped[k];
        out += (k ? ", " : " ") + std::to_string(a);
        if (b != a) out += "-" + std::to_string(b);
    }
    if (tab.skipped.size() > shown) out += ", ...";
    return out + ")";
}

int apply_web_tab(const WebTab &tab) {
    Song song;
    song.settings = edited_song().settings;
    if (tab.strings != 6) {
        // A track of that many strings: a bass, a seven-string guitar.
        Instrument &strings = song.track();
        strings.tuning = standard_tuning(tab.strings);
        for (const StringsPreset &p : STRINGS_PRESETS)
            if (p.strings == tab.strings) strings.name = p.name, strings.program = p.program;
        if (tab.labels_tuning)
            std::copy(tab.tuning, tab.tuning + tab.strings, strings.tuning.notes);
    } else if (tab.labels_tuning) {
        std::copy(tab.tuning, tab.tuning + 6, song.track().tuning.notes);
    }
    if (tab.capo >= 0) song.track().capo = tab.capo;
    if (!tab.title.empty()) song.settings.title = tab.title;
    if (!tab.artist.empty()) song.settings.artist = tab.artist;
    if (tab.tempo > 0) song.settings.tempo = tab.tempo;
    song.insert(0, tab.cols);
    edited_song() = song;
    return tab.truncated ? MAX_COLUMNS : (int)tab.cols.size();
}

std::vector<unsigned char> web_tab_image(const Song &song, int first, int last, int width,
                                         bool rhythm) {
    std::string out = Writer{song, width, rhythm}.image(first, last);
    return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> web_tab_tracks_image(const Song &song, int first, int last, int width,
                                                std::vector<int> tracks, bool rhythm) {
    if (tracks.empty()) tracks = all_tracks(song);
    std::string out;
    for (size_t k = 0; k < tracks.size(); k++) {
        Song one = track_song(song, tracks[k]);
        std::string name = "Track " + std::to_string(tracks[k] + 1);
        const std::string own = trimmed(without_controls(one.track().name));
        if (!own.empty()) name += ": " + own;
        if (k) out += '\n';
        out += Writer{one, width, rhythm}.image(first, last, k == 0, name);
    }
    return std::vector<unsigned char>(out.begin(), out.end());
}

std::vector<unsigned char> web_tab_image(int first, int last) {
    return web_tab_image(edited_song(), first, last);
}

int web_tab_symbolless(const WebTab &tab) {
    return tab.dropped - tab.high_frets - tab.noted;
}

std::string web_tab_summary(const WebTab &tab, const char *verb) {
    auto counted = [](int n, const char *one, const char *many, const char *what) {
        std::string s = ", " + std::to_string(n);
        s += ' ';
        s += n == 1 ? one : many;
        s += what;
        return s;
    };
    std::string left;
    if (tab.high_frets) left += counted(tab.high_frets, "fret", "frets", " past 24 dropped");
    if (tab.noted) left += counted(tab.noted, "number", "numbers", " in notes not read as frets");
    if (tab.fingerings) left += counted(tab.fingerings, "line", "lines", " of fingers left out");
    if (tab.other_staves)
        left +=
            ", " + std::to_string(tab.other_staves) + " other guitars' staves of a score left out";
    std::string skips = web_tab_skips(tab);
    if (!skips.empty()) left += ", " + skips;
    if (left.empty()) return "";
    std::string s = verb;
    s += ' ';
    s += std::to_string(tab.systems);
    s += tab.systems == 1 ? " system" : " systems";
    return s + left;
}
