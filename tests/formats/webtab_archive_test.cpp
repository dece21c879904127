// The web tab importer judged on real archive tabs (../shared/webtabs): a
// reader written here from the files themselves, far simpler than the
// importer and sharing none of its code, finds each system's frets per
// string and its bars; the importer must give the same, or say in its
// summary what it skipped or dropped. The share read exactly is printed.
#include "support/harness.h"

#include "files/files.h"
#include "formats/webtab.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A note in a bar ("|-then-you-repeat--|") beside a bar with frets: the
// line with the note's bar as filler, or "" when there is no such note.
std::string without_bar_notes(const std::string &l) {
    if (std::count(l.begin(), l.end(), '|') < 3) return "";
    std::vector<std::string> bars;
    size_t from = 0;
    for (size_t bar; (bar = l.find('|', from)) != std::string::npos; from = bar + 1)
        bars.push_back(l.substr(from, bar - from));
    bars.push_back(l.substr(from));
    auto worded = [](const std::string &b) {
        for (size_t p = 0; p + 2 < b.size(); p++)
            if (isalpha((unsigned char)b[p]) && isalpha((unsigned char)b[p + 1]) &&
                isalpha((unsigned char)b[p + 2]))
                return true;
        return false;
    };
    // A note stands inside the string: between two bars, or before the
    // first when the line starts with filler.
    auto inside = [&](size_t k) {
        size_t f = bars[k].find_first_not_of(' ');
        return k + 1 < bars.size() && (k > 0 || (f != std::string::npos && bars[k][f] == '-'));
    };
    bool note = false, frets = false;
    for (size_t k = 0; k < bars.size(); k++) {
        const std::string &b = bars[k];
        if (worded(b) && inside(k))
            note = true;
        else
            frets |= b.find_first_of("0123456789") != std::string::npos;
    }
    if (!note || !frets) return "";
    std::string joined;
    for (size_t k = 0; k < bars.size(); k++) {
        if (k) joined += '|';
        std::string b = bars[k];
        if (worded(b) && inside(k))
            std::replace_if(
                b.begin(), b.end(), [](char c) { return c != ' '; }, '-');
        joined += b;
    }
    return joined;
}

// What the plain reading finds in a file: the frets of every string, high e
// first, in file order over all its six-line systems, and their bars.
bool tracing = false; // WEBTAB_DEBUG: where the plain reading finds what

struct Plain {
    std::vector<int> frets[6];
    int bars = 0;
    int systems = 0;
    int unreadable = 0;     // tab-like blocks of another size, frets past 24
    int high = 0;           // of those, frets past 24 (past the song's last fret)
    std::vector<size_t> at; // each system's first line, from 0
};

bool note_letter(char c) {
    return strchr("ABCDEFGabcdefg", c) != nullptr;
}

