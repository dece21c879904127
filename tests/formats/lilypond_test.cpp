// The LilyPond score: what the writer makes of a song's rhythm, strings,
// text and marks, the score lilypond engraves from it (when installed), the
// export's options, and the UTF-8 printout.
#include "support/harness.h"
#include "support/tmux.h"

#include "formats/fret.h"
#include "formats/lilypond.h"
#include "formats/lilypond_pdf.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "print/print.h"
#include "structure_song.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int count(const std::string &text, const std::string &what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
}

bool have_lilypond() {
    return !lilypond_program().empty();
}

bool have_program(const char *name) {
    return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class LilyPondTest : public EditorTest {
  protected:
    LEGEND legend[16];
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(read_top_symbols(legend)); // the default symbols
        Init_TAB();
        Lyric.put(0, std::string(TEXT_CHARS, ' '));
        _7th.put(0, std::string(TEXT_CHARS, ' '));
    }
    std::string ly(int *unwritten = nullptr, PaperSize paper = PaperSize::A4) {
        LilyPondOptions o;
        o.legend = legend;
        o.last = last_tab_column(edited_song());
        o.paper = paper;
        std::vector<unsigned char> b = lilypond_image(edited_song(), o, unwritten);
        return std::string(b.begin(), b.end());
    }
    // The lines of the music variable between its time signature and its
    // last bar line.
    static std::string measures(const std::string &score) {
        size_t from = score.find("\\time 4/4\n") + 10;
        size_t to = score.find("  \\bar \"|.\"");
        return score.substr(from, to - from);
    }
};

TEST_F(LilyPondTest, RhythmRestsTiesAndBarsComeFromTheNotePlan) {
    // An eighth grid in 4/4: a rest, a note held through an empty column,
    // one held five steps (no one value), one that a measure cut falls
    // into, a bar, frets typed into the next bar's column.
    TAB[1][5] = 3;
    TAB[3][5] = 5;
    TAB[8][5] = 7;
    for (auto v : TAB[11]) v = BAR_MARK;
    TAB[12][0] = 0;
    TAB[12][5] = 0;
    for (auto v : TAB[13]) v = BAR_MARK;
    TAB[13][3] = 2;
    EXPECT_EQ(measures(ly()), "  r8 <g'\\1>4 <a'\\1>2~ <a'\\1>8 |\n"
                              "  \\time 3/8 <b'\\1>4. |\n"
                              "  \\time 1/8 <e,\\6 e'\\1>8 |\n"
                              "  <a\\3>8 |\n");
    // A shorter first measure is a pickup; a note crossing a cut is tied.
    Init_TAB();
    TAB[0][5] = 1;
    for (auto v : TAB[1]) v = BAR_MARK;
    TAB[8][5] = 3;
    TAB[12][5] = 5;
    EXPECT_EQ(measures(ly()), "  \\partial 8*1 <f'\\1>8 |\n"
                              "  r2. <g'\\1>4~ |\n"
                              "  \\time 3/8 <g'\\1>4 <a'\\1>8 |\n");
    // A sixteenth grid in 3/4: a column a sixteenth, twelve to a measure.
    edited_song().settings.grid = 16;
    edited_song().settings.beats = 3;
    Init_TAB();
    TAB[0][5] = 0;
    TAB[13][5] = 2;
    std::string s = ly();
    EXPECT_NE(s.find("\\time 3/4\n  <e'\\1>2.~ |\n  \\time 2/16 <e'\\1>16 <fis'\\1>16 |\n"),
              std::string::npos)
        << s;
}

// A column of a timed song: its frets low string first ('-' none, "|" a
// bar), its duration, and its tie, ring and held strings (bits) with the
// hold of the held ones.
struct Timed {
    const char *frets;
    Duration d;
    unsigned tie = 0, ring = 0, held = 0;
    Duration hold = {};
};

Song timed_song(const std::vector<Timed> &cols, int beats = 4) {
    Song s;
    s.settings.beats = beats;
    for (size_t i = 0; i < cols.size(); i++) {
        Column *c = s.edit((int)i);
        std::string f = cols[i].frets;
        for (int k = 0; k < 6; k++)
            c->tab[k] = f == "|"                           ? BAR_MARK
                        : k < (int)f.size() && f[k] != '-' ? f[k] - '0'
                                                           : NO_NOTE;
        if (f == "|") c->set_kind(ColumnKind::Bar);
        c->duration = cols[i].d;
        c->tie = (unsigned char)cols[i].tie;
        c->ring = (unsigned char)cols[i].ring;
        c->held = (unsigned char)cols[i].held;
        c->hold = cols[i].hold;
    }
    return s;
}

std::string timed_ly(const Song &song, bool diagrams = false) {
    LilyPondOptions o;
    o.last = last_tab_column(song);
    o.diagrams = diagrams;
    std::vector<unsigned char> b = lilypond_image(song, o);
    return std::string(b.begin(), b.end());
}

