// The structure a web tab is written with: repeat signs and counts, section
// titles and chord lines, read into the columns' marks and written back.
#include "support/harness.h"
#include "support/tmux.h"

#include "formats/webtab.h"
#include "song/marks.h"

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The marks of the columns read: "c:what" for every column with one, e.g.
// "0:open 4:close3 6:chord=Am 6:section=Verse".
std::string marks_of(const std::vector<Column> &cols) {
    // Marks are added from left to right with one space between them, so a single string
    // comparison checks both which marks were read and on which column. Columns without a mark add
    // nothing, and a song without marks gives an empty string.
    std::string out;
    auto add = [&](size_t c, const std::string &what) {
        if (!out.empty()) out += ' ';
        out += std::to_string(c) + ":" + what;
    };
    for (size_t c = 0; c < cols.size(); c++) {
        const ColumnMarks &m = cols[c].marks();
        // The order of these tests fixes the order within a column: close, open, section, chord. A
        // title and a chord on the first column read "0:section=Verse 0:chord=Am", and expected
        // strings must be written that way. The tests are independent because one bar can close a
        // repeat and open the next. A repeat_close of 0 means no close.
        if (m.repeat_close) add(c, "close" + std::to_string(m.repeat_close));
        if (m.repeat_open) add(c, "open");
        if (!m.section.empty()) add(c, "section=" + m.section);
        if (!m.chord.empty()) add(c, "chord=" + m.chord);
    }
    return out;
}

std::string read_marks(const std::string &text) {
    // A zeroed legend is enough here because the result is built from marks alone; a test that
    // looks at 7th-line symbols needs the table from read_top_symbols.
    LEGEND legend[16] = {};
    return marks_of(read_web_tab(text.data(), text.size(), legend).cols);
}

class WebTabStructureTest : public EditorTest {};