// The body of a string line after its label and its opening bar, or false
// when the line is none: what is left is dashes and frets, mostly dashes.
bool string_body(const std::string &line, std::string &body, bool &labelled, size_t &from) {
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos) return false;
    // Words left of the string, spaced off from its opening bar, are a note
    // ("2nd ending.     |-5---").
    size_t bar = line.find('|');
    if (bar != std::string::npos && bar > i + 2 && line.compare(bar - 2, 2, "  ") == 0 &&
        line.find('-') > bar) {
        std::string note = line.substr(i, bar - i);
        if (std::count_if(note.begin(), note.end(),
                          [](char c) { return isalpha((unsigned char)c); }) >= 2)
            i = bar;
    }
    // "1  E-----|": a measure's number before a label.
    size_t digits = i;
    while (digits < line.size() && isdigit((unsigned char)line[digits])) digits++;
    size_t name = line.find_first_not_of(' ', digits);
    if (digits > i && name != std::string::npos && name > digits && name + 1 < line.size() &&
        note_letter(line[name]) && strchr("|-", line[name + 1]))
        i = name;
    // " Guitar D|---": the instrument's name before a label.
    size_t word = i;
    while (word < line.size() && isalpha((unsigned char)line[word])) word++;
    if (word >= i + 3 && word + 2 < line.size() && line[word] == ' ' &&
        note_letter(line[word + 1]) && strchr("|-", line[word + 2]))
        i = word + 1;
    from = i;
    if (line[i] == '|' && i + 1 < line.size() && note_letter(line[i + 1])) i++;
    labelled = false;
    bool barred_label = false; // "e|", "e |": the label says it is a string
    // "h|" is the B string in German.
    if (note_letter(line[i]) ||
        (strchr("hH", line[i]) && i + 1 < line.size() && line[i + 1] == '|')) {
        size_t j = i + 1;
        if (j < line.size() && (line[j] == '#' || line[j] == 'b') && j + 1 < line.size() &&
            strchr(" |-:", line[j + 1]))
            j++;
        size_t name_end = j;
        while (j < line.size() && line[j] == ' ') j++;
        if (j >= line.size()) return false;
        // "B 2-------2---": a fret may open a string past a space.
        // (Not "f 4     1---1   2", fingers: blanks between its marks.)
        size_t gap = line.find("  ", j);
        bool fingers = gap != std::string::npos && gap < line.find_last_not_of(' ');
        if (!strchr("-|:=*/(", line[j]) && // "E*--7--": a repeat's dots; "A ///9==": a slide
            !(j > name_end && isdigit((unsigned char)line[j]) && !fingers))
            return false;
        if (line[j] == ':') j++;
        barred_label = line[j] == '|';
        i = j;
        labelled = true;
    }
    while (i < line.size() && line[i] == '-' && labelled && i + 1 < line.size() &&
           line[i + 1] == '|')
        i++; // "E-|"
    // The opening bar and repeat's dots ("||@"); a bar opening the line holds
    // a crowded string as well ("||--5h7p5h7p5h7--").
    bool opened = false;
    while (i < line.size() && strchr("|:*o@", line[i])) opened |= line[i++] == '|';
    body = line.substr(i);
    // An unlabelled string begins with filler or a fret; lines that begin
    // otherwise are marks over a system ("VII----", "tr===") or a legend
    // drawn with words in front ("String| G-|--").
    if (!labelled &&
        (body.empty() ||
         !(body[0] == '-' || body[0] == '=' || body[0] == '<' || isdigit((unsigned char)body[0]) ||
           (strchr("(hp/", body[0]) && body.size() > 1 && isdigit((unsigned char)body[1])) ||
           // "S-6---": a slide held over from the system before.
           (strchr("hpsS", body[0]) && body.size() > 1 && strchr("-=", body[1])))))
        return false;
    size_t dashes = 0, marks = 0, letters = 0;
    for (char c : body) {
        if (c == ' ') continue;
        if (isalpha((unsigned char)c))
            letters += strchr("hpbrstxXL", c) == nullptr;
        else if (!strchr("-=~|:*0123456789()/\\<>^.',#?+[]@%", c) && !(c == '!' && barred_label))
            // "[5]": a fret marked; "e|--!--": a pause; "--D.C.-al-%--": a sign
            return false;
        marks++;
        dashes += c == '-' || c == '=' || c == '~';
    }
    // A label and its bar make a string of a line with few dashes
    // ("E |-8h9p8-6-11", "e |-0h2h3-3p2p0-|"), words not.
    if (barred_label) return dashes >= 1 && letters * 4 <= marks;
    // Crowded strings ("|-8p5-5-5h8-8-|") are still mostly filler and bars.
    bool bars = opened || labelled || body.find('|') != std::string::npos;
    bool bare =
        body.find_first_not_of("0123456789-<> ") == std::string::npos; // "--000-111-", "<12>--"
    // Slurs crowding a barred string ("-0h2p0h2p0-|"): each h or p between
    // two frets, nothing else but dashes and bars.
    bool slurs = body.find_first_not_of("0123456789-| hp") == std::string::npos;
    for (size_t p = 0; slurs && p < body.size(); p++)
        if (body[p] == 'h' || body[p] == 'p')
            slurs = p > 0 && p + 1 < body.size() && isdigit((unsigned char)body[p - 1]) &&
                    isdigit((unsigned char)body[p + 1]);
    slurs &= body.find_first_of("hp") != std::string::npos;
    return dashes >= 5 &&
           (dashes * 2 >= marks || ((bars || bare) && dashes * 4 >= marks) || (bars && slurs)) &&
           letters * 4 <= marks;
}

// Digit runs as frets: two digits when they make a fret a guitar has (up
// to 24), else one; in a run of three digits or more, two only up to 21
// ("1211119" is 12 11 11 9, "232" is 2 3 2).
void frets_of(const std::string &body, std::vector<int> &out, int &high) {
    int most = 24;
    for (size_t p = 0; p < body.size();) {
        if (!isdigit((unsigned char)body[p])) {
            p++;
            continue;
        }
        if (p == 0 || !isdigit((unsigned char)body[p - 1])) {
            size_t run = strspn(body.c_str() + p, "0123456789");
            most = run >= 3 ? 21 : 24;
            if (run == 3 && body[p + 1] == body[p] && body[p + 2] == body[p]) most = 0; // tremolo
        }
        int v = body[p] - '0';
        size_t len = 1;
        if (p + 1 < body.size() && isdigit((unsigned char)body[p + 1]) && v > 0 &&
            v * 10 + (body[p + 1] - '0') <= most)
            v = v * 10 + (body[p + 1] - '0'), len = 2;
        if (v > 24)
            high++;
        else
            out.push_back(v);
        p += len;
    }
}