struct TimedCase {
    const char *what;
    std::vector<Timed> cols;
    int beats;
    const char *measures;
};

// Songs of each rhythm a column may have, and their measures.
std::vector<TimedCase> timed_cases() {
    const Duration q{4, 0, 1, 1}, e{8, 0, 1, 1}, h{2, 0, 1, 1}, dq{4, 1, 1, 1}, ddq{4, 2, 1, 1},
        t8{8, 0, 3, 2}, t4{4, 0, 3, 2}, s16{16, 0, 1, 1}, q5{16, 0, 5, 4};
    return {
        {"dotted values and a rest of its own",
         {{"-----0", dq}, {"", e}, {"-----3", ddq}, {"-----5", s16}},
         4,
         "  <e'\\1>4. r8 <g'\\1>4.. <a'\\1>16 |\n"},
        {"triplets grouped as each group completes",
         {{"-----0", t8}, {"-----1", t8}, {"-----3", t8}, {"-----0", t4}, {"", t8}, {"-----5", h}},
         4,
         "  \\tuplet 3/2 { <e'\\1>8 <f'\\1>8 <g'\\1>8 } \\tuplet 3/2 { <e'\\1>4 r8 } <a'\\1>2 |\n"},
        {"quintuplet sixteenths",
         {{"-----0", q5},
          {"-----1", q5},
          {"-----3", q5},
          {"-----1", q5},
          {"-----0", q5},
          {"-----0", h},
          {"-----0", q}},
         4,
         "  \\tuplet 5/4 { <e'\\1>16 <f'\\1>16 <g'\\1>16 <f'\\1>16 <e'\\1>16 } <e'\\1>2 <e'\\1>4 "
         "|\n"},
        {"a tie of one string of a chord, of all, and let ring",
         {{"3----0", h}, {"3----1", h, 1}, {"----3-", h, 0, 0x10}, {"----3-", h, 0x10}},
         4,
         "  <g,\\6~ e'\\1>2 <g,\\6 f'\\1>2 |\n  <d'\\2>2~ <d'\\2>2 |\n"},
        {"a ringing string of a chord",
         {{"3----0", h, 0, 1}, {"-----0", h, 0, 0x21}},
         4,
         "  <g,\\6\\laissezVibrer e'\\1>2 <e'\\1>2\\laissezVibrer |\n"},
        {"a half note over the bar of 3/4 tied; a pickup",
         {{"-----0", q}, {"|", {}}, {"-----1", q}, {"-----3", q}, {"-----5", h}, {"-----0", h}},
         3,
         "  \\partial 8*2 <e'\\1>4 |\n  <f'\\1>4 <g'\\1>4 <a'\\1>4~ |\n  <a'\\1>4 <e'\\1>2 |\n"},
        {"a measure no time signature writes",
         {{"-----0", t4},
          {"|", {}},
          {"-----1", h},
          {"-----1", h},
          {"|", {}},
          {"-----0", t4},
          {"|", {}},
          {"-----3", e}},
         4,
         "  \\partial 1*1/6 \\tuplet 3/2 { <e'\\1>4 } |\n  <f'\\1>2 <f'\\1>2 |\n"
         "  \\set Timing.measureLength = #(ly:make-moment 1/6) \\tuplet 3/2 { <e'\\1>4 } |\n"
         "  \\time 1/8 <g'\\1>8 |\n"},
    };
}

TEST_F(LilyPondTest, EachColumnIsWrittenInItsOwnDuration) {
    for (const TimedCase &c : timed_cases()) {
        std::string s = timed_ly(timed_song(c.cols, c.beats));
        std::string head = "\\time " + std::to_string(c.beats) + "/4\n";
        size_t from = s.find(head) + head.size(), to = s.find("  \\bar \"|.\"");
        EXPECT_EQ(s.substr(from, to - from), c.measures) << c.what << "\n" << s;
    }
}

// A held bass under a melody in the first measure, one voice in the
// second.
Song two_voice_song() {
    const Duration q{4, 0, 1, 1}, h{2, 0, 1, 1}, w{1, 0, 1, 1};
    return timed_song({{"0----0", q, 0, 0, 1, h},
                       {"-----1", q},
                       {"-----3", q},
                       {"2----0", q, 0, 0, 1, q},
                       {"-----0", w}});
}

// C and D with frets, a D7 on a rest.
Song chord_song() {
    const Duration h{2, 0, 1, 1};
    Song song = timed_song({{"-32010", h}, {"--0232", h}, {"", h}, {"-----0", h}});
    for (int c : {0, 1, 2}) {
        ColumnMarks m;
        m.chord = c == 0 ? "C" : c == 1 ? "D" : "D7";
        song.edit(c)->set_marks(m);
    }
    return song;
}