// Columns: the writer's layout, a slot of three characters each; the bar
// of "-3-|" is column 1.
TEST_F(WebTabStructureTest, RepeatSignsCountsSectionsAndChordLinesAreKept) {
    // A bar takes one column however many characters draw it. In the first case fret 0 is column
    // 0, "|:" is the bar at 1, frets 3 and 0 are columns 2 and 3, and ":|" is the bar at 4. A
    // close with no count beside it reads as 2. A section over a later system is held by the bar
    // before it: Intro stands on column 1, the bar that ends the first system.
    struct Case {
        const char *what;
        std::string text;
        const char *marks;
    } cases[] = {
        {"|: and :| inside a system, x3 over the close",
         "                  x3\n"
         "e|-0-|:-3--0-:|-1-|\n"
         "B|---|:-------:|---|\n"
         "G|---|:-------:|---|\n"
         "D|---|:-------:|---|\n"
         "A|---|:-------:|---|\n"
         "E|---|:-------:|---|\n",
         "1:open 4:close3"},
        {":|x3 on the top string, the count right after the close",
         "e|-0-|:-3--0-:|x3\n"
         "B|---|:-------:|\n"
         "G|---|:-------:|\n"
         "D|---|:-------:|\n"
         "A|---|:-------:|\n"
         "E|---|:-------:|\n",
         "1:open 4:close3"},
        {"||* and *|| on the middle strings, 2x after the system",
         "e|-0-||--3-||-1-|\n"
         "B|-0-||--3-||-1-|\n"
         "G|-0-||*-3*||-1-|\n"
         "D|-0-||*-3*||-1-|\n"
         "A|---||--3-||---|\n"
         "E|---||--3-||---|  2x\n",
         "1:open 3:close2"},
        {"||o and o||, (x4) over the system",
         "               (x4)\n"
         "e|-0-||o-3-o||-1-|\n"
         "B|-0-||o-3-o||-1-|\n"
         "G|---||--3--||---|\n"
         "D|---||--3--||---|\n"
         "A|---||--3--||---|\n"
         "E|---||--3--||---|\n",
         "1:open 3:close4"},
        {"a plain :| repeats once; repeat 3 times after it",
         "e|-0-:|-1-|\n"
         "B|---:|---|\n"
         "G|---:|---|   repeat 3 times\n"
         "D|---:|---|\n"
         "A|---:|---|\n"
         "E|---:|---|\n",
         "1:close3"},
        {"a system opening with |: opens at the bar before it",
         "e|-0-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n\n"
         "e|:-3-:|\nB|:---:|\nG|:---:|\nD|:---:|\nA|:---:|\nE|:---:|\n",
         "1:open 3:close2"},
        {"a labelled e: is no repeat", "e:-0-|\nB:---|\nG:---|\nD:---|\nA:---|\nE:---|\n", ""},
        {"sections: [Verse], Intro:, Chorus a blank line above",
         "[Verse]\n"
         "e|-0-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n\n"
         "Intro:\n"
         "e|-1-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n\n"
         "Chorus\n\n"
         "e|-2-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n",
         "0:section=Verse 1:section=Intro 3:section=Chorus"},
        {"a note in brackets is no section",
         "[and so on]\ne|-0-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n", ""},
        {"a chord line: each name on the column under its first letter",
         "  Am    G/B   F#m7b5\n"
         "e|-0--0--3--|-2-|\n"
         "B|-1-----0--|-1-|\n"
         "G|-2-----0--|-2-|\n"
         "D|-2-----0--|-2-|\n"
         "A|-0--2--2--|---|\n"
         "E|-------0--|-2-|\n",
         "0:chord=Am 2:chord=G/B 4:chord=F#m7b5"},
        {"a title over a chord line over a system",
         "[Chorus 2]\n"
         "  C  x2\n"
         "e|-0-:|\nB|-1-:|\nG|-0-:|\nD|-2-:|\nA|-3-:|\nE|---:|\n",
         "0:section=Chorus 2 0:chord=C 1:close2"},
        {"barre marks of a classical tab are no chord line",
         "  C2    C10\ne|-0--0--|\nB|-------|\nG|-------|\nD|-------|\nA|-------|\nE|-------|\n",
         ""},
        {"words over a system are no chord line",
         "  Play it slowly\ne|-0-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(read_marks(c.text), c.marks) << c.what << "\n" << c.text;
}

// A song with repeats (counts of 2 and 3, an open at a system's start), a
// section at the song's start and one mid-song, and chord names, long
// enough for several systems: written and read back, every mark is where
// it was, and the repeat signs and titles are written as tabbers do.
TEST_F(WebTabStructureTest, RepeatsSectionsAndChordsRoundTrip) {
    Song song;
    const char *chords[] = {"Am", "G/B", "F#m7b5", "C", "Dsus4", "E7#9"};
    // Ninety columns make fifteen measures of five frets and a bar, with bars at 5, 11, 17 and so
    // on. The columns named below for repeats and the Chorus must be such bars: a number with
    // another remainder by 6 would not reach its test, and its mark would quietly be missing from
    // the song.
    for (int c = 0; c < 90; c++) {
        Column *col = song.edit(c);
        ColumnMarks m;
        if (c % 6 == 5) {
            for (short &v : col->tab) v = BAR_MARK;
            col->set_kind(ColumnKind::Bar);
            if (c == 11 || c == 47) m.repeat_open = true;
            if (c == 23) m.repeat_close = 2;
            // This bar ends the repeat opened at 47 and opens the one closed at 71, so both signs
            // have to survive on one column.
            if (c == 59) m.repeat_close = 3, m.repeat_open = true;
            if (c == 71) m.repeat_close = 2;
            if (c == 29) m.section = "Chorus";
        } else {
            // Frets run from 0 to 12, so some columns need two digits and widen their slots, which
            // shifts the signs and names written after them. Column 10, for example, is fret 10 on
            // string 4.
            col->tab[c % 6] = (short)(c % 13);
            if (c % 6 == 0) m.chord = chords[(c / 6) % 6];
        }
        if (c == 0) m.section = "Intro";
        col->set_marks(m);
    }
    std::vector<unsigned char> image = web_tab_image(song, 0, song.size() - 1, 80);
    std::string text(image.begin(), image.end());
    // Reading back would also succeed if writer and reader shared a notation of their own. These
    // searches pin down the signs that appear on the page.
    EXPECT_NE(text.find("[Intro]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Chorus]\n"), std::string::npos) << text;
    EXPECT_NE(text.find(":|"), std::string::npos) << text;
    EXPECT_NE(text.find("x3"), std::string::npos) << text;
    EXPECT_NE(text.find("F#m7b5"), std::string::npos) << text;
    LEGEND legend[16] = {};
    WebTab back = read_web_tab(text.data(), text.size(), legend);
    // The song's columns are copied because marks_of takes a vector. Frets are not compared here;
    // a lost column shows up only where it moves a mark.
    std::vector<Column> want;
    for (int c = 0; c < song.size(); c++) want.push_back(song.at(c));
    EXPECT_EQ(marks_of(back.cols), marks_of(want)) << text;
}

// The archive's tabs: how many write repeat signs, section titles and chord
// lines, and how many of those the reader keeps (figures in
// docs/webtab-format.md).
TEST_F(WebTabStructureTest, TheArchivesRepeatsSectionsAndChordLinesAreCounted) {
    std::string folder = shared_material("webtabs");
    if (folder.empty()) GTEST_SKIP() << "../shared/webtabs is absent";
    int files = 0, repeats = 0, counts = 0, sections = 0, chords = 0;
    int with[4] = {}; // files the reader finds each in
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            // The length is tested first so that n.size() - 4 cannot wrap below zero on a short
            // name such as "..".
            if (n.size() < 5 || n.compare(n.size() - 4, 4, ".txt") != 0) continue;
            FILE *f = fopen((folder + "/" + n).c_str(), "rb");
            if (!f) continue;
            std::string text;
            char buf[65536];
            for (size_t got; (got = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
            fclose(f);
            files++;
            LEGEND legend[16] = {};
            WebTab tab = read_web_tab(text.data(), text.size(), legend);
            bool r = false, k = false, s = false, ch = false;
            for (const Column &c : tab.cols) {
                const ColumnMarks &m = c.marks();
                r |= m.repeat_open || m.repeat_close;
                // A plain close reads as 2, so a larger value means that a count was found on the
                // page.
                k |= m.repeat_close > 2;
                s |= !m.section.empty();
                ch |= !m.chord.empty();
            }
            // Each bool adds 0 or 1, so these are numbers of files and not of marks: a tab with
            // ten repeats counts once.
            with[0] += r, with[1] += k, with[2] += s, with[3] += ch;
        }
        closedir(d);
    }
    (void)repeats, (void)counts, (void)sections, (void)chords;
    printf("Web tabs of %d with repeats read: %d, counts above 2: %d, sections: %d, chord "
           "lines: %d\n",
           files, with[0], with[1], with[2], with[3]);
    // The printed figures depend on what the folder holds. The test asks only that some file gave
    // a repeat, so a folder that cannot be opened fails here as well.
    EXPECT_GT(with[0], 0);
}

} // namespace

// A tabber's web tab with `|:` ... `:|x3`, chord lines and section titles,
// through `fretpad --export` to a web tab again: the same marks, written
// as tabbers write them.
TEST_F(WebTabStructureTest, ATabbersRepeatsChordsAndSectionsRoundTripThroughTheProgram) {
    // The first system gives frets 0 and 1, the opening bar 2, frets 3 and 4 and the closing bar
    // 5. The second starts at column 6, so its title lands on bar 5 and its C on column 6; bar 8
    // follows, and F is column 9.
    const std::string tab = "[Verse]\n"
                            "  Am          G/B\n"
                            "e|-0--0--|:-3--0--:|x3\n"
                            "B|-1--1--|:-0--1--:|\n"
                            "G|-2--2--|:-0--2--:|\n"
                            "D|-2--2--|:-0--2--:|\n"
                            "A|-0--0--|:-2--0--:|\n"
                            "E|-------|:-3-----:|\n"
                            "\n"
                            "[Chorus]\n"
                            "  C       F\n"
                            "e|-0--0--|-1--1--|\n"
                            "B|-1--1--|-1--1--|\n"
                            "G|-0--0--|-2--2--|\n"
                            "D|-2--2--|-3--3--|\n"
                            "A|-3--3--|-3--3--|\n"
                            "E|-------|-1--1--|\n";
    write_file(dir.file("in.txt"), tab);
    Exit r = fretpad("--export " + dir.file("in.txt") + " " + dir.file("out.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = read_file(dir.file("out.txt"));
    const std::string want = "0:section=Verse 0:chord=Am 2:open 4:chord=G/B 5:close3 "
                             "5:section=Chorus 6:chord=C 9:chord=F";
    // The input is held to the same marks as the output, which tells a reader that misses a mark
    // from a writer that loses it.
    EXPECT_EQ(read_marks(tab), want);
    EXPECT_EQ(read_marks(out), want) << out;
    for (const char *part : {"[Verse]\n", "[Chorus]\n", "|:", ":|", "x3", "Am", "G/B"})
        EXPECT_NE(out.find(part), std::string::npos) << part << " in\n" << out;
}
