// The web tab reader on real-world snippets, its writer, and the round trip
// between them.
#include "display/geometry.h"
#include "session/session.h"
#include "support/harness.h"

#include "files/files.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "formats/webtab.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The six string lines of a system, high e first, each with its label.
std::string system(const std::vector<std::string> &strings, const std::string &labels = "eBGDAE") {
    // Each string takes one character of labels by its position, so labels must be at least as
    // long as strings. "e-B-G-" therefore labels the second, fourth and sixth lines with a dash
    // and is a way to make a system the reader does not take.
    std::string out;
    for (size_t i = 0; i < strings.size(); i++)
        out += std::string(1, labels[i]) + "|" + strings[i] + "\n";
    return out;
}

// The cells of the columns read: "|" for a bar, else the six strings from
// the low E up, '-' for an empty one.
std::string cells(const std::vector<Column> &cols) {
    // Strings are numbered from the low E at 0 to the high e at 5, the reverse of the page. An
    // open C chord written from the top as 0, 1, 0, 2, 3 and an empty low E reads "-,3,2,0,1,0",
    // and a rest reads "-,-,-,-,-,-".
    std::string out;
    for (const Column &c : cols) {
        if (!out.empty()) out += ' ';
        // The first string alone decides that a column is a bar, so a fret elsewhere in the same
        // column would not show in this string.
        if (c.tab[0] == BAR_MARK) {
            out += '|';
            continue;
        }
        for (int s = 0; s < 6; s++) {
            if (s) out += ',';
            out += c.tab[s] == NO_NOTE ? std::string("-") : std::to_string(c.tab[s]);
        }
    }
    return out;
}

// The 7th-line (or lyric) words of each column, those whose first
// character stands nearest its fret on the page, '.' for none.
std::string texts(const std::vector<Column> &cols, bool lyric) {
    // The columns' texts are joined into one row before it is split into words, because a word may
    // run on into the columns after its own. Splitting column by column would cut it into pieces.
    std::string row;
    for (const Column &c : cols) row.append(lyric ? c.lyric : c.seventh, COLUMN_TEXT);
    std::vector<std::string> by_column(cols.size());
    for (const TextWord &w : text_words(row.data(), (int)row.size(), 0, (int)cols.size() - 1)) {
        // A word belongs to the column whose fret its first character is nearest to, and max keeps
        // a negative answer from indexing before the vector. Two words that fall on one column are
        // joined with "+", so neither hides the other.
        std::string &t = by_column[(size_t)std::max(0, column_nearest_index(w.start))];
        t += (t.empty() ? "" : "+") + w.text;
    }
    // One token is written for each column, bars included, so the tokens line up with those of
    // cells() one for one.
    std::string out;
    for (const std::string &t : by_column) out += (out.empty() ? "" : " ") + (t.empty() ? "." : t);
    return out;
}

// The song tables, to compare a song before and after.
struct Snapshot {
    // The constructor copies the tables of the song being edited at the moment it runs, so a
    // Snapshot to compare against must be built before anything clears or imports. The whole
    // tables are taken, not just the used part, and stray text left past the end of the song makes
    // two snapshots differ.
    std::vector<short> tab;
    std::string lyric, seventh;
    Snapshot() : lyric(Lyric.run(0, TEXT_CHARS)), seventh(_7th.run(0, TEXT_CHARS)) {
        for (int c = 0; c < NUM_COLUMNS; c++)
            for (short v : TAB[c].values()) tab.push_back(v);
    }
    bool operator==(const Snapshot &) const = default;
};

class WebTabTest : public EditorTest {
  protected:
    LEGEND legend[16];
    void SetUp() override {
        EditorTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test reads a tab with a
        // half-filled legend.
        ASSERT_TRUE(read_top_symbols(legend)); // the default symbols: h, p, b, ~, pm, ...
    }
    // Reading gives a WebTab to inspect; the tests that want it in the edited song pass the result
    // to apply_web_tab.
    WebTab read(const std::string &text) { return read_web_tab(text.data(), text.size(), legend); }
};

// The expected cells are in the form of cells(), the expected seventh and lyric in the form of
// texts(), so the three strings of one snippet have the same number of tokens. dropped counts the
// marks that found no symbol.
struct Snippet {
    const char *name;
    std::string text;
    const char *cells;
    const char *seventh;
    const char *lyric;
    int dropped;
};

