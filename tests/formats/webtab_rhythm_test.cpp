// Rhythm lines of web tabs: the forms the archives write over a system
// read as durations, what is not one left alone, the durations heard, and
// the writer's rhythm line read back.
#include "support/harness.h"
#include "support/tmux.h"

#include "editor/cmdline.h"
#include "formats/notes.h"
#include "formats/webtab.h"

#include <string>
#include <vector>

namespace {

class WebTabRhythmTest : public EditorTest {
  protected:
    LEGEND legend[16];
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(read_top_symbols(legend));
    }
    WebTab read(const std::string &text) { return read_web_tab(text.data(), text.size(), legend); }
};

// A system under `over` (lines over it, each ending in a newline) whose
// high e is `e` and whose other strings are dashes, with the bars of e.
std::string tab_of(const std::string &over, const std::string &e) {
    std::string out = over + e + "\n";
    for (const char *label : {"B", "G", "D", "A", "E"}) {
        std::string s = e;
        s[0] = *label;
        for (size_t k = 2; k < s.size(); k++)
            if (s[k] != '|') s[k] = '-';
        out += s + "\n";
    }
    return out;
}

// The columns read: "|" a bar, else "r" for a rest or "+" for a tied
// note, then the duration's words ("8", "4.", "8 3:2"; "-" unset).
std::string rhythm(const std::vector<Column> &cols) {
    std::string out;
    for (const Column &c : cols) {
        if (!out.empty()) out += ",";
        if (c.tab[0] == BAR_MARK) {
            out += "|";
            continue;
        }
        bool note = false;
        for (int s = 0; s < 6; s++) note |= is_fret(c.tab[s]);
        out += note ? (c.tie ? "+" : "") : "r";
        out += duration_text(c.duration);
    }
    return out;
}