// Bars of a line: runs of bar and repeat characters holding a '|'.
int bars_of(const std::string &body) {
    int n = 0;
    for (size_t p = 0; p < body.size();) {
        if (body[p] == 0 || !strchr("|:*o", body[p])) {
            p++;
            continue;
        }
        bool bar = false;
        while (p < body.size() && body[p] != 0 && strchr("|:*o", body[p])) bar |= body[p++] == '|';
        n += bar;
    }
    return n;
}

Plain plain_reading(const std::string &text) {
    std::vector<std::string> lines;
    size_t a = 0;
    while (a <= text.size()) {
        size_t e = text.find('\n', a);
        if (e == std::string::npos) e = text.size();
        std::string l = text.substr(a, e - a);
        l.erase(std::remove(l.begin(), l.end(), '\r'), l.end());
        // The dashes of a Windows word processor.
        std::replace(l.begin(), l.end(), '\x97', '-');
        std::replace(l.begin(), l.end(), '\x96', '-');
        // Any other byte past ASCII is a sign lost on the way to text.
        std::replace_if(
            l.begin(), l.end(), [](char c) { return (unsigned char)c >= 0x80; }, '?');
        // Words spaced off after a string end it ("-||     ENJOY!!").
        size_t last = l.find_last_of("-|");
        // (After a bar one blank sets them off: "-*|| d.c. and fine".)
        if (last != std::string::npos && l.size() > last + 3 &&
            (l.compare(last + 1, 2, "  ") == 0 || (l[last] == '|' && l[last + 1] == ' '))) {
            std::string tail = l.substr(last + 1);
            if (std::count_if(tail.begin(), tail.end(),
                              [](char c) { return isalpha((unsigned char)c) || c == '!'; }))
                l.resize(last + 1);
        }
        // "|[13]" ends a line with the measure's number.
        if (size_t m = l.rfind("|["); m != std::string::npos && l.back() == ']' &&
                                      l.find_first_not_of("0123456789", m + 2) == l.size() - 1)
            l.resize(m + 1);
        std::replace(l.begin(), l.end(), '\t', ' ');
        lines.push_back(l);
        a = e + 1;
    }
    // Six lines that start as labelled strings, two or more with words on
    // them (credits
    // drawn in a tab's frame: "B-|--Tabbed by:-...") hold no music.
    auto framed_words = [&](size_t i) {
        if (i + 6 > lines.size()) return false;
        int words = 0; // lines with one
        for (size_t k = i; k < i + 6; k++) {
            // (A note to the player in a bar of music is no credit.)
            std::string plain = without_bar_notes(lines[k]);
            const std::string &l = plain.empty() ? lines[k] : plain;
            size_t f = l.find_first_not_of(' ');
            if (f == std::string::npos || !note_letter(l[f])) return false;
            size_t b = f + 1;
            if (b < l.size() && l[b] == '-') b++;
            if (b >= l.size() || l[b] != '|') return false;
            int run = 0;
            bool word = false;
            size_t last = l.find_last_of("-|");
            for (size_t p = b; p < last; p++) {
                run = isalpha((unsigned char)l[p]) ? run + 1 : 0;
                word |= run >= 4;
            }
            words += word;
        }
        return words >= 2;
    };
    // A legend: blocks under a line that ends in "legend" or "explanation",
    // each within six lines of the heading or of the block before.
    auto heading = [&](const std::string &l) {
        std::string w;
        for (char c : l)
            if (isalpha((unsigned char)c) || c == ' ') w += (char)tolower((unsigned char)c);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        size_t f = w.find_first_not_of(' ');
        if (f == std::string::npos || w.size() - f > 32) return false;
        // Four words at most: "See below tab for legend" points to one.
        std::istringstream in(w);
        std::string word;
        int words = 0;
        while (in >> word) words++;
        if (words > 4) return false;
        for (const char *end : {"legend", "explanation"})
            if (w.size() >= strlen(end) &&
                w.compare(w.size() - strlen(end), strlen(end), end) == 0 &&
                l.find_first_of("-|") == std::string::npos)
                return true;
        return false;
    };
    size_t legend_reach = 0;
    bool in_legend = false;
    Plain out;
    for (size_t i = 0; i < lines.size();) {
        if (framed_words(i)) {
            i += 6;
            continue;
        }
        if (heading(lines[i])) in_legend = true, legend_reach = i + 6;
        // A block: string lines one under the other, all labelled or none,
        // their strings drawn from one column on (a fingering line "  1---1"
        // under a system starts elsewhere).
        std::vector<std::string> bodies;
        bool any_label = false;
        size_t indent = 0;
        for (size_t k = i; k < lines.size(); k++) {
            std::string body;
            bool labelled;
            size_t from;
            std::string plain = without_bar_notes(lines[k]);
            if (!(!plain.empty() && string_body(plain, body, labelled, from)) &&
                !string_body(lines[k], body, labelled, from))
                break;
            if (k > i && (labelled != any_label || from != indent)) break;
            indent = from;
            bodies.push_back(body);
            any_label = labelled;
        }
        if (bodies.empty()) {
            i++;
            continue;
        }
        // A measure's number over a block ends a legend: music again.
        if (in_legend && i > 0 && lines[i - 1].find_first_of("0123456789") != std::string::npos &&
            lines[i - 1].find_first_not_of("0123456789 ") == std::string::npos)
            in_legend = false;
        if (in_legend && i <= legend_reach) {
            if (tracing) printf("legend block at %zu\n", i + 1);
            legend_reach = i + bodies.size() + 6;
            i += bodies.size();
            continue;
        }
        // Two parts of one system with a blank line between (a slip of the
        // tabber's): the part after the blank as long as the part before.
        if (bodies.size() < 6 && i + bodies.size() + 1 < lines.size() &&
            lines[i + bodies.size()].find_first_not_of(' ') == std::string::npos) {
            size_t k = i + bodies.size() + 1;
            std::vector<std::string> rest;
            for (; k < lines.size() && rest.size() < 7; k++) {
                std::string body;
                bool labelled;
                size_t from;
                if (!string_body(lines[k], body, labelled, from) || labelled != any_label) break;
                rest.push_back(body);
            }
            auto end_of = [](const std::string &l) { return l.find_last_not_of(' '); };
            if (bodies.size() + rest.size() == 6 &&
                end_of(lines[i]) == end_of(lines[i + bodies.size() + 1])) {
                bodies.insert(bodies.end(), rest.begin(), rest.end());
                i = k - 6; // as if the six stood together
            }
        }
        // Staves joined by "|" lines under the labels are the guitars of a
        // score: the top one is the song, the others stay out of it.
        bool lower_staff = false;
        for (size_t up = i; up > 0;) {
            const std::string &l = lines[up - 1];
            size_t f = l.find_first_not_of(' ');
            bool joint = f != std::string::npos && l[f] == '|' &&
                         l.find('|', f + 1) == std::string::npos &&
                         l.find('-') == std::string::npos;
            if (!joint) {
                std::string b;
                bool lab;
                size_t from;
                lower_staff = up < i && string_body(l, b, lab, from);
                break;
            }
            up--;
        }
        if (lower_staff) {
            i += bodies.size();
            continue;
        }
        i += bodies.size();
        if (bodies.size() != 6) {
            // A ruler or a lone dashed line is no tab, nor a lone lyric line
            // drawn out with dashes ("A-------men."); other blocks are.
            bool music =
                bodies.size() > 1 || lines[i - 1].find_first_of("0123456789|") != std::string::npos;
            if ((any_label || bodies.size() >= 4) && music) {
                out.unreadable++;
                if (tracing)
                    printf("unreadable block at line %zu (%zu lines)\n", i - bodies.size() + 1,
                           bodies.size());
            }
            continue;
        }
        out.systems++;
        if (tracing) printf("judge system at %zu\n", i - 5);
        out.at.push_back(i - 6);
        int high = 0;
        for (int s = 0; s < 6; s++) frets_of(bodies[(size_t)s], out.frets[s], high);
        out.unreadable += high;
        out.high += high;
        if (high && tracing) printf("frets past 24 at line %zu\n", i - 5);
        // The top string's bars (some tabbers draw them there alone), or
        // more where most strings draw more: a tabber may leave one out on
        // the top string ("-0======-=" over "-3=====--|"); a note written in
        // bars on one string ("|__ repeat __|") is no bar.
        int counts[6], bars = 0, most = 0;
        for (int s = 0; s < 6; s++) counts[s] = bars_of(bodies[(size_t)s]);
        for (int s = 0; s < 6; s++) {
            int same = (int)std::count(counts, counts + 6, counts[s]);
            if (same > most) most = same, bars = counts[s];
        }
        out.bars += std::max(bars, counts[0]);
    }
    return out;
}