TEST_F(WebTabTest, RealWorldSnippetsGiveTheirCells) {
    const std::string dash6 = "------";
    // A mark between two frets goes to one of them by its kind. In "-5h7p5--7b9--12/14-5~~-3t5-"
    // the h, p and / stand on the fret they lead to, b and ~ on the fret they follow, and t has no
    // symbol and is counted as dropped. The size of a bend comes from its frets: 7b9 gives "b",
    // but 7b8, one fret apart, gives "b1/2".
    const Snippet snippets[] = {
        {"bars and frets",
         system({"--3--|--5--|", "-----|-----|", "-----|-----|", "-----|-----|", "-----|-----|",
                 "-----|-----|"}),
         "-,-,-,-,-,3 | -,-,-,-,-,5 |", ". . . .", ". . . .", 0},
        {"two-digit frets widen their chord",
         system({"-12--10-|", "-13--10-|", "-12--11-|", "-14--12-|", "--------|", "--------|"}),
         "-,-,14,12,13,12 -,-,12,11,10,10 |", ". . .", ". . .", 0},
        {"techniques kept as 7th-line symbols, tapping dropped",
         system({"-5h7p5--7b9--12/14-5~~-3t5-|", std::string(27, '-') + "|",
                 std::string(27, '-') + "|", std::string(27, '-') + "|", std::string(27, '-') + "|",
                 std::string(27, '-') + "|"}),
         "-,-,-,-,-,5 -,-,-,-,-,7 -,-,-,-,-,5 -,-,-,-,-,7 -,-,-,-,-,9 -,-,-,-,-,12 -,-,-,-,-,14 "
         "-,-,-,-,-,5 -,-,-,-,-,3 -,-,-,-,-,5 |",
         ". h p b . . / ~ . . .", ". . . . . . . . . . .", 1},
        {"CR LF, a heading with a tab, palm muting above, a lyric below",
         "Verse\t1\r\nPM-------\r\n" +
             [] {
                 // The lambda is called on the spot to build the system with LF ends and then turn
                 // each one into CR LF, so that a CR at a line's end is shown not to become a mark
                 // or a cell.
                 std::string s = system(
                     {"-0--3--|", "-1--0--|", "-0--0--|", "-2--0--|", "-3--2--|", "-------|"});
                 std::string crlf;
                 for (char c : s) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
                 return crlf;
             }() +
             "   la di\r\n",
         "-,3,2,0,1,0 -,2,0,0,0,3 |", "pm . .", "la di .", 0},
        {"UTF-8 box lines, a ragged string, text between systems, a half-step bend",
         "Intro:\n"
         "e\u2502\u2500\u25000\u2500\u2500\u2502\n"
         "B\u2502\u2500\u25001\u2500\u2500\n"
         "G\u2502\u2500\u25000\u2500\u2500\u2502\n"
         "D\u2502\u2500\u25002\u2500\u2500\u2502\n"
         "A\u2502\u2500\u25003\u2500\u2500\u2502\n"
         "E\u2502\u2500\u2500\u2500\u2500\u2500\u2502\n"
         "\n(repeat twice)\n\n" +
             system({"-7b8-|", "-----|", "-----|", "-----|", "-----|", "-----|"}),
         "-,3,2,0,1,0 | -,-,-,-,-,7 -,-,-,-,-,8 |", ". . b1/2 . .", ". . . . .", 0},
        {"x: a muted string in a chord, a dead note alone",
         system({"-0--x-|", "-1--x-|", "-0--x-|", "-2----|", "-3----|", "-x----|"}),
         "-,3,2,0,1,0 -,-,-,-,-,- |", ". x .", ". . .", 0},
        {"a triplet bracket over a long line; wide gaps are rests",
         "   |--3--|\n" + system({"-5-7-8-|---------0-----|", "-------|---------------|",
                                  "-------|---------------|", "-------|---------------|",
                                  "-------|---------------|", "-------|---------------|"},
                                 "EBGDAE"),
         "-,-,-,-,-,5 -,-,-,-,-,7 -,-,-,-,-,8 | -,-,-,-,-,- -,-,-,-,-,0 -,-,-,-,-,- |",
         ". . . . . . . .", ". . . . . . . .", 0},
    };
    // The checks are not fatal, so a snippet that fails still reports its cells, symbols, lyric
    // and count together, which shows whether a mark was lost or moved to a neighbour.
    for (const Snippet &s : snippets) {
        SCOPED_TRACE(s.name);
        WebTab tab = read(s.text);
        EXPECT_EQ(cells(tab.cols), s.cells);
        EXPECT_EQ(texts(tab.cols, false), s.seventh);
        EXPECT_EQ(texts(tab.cols, true), s.lyric);
        EXPECT_EQ(tab.dropped, s.dropped);
        EXPECT_FALSE(tab.truncated);
    }
}

TEST_F(WebTabTest, WhatIsNoTabGivesNoColumns) {
    // The last text is built with an explicit length because it holds a zero byte, where the
    // constructor from a plain C string would stop.
    for (std::string text :
         {std::string(""), std::string("Just a song text\nwith words\n"),
          std::string("e|--3--|\nB|--3--|\n\nG|--3--|\n"), // broken up: no system
          std::string("\xff\xfe\x00garbage\x80\xc3", 11)}) {
        WebTab tab = read(text);
        EXPECT_TRUE(tab.cols.empty()) << text;
        EXPECT_FALSE(tab.truncated);
    }
    // An empty file read whole is no buffer at all.
    EXPECT_TRUE(read_web_tab(nullptr, 0, legend).cols.empty());
}