TEST_F(LilyPondTest, TheSecondVoiceIsAVoiceOfItsOwn) {
    // The held note's own value, rests filling its measure; the first
    // voice's stems up only where the second has notes.
    std::string s = timed_ly(two_voice_song());
    EXPECT_NE(s.find("  << {\n"
                     "  \\voiceOne <e'\\1>4 <f'\\1>4 <g'\\1>4 <e'\\1>4 |\n"
                     "  \\oneVoice <e'\\1>1 |\n"
                     "  } \\\\ {\n"
                     "  <e,\\6>2 r4 <fis,\\6>4 |\n"
                     "  s8*8 |\n"
                     "  } >>\n"),
              std::string::npos)
        << s;
}

TEST_F(LilyPondTest, ChordDiagramsWhenAsked) {
    // The D7 has no frets of its own: a name, no diagram.
    Song song = chord_song();
    EXPECT_EQ(timed_ly(song).find("fret-diagram"), std::string::npos);
    std::string s = timed_ly(song, true);
    EXPECT_NE(s.find("diagramsA = {\n  s2^\\markup \\fret-diagram #\"6-x;5-3;4-2;3-o;2-1;1-o;\" "
                     "s2^\\markup \\fret-diagram #\"6-x;5-x;4-o;3-2;2-3;1-2;\" s8*8\n}\n"),
              std::string::npos)
        << s;
    // Over the staff alone, not the tab.
    EXPECT_NE(s.find("{ \\clef \"treble_8\" << \\diagramsA \\musicA >> }"), std::string::npos) << s;
    EXPECT_NE(s.find("} { \\musicA }"), std::string::npos) << s;
    EXPECT_NE(s.find("\\chordsA"), std::string::npos) << s;
}

TEST_F(LilyPondTest, TimedSongsEngraveWithoutAWarning) {
    if (!have_lilypond()) GTEST_SKIP() << "lilypond is not installed";
    std::vector<std::string> scores = {timed_ly(two_voice_song()), timed_ly(chord_song(), true)};
    for (const TimedCase &c : timed_cases())
        scores.push_back(timed_ly(timed_song(c.cols, c.beats)));
    std::string files;
    for (size_t i = 0; i < scores.size(); i++) {
        write_file("t" + std::to_string(i) + ".ly", scores[i]);
        files += " t" + std::to_string(i) + ".ly";
    }
    std::string log = read_command("lilypond --loglevel=WARN" + files + " 2>&1; echo rc=$?");
    EXPECT_NE(log.find("rc=0"), std::string::npos) << log;
    EXPECT_EQ(count(log, "warning:") + count(log, "error:"), 0) << log;
}

TEST_F(LilyPondTest, TitleArtistTuningCapoAndPaper) {
    TAB[0][0] = 0;
    SongSettings &set = edited_song().settings;
    std::string plain = ly();
    EXPECT_EQ(plain.find("title ="), std::string::npos);
    EXPECT_EQ(plain.find("meter ="), std::string::npos) << "standard tuning, no capo";
    EXPECT_NE(plain.find("\\stringTuning <e, a, d g b e'>"), std::string::npos);
    EXPECT_NE(plain.find("#(set-default-paper-size \"a4\")"), std::string::npos);

    // The tab staff is strung with the capo: its frets count from it, as
    // the song's do, and the staff shows what sounds.
    edited_song().track().tuning[0] = 38;
    edited_song().track().capo = 2;
    set.title = "Say \"hi\" \\ \x1b[2J there";
    set.artist = "\xc3\x84rtist \xff\xed\xa0\x80"; // a stray byte, a surrogate
    std::string s = ly(nullptr, PaperSize::LETTER);
    EXPECT_NE(s.find("  title = \"Say \\\"hi\\\" \\\\  [2J there\"\n"), std::string::npos) << s;
    EXPECT_NE(s.find("  composer = \"\xc3\x84rtist ????\"\n"), std::string::npos) << s;
    EXPECT_NE(s.find("  meter = \"Drop D: D A D G B E, capo 2\"\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\\stringTuning <e, b, e a cis' fis'>"), std::string::npos) << s;
    EXPECT_NE(s.find("<e,\\6>"), std::string::npos) << "open low D under capo 2 sounds E";
    EXPECT_NE(s.find("#(set-default-paper-size \"letter\")"), std::string::npos);
    edited_song().track().tuning[0] = 40;
    EXPECT_NE(ly().find("  meter = \"Capo 2\"\n"), std::string::npos);
}

TEST_F(LilyPondTest, LyricSyllablesGoUnderTheirNotes) {
    TAB[0][5] = 0;
    TAB[1][5] = 1;
    TAB[2][5] = 3; // held through columns 3 and 4
    TAB[5][5] = 5;
    Lyric.put(0, "lo- ve a \"b\"");              // "a" and "b" over one note
    Lyric.put(fret_text_index(5) - 1, "a\xa4o"); // the page's code page
    std::string s = ly();
    EXPECT_NE(
        s.find("wordsA = \\lyricmode {\n \"lo\"8 -- \"ve\"8 \"a \\\"b\\\"\"4. \"a\xc3\xb1o\"8\n}"),
        std::string::npos)
        << s;
    EXPECT_NE(s.find("\\new Lyrics \\wordsA"), std::string::npos);
    // A song without a lyric has no lyric staff.
    Lyric.put(0, std::string(TEXT_CHARS, ' '));
    EXPECT_EQ(ly().find("Lyrics"), std::string::npos);
}