// The same, from the song the importer made.
Plain imported(int length) {
    Plain out;
    for (int c = 0; c < length; c++) {
        const Column &col = edited_song().at(c);
        if (col.tab[0] == BAR_MARK) {
            out.bars++;
            continue;
        }
        for (int s = 0; s < 6; s++)
            if (is_fret(col.tab[5 - s])) out.frets[s].push_back(col.tab[5 - s]);
    }
    return out;
}

std::string first_difference(const Plain &want, const Plain &got) {
    for (int s = 0; s < 6; s++) {
        const std::vector<int> &w = want.frets[s], &g = got.frets[s];
        auto [wi, gi] = std::mismatch(w.begin(), w.end(), g.begin(), g.end());
        if (wi != w.end() || gi != g.end())
            return "string " + std::to_string(s + 1) + ": " + std::to_string(w.size()) +
                   " frets, importer " + std::to_string(g.size()) + ", first differs at " +
                   std::to_string(wi - w.begin());
    }
    if (want.bars != got.bars)
        return std::to_string(want.bars) + " bars, importer " + std::to_string(got.bars);
    return "";
}

class WebTabArchiveTest : public EditorTest {};

TEST_F(WebTabArchiveTest, EveryArchiveTabIsReadAsItsFileShowsOrTheSummarySaysWhatWasNot) {
    std::string folder = shared_material("webtabs");
    if (folder.empty()) GTEST_SKIP() << "../shared/webtabs is absent";
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty()) << folder << " holds no .txt tab";
    int exact = 0;
    std::string missed;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        std::string text = read_file(folder + "/" + name);
        Plain want = plain_reading(text);
        fresh_state();
        ImportReport r = read_web_tab_file(text.data(), text.size());
        Plain got = r.no_tab ? Plain{} : imported(r.length);
        std::string diff = first_difference(want, got);
        bool said = r.no_tab || r.dropped > 0 || !r.skipped.empty();
        if (diff.empty() && want.unreadable == 0 && want.systems > 0) {
            exact++;
            continue;
        }
        if (diff.empty() && want.systems == 0 && r.no_tab) {
            exact++; // no tab, and refused as such
            continue;
        }
        std::string why = diff;
        if (why.empty() && want.high > 0) why = std::to_string(want.high) + " frets past 24";
        if (why.empty() || want.unreadable > want.high)
            why += (why.empty() ? "" : ", ") + std::to_string(want.unreadable - want.high) +
                   " unreadable blocks";
        missed += "  " + name + ": " + why + (r.skipped.empty() ? "" : " [" + r.skipped + "]") +
                  (r.dropped ? " [dropped " + std::to_string(r.dropped) + "]" : "") + "\n";
        // No silent loss: what the importer gives differently is named.
        EXPECT_TRUE(diff.empty() || said) << diff;
        if (want.unreadable > 0) {
            EXPECT_TRUE(said) << "unreadable blocks not reported";
        }
    }
    printf("Web tabs read exactly: %d of %zu (%.1f %%)\n%s", exact, names.size(),
           100.0 * exact / (double)names.size(), missed.c_str());
    // The share the importer is held to on this sample of 500: 490 read
    // exactly (98.0 %); the misses and their reasons are listed in
    // docs/webtab-format.md.
    EXPECT_GE(exact * 1000, 980 * (int)names.size());
    // WEBTAB_DEBUG=NAME.txt: where that file's readings part, system by
    // system, to find what a miss is.
    if (const char *dbg = getenv("WEBTAB_DEBUG")) {
        std::string text = read_file(folder + "/" + dbg);
        std::vector<std::string> ls;
        for (size_t a = 0; a < text.size();) {
            size_t e = text.find('\n', a);
            if (e == std::string::npos) e = text.size();
            ls.push_back(text.substr(a, e - a + 1));
            a = e + 1;
        }
        tracing = true;
        Plain want = plain_reading(text);
        tracing = false;
        LEGEND slots[16] = {};
        WebTab all = read_web_tab(text.data(), text.size(), slots);
        printf("judge: %d systems, unreadable %d; reader %d systems %s\n", want.systems,
               want.unreadable, all.systems, web_tab_skips(all).c_str());
        for (size_t at : want.at) {
            std::string part;
            for (size_t k = at > 0 ? at - 1 : 0; k < std::min(ls.size(), at + 7); k++)
                part += ls[k];
            Plain w = plain_reading(part);
            fresh_state();
            ImportReport r = read_web_tab_file(part.data(), part.size());
            Plain g = r.no_tab ? Plain{} : imported(r.length);
            std::string d = first_difference(w, g);
            if (!d.empty()) printf("system at line %zu: %s\n", at + 1, d.c_str());
        }
    }
}

} // namespace