// Lines that look like tab but make no system of six labelled string
// lines are counted and located, never dropped without a word.
TEST_F(WebTabTest, WhatLooksLikeTabButIsNotReadIsReported) {
    std::string good = system({"-3---|", "-----|", "-----|", "-----|", "-----|", "-----|"});
    // Six lines without a label are still a system, and eighteen in a row are read as three. With
    // a seventh line added, the block fits no six-string system, and beside one it is skipped as a
    // whole.
    std::string unlabelled;
    for (int i = 0; i < 6; i++) unlabelled += " |--5--7--|\n";
    std::string seven = unlabelled + " |--5--7--|\n";
    // The lines reported count from 1 over the whole text, blank lines included. With four skipped
    // blocks, the count still says 4, but just the first three ranges are listed and "..." stands
    // for the rest. An empty skips string means nothing that looks like tab was left out.
    struct Case {
        const char *what;
        std::string text;
        int systems;
        const char *skips;
    } cases[] = {
        {"a system with labels it does not take",
         "Intro\n" + good + "\n" +
             system({"--5--|", "-----|", "-----|", "-----|", "-----|", "-----|"}, "e-B-G-") + "\n" +
             good,
         2, "skipped 1 (lines 9-14)"},
        {"a system broken up", "e|--3--|\nB|--3--|\n\nG|--3--|\n", 0, "skipped 2 (lines 1-2, 4)"},
        {"three systems without labels are read", unlabelled + unlabelled + unlabelled, 3, ""},
        {"four places, three shown",
         good + "\n" + seven + "\n" + seven + "\n" + seven + "\n" + seven, 1,
         "skipped 4 (lines 8-14, 16-22, 24-30, ...)"},
        {"a ruler under a heading", "Song\n--------------\nwords\n" + good, 1, ""},
        // Where no six-line system is, blocks of another size are the tab's
        // systems (see ATabWithoutSixLineSystemsIsATrackOfItsStrings).
        {"a seven-string system", good + "B|---0====|\n", 1, ""},
        {"a four-string system", "G|--3--|\nD|--3--|\nA|--3--|\nE|--3--|\n", 1, ""},
        {"a four-string system beside six-line ones",
         good + "\nG|--3--|\nD|--3--|\nA|--3--|\nE|--3--|\n", 1, "skipped 1 (lines 8-11)"},
        {"three strings make no system", "G|--3--|\nD|--3--|\nA|--3--|\n", 0,
         "skipped 1 (lines 1-3)"},
        {"a legend's systems, music again past it",
         "Tablature Legend:\n\n" + unlabelled + "  5h7 = hammer on\n\n" + unlabelled +
             "\nThe tab\n\n\n\n\n\n\n" + good,
         1, "skipped 2 (lines 3-8, 11-16)"},
        {"a sentence pointing to a legend is no legend's heading",
         "See below tab for legend\n\n" + good, 1, ""},
        {"a measure's number over a system ends a legend",
         "Legend\n------\ntr = trill\n\n 1\n" + good, 1, ""},
        {"a legend's rule under its heading keeps the legend going",
         "Legend\n------\n\n\n\n\n\n" + unlabelled + "\n\n\n\n\n\n\n" + good, 1,
         "skipped 1 (lines 8-13)"},
        {"a repeat sign drawn without a fret is neither read nor counted",
         good +
             "\n|---  ---|\n|---  ---|\n|*--  --*|  repeat\n|*--  --*|\n|---  ---|\n|---  ---|\n",
         1, ""},
        {"credits drawn in a tab's frame",
         system({"------------------------|", "--Tabbed by: Someone----|",
                 "--E-Mail: one@two.net---|", "------------------------|",
                 "--Enjoy it--------------|", "------------------------|"}) +
             "\n" + good,
         1, "skipped 1 (lines 1-6)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WebTab tab = read(c.text);
        EXPECT_EQ(tab.systems, c.systems);
        EXPECT_EQ(web_tab_skips(tab), c.skips);
    }
}

// A tab drawn only in blocks of four, five, seven or eight lines is a track
// of that many strings (a bass, a seven-string guitar), its tuning from its
// labels or that track's standard; written back it reads the same.
TEST_F(WebTabTest, ATabWithoutSixLineSystemsIsATrackOfItsStrings) {
    // Tuning holds MIDI note numbers. The labels decide it where they are present: a bass whose
    // lowest line is labelled D instead of E starts at 26 and not 28. Without labels, the number
    // of lines chooses the standard tuning, as with the five-string case. In frets each string is
    // one character, so "-2--" is fret 2 on the second string from the bottom.
    struct Case {
        const char *what;
        std::string text;
        int strings;
        std::vector<short> tuning; // low string first
        const char *frets;         // by column, low string first, '|' a bar
    } cases[] = {
        {"a bass",
         "G|-----|--3--|\nD|-----|-----|\nA|--2--|-----|\nE|0----|-----|\n",
         4,
         {28, 33, 38, 43},
         "0--- -2-- | ---3 |"},
        {"a bass tuned down",
         "G|-----|\nD|-----|\nA|--2--|\nD|0----|\n",
         4,
         {26, 33, 38, 43},
         "0--- -2-- |"},
        {"a five-string bass without labels",
         "|-----|--3--|\n|-----|-----|\n|-----|-----|\n|--2--|-----|\n|0----|-----|\n",
         5,
         {23, 28, 33, 38, 43},
         "0---- -2--- | ----3 |"},
        {"a seven-string guitar",
         "e|--3---|\nB|------|\nG|------|\nD|------|\nA|------|\nE|------|\nB|0-----|\n",
         7,
         {35, 40, 45, 50, 55, 59, 64},
         "0------ ------3 |"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WebTab tab = read(c.text);
        EXPECT_EQ(tab.strings, c.strings);
        EXPECT_EQ(web_tab_skips(tab), "");
        // The state is cleared before each apply, so the number of strings and the tuning must
        // come from this tab and cannot be left over from the case before.
        fresh_state();
        apply_web_tab(tab);
        // Columns with neither a fret nor a bar are left out, since their number depends on how
        // the page is spaced. What remains is the tune, which can be compared before and after
        // writing even if rests differ.
        auto frets = [](const Song &song) {
            std::string out;
            for (int k = 0; k < song.used(); k++) {
                const Column &col = song.at(k);
                if (col.is_bar()) {
                    out += out.empty() ? "|" : " |";
                    continue;
                }
                std::string cell;
                for (int s = 0; s < song.track().strings(); s++)
                    cell += is_fret(col.fret(s)) ? std::to_string(col.fret(s)) : "-";
                if (cell.find_first_not_of('-') != std::string::npos)
                    out += (out.empty() ? "" : " ") + cell;
            }
            return out;
        };
        // The string count is a fatal check because the tuning and the frets compared below have
        // no meaning for a track of another size.
        const Track &track = edited_song().track();
        ASSERT_EQ(track.strings(), c.strings);
        EXPECT_EQ(std::vector<short>(track.tuning.begin(), track.tuning.end()), c.tuning);
        EXPECT_EQ(frets(edited_song()), c.frets);
        std::vector<unsigned char> out = web_tab_image(edited_song(), 0, edited_song().used() - 1);
        std::string written(out.begin(), out.end());
        // The text just written goes through the reader and into a cleared state again. The number
        // of strings, the tuning and the frets must all be recoverable from the page alone.
        WebTab back = read(written);
        fresh_state();
        apply_web_tab(back);
        EXPECT_EQ(edited_song().track().strings(), c.strings) << written;
        EXPECT_EQ(std::vector<short>(edited_song().track().tuning.begin(),
                                     edited_song().track().tuning.end()),
                  c.tuning)
            << written;
        EXPECT_EQ(frets(edited_song()), c.frets) << written;
    }
}

TEST_F(WebTabTest, ScrambledTabsStayInsideTheTable) {
    // Pieces of real tabs in random order: whatever comes, the columns stay
    // within the song and hold frets, bars or nothing.
    const char *pieces[] = {
        "|", "-", "--", "---", "3",  "12", "99",           "h",    "p",    "b",  "~", "x", "t", "/",
        "(", "<", "PM", " ",   "\t", "\r", "\xe2\x94\x82", "\xe2", "\xc4", "la", "e|"};
    // The fixed seed makes each run produce the same texts, so a failure can be repeated.
    unsigned seed = 7;
    auto next = [&seed](unsigned n) {
        // The unsigned product wraps around, which is well defined. The result is taken from the
        // upper bits because the low bits of this kind of generator repeat after a few steps.
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) % n;
    };
    auto noise = [&](int n) {
        std::string line;
        for (int i = 0; i < n; i++) line += pieces[next(sizeof pieces / sizeof *pieces)];
        return line;
    };
    for (int round = 0; round < 300; round++) {
        std::string text;
        // next(8) gives 0 to 7 and the loop runs down through 0, so a text has one to eight
        // blocks. About one in three is a single line of noise; the others are six labelled lines
        // whose lengths differ, so bars and notes seldom line up.
        for (int block = next(8); block >= 0; block--) {
            if (next(3) == 0) {
                text += noise(next(30)) + "\n";
                continue;
            }
            for (char name : std::string("eBGDAE"))
                text += std::string(1, name) + "|" + noise(next(90)) + "\n";
        }
        WebTab tab = read(text);
        // The size is checked before the cells, and fatally: one broken round ends the test
        // instead of flooding the output with its columns.
        ASSERT_LE(tab.cols.size(), (size_t)NUM_COLUMNS);
        for (const Column &c : tab.cols)
            for (short v : c.tab)
                ASSERT_TRUE(v == NO_NOTE || v == BAR_MARK || (v >= 0 && v <= LAST_FRET)) << v;
    }
}

TEST_F(WebTabTest, ALongTabIsReadWhole) {
    std::string line;
    for (int i = 0; i < 500; i++) line += "-1-";
    WebTab tab = read(system({line, line, line, line, line, line}));
    EXPECT_FALSE(tab.truncated);
    // The size must be certain before the last column is read, as index 499 would be out of range
    // in a shorter vector.
    ASSERT_EQ(tab.cols.size(), 500u);
    EXPECT_EQ(tab.cols[499].tab[0], 1);
    // apply_web_tab returns the length of the song it made. Column 499 is then looked up in the
    // edited song's table, where index 5 is the high e.
    EXPECT_EQ(apply_web_tab(tab), 500);
    EXPECT_EQ(TAB[499][5], 1);
}

TEST_F(WebTabTest, AHugeSystemIsReadInOnePass) {
    // One system of a million characters a string, frets and techniques
    // packed close: only the longest song fits, and the reader must not
    // compare every mark with every note on the way.
    std::string line;
    while (line.size() < 1000000) line += "1h";
    // Each string holds half a million frets of one digit with an h between them, so the reader
    // has to stop at MAX_COLUMNS and say so through truncated. The columns it kept are still valid
    // and can be applied.
    WebTab tab = read(system({line, line, line, line, line, line}));
    EXPECT_TRUE(tab.truncated);
    ASSERT_EQ(tab.cols.size(), (size_t)MAX_COLUMNS);
    EXPECT_EQ(tab.cols[0].tab[0], 1);
    EXPECT_EQ(apply_web_tab(tab), MAX_COLUMNS);
}

// A song with bars, chords, two-digit frets, rests, 7th-line symbols side
// by side and a lyric, long enough to wrap into several systems.
void make_song(int bar_every) {
    // The frets and both text rows are cleared first, because this writes into the song being
    // edited and leaves many cells untouched.
    Init_TAB();
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    const char *symbols[] = {"h", "p", "b1/", "~", "/", "pm", "x", "<>"};
    const char *words[] = {"la", "di", "da", "oh", "my"};
    for (int c = 0; c < 200; c++) {
        // Testing bar_every first avoids a remainder by zero: 0 means a song without bars. With 9,
        // column 0 is already a bar.
        if (bar_every && c % bar_every == 0) {
            for (auto v : TAB[c]) v = BAR_MARK;
            continue;
        }
        // Column 199 is also a rest, since 199 is 28 times 7 plus 3. The song thus ends on an
        // empty column, which the export leaves out.
        if (c % 7 == 3) continue; // a rest
        // Frets reach 21 and the string moves on with each column; every fourth column that gets
        // this far has a second note two strings further, counted around. Column 8 has fret 18 on
        // string 2 and fret 8 on string 4.
        TAB[c][c % 6] = (short)((c * 5) % 22);
        if (c % 4 == 0) TAB[c][(c + 2) % 6] = (short)(c % 13);
        if (c % 3 == 0) _7th.put(3 * c, symbols[c % 8]);
        // Words have two letters and stand on even columns, so a blank separates each from the
        // next and they cannot run together when read back.
        if (c % 2 == 0) Lyric.put(3 * c, std::string(words[c % 5], 2));
    }
    // Three characters fill column 4 to its end and the next symbol starts at once in column 5,
    // with no blank between. The writer has to set them apart on the page and the reader has to
    // put both back where they were.
    _7th.put(3 * 4, std::string("b1/", 3)); // symbols in neighbouring columns
    _7th.put(3 * 5, std::string("h", 1));
}

TEST_F(WebTabTest, ExportReadBackGivesTheSameSong) {
    // Short measures end their systems; without bars a system is cut where
    // it is full.
    for (int bar_every : {9, 0}) {
        SCOPED_TRACE(bar_every);
        make_song(bar_every);
        // Taken before the export and the clearing below, this is the state the import has to
        // restore exactly.
        Snapshot before;
        std::vector<unsigned char> text = web_tab_image(0, last_tab_column(edited_song()));

        std::string s(text.begin(), text.end());
        // The loop measures each line up to its newline and keeps the longest. No width was passed
        // to the export, so the limit of 80 checks the default.
        size_t width = 0, at = 0;
        for (size_t nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1)
            width = std::max(width, nl - at);
        EXPECT_LE(width, 80u);
        EXPECT_EQ(s.find('\r'), std::string::npos);
        // The song holds plain ASCII, so apart from line ends the page may hold printable ASCII
        // and nothing else: no tab, no control character, no byte of a longer encoding.
        for (unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << (int)c;
        EXPECT_GT(std::count(s.begin(), s.end(), '\n'), 20); // several systems

        WebTab tab = read(s);
        EXPECT_EQ(tab.dropped, 0) << s;
        Init_TAB();
        // The text rows are filled with letters instead of blanks, so the import must overwrite
        // them whole. A "z" left between words or past the end of the song would make the
        // snapshots differ.
        Lyric.put(0, std::string(TEXT_CHARS, 'z'));
        _7th.put(0, std::string(TEXT_CHARS, 'z'));
        EXPECT_EQ(apply_web_tab(tab), 199) << s; // column 199 is a rest: the song ends before it
        EXPECT_TRUE(Snapshot() == before) << s;
        // Importing a tab also switches the editor to the tab display.
        EXPECT_EQ(display, DISPLAY_TAB);
    }
}

// A slot is the fret with a dash on each side. Fret 12 makes column 0 four characters wide, so the
// G string writes "-2--" there, and fret 3 in column 1 still stands at the same place as the
// dashes of the other strings. There is no closing bar because the song has none.
TEST_F(WebTabTest, TwoDigitFretsWidenTheirColumnOnEveryString) {
    Init_TAB();
    TAB[0][0] = 12;
    TAB[0][3] = 2;
    TAB[1][5] = 3;
    std::vector<unsigned char> text = web_tab_image(0, 1);
    EXPECT_EQ(std::string(text.begin(), text.end()), "e|-----3-\n"
                                                     "B|-------\n"
                                                     "G|-2-----\n"
                                                     "D|-------\n"
                                                     "A|-------\n"
                                                     "E|-12----\n");
}

// A tab as the export writes it: symbols and a lyric over their frets, a
// chord, a two-digit fret, frets after a bar, words longer than a column.
const char *const OVER_THE_FRETS = "      h     pm  ~        x\n"
                                   "e|-5--7--8--10--0--3--|--1--|\n"
                                   "B|--------------------|-----|\n"
                                   "G|-------5------------|-----|\n"
                                   "D|-------5------------|--3--|\n"
                                   "A|--------------------|-----|\n"
                                   "E|--------------------|-----|\n"
                                   "   The   water  is wide  oh\n";

TEST_F(WebTabTest, SymbolsAndWordsStandOverTheirFretsOnThePageAndBack) {
    WebTab tab = read(OVER_THE_FRETS);
    ASSERT_EQ(tab.dropped, 0);
    apply_web_tab(tab);
    // On the page the character over a fret is the third of its column;
    // over a two-digit fret, the second and the third.
    struct Over {
        int column;
        bool lyric;
        const char *text; // from the first digit on
    } over[] = {{0, true, "The"},  {1, false, "h"}, {2, true, "water"},
                {3, false, "pm"},  {4, false, "~"}, {4, true, "is"},
                {5, true, "wide"}, {7, false, "x"}, {7, true, "oh"}};
    for (const Over &o : over) {
        SCOPED_TRACE(o.text);
        // fret_text_index gives the place of the character over a one-digit fret. Column 3 holds
        // fret 10, whose first digit stands one place further left, so its symbol is looked for
        // there.
        int at = fret_text_index(o.column) - (o.column == 3 ? 1 : 0);
        const TextRow &row = o.lyric ? Lyric : _7th;
        EXPECT_EQ(row.run(at, (long)strlen(o.text)), o.text);
        // The blank before the text proves that it starts exactly here and is not the tail of
        // something placed too far left.
        EXPECT_EQ(row[at - 1], ' ');
    }
    EXPECT_EQ(TAB[6][0], BAR_MARK);
    EXPECT_EQ(TAB[7][5], 1);
    std::vector<unsigned char> text = web_tab_image(0, last_tab_column(edited_song()));
    // The comparison is byte for byte, so this also fixes the spacing of the symbol and lyric
    // lines, the closing bars and the absence of blanks at line ends.
    EXPECT_EQ(std::string(text.begin(), text.end()), OVER_THE_FRETS);
}

TEST_F(WebTabTest, FretsInABarsColumnAndLettersBeyondAsciiAreWritten) {
    Init_TAB();
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    // v is declared by value, yet the assignment must reach the song's table: the bar expected on
    // the page depends on it. If a row handed out plain numbers, this loop would change nothing.
    for (auto v : TAB[0]) v = BAR_MARK; // a new song's first column
    TAB[0][5] = 5;                      // typed into it
    // Column 0 now holds a bar and a fret at once. The page has no way to draw both in one slot,
    // so the writer puts the bar first and the fret in a slot after it.
    TAB[1][5] = 7;
    TAB[2][5] = 9;
    Lyric.put(fret_text_index(0), std::string("a\xa4o", 3)); // "año" in the page's code page
    // The literal is split because b and e are hexadecimal digits: written in one piece, the
    // escape would swallow them and no longer be one byte.
    Lyric.put(fret_text_index(2), "\x81"
                                  "ber");
    std::vector<unsigned char> text = web_tab_image(0, last_tab_column(edited_song()));
    // The lyric moves with its frets: the bar takes a slot of its own, so the first word starts
    // over the 5, one slot further right than column 0 would suggest. The letters leave in UTF-8
    // although the song keeps one byte for each.
    EXPECT_EQ(std::string(text.begin(), text.end()), "e|-|--5--7--9-\n"
                                                     "B|-|----------\n"
                                                     "G|-|----------\n"
                                                     "D|-|----------\n"
                                                     "A|-|----------\n"
                                                     "E|-|----------\n"
                                                     "      año   über\n");
    // Read back: a bar, then the frets; the letters in the page's code page,
    // the last word whole over a blank column it runs into.
    WebTab tab = read(std::string(text.begin(), text.end()));
    // The song comes back one column longer, since the bar and the 5 that shared a column are now
    // two. The fifth column is there because the four letters of the last word do not fit in the
    // three of its fret's column.
    EXPECT_EQ(cells(tab.cols), "| -,-,-,-,-,5 -,-,-,-,-,7 -,-,-,-,-,9 -,-,-,-,-,-");
    EXPECT_EQ(texts(tab.cols, true), ". a\xa4o . \x81"
                                     "ber .");
    apply_web_tab(tab);
    EXPECT_EQ(last_tab_column(edited_song()), 3) << "the blank column is no part of the exports";
}

TEST_F(WebTabTest, AHandWrittenFileReadsAsExpected) {
    std::string text =
        read_file(std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/data/hand_written.txt");
    // A missing or unreadable data file stops the test here, before the comparisons fail for a
    // reason that has nothing to do with the reader.
    ASSERT_FALSE(text.empty());
    WebTab tab = read(text);
    // Wide runs of dashes are rests; the chord names over the first system
    // and the words around the systems are no part of the song.
    EXPECT_EQ(cells(tab.cols),
              "-,-,-,-,-,- -,-,-,-,-,- -,-,2,2,3,0 -,-,-,-,-,2 -,-,-,-,-,3 -,-,-,-,-,2 | "
              "3,2,0,0,0,3 -,-,-,-,-,- -,-,-,-,3,- -,-,-,-,5,- -,-,-,-,-,- | "
              "-,-,-,-,-,12 -,-,-,-,-,15 -,-,-,-,-,12 |");
    // Words are placed by where they stand under the frets, so "Hey" falls on the first chord,
    // column 2, and "where" on the chord after the first bar, column 7.
    EXPECT_EQ(texts(tab.cols, true), ". . Hey . Joe . . where . . . . . . . . .");
    EXPECT_EQ(texts(tab.cols, false), ". . . . . . . . . . . . . . h ~ .");
    EXPECT_EQ(tab.dropped, 0);
}

TEST_F(WebTabTest, FileOpenFindsTheWebTabAfterTheOtherImports) {
    write_file(dir.file("riff.txt"),
               system({"-3-5-|", "-----|", "-----|", "-----|", "-----|", "-----|"}));
    Init_TAB();
    // The name is given without an extension, and the loader finds the .txt by itself. It returns
    // the number of columns: two frets and the closing bar.
    EXPECT_EQ(Load_Input_File("riff"), 3);
    EXPECT_EQ(TAB[0][5], 3);
    EXPECT_EQ(TAB[1][5], 5);
    EXPECT_EQ(TAB[2][0], BAR_MARK);
    EXPECT_EQ(display, DISPLAY_TAB);
    // Marks that have no symbol are counted on the screen.
    write_file(dir.file("tap.txt"),
               system({"-5t7-|", "-----|", "-----|", "-----|", "-----|", "-----|"}));
    start_editor();
    // An empty script runs out while the message is still waiting for a key, which leaves the
    // message on the screen to be read. The same load is then repeated with the key that dismisses
    // it.
    RunResult r = run_with(Script(), [] { session().num_chords = Load_Input_File("tap"); });
    EXPECT_TRUE(r.script_ran_out) << "the message waits for its key";
    expect_text(10, 22, "1 mark dropped: no 7th-line symbol for it", 15);
    start_editor();
    r = run_with(Script().key(13), [] { session().num_chords = Load_Input_File("tap"); });
    EXPECT_FALSE(r.script_ran_out);
    EXPECT_EQ(session().num_chords, 3);
    EXPECT_EQ(screen_text(10, 22, 10).find("marks"), std::string::npos)
        << "the page drawn again over the message";
    // A .asc of the same name comes first.
    write_file(dir.file("riff.asc"),
               "e|-7------|\nB|--------|\nG|--------|\nD|--------|\nA|--------|\nE|--------|\n");
    // Now riff.txt and riff.asc both exist. Their first frets differ, 3 and 7, so the fret that
    // arrives shows which file was chosen.
    Init_TAB();
    Load_Input_File("riff");
    EXPECT_EQ(TAB[0][5], 7);
}

// What a file holds that the song cannot is named in the one-line summary,
// apart from the marks that have no symbol.
TEST_F(WebTabTest, TheSummaryNamesNotesInBarsAndFretsUpTo24AreKept) {
    // The first measure has the highest kind of fret that matters here, 23, over an open low E.
    // The second is a sentence, whose 1 and 8 are counted as numbers in a note and not placed as
    // frets. The third has a tapping mark, which is counted apart.
    std::string text =
        system({"--23--|-repeat-bars-1-to-8-|-5t7-|", "------|-------------------|-----|",
                "------|-------------------|-----|", "------|-------------------|-----|",
                "------|-------------------|-----|", "---0--|-------------------|-----|"});
    // Unlike read(), this call takes no legend and puts the result into the edited song itself, as
    // the check of column 0 shows.
    ImportReport r = read_web_tab_file(text.data(), text.size());
    EXPECT_EQ(r.skipped, "Read 1 system, 2 numbers in notes not read as frets");
    EXPECT_EQ(r.dropped, 1); // the tapping
    EXPECT_EQ(edited_song().at(0).tab[5], 23) << "a fret the song holds";
    // Fingers under a system are no lyric: left out (the song has no place
    // for them) and counted; words there are still the lyric.
    std::string one =
        system({"-3-1-2-|", "-------|", "-------|", "-------|", "-------|", "-------|"});
    // The three systems are the same; what differs is the line under each. "4 1 2" and "1---1   0"
    // are digits and so fingers, while "la di da" is a lyric.
    WebTab fingered = read(one + "  4 1 2\n\n" + one + "  la di da\n\n" + one + "  1---1   0\n");
    EXPECT_EQ(fingered.fingerings, 2);
    // The first text found anywhere in the lyric must be "la". Had the digits under the first
    // system been taken for words, they would come earlier.
    EXPECT_EQ(texts(fingered.cols, true).find_first_not_of(". "),
              texts(fingered.cols, true).find("la"));
    EXPECT_EQ(web_tab_summary(fingered, "Read"), "Read 3 systems, 2 lines of fingers left out");
    // A score for two guitars, the staves joined by "|" lines: the song is
    // the top guitar's.
    std::string top = system({"-3---|", "-----|", "-----|", "-----|", "-----|", "-----|"});
    // The lower staff's one note is an open low E, which the upper staff does not have, so a
    // single 0 on string 0 would betray that the second guitar got into the song.
    std::string low = system({"-----|", "-----|", "-----|", "-----|", "-----|", "-0---|"});
    // The score has two systems of two staves each. The first pair is joined by two lines, one of
    // them with rhythm letters between the staves, the second by one line. Each pair gives one
    // system and one staff left out.
    std::string score = top + " |\n | Q  Q\n" + low + "\n" + top + " |\n" + low;
    r = read_web_tab_file(score.data(), score.size());
    EXPECT_EQ(r.skipped, "Read 2 systems, 2 other guitars' staves of a score left out");
    int threes = 0;
    for (int c = 0; c < r.length; c++) {
        EXPECT_NE(edited_song().at(c).tab[0], 0) << "the second guitar's open E, column " << c;
        // The comparison adds 0 or 1. The top staff's fret 3 must turn up once for each of the two
        // systems.
        threes += edited_song().at(c).tab[5] == 3;
    }
    EXPECT_EQ(threes, 2);
}

// File/open of a web tab: what was skipped shows on the bottom border for
// one key; a file with no tab is refused and the song stays as it was.
TEST_F(WebTabTest, FileOpenReportsSkippedSystemsAndRefusesAFileWithoutTab) {
    std::string good = system({"-3---|", "-----|", "-----|", "-----|", "-----|", "-----|"});
    write_file("part.txt",
               "Intro\n" + good + "\n" +
                   system({"--5--|", "-----|", "-----|", "-----|", "-----|", "-----|"}, "e-B-G-") +
                   "\n" + good);
    // Three strings: tab, but no system of a track.
    write_file("words.txt", "Just a song text\nwith words\n");
    write_file("dashes.txt", "G|--5--7--|\nD|--5--7--|\nA|--5--7--|\n");
    // The script opens a file through the File menu as a user would: Alt+F, Enter, Down, Enter,
    // then the name without extension and Enter. It is returned unfinished so that a caller can
    // add the key that comes after the message.
    auto open = [](const char *name) {
        Script s;
        s.key(KEY_ALT_F).key(13).key(KEY_DOWN).key(13);
        return s.keys(name).key(13);
    };
    start_editor();
    // The script ends right after the load, so the note is still on the bottom border when the
    // screen is read.
    run_loop(open("part"));
    EXPECT_EQ(screen_text(6, 23, 40), " Read 2 systems, skipped 1 (lines 9-14) ");
    EXPECT_EQ(TAB[0][5], 3);
    // (Its "Intro" is kept as a section, which only a .fret holds.)
    EXPECT_STREQ(session().fil_name, "part.fret");
    // This run opens the same file again and adds one key. The note gives way to the line
    // indicator that normally stands on that border.
    run_loop(open("part").key(KEY_RIGHT));
    EXPECT_EQ(screen_text(9, 23, 7), "Line: 1") << "the note is gone after one key";

    struct Case {
        const char *name, *says;
    } cases[] = {
        {"words", "No tab found in words.txt"},
        {"dashes", "No tab read from dashes.txt: skipped 1 (lines 1-3)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file name is set anew for each case, so the check after the run shows that a refused
        // open left it alone.
        strcpy(session().fil_name, "part.gtr"); // a run that ends inside the message leaves none
        // Taken just before the refused open, this must equal the song afterwards: a file without
        // a readable tab may not clear or change what is being edited.
        SongSnapshot before;
        run_loop(open(c.name).key(13)); // the key that dismisses the message
        EXPECT_TRUE(SongSnapshot() == before);
        EXPECT_STREQ(session().fil_name, "part.gtr");
        // The second run leaves out the dismissing key, so the script ends inside the message and
        // its text can be read off the screen.
        run_loop(open(c.name));
        EXPECT_EQ(screen_text(10, 22, (int)strlen(c.says)), c.says);
    }
}

} // namespace

// Each layout the archives use, a few lines each: the same two-note tune
// (3 on the high e, 0 on the low E, a bar between) wherever it is written.
TEST_F(WebTabTest, EveryArchiveLayoutReadsItsFretsAndBars) {
    // The six heads are put before the bodies line by line. top goes on the high e, low on the low
    // E, and mid is repeated on the four strings between, so a mark given in mid appears on all
    // four.
    auto six = [](const std::vector<std::string> &heads, const std::string &top,
                  const std::string &mid, const std::string &low) {
        std::string out;
        for (size_t i = 0; i < 6; i++) out += heads[i] + (i == 0 ? top : i == 5 ? low : mid) + "\n";
        return out;
    };
    const std::vector<std::string> none(6, ""), bar(6, "|"), dbar(6, "||");
    // The bar or double bar that opens a line belongs to its label here and gives no column, so
    // the layouts with "|", "||" or no head at all expect the same tune.
    const char *want = "-,-,-,-,-,3 | 0,-,-,-,-,-";
    // "3h5p3h5p3" gives five columns, 3 5 3 5 3, and the 0 on the low string comes last because it
    // stands further right.
    const char *trill = "-,-,-,-,-,3 -,-,-,-,-,5 -,-,-,-,-,3 -,-,-,-,-,5 -,-,-,-,-,3 0,-,-,-,-,-";
    // A pair of digits is one fret up to 24 and two frets beyond. In "-25--" the 5 stands in the
    // same place as the 0 of the low string's "--0--", so the result is a 2 alone and then a
    // column with both. Empty cells mark a text that must give no system at all.
    struct Case {
        const char *what;
        std::string text;
        const char *cells;
    } cases[] = {
        {"no label, no bar", six(none, "--3--|-----", "-----|-----", "-----|--0--"), want},
        {"no label, |", six(bar, "--3--|-----", "-----|-----", "-----|--0--"), want},
        {"no label, ||", six(dbar, "--3--|-----", "-----|-----", "-----|--0--"), want},
        {"E-----", six({"e", "B", "G", "D", "A", "E"}, "--3--|-----", "-----|-----", "-----|--0--"),
         want},
        {"E -----",
         six({"e ", "B ", "G ", "D ", "A ", "E "}, "--3--|-----", "-----|-----", "-----|--0--"),
         want},
        {"E-|",
         six({"e-|", "B-|", "G-|", "D-|", "A-|", "E-|"}, "--3--|---", "-----|---", "-----|-0-"),
         want},
        {"E-||",
         six({"e-||", "B-||", "G-||", "D-||", "A-||", "E-||"}, "--3--|---", "-----|---",
             "-----|-0-"),
         want},
        {"E:", six({"e:", "B:", "G:", "D:", "A:", "E:"}, "--3--|---", "-----|---", "-----|-0-"),
         want},
        {"|e|",
         six({"|e|", "|B|", "|G|", "|D|", "|A|", "|E|"}, "--3--|---", "-----|---", "-----|-0-"),
         want},
        {"repeat marks are one bar",
         six({"e||", "B||", "G||*", "D||*", "A||", "E||"}, "--3--*||---", "-----*||---",
             "-----:||-0-"),
         want},
        {"a fret opening a string where the others have a repeat's dots",
         "e||-3---|----\nB||-----|----\nG||*----|----\nD||*----|----\nA||-----|----\n"
         "E||0---2|-0--\n",
         "0,-,-,-,-,- -,-,-,-,-,3 2,-,-,-,-,- | 0,-,-,-,-,-"},
        {"a string crowded with slurs, held by its bar",
         six(none, "-3---------------------|----", "-----------------------|----",
             "-0h2p0h2p0h2p0h2p0h2p0-|-0--"),
         "0,-,-,-,-,3 2,-,-,-,-,- 0,-,-,-,-,- 2,-,-,-,-,- 0,-,-,-,-,- 2,-,-,-,-,- 0,-,-,-,-,- "
         "2,-,-,-,-,- 0,-,-,-,-,- 2,-,-,-,-,- 0,-,-,-,-,- | 0,-,-,-,-,-"},
        {"|: and :| repeats", six(bar, "--3--:|:---", "-----:|:---", "-----:|:-0-"), want},
        {"sustains and a ghost note", six(none, "-(3)=|=====", "-----|-----", "-----|--0~~"),
         "-,-,-,-,-,3 | 0,-,-,-,-,-"},
        {"frets up to 24 are kept", six(none, "--3--|--23-", "-----|-----", "-----|--0--"),
         "-,-,-,-,-,3 | 0,-,-,-,-,23"},
        {"a pair past 24 is two frets", six(none, "--3--|-25--", "-----|-----", "-----|--0--"),
         "-,-,-,-,-,3 | -,-,-,-,-,2 0,-,-,-,-,5"},
        // Lines touching a system that are no strings.
        {"position marks over a system",
         "   VII--------\n" + six(none, "--3--|-----", "-----|-----", "-----|--0--"), want},
        {"a trill and a harmonic's fret over a system",
         " tr======  (A.H.19) VII---\n" + six(none, "--3--|-----", "-----|-----", "-----|--0--"),
         want},
        {"fingering under a system",
         six(bar, "--3--|-----", "-----|-----", "-----|--0--") + "    1---1     2---2\n", want},
        {"a legend's words before its labels",
         six({"  / e-|", "  | B-|", "Str| G-|", "Tun| D-|", "  | A-|", "  \\ E-|"}, "--3--|---",
             "-----|---", "-----|-0-"),
         ""},
        // Other ways of drawing strings and bars.
        {"bars on the top string only",
         six({"e", "B", "G", "D", "A", "E"}, "--3--|-----", "-----------", "-----------0-"), want},
        {"a note left of a string, spaced off",
         six({"           |", "           |", "2nd end    |", "           |", "           |",
              "           |"},
             "--3--|-----", "-----|-----", "-----|--0--"),
         want},
        {"labels spaced off from a held note or a fret",
         six({"e ", "B ", "G ", "D ", "A ", "E "}, "==3==|-----", "-----|-----", "-----|0----"),
         want},
        {"words and a measure's number after the last bar",
         six(bar, "--3--|-----|   Fine", "-----|-----|[13]", "-----|--0--|"),
         "-,-,-,-,-,3 | 0,-,-,-,-,- |"},
        {"a Windows dash among the filler",
         six(none, "--3--|--\x97--", "-----|-----", "-----|--0--"), want},
        {"opening repeat signs of different lengths keep a chord together",
         "||---|3---\n||---|----\n||*--|----\n||*--|----\n||*--|----\n||*--|0---\n",
         "| 0,-,-,-,-,3"},
        {"crammed frets: 1112 is 11 12, 232 a trill, 111 a tremolo",
         six(none, "--1112--232--111--", "------------------", "------------------"),
         "-,-,-,-,-,11 -,-,-,-,-,12 -,-,-,-,-,2 -,-,-,-,-,3 -,-,-,-,-,2 -,-,-,-,-,1 -,-,-,-,-,1 "
         "-,-,-,-,-,1"},
        {"a crowded string held by bars",
         six(bar, "-3h5p3--5h7p5--|", "---------------|", "-0-------------|"),
         "0,-,-,-,-,3 -,-,-,-,-,5 -,-,-,-,-,3 -,-,-,-,-,5 -,-,-,-,-,7 -,-,-,-,-,5 |"},
        {"a note to the player in a bar, its numbers no frets",
         six(bar, "--3--|-then-play-bars-1-to-8-|-----|", "-----|-----------------------|-----|",
             "-----|-----------------------|--0--|"),
         "-,-,-,-,-,3 | | 0,-,-,-,-,- |"},
        {"an instrument's name before a label, ties and lost signs among the filler",
         six({"       e", "       B", "       G", "Guitar D", "       A", "       E"},
             "|--3+--|-----", "|------|-----", "|------|-?0--"),
         want},
        // Marks and labels of the larger archive.
        {"a label with a repeat's dots: E*, G *",
         six({"e*", "B*", "G *", "D *", "A*", "E*"}, "--3--|-----", "-----|-----", "-----|--0--"),
         want},
        {"E||, repeat dots drawn as @",
         six({"e||", "B||", "G||@", "D||@", "A||", "E||"}, "--3--|---", "-----|---", "-----|-0-"),
         want},
        {"a label spaced off its colon",
         six({"e  :", "B  :", "G  :", "D  :", "A  :", "E  :"}, "--3--|---", "-----|---",
             "-----|-0-"),
         want},
        {"the German h of the B string",
         six({"e|", "h|", "g|", "d|", "a|", "E|"}, "--3--|---", "-----|---", "-----|-0-"), want},
        {"a slide into a label's first fret",
         six({"e ", "B ", "G ", "D ", "A ", "E "}, "--3--|-----", "-----|-----", "///--|--0--"),
         want},
        {"a measure's number before a label",
         six({"1  e", "   B", "   G", "   D", "   A", "   E"}, "--3--|-----", "-----|-----",
             "-----|--0--"),
         want},
        {"frets marked in brackets", six(bar, "-[3]-|-----", "-----|-----", "-----|-[0]-"), want},
        {"let ring (L) inside a string",
         six(none, "--3-L-L-L-L-L-L-L-|-----", "------------------|-----",
             "------------------|-0-L-"),
         want},
        {"a segno and D.C. written in a bar",
         six(none, "--3--|-----|--------", "-----|-----|-D.C.-al-%-", "-----|--0--|---------"),
         "-,-,-,-,-,3 | 0,-,-,-,-,- |"},
        {"a crowded string opened by a bar",
         six(dbar, "-3h5p3h5p3-------", "-----------------", "-------------0---"), trill},
        {"a crowded string after a label",
         six({"e:", "B:", "G:", "D:", "A:", "E:"}, "-3h5p3h5p3-------", "-----------------",
             "-------------0---"),
         trill},
        {"harmonics crowded on a string",
         six(none, "-<12>--<12>--<12>-----", "----------------------", "-------------------0--"),
         "-,-,-,-,-,12 -,-,-,-,-,12 -,-,-,-,-,12 0,-,-,-,-,-"},
        {"a dotted note of a Latin-1 page",
         six(none, "--3\xb7-|-----", "------|-----", "------|-0\xb7--"), want},
        {"words one blank after a closing bar",
         six(bar, "--3--|-----||", "-----|----*|| d.c. al fine", "-----|--0--||"),
         "-,-,-,-,-,3 | 0,-,-,-,-,- |"},
        // Lines over a system skipped cleanly: counts and rhythm letters.
        {"a count line over a system",
         "   |   .   |   .\n" + six(bar, "--3--|-----", "-----|-----", "-----|--0--"), want},
        {"rhythm letters over a system",
         "   H   Q   E  E\n" + six(bar, "--3--|-----", "-----|-----", "-----|--0--"), want},
        {"a string opened by a slide held over from the system before",
         six(none, "--3--|-----", "-----|-----", "S-0--|-----"), "0,-,-,-,-,3 |"},
        {"a system torn by one blank line",
         "e|--3--|-----\nB|-----|-----\n\nG|-----|-----\nD|-----|-----\nA|-----|-----\n"
         "E|-----|--0--\n",
         want},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WebTab tab = read(c.text);
        std::string got = cells(tab.cols);
        // Rests between the notes are the spacing's business; compare the rest.
        std::string kept;
        // The cells are split at the blanks and the rests left out. The end of the string stands
        // in for a missing blank, so the last cell is kept too.
        size_t a = 0;
        while (a < got.size()) {
            size_t e = got.find(' ', a);
            if (e == std::string::npos) e = got.size();
            std::string cell = got.substr(a, e - a);
            if (cell != "-,-,-,-,-,-") kept += (kept.empty() ? "" : " ") + cell;
            a = e + 1;
        }
        EXPECT_EQ(kept, c.cells) << c.text;
        // Each text is one system, so a layout that was split in two or read twice fails here even
        // if its cells happen to match.
        EXPECT_EQ(tab.systems, *c.cells ? 1 : 0);
        if (*c.cells) {
            EXPECT_EQ(web_tab_skips(tab), "");
            // Written back as fretpad writes a tab, it reads the same again.
            Song song;
            // The columns are copied straight into a new song instead of being applied, so the
            // edited song plays no part in this check.
            for (size_t k = 0; k < tab.cols.size(); k++) *song.edit((int)k) = tab.cols[k];
            std::vector<unsigned char> out = web_tab_image(song, 0, (int)tab.cols.size() - 1);
            std::string written(out.begin(), out.end());
            // This compares with got and not with kept: once the tab is in the writer's own
            // spacing, the rests must come back too.
            EXPECT_EQ(cells(read(written).cols), got) << written;
        }
    }
}