TEST_F(LilyPondTest, SeventhLineSymbolsBecomeMarks) {
    struct Case {
        const char *word; // over the first of two notes (a chord, then one note)
        std::vector<const char *> written;
        int unwritten;
    } cases[] = {
        {"h", {"<a\\4 d'\\3>8( ", "<e'\\3>8)^\"H\""}, 0},
        {"p", {"<a\\4 d'\\3>8( ", "<e'\\3>8)^\"P\""}, 0},
        {"/", {"<a\\4 d'\\3>8\\glissando <e'\\3>"}, 0},
        {"b", {"\\bendAfter #+4 ^\"full\""}, 0},
        {"b1/2", {"\\bendAfter #+2 ^\"1/2\""}, 0},
        {"r", {"\\bendAfter #-4 ^\"rel.\""}, 0},
        {"<>", {"<a\\harmonic\\4 d'\\harmonic\\3>"}, 0},
        {"ah", {"^\"A.H.\""}, 0},
        {"~", {"\\prall"}, 0},
        {"tr", {"\\trill"}, 0},
        {"pm", {"^\"P.M.\""}, 0},
        {"lr", {"^\"let ring\"\\laissezVibrer"}, 0},
        {"()", {"<\\parenthesize a\\4 \\parenthesize d'\\3>"}, 0},
        {"x", {"<\\deadNote a\\4 \\deadNote d'\\3>"}, 0},
        {"pm~", {"^\"P.M.\"", "\\prall"}, 0},
        {"zz", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        _7th.put(0, std::string(TEXT_CHARS, ' '));
        TAB[0][2] = 7;
        TAB[0][3] = 7;
        TAB[1][3] = 9;
        _7th.put(fret_text_index(0), c.word);
        int unwritten = -1;
        std::string s = ly(&unwritten);
        for (const char *w : c.written) EXPECT_NE(s.find(w), std::string::npos) << s;
        EXPECT_EQ(unwritten, c.unwritten);
    }
    // Over the second note a hammer-on comes from the first; with a rest
    // between, or no note on either side, it has nowhere to go.
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    _7th[fret_text_index(1)] = 'h';
    EXPECT_NE(ly().find("<e'\\3>8)^\"H\""), std::string::npos);
    Init_TAB();
    TAB[0][3] = 7;
    for (auto v : TAB[1]) v = BAR_MARK; // ends the note: column 2 is a rest
    TAB[3][3] = 9;
    int unwritten = -1;
    _7th.put(0, std::string(TEXT_CHARS, ' '));
    _7th[fret_text_index(3)] = 'h';
    EXPECT_EQ(count(ly(&unwritten), "H\""), 0);
    EXPECT_EQ(unwritten, 1);
}

// A song of a lead, a five-string bass in drop tuning and drums.
Song band_song() {
    Song song;
    song.edit(0)->tab[5] = 0;
    song.track().name = "Lead";
    Track bass;
    bass.name = "Bass \"line\"";
    bass.tuning = Tuning{{23, 26, 33, 38, 43}, 5};
    bass.edit(0)->tab[0] = 3;
    bass.edit(1)->tab[4] = 2;
    song.add_track(bass);
    Track drums;
    drums.name = "Drums";
    drums.percussion = true;
    drums.edit(0)->tab[0] = 36;
    drums.edit(0)->tab[1] = 42;
    drums.edit(0)->tab[2] = 42;
    drums.edit(1)->tab[1] = 38;
    drums.edit(1)->tab[2] = 20; // no LilyPond drum: left out
    drums.edit(2)->tab[2] = 20;
    song.add_track(drums);
    song.take_touched();
    return song;
}

TEST_F(LilyPondTest, EachTrackHasItsStavesAndAnEmptySongAMeasureOfRest) {
    Song song = band_song();
    LilyPondOptions o;
    o.last = 2;
    o.tracks = {0, 1, 2};
    std::vector<unsigned char> bytes = lilypond_image(song, o);
    std::string s(bytes.begin(), bytes.end());
    EXPECT_EQ(count(s, "\\new StaffGroup"), 2);
    EXPECT_NE(s.find("instrumentName = \"Lead\" } { \\clef \"treble_8\" \\musicA }"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("instrumentName = \"Bass \\\"line\\\"\" } { \\clef \"bass_8\" \\musicB }"),
              std::string::npos);
    // Each tab staff has the track's own strings.
    EXPECT_NE(s.find("\\stringTuning <b,,, d,, a,, d, g,> } { \\musicB }"), std::string::npos);
    EXPECT_NE(s.find("\\stringTuning <e, a, d g b e'> } { \\musicA }"), std::string::npos);
    // Drums: a drum staff of struck drums, each once; the tracks share
    // their steps, so each has the three columns.
    EXPECT_NE(s.find("\\new DrumStaff \\with { instrumentName = \"Drums\" } { \\musicC }"),
              std::string::npos);
    EXPECT_NE(s.find("musicC = \\drummode {\n  \\tempo 4 = 120\n  \\time 4/4\n"
                     "  \\partial 8*3 <bassdrum closedhihat>8 <acousticsnare>8 r8 |\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("\\partial 8*3 <e'\\1>4. |"), std::string::npos) << s;
    EXPECT_EQ(s.find("meter"), std::string::npos) << "a tuning line is of one track";
    // The active track alone, unnamed, by default; one chosen, its tuning.
    o.tracks.clear();
    song.set_active(1);
    bytes = lilypond_image(song, o);
    s.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(s.find("instrumentName"), std::string::npos);
    EXPECT_NE(s.find("meter = \"Tuning: B0 D1 A1 D2 G2\""), std::string::npos) << s;
    // --track all writes every track, --track N that one.
    write_file("band.fret", fret_text(band_song(), false));
    ASSERT_EQ(fretpad("--export band.fret all.ly --track all").status, 0);
    EXPECT_EQ(count(read_file("all.ly"), "\\new StaffGroup"), 2);
    EXPECT_EQ(count(read_file("all.ly"), "\\new DrumStaff"), 1);
    ASSERT_EQ(fretpad("--export band.fret two.ly --track 2").status, 0);
    EXPECT_NE(read_file("two.ly").find("\\clef \"bass_8\" \\musicA"), std::string::npos);
    // A song with nothing in it is one measure's rest.
    Song empty;
    bytes = lilypond_image(empty, LilyPondOptions{});
    s.assign(bytes.begin(), bytes.end());
    EXPECT_NE(s.find("\\time 4/4\n r1  \\bar"), std::string::npos) << s;
}

TEST_F(LilyPondTest, ChordNamesSpelledInChordMode) {
    const std::pair<const char *, const char *> cases[] = {
        {"A", "a"},
        {"Am7", "a:m7"},
        {"G/B", "g/b"},
        {"F#m7b5", "fis:m7.5-"},
        {"Bb7#9", "bes:7.9+"},
        {"Ebmaj7", "ees:maj7"},
        {"Csus4", "c:sus4"},
        {"D7sus4/A", "d:7sus4/a"},
        {"Fdim7", "f:dim7"},
        {"C5", "c:1.5"},
        {"Cadd9", "c:5.9"},
        {"E+", "e:aug"},
        {"N.C.", ""},
        {"am", ""},
        {"C/H", ""},
        {"Cm7/", ""},
        {"Cxyz", ""},
        {"", ""},
    };
    for (const auto &[name, chord] : cases) EXPECT_EQ(lilypond_chord(name), chord) << name;
}

TEST_F(LilyPondTest, StructureIsEngravedAsWritten) {
    Song song = structured_song();
    LilyPondOptions o;
    o.last = 8;
    std::vector<unsigned char> bytes = lilypond_image(song, o);
    std::string s(bytes.begin(), bytes.end());
    // Bar lines and endings by repeat commands; the tempo change and the
    // sections (in the top staff alone); chord names over the track.
    EXPECT_NE(
        s.find(
            "musicA = {\n  \\tempo 4 = 120\n  \\time 4/4\n"
            "  \\set Score.repeatCommands = #'(start-repeat) \\partial 8*2 <e,\\6>8 <f,\\6>8 |\n"
            "  \\set Score.repeatCommands = #'((volta \"1.\")) \\time 1/8 <g,\\6>8 |\n"
            "  \\set Score.repeatCommands = #'((volta #f) end-repeat (volta \"2.\")) <a,\\6>8 |\n"
            "  \\set Score.repeatCommands = #'((volta #f)) \\tempo 4 = 140 <b,\\6>8 |\n"
            "  \\bar \"|.\"\n}\n"),
        std::string::npos)
        << s;
    EXPECT_NE(s.find("structure = {\n  \\mark \\markup \\box \"Verse\" s8*2 s8*1 s8*1 "
                     "\\mark \\markup \\box \"Chorus\" s8*1\n}\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("{ \\clef \"treble_8\" << \\structure \\musicA >> }"), std::string::npos);
    EXPECT_NE(s.find("chordsA = \\chordmode {\n  a8:m s8*3 g8/b\n}\n"), std::string::npos) << s;
    EXPECT_NE(s.find("    \\new ChordNames \\chordsA\n    \\new StaffGroup"), std::string::npos);
    // A song without marks has none of it.
    Song plain;
    plain.edit(0)->tab[0] = 1;
    bytes = lilypond_image(plain, o);
    s.assign(bytes.begin(), bytes.end());
    for (const char *none : {"repeatCommands", "structure", "ChordNames", "chords"})
        EXPECT_EQ(s.find(none), std::string::npos) << none;
}

// A song with a bit of everything the score writes, for lilypond itself.
void everything_song() {
    SongSettings &set = edited_song().settings;
    set.title = "Engraved \"Song\"";
    set.artist = "Some Artist";
    edited_song().track().tuning[0] = 38;
    edited_song().track().capo = 1;
    const char *marks[] = {"h", "p",  "/",  "b",  "b1/2", "r", "<>", "ah",
                           "~", "tr", "pm", "lr", "()",   "x", "pb", "ub"};
    int c = 0;
    for (const char *m : marks) {
        TAB[c][1] = 2;
        TAB[c][3] = 4;
        TAB[c + 1][3] = 5;
        _7th.put(fret_text_index(c), m);
        c += 3; // a note, a note held two steps
    }
    for (auto v : TAB[c]) v = BAR_MARK;
    TAB[c + 3][5] = 12; // a rest, then a note tied over a cut
    c += 14;
    for (auto v : TAB[c]) v = BAR_MARK;
    Lyric.put(fret_text_index(0), "Hel- lo wor- ld");
    Lyric.put(fret_text_index(9), "\x81"
                                  "ber  alles");
}

TEST_F(LilyPondTest, LilyPondEngravesTheScoreWithoutAWarning) {
    if (!have_lilypond()) GTEST_SKIP() << "lilypond is not installed";
    everything_song();
    std::string s = ly();
    std::vector<unsigned char> pdf;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(lilypond_pdf(std::vector<unsigned char>(s.begin(), s.end()), pdf, error, &warnings))
        << error << "\n"
        << s;
    EXPECT_EQ(pdf.size() > 4 ? std::string(pdf.begin(), pdf.begin() + 4) : "", "%PDF");
    EXPECT_TRUE(warnings.empty()) << warnings[0] << "\n" << s;
    if (!have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    write_file(dir.file("s.pdf"), std::string(pdf.begin(), pdf.end()));
    std::string text = read_command("pdftotext " + shell_quote(dir.file("s.pdf")) + " -");
    for (const char *t : {"Engraved \"Song\"", "Some Artist", "Drop D: D A D G B E, capo 1", "Hel",
                          "\xc3\xbc"
                          "ber",
                          "alles", "P.M.", "let ring"})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
    // A broken score is refused with LilyPond's error, and no PDF.
    std::string bad = "\\version \"2.24.0\"\n{ c4 \\nosuchthing }\n";
    EXPECT_FALSE(lilypond_pdf(std::vector<unsigned char>(bad.begin(), bad.end()), pdf, error));
    EXPECT_TRUE(pdf.empty());
    EXPECT_NE(error.find("score.ly:2"), std::string::npos) << error;
}

// Measures of quarters on a seven-string guitar, a bass and drums: a
// repeat played three times with endings "1.,3." and "2.", sections, a
// tempo and time change, segno, To Coda, Fine, D.S. al Coda and the coda,
// chord names (one LilyPond cannot spell).
Song form_song() {
    Song song;
    song.settings.title = "Form";
    song.settings.grid = 4;
    song.track().name = "Guitar";
    song.track().tuning = standard_tuning(7);
    Track bass, drums;
    bass.name = "Bass";
    bass.tuning = standard_tuning(4);
    drums.name = "Drums";
    drums.percussion = true;
    // Measures of four, then of three, each followed by a bar.
    const int lengths[] = {4, 4, 4, 3, 3, 3};
    std::vector<int> bars;
    int c = 0;
    for (int m = 0; m < 6; m++) {
        for (int k = 0; k < lengths[m]; k++, c++) {
            song.edit(c)->set_fret(k % 7, (short)(m + k));
            bass.edit(c)->tab[k % 4] = (short)m;
            drums.edit(c)->tab[0] = k % 2 ? 38 : 36;
            drums.edit(c)->tab[1] = 42;
        }
        bars.push_back(c);
        for (Track *t : {&song.track(), &bass, &drums}) {
            for (int s = 0; s < 6; s++) t->edit(c)->tab[s] = BAR_MARK;
            t->edit(c)->set_kind(ColumnKind::Bar);
        }
        for (int s = 6; s < 7; s++) song.edit(c)->set_fret(s, BAR_MARK);
        c++;
    }
    auto mark = [&](int col, auto set) {
        ColumnMarks m = song.at(col).marks();
        set(m);
        song.edit(col)->set_marks(m);
    };
    mark(0, [](ColumnMarks &m) {
        m.repeat_open = true;
        m.section = "Verse";
        m.chord = "Am7";
    });
    mark(2, [](ColumnMarks &m) { m.chord = "G/B"; });
    mark(bars[0], [](ColumnMarks &m) { m.endings = 0b101; });
    mark(bars[0] + 1, [](ColumnMarks &m) { m.chord = "F#m7b5"; });
    mark(bars[1], [](ColumnMarks &m) {
        m.repeat_close = 3;
        m.endings = 0b10;
    });
    mark(bars[1] + 1, [](ColumnMarks &m) { m.chord = "Xyz?"; });
    mark(bars[2], [](ColumnMarks &m) {
        m.section = "Chorus";
        m.tempo = 90;
        m.beats = 3;
        m.beat_type = 4;
        m.segno = true;
    });
    mark(bars[2] + 1, [](ColumnMarks &m) { m.chord = "Csus4"; });
    mark(bars[3], [](ColumnMarks &m) { m.to_coda = true; });
    mark(bars[4], [](ColumnMarks &m) {
        m.fine = true;
        m.jump = Jump::DAL_SEGNO_AL_CODA;
        m.coda = true;
    });
    song.add_track(bass);
    song.add_track(drums);
    song.take_touched();
    return song;
}

TEST_F(LilyPondTest, StructureChordsAndTracksEngraveWithoutAWarning) {
    if (!have_lilypond()) GTEST_SKIP() << "lilypond is not installed";
    Song song = form_song();
    LilyPondOptions o;
    o.last = last_tracks_column(song, all_tracks(song));
    o.tracks = all_tracks(song);
    std::vector<unsigned char> ly = lilypond_image(song, o), pdf;
    std::string s(ly.begin(), ly.end()), error;
    EXPECT_NE(s.find("(volta \"1.,3.\")"), std::string::npos) << s;
    EXPECT_NE(s.find("\\textEndMark \"To Coda\""), std::string::npos);
    EXPECT_NE(s.find("\\clef \"bass_8\" \\musicB"), std::string::npos) << "a bass in its clef";
    EXPECT_NE(s.find("\\textEndMark \"\xc3\x97"
                     "3\""),
              std::string::npos);
    std::vector<std::string> warnings;
    ASSERT_TRUE(lilypond_pdf(ly, pdf, error, &warnings)) << error << "\n" << s;
    EXPECT_TRUE(warnings.empty()) << warnings[0] << "\n" << s;
    if (!have_program("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
    write_file(dir.file("form.pdf"), std::string(pdf.begin(), pdf.end()));
    std::string text = read_command("pdftotext " + shell_quote(dir.file("form.pdf")) + " -");
    for (const char *t :
         {"Verse", "Chorus", "Fine D.S. al Coda", "Xyz?", "Guitar", "Bass", "Drums"})
        EXPECT_NE(text.find(t), std::string::npos) << t << " in\n" << text;
}

TEST_F(LilyPondTest, ALongSongBreaksIntoSystemsAndPages) {
    if (!have_lilypond() || !have_program("pdfinfo")) GTEST_SKIP() << "no lilypond or pdfinfo";
    for (int c = 0; c < 1600; c++) {
        if (c % 9 == 8) {
            for (auto v : TAB[c]) v = BAR_MARK;
            continue;
        }
        TAB[c][c % 6] = (short)(c % 13);
    }
    std::string s = ly();
    std::vector<unsigned char> pdf;
    std::string error;
    ASSERT_TRUE(lilypond_pdf(std::vector<unsigned char>(s.begin(), s.end()), pdf, error)) << error;
    write_file(dir.file("long.pdf"), std::string(pdf.begin(), pdf.end()));
    std::string info = read_command("pdfinfo " + shell_quote(dir.file("long.pdf")));
    size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_GE(atoi(info.c_str() + at + 6), 3) << info;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

// --export to .ly and .pdf, their options, and the printout in UTF-8.
TEST_F(LilyPondTest, ExportWritesTheScoreAndItsPdf) {
    write_file("in.txt", "e|-3--5-|\nB|-0----|\nG|-0----|\nD|-0----|\nA|-2----|\nE|-3----|\n"
                         "  la  la\n");
    Exit r = fretpad("--export in.txt out.ly --paper letter");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string s = read_file("out.ly");
    EXPECT_EQ(s.substr(0, 18), "\\version \"2.24.0\"\n");
    EXPECT_NE(s.find("\"letter\""), std::string::npos);
    EXPECT_EQ(count(s, "\"la\"8"), 2) << s;

    struct Bad {
        const char *args, *says;
    } bad[] = {
        {"--export in.txt out.ly --paper a5", "--paper needs a4 or letter"},
        {"--export in.txt out.mid --utf8", "--utf8 is for a .pnt printout"},
        {"in.txt --paper a4", "--paper and --utf8 go with --export"},
        {"--export in.txt out.mid --diagrams",
         "--diagrams is for a .musicxml score, or a .ly or .pdf"},
        {"in.txt --diagrams", "--diagrams goes with --export"},
    };
    for (const Bad &b : bad) {
        r = fretpad(b.args);
        EXPECT_EQ(r.status, 2) << b.args;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(file_exists("out.mid"));
    // --diagrams: a fret diagram over each chord name.
    write_file("chords.fret", fret_text(chord_song(), false));
    ASSERT_EQ(fretpad("--export chords.fret plain.ly").status, 0);
    ASSERT_EQ(fretpad("--export chords.fret frets.ly --diagrams").status, 0);
    EXPECT_EQ(count(read_file("plain.ly"), "\\fret-diagram"), 0);
    EXPECT_EQ(count(read_file("frets.ly"), "\\fret-diagram"), 2) << read_file("frets.ly");

    // Without lilypond on the PATH: said, its own status, nothing written.
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", dir.path().c_str(), 1);
    r = fretpad("--export in.txt none.pdf");
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("LilyPond is not installed (apt-get install lilypond)"), std::string::npos)
        << r.err;
    EXPECT_FALSE(file_exists("none.pdf"));

    if (!have_lilypond()) GTEST_SKIP() << "lilypond is not installed";
    r = fretpad("--export in.txt out.pdf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file("out.pdf").substr(0, 4), "%PDF");
    // No file of LilyPond's is left in the working folder.
    std::string left = read_command("ls");
    EXPECT_EQ(left.find("score"), std::string::npos) << left;
    EXPECT_EQ(left.find(".log"), std::string::npos) << left;
}

TEST_F(LilyPondTest, TheUtf8PrintoutIsTheSheetInUtf8WithLf) {
    TAB[0][5] = 3;
    for (auto v : TAB[1]) v = BAR_MARK;
    TAB[2][5] = 5;
    Lyric.put(fret_text_index(0), "a\xa4o");
    LEGEND1 sets[5] = {};
    sets[3].aid[0] = 'y';
    std::vector<unsigned char> dos = printout_image(edited_song(), sets, legend);
    std::vector<unsigned char> utf8 = printout_utf8(dos);
    std::string u(utf8.begin(), utf8.end()), d(dos.begin(), dos.end());
    EXPECT_EQ(u.find('\r'), std::string::npos);
    EXPECT_EQ(count(u, "\n"), count(d, "\r\n"));
    EXPECT_EQ(u.substr(0, 1), " ") << "the 7th line's row";
    for (const char *box : {"\xe2\x94\x8c", "\xe2\x94\x80", "\xe2\x94\x82", "\xe2\x94\x94",
                            "\xe2\x94\xac", "a\xc3\xb1o"})
        EXPECT_NE(u.find(box), std::string::npos) << box;
    // From the command line with --utf8, and without it the sheet as File/print writes it.
    write_file("in.txt", "e|-3-|\nB|---|\nG|---|\nD|---|\nA|---|\nE|---|\n");
    ASSERT_EQ(fretpad("--export in.txt u.pnt --utf8").status, 0);
    ASSERT_EQ(fretpad("--export in.txt d.pnt").status, 0);
    std::string cp437 = read_file("d.pnt");
    std::vector<unsigned char> want =
        printout_utf8(std::vector<unsigned char>(cp437.begin(), cp437.end()));
    EXPECT_EQ(read_file("u.pnt"), std::string(want.begin(), want.end()));
    EXPECT_NE(cp437.find("\r\n"), std::string::npos);
    EXPECT_NE(cp437.find('\xda'), std::string::npos);
}

// Every shared test file the program opens, as a sample of each folder:
// its score engraves without an error or a warning. (bench/measure_lilypond.py
// engraves them all.)
TEST_F(LilyPondTest, SharedFilesEngraveWithoutAWarning) {
    if (!have_lilypond()) GTEST_SKIP() << "lilypond is not installed";
    std::vector<std::string> inputs;
    for (auto [folder, every] :
         {std::pair<const char *, int>{"gp", 8}, {"scores", 8}, {"webtabs", 80}}) {
        std::string path = shared_material(folder);
        if (path.empty()) GTEST_SKIP() << "no shared " << folder;
        std::vector<std::string> names;
        DIR *d = opendir(path.c_str());
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n[0] != '.' && n != "README.md" && n != "LICENSE") names.push_back(n);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        for (size_t i = 0; i < names.size(); i += (size_t)every)
            inputs.push_back(path + "/" + names[i]);
    }
    std::string files;
    int written = 0;
    for (size_t i = 0; i < inputs.size(); i++) {
        std::string out = "s" + std::to_string(i) + ".ly";
        Exit r = fretpad("--export " + shell_quote(inputs[i]) + " " + out);
        if (r.status != 0) continue; // not a file the program opens
        written++;
        files += " " + out;
    }
    EXPECT_GE(written, 15);
    // One run for all: LilyPond's start-up is most of its time.
    std::string log = read_command("lilypond --loglevel=WARN" + files + " 2>&1; echo rc=$?");
    EXPECT_NE(log.find("rc=0"), std::string::npos) << log;
    EXPECT_EQ(count(log, "warning:") + count(log, "error:"), 0) << log;
}

} // namespace