TEST_F(WebTabRhythmTest, EachFormOfRhythmLineTimesTheColumnsUnderIt) {
    struct Case {
        const char *form, *over, *e, *want;
    } cases[] = {
        {"letters after a measure's number; a letter over no fret is a rest",
         "1    Q   E  E     Q.       E\n", "e|-------0--1--|--3--------3--|", "r4,8,8,|,4.,8,|"},
        {"lower case; a note under no letter holds the letter before", "   q  e\n",
         "e|-0--2--3--5--|", "4,8,8,8,|"},
        {"notes before the first letter take the first", "         H  Q\n", "e|-0--2--3--5--|",
         "2,2,2,4,|"},
        {"letters run together, each at its own character", "   E SS\n", "e|-0-2-3--|",
         "8,16,16,|"},
        {"numbers of the values", "   4  8  8\n", "e|-0--2--3--|", "4,8,8,|"},
        {"a '+' over a fret ties it on", "   H +Q\n", "e|-0--0--|", "2,+4,|"},
        {"a '+' over no fret lengthens the note before", "   Q  +E\n", "e|-0-------|", "4.,|"},
        {"a tuplet bracket over the letters", "   |--3--|\n   E  E  E  Q\n", "e|-0--2--3--5--|",
         "8 3:2,8 3:2,8 3:2,4,|"},
        {"a sextuplet bracket with a measure's number",
         "7 |-------6------|\n"
         "7  S  S  S  S  S  S  Q\n",
         "e|-0--2--3--5--7--8--9--|", "16 6:4,16 6:4,16 6:4,16 6:4,16 6:4,16 6:4,4,|"},
        {"a single letter after a measure's number", "16 T\n", "e|-6--|", "32,|"},
        // Not rhythm: the spacing goes on timing them as before.
        {"hammer-ons of the 7th line", "   h     h\n", "e|-0--2--3--|", "-,-,-,|"},
        {"tremolo marks", "   t  t  t\n", "e|-0--2--3--|", "-,-,-,|"},
        {"two chord names E", "   E     E\n", "e|-0--2--3--|", "-,-,-,|"},
        {"endings", "   1.\n", "e|-0--2--3--|", "-,-,-,|"},
        {"fingers", "   3  1  2\n", "e|-0--2--3--|", "-,-,-,|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        std::string text = tab_of(c.over, c.e);
        WebTab tab = read(text);
        EXPECT_EQ(rhythm(tab.cols), c.want) << text;
        EXPECT_EQ(web_tab_skips(tab), "") << text;
    }
    // A rhythm line is no chord line ("E  E  E" are eighths, not chords).
    WebTab eighths = read(tab_of("   E  E  E\n", "e|-0--2--3--|"));
    for (const Column &c : eighths.cols) EXPECT_TRUE(c.marks().chord.empty());
}

// The durations of a rhythm line are the times played: quarters, eighths,
// a dotted quarter and a triplet of eighths, at 960 a quarter.
TEST_F(WebTabRhythmTest, PlaybackFollowsTheLetters) {
    std::string text = tab_of("                     |--3--|\n"
                              "   Q  E  E  Q.       E  E  E\n",
                              "e|-0--2--3--5--------7--8--9--|");
    WebTab tab = read(text);
    edited_song() = Song();
    int length = apply_web_tab(tab);
    NotePlan plan = played_plan(edited_song(), 0, length - 1);
    std::vector<std::pair<Tick, Tick>> got,
        want = {{0, 960},    {960, 480},  {1440, 480}, {1920, 1440},
                {3360, 320}, {3680, 320}, {4000, 320}};
    for (const PlannedNotes &e : plan.events) got.push_back({e.tick, e.ticks});
    EXPECT_EQ(got, want) << text;
}

// A song with durations written with --rhythm and read back has the same
// durations, rests, ties and tuplets, two-digit frets and bars among them.
TEST_F(WebTabRhythmTest, TheRhythmLineWrittenReadsBackAsTheSameDurations) {
    Song song;
    struct Cell {
        int string, fret; // -1: a rest; string -2: a bar
        Duration d;
        bool tie;
    } cells[] = {
        {5, 0, {4, 0, 1, 1}, false},  {4, 12, {8, 1, 1, 1}, false}, {3, 2, {16, 0, 1, 1}, false},
        {-2, 0, {}, false},           {2, 3, {8, 0, 3, 2}, false},  {2, 5, {8, 0, 3, 2}, false},
        {1, 7, {8, 0, 3, 2}, false},  {-1, 0, {4, 0, 1, 1}, false}, {1, 7, {4, 0, 1, 1}, true},
        {-2, 0, {}, false},           {0, 3, {2, 1, 1, 1}, false},  {0, 3, {4, 0, 1, 1}, true},
        {-2, 0, {}, false},           {5, 10, {1, 0, 1, 1}, false}, {4, 5, {32, 0, 1, 1}, false},
        {3, 6, {64, 2, 1, 1}, false},
    };
    int n = 0;
    for (const Cell &c : cells) {
        Column *col = song.edit(n++);
        if (c.string == -2) {
            for (short &v : col->tab) v = BAR_MARK;
            col->set_kind(ColumnKind::Bar);
            continue;
        }
        if (c.string >= 0) col->tab[c.string] = (short)c.fret;
        col->duration = c.d;
        if (c.tie) col->tie = (unsigned char)(1 << c.string);
    }
    for (int width : {80, 30}) {
        SCOPED_TRACE(width);
        std::vector<unsigned char> image = web_tab_image(song, 0, n - 1, width, true);
        std::string text(image.begin(), image.end());
        WebTab tab = read(text);
        EXPECT_EQ(tab.dropped, 0) << text;
        edited_song() = Song();
        apply_web_tab(tab);
        EXPECT_TRUE(edited_song() == song) << text << rhythm(tab.cols);
    }
    // Without --rhythm the tab is as it always was: no line of letters.
    std::vector<unsigned char> plain = web_tab_image(song, 0, n - 1, 80);
    EXPECT_EQ(std::string(plain.begin(), plain.end()).find('Q'), std::string::npos);
}

TEST_F(WebTabRhythmTest, TheRhythmOptionGoesWithAWebTabExport) {
    write_file("in.txt", tab_of("   Q  E  E\n", "e|-0--2--3--|"));
    Exit r = fretpad("--export in.txt out.txt --rhythm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("out.txt").rfind("1  Q  E  E\ne|-0--2--3--|", 0), 0u)
        << read_file("out.txt");
    struct Bad {
        const char *args, *says;
    } bad[] = {
        {"--export in.txt out.mid --rhythm", "--rhythm is for a .txt web tab"},
        {"in.txt --rhythm", "--rhythm goes with --export"},
    };
    for (const Bad &b : bad) {
        r = fretpad(b.args);
        EXPECT_EQ(r.status, 2) << b.args;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(file_exists("out.mid"));
}

} // namespace
