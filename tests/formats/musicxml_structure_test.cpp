// The song's structure in MusicXML: repeats, endings, sections, signs,
// jumps, tempo and time changes and chord names written where notation
// programs look for them, read back by fretpad's own reader into the same
// marks, and read by alphaTab and MuseScore 3 with the same repeats.
#include "support/harness.h"
#include "support/python.h"
#include "support/tmux.h"

#include "formats/fret.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/musicxml_read.h"
#include "formats/notes.h"
#include "formats/score_song.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Measures of eight eighths (a 3/4 one of six), each with notes on its
// first and fourth columns and a bar after it:
//   |: M0 Verse Am7 |1. M1 G/B :| |2. M2 F#m7b5 || Chorus, 140, 3/4 M3 Bb
//   | 4/4 |: M4 :|x3
// played M0 M1 M0 M2 M3 M4 M4 M4.
struct Measures {
    Song song;
    std::vector<int> bars; // the bar column after each measure
    explicit Measures(const std::vector<int> &lengths) {
        int c = 0;
        for (size_t m = 0; m < lengths.size(); m++) {
            song.edit(c)->tab[0] = (short)(m + 1);
            song.edit(c + 3)->tab[1] = (short)(m + 2);
            c += lengths[m];
            for (short &v : song.edit(c)->tab) v = BAR_MARK;
            song.edit(c)->set_kind(ColumnKind::Bar);
            bars.push_back(c++);
        }
    }
    // The first column of measure m.
    int start(size_t m) const { return m == 0 ? 0 : bars[m - 1] + 1; }
    // Marks on the bar before measure m (the first column for the first).
    ColumnMarks &before(size_t m) { return at(m == 0 ? 0 : bars[m - 1]); }
    ColumnMarks &at(int col) {
        marks_.push_back({col, ColumnMarks{}});
        return marks_.back().second;
    }
    Song done() {
        for (auto &[col, m] : marks_) {
            ColumnMarks merged = song.at(col).marks();
            if (m.repeat_open) merged.repeat_open = true;
            if (m.repeat_close) merged.repeat_close = m.repeat_close;
            merged.endings |= m.endings;
            if (!m.section.empty()) merged.section = m.section;
            if (m.tempo) merged.tempo = m.tempo;
            if (m.beats) {
                merged.beats = m.beats;
                merged.beat_type = m.beat_type;
            }
            merged.segno = merged.segno || m.segno;
            merged.coda = merged.coda || m.coda;
            merged.fine = merged.fine || m.fine;
            merged.to_coda = merged.to_coda || m.to_coda;
            if (m.jump != Jump::NONE) merged.jump = m.jump;
            if (!m.chord.empty()) merged.chord = m.chord;
            song.edit(col)->set_marks(merged);
        }
        marks_.clear();
        song.take_touched();
        return song;
    }
    std::vector<std::pair<int, ColumnMarks>> marks_;
};

Song chorded_song() {
    Measures s({8, 8, 8, 6, 8});
    ColumnMarks &verse = s.before(0);
    verse.repeat_open = true;
    verse.section = "Verse";
    s.at(s.start(0)).chord = "Am7";
    s.before(1).endings = 1;
    s.at(s.start(1)).chord = "G/B";
    ColumnMarks &close = s.before(2);
    close.repeat_close = 2;
    close.endings = 2;
    s.at(s.start(2)).chord = "F#m7b5";
    ColumnMarks &chorus = s.before(3);
    chorus.section = "Chorus";
    chorus.tempo = 140;
    chorus.beats = 3;
    chorus.beat_type = 4;
    s.at(s.start(3)).chord = "Bb";
    ColumnMarks &back = s.before(4);
    back.beats = 4;
    back.beat_type = 4;
    back.repeat_open = true;
    s.at(s.bars[4]).repeat_close = 3;
    return s.done();
}

std::string xml_of(const Song &song, bool diagrams = false) {
    std::vector<unsigned char> b =
        musicxml_image(song, nullptr, 0, 0, song.used() - 1, nullptr, {}, diagrams);
    return std::string(b.begin(), b.end());
}

// The text of measure `n` (from 1) of the first part.
std::string measure_text(const std::string &xml, int n) {
    std::string head = "<measure number=\"" + std::to_string(n) + "\">";
    size_t a = xml.find(head);
    if (a == std::string::npos) return "";
    return xml.substr(a, xml.find("</measure>", a) - a);
}

// Whether `parts` come in `text` in this order.
::testing::AssertionResult in_order(const std::string &text,
                                    const std::vector<std::string> &parts) {
    size_t at = 0;
    for (const std::string &p : parts) {
        size_t f = text.find(p, at);
        if (f == std::string::npos)
            return ::testing::AssertionFailure() << "no \"" << p << "\" in order in\n" << text;
        at = f + p.size();
    }
    return ::testing::AssertionSuccess();
}

ScoreRead read_back(const std::string &xml) {
    return read_musicxml((const unsigned char *)xml.data(), xml.size());
}

// The marks of every column of a song, by column.
std::vector<std::pair<int, ColumnMarks>> marks_of(const Song &song) {
    std::vector<std::pair<int, ColumnMarks>> out;
    for (int c = 0; c < song.used(); c++)
        if (song.at(c).mark) out.push_back({c, song.at(c).marks()});
    return out;
}

std::string describe(const std::vector<std::pair<int, ColumnMarks>> &marks) {
    std::ostringstream o;
    for (const auto &[c, m] : marks)
        o << c << ":" << (m.repeat_open ? " open" : "") << " close " << m.repeat_close
          << " endings " << m.endings << " section '" << m.section << "' tempo " << m.tempo
          << " time " << m.beats << "/" << m.beat_type << (m.segno ? " segno" : "")
          << (m.coda ? " coda" : "") << (m.fine ? " fine" : "") << (m.to_coda ? " tocoda" : "")
          << " jump " << (int)m.jump << " chord '" << m.chord << "'\n";
    return o.str();
}

// Each measure's bar lines, directions and harmony in the order MusicXML
// and MuseScore want them: the left bar line first, attributes, the
// directions that start the measure, each harmony just before its note,
// the right bar line last.
TEST(MusicXmlStructure, BarLinesDirectionsAndHarmoniesStandInMusicXmlOrder) {
    std::string xml = xml_of(chorded_song());
    struct Case {
        int measure;
        std::vector<std::string> parts;
    } cases[] = {
        {1,
         {"<barline location=\"left\">", "<bar-style>heavy-light</bar-style>",
          "<repeat direction=\"forward\"/>", "</barline>", "<attributes>",
          "<time><beats>4</beats><beat-type>4</beat-type></time>", "</attributes>",
          "<per-minute>120</per-minute>", "<rehearsal>Verse</rehearsal>", "<harmony>",
          "<root-step>A</root-step>", "<kind text=\"m7\">minor-seventh</kind>", "</harmony>",
          "<note>"}},
        {2,
         {"<barline location=\"left\">", "<ending number=\"1\" type=\"start\">1.</ending>",
          "</barline>", "<harmony>", "<root-step>G</root-step>", "<kind text=\"\">major</kind>",
          "<bass><bass-step>B</bass-step></bass>", "</harmony>", "<note>",
          "<barline location=\"right\">", "<bar-style>light-heavy</bar-style>",
          "<ending number=\"1\" type=\"stop\"/>", "<repeat direction=\"backward\"/>",
          "</barline>"}},
        {3,
         {"<ending number=\"2\" type=\"start\">2.</ending>", "<root-step>F</root-step>",
          "<root-alter>1</root-alter>", "<kind text=\"m7b5\">half-diminished</kind>", "<note>",
          "<barline location=\"right\">", "<bar-style>light-light</bar-style>",
          "<ending number=\"2\" type=\"discontinue\"/>", "</barline>"}},
        {4,
         {"<time><beats>3</beats><beat-type>4</beat-type></time>", "<per-minute>140</per-minute>",
          "<sound tempo=\"140\"/>", "<rehearsal>Chorus</rehearsal>", "<root-step>B</root-step>",
          "<root-alter>-1</root-alter>", "<kind text=\"\">major</kind>", "<note>"}},
        {5,
         {"<barline location=\"left\">", "<repeat direction=\"forward\"/>", "<attributes>",
          "<time><beats>4</beats><beat-type>4</beat-type></time>", "<note>",
          "<repeat direction=\"backward\" times=\"3\"/>"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.measure);
        EXPECT_TRUE(in_order(measure_text(xml, c.measure), c.parts));
    }
    // Nothing the song does not mark: one harmony a chord name, no second
    // tempo in the first measure, no bar line where none is marked.
    EXPECT_EQ(measure_text(xml, 6), "");
    auto count = [&](const std::string &what) {
        int n = 0;
        for (size_t at = 0; (at = xml.find(what, at)) != std::string::npos; at++) n++;
        return n;
    };
    EXPECT_EQ(count("<harmony"), 4);
    EXPECT_EQ(count("<metronome>"), 2);
    EXPECT_EQ(count("<barline"), 7);
    EXPECT_EQ(count("<frame>"), 0);
}

// fretpad reads its own export back with every mark on the column it
// came from.
TEST(MusicXmlStructure, TheExportReadsBackIntoTheSameMarks) {
    Song song = chorded_song();
    ScoreRead r = read_back(xml_of(song));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.score.bars.size(), 5u);
    const ScoreBar &chorus = r.score.bars[3];
    EXPECT_EQ(chorus.section, "Chorus");
    EXPECT_EQ(chorus.tempo, 140);
    EXPECT_EQ(chorus.beats, 3);
    EXPECT_EQ(r.score.bars[4].repeat_close, 3);
    ScoreImport back = score_song(r, nullptr);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(describe(marks_of(back.song)), describe(marks_of(song)));
    EXPECT_EQ(played_columns(back.song, 0, back.song.used() - 1),
              played_columns(song, 0, song.used() - 1));
}

} // namespace

namespace {

// One measure with a chord name over its first note.
Song one_chord(const std::string &name) {
    Measures s({8});
    s.at(0).chord = name;
    return s.done();
}

// Chord names as <harmony>: the root and its alter, the kind with the
// suffix as typed, a bass only where a note name alone follows the last
// slash; and each read back by fretpad as it was typed.
TEST(MusicXmlStructure, ChordNamesBecomeHarmoniesAndReadBackAsTyped) {
    struct Case {
        const char *name;
        std::vector<std::string> parts;
        const char *read = nullptr; // nullptr: the name itself
    } cases[] = {
        {"Am7", {"<root-step>A</root-step></root>", "<kind text=\"m7\">minor-seventh</kind>"}},
        {"G/B",
         {"<root-step>G</root-step>", "<kind text=\"\">major</kind>",
          "<bass><bass-step>B</bass-step></bass>"}},
        {"F#m7b5",
         {"<root-step>F</root-step><root-alter>1</root-alter>",
          "<kind text=\"m7b5\">half-diminished</kind>"}},
        {"Bb", {"<root-step>B</root-step><root-alter>-1</root-alter>", ">major</kind>"}},
        {"C6/9", {"<kind text=\"6/9\">major-sixth</kind>"}},
        {"Ebm(maj7)/Gb",
         {"<root-alter>-1</root-alter>", "<kind text=\"m(maj7)\">major-minor</kind>",
          "<bass><bass-step>G</bass-step><bass-alter>-1</bass-alter></bass>"}},
        {"D7sus4", {"<kind text=\"7sus4\">dominant</kind>"}},
        {"Cmaj9#11", {"<kind text=\"maj9#11\">major-ninth</kind>"}},
        {"N.C.", {"<root-step text=\"\">C</root-step>", "<kind text=\"N.C.\">none</kind>"}},
        {"A<&>\"", {"<kind text=\"&lt;&amp;&gt;&quot;\">major</kind>"}},
        // Signs for sharp and flat are written as alters, and read back as
        // letters.
        {"E\xe2\x99\xad"
         "7",
         {"<root-step>E</root-step><root-alter>-1</root-alter>",
          "<kind text=\"7\">dominant</kind>"},
         "Eb7"},
        // Bytes that are no UTF-8 would make the file unreadable.
        {"C\xff", {"<kind text=\"?\">major</kind>"}, "C?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string xml = xml_of(one_chord(c.name));
        size_t a = xml.find("<harmony>"), b = xml.find("</harmony>");
        ASSERT_NE(a, std::string::npos);
        EXPECT_TRUE(in_order(xml.substr(a, b - a), c.parts));
        EXPECT_LT(b, xml.find("<note>")) << "a harmony comes before its note";
        ScoreRead r = read_back(xml);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.score.tracks[0].bars[0].voices[0][0].chord, c.read ? c.read : c.name);
    }
}

// A chord name over a note held on, or over the bar before it, stands at
// its own column: an <offset> from the held note's start, or the next note.
TEST(MusicXmlStructure, ChordNamesKeepTheirColumnsInsideHeldNotes) {
    Measures s({8});
    s.at(5).chord = "E";  // under the note of column 3, two eighths on
    s.at(0).chord = "Am"; // on the first note
    Song song = s.done();
    std::string xml = xml_of(song);
    EXPECT_TRUE(in_order(xml, {"<root-step>A</root-step>", "<note>", "<root-step>E</root-step>",
                               "<offset>2</offset>", "</harmony>", "<note>"}));
    ScoreRead r = read_back(xml);
    ASSERT_TRUE(r.ok) << r.error;
    ScoreImport back = score_song(r, nullptr);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.song.at(5).marks().chord, "E");
    EXPECT_EQ(back.song.at(0).marks().chord, "Am");
}

// --diagrams: each chord name with the frame of its column's frets,
// strings counted from the highest, the frets shown from the lowest one
// pressed when the shape sits high on the neck.
TEST(MusicXmlStructure, DiagramsShowTheFretsOfTheChordsColumn) {
    Measures s({8, 8});
    const short open_am7[6] = {NO_NOTE, 0, 2, 0, 1, 0};
    const short barre_g[6] = {3 + 7, 5 + 7, 5 + 7, 4 + 7, 3 + 7, 3 + 7};
    for (int k = 0; k < 6; k++) {
        s.song.edit(0)->tab[k] = open_am7[k];
        s.song.edit(9)->tab[k] = barre_g[k];
    }
    s.at(0).chord = "Am7";
    s.at(9).chord = "D";
    Song song = s.done();
    EXPECT_EQ(xml_of(song).find("<frame>"), std::string::npos);
    std::string xml = xml_of(song, true);
    EXPECT_TRUE(
        in_order(measure_text(xml, 1),
                 {"<harmony print-frame=\"yes\">", "<kind", "<frame>",
                  "<frame-strings>6</frame-strings>", "<frame-frets>4</frame-frets>",
                  "<string>1</string><fret>0</fret>", "<string>2</string><fret>1</fret>",
                  "<string>3</string><fret>0</fret>", "<string>4</string><fret>2</fret>",
                  "<string>5</string><fret>0</fret></frame-note>", "</frame>", "</harmony>"}));
    EXPECT_EQ(measure_text(xml, 1).find("<string>6</string><fret>"), std::string::npos)
        << "a string not played has no dot";
    EXPECT_TRUE(in_order(measure_text(xml, 2),
                         {"<frame-frets>4</frame-frets>", "<first-fret>10</first-fret>",
                          "<string>1</string><fret>10</fret>", "<string>6</string><fret>10</fret>",
                          "</frame>"}));
    ScoreRead r = read_back(xml);
    ASSERT_TRUE(r.ok) << r.error;
}

// Signs and jumps: each written as notation programs read it, and read
// back by fretpad onto the same bar, played the same way.
TEST(MusicXmlStructure, SignsAndJumpsAreWrittenAndReadBack) {
    struct Case {
        const char *what;
        void (*mark)(Measures &);
        std::vector<std::string> parts; // in the measure that shows it
        int measure;
    } cases[] = {
        {"segno",
         [](Measures &s) {
             s.before(1).segno = true;
             s.at(s.bars[2]).jump = Jump::DAL_SEGNO;
         },
         {"<direction-type><segno/></direction-type>", "<sound segno=\"segno\"/>", "<note>"},
         2},
        {"D.S.",
         [](Measures &s) {
             s.before(1).segno = true;
             s.at(s.bars[2]).jump = Jump::DAL_SEGNO;
         },
         {"<note>", "<words>D.S.</words>", "<sound dalsegno=\"segno\"/>"},
         3},
        {"D.C. al Fine",
         [](Measures &s) {
             s.at(s.bars[0]).fine = true;
             s.at(s.bars[2]).jump = Jump::DA_CAPO_AL_FINE;
         },
         {"<note>", "<words>D.C. al Fine</words>", "<sound dacapo=\"yes\"/>"},
         3},
        {"Fine",
         [](Measures &s) {
             s.at(s.bars[0]).fine = true;
             s.at(s.bars[2]).jump = Jump::DA_CAPO_AL_FINE;
         },
         {"<note>", "<words>Fine</words>", "<sound fine=\"yes\"/>"},
         1},
        {"D.S. al Coda",
         [](Measures &s) {
             s.before(0).segno = true;
             s.at(s.bars[0]).to_coda = true;
             s.at(s.bars[1]).jump = Jump::DAL_SEGNO_AL_CODA;
             s.before(2).coda = true;
         },
         {"<words>To Coda</words>", "<sound tocoda=\"coda\"/>"},
         1},
        {"coda",
         [](Measures &s) {
             s.before(0).segno = true;
             s.at(s.bars[0]).to_coda = true;
             s.at(s.bars[1]).jump = Jump::DAL_SEGNO_AL_CODA;
             s.before(2).coda = true;
         },
         {"<direction-type><coda/></direction-type>", "<sound coda=\"coda\"/>", "<note>"},
         3},
        {"D.C.",
         [](Measures &s) { s.at(s.bars[1]).jump = Jump::DA_CAPO; },
         {"<words>D.C.</words>", "<sound dacapo=\"yes\"/>"},
         2},
        {"a long section",
         [](Measures &s) { s.before(1).section = "Solo, let every note ring"; },
         {"<words>Solo, let every note ring</words>", "<note>"},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Measures s({8, 8, 8});
        c.mark(s);
        Song song = s.done();
        std::string xml = xml_of(song);
        EXPECT_TRUE(in_order(measure_text(xml, c.measure), c.parts));
        ScoreRead r = read_back(xml);
        ASSERT_TRUE(r.ok) << r.error;
        ScoreImport back = score_song(r, nullptr);
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(describe(marks_of(back.song)), describe(marks_of(song)));
        EXPECT_EQ(played_columns(back.song, 0, back.song.used() - 1),
                  played_columns(song, 0, song.used() - 1));
    }
}

// The reader takes whatever a file calls a chord or a jump without harm:
// a harmony with no root, a bad alter, a name longer than a mark holds,
// words that name a jump with no <sound>.
TEST(MusicXmlStructure, TheReaderTakesHostileHarmoniesAndDirections) {
    const std::string head =
        "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>G"
        "</part-name></score-part></part-list><part id=\"P1\"><measure number=\"1\"><attributes>"
        "<divisions>1</divisions></attributes>";
    const std::string note =
        "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration></note>";
    const std::string tail = "</measure></part></score-partwise>";
    std::string euros;
    for (int i = 0; i < 150; i++) euros += "\xe2\x82\xac";
    struct Case {
        std::string before; // what comes before the note
        const char *chord;  // the beat's chord name
        const char *left;   // what the reader says it left out, "" for nothing
    } cases[] = {
        {"<harmony><kind>major</kind></harmony>", "", "1 chord names without a root"},
        {"<harmony><root><root-step>D</root-step><root-alter>7</root-alter></root>"
         "<kind>minor</kind></harmony>",
         "Dm", ""},
        {"<harmony><root><root-step>D</root-step><root-alter>-1.5</root-alter></root>"
         "<kind>dominant</kind></harmony>",
         "D7", ""},
        {"<harmony><root><root-step/></root></harmony>", "", ""},
        {"<harmony><root><root-step>C</root-step></root><kind>none</kind></harmony>", "N.C.", ""},
        {"<harmony><root><root-step>E</root-step></root><kind>bogus</kind>"
         "<bass><bass-step>G</bass-step><bass-alter>9</bass-alter></bass></harmony>",
         "E/G", ""},
        {"<harmony><root><root-step>C</root-step></root><kind text=\"" + euros +
             "\">major</kind></harmony>",
         nullptr, ""},
        {"<direction><direction-type><words>d.s. al coda</words></direction-type></direction>", "",
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        ScoreRead r = read_back(head + c.before + note + tail);
        ASSERT_TRUE(r.ok) << r.error;
        std::string left;
        for (const std::string &l : r.left) left += l;
        EXPECT_EQ(left, c.left);
        const ScoreBeat &beat = r.score.tracks[0].bars[0].voices[0][0];
        if (c.chord) {
            EXPECT_EQ(beat.chord, c.chord);
        }
        ScoreImport back = score_song(r, nullptr);
        ASSERT_TRUE(back.ok) << back.error;
        const std::string &kept = back.song.at(0).marks().chord;
        EXPECT_LE(kept.size(), (size_t)MARK_TEXT_BYTES);
        // What the song keeps is whole characters: written out again it
        // is a file every reader takes.
        std::string again = xml_of(back.song);
        EXPECT_EQ(again.find('?'), again.find("?xml")) << kept;
        EXPECT_TRUE(read_back(again).ok);
    }
    ScoreRead jump = read_back(head + note +
                               "<direction><direction-type><words>D.S. al Coda</words>"
                               "</direction-type></direction>" +
                               tail);
    ASSERT_TRUE(jump.ok);
    EXPECT_EQ(jump.score.bars[0].jump, Jump::DAL_SEGNO_AL_CODA);
    EXPECT_EQ(jump.score.bars[0].section, "") << "a jump's words are no section";
}

} // namespace

namespace {

class OutsideReaders : public EditorTest {
  protected:
    std::string write(const std::string &name, const std::string &bytes) {
        write_file(dir.file(name), bytes);
        return dir.file(name);
    }
    // The notes our own MIDI export starts, the repeats played out.
    std::string our_midi_notes(const Song &song) {
        std::vector<unsigned char> b = midi_file_image(song, nullptr, 0, 0, song.used() - 1);
        return midi_notes_started(dir.path(), write("ours.mid", std::string(b.begin(), b.end())));
    }
};

// alphaTab reads the export with the song's repeats (opens, counts),
// endings, sections, tempo and time changes and chord names (its reader
// keeps no bass after the slash), and its MIDI plays the repeats out in
// the order fretpad's MIDI does.
TEST_F(OutsideReaders, AlphaTabReadsTheRepeatsEndingsAndChordNames) {
    std::string node = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!file_exists(node + "/node_modules/@coderline/alphatab/package.json"))
        GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    Song song = chorded_song();
    std::string xml = write("s.musicxml", xml_of(song));
    EXPECT_EQ(read_command("node " + shell_quote(node + "/read_structure.js") + " " +
                           shell_quote(xml) + " 2>&1"),
              "bar 0 1 0 0 120 4/4 Verse\n"
              "bar 1 0 2 1 0 4/4 -\n"
              "bar 2 0 0 2 0 4/4 -\n"
              "bar 3 0 0 0 140 3/4 Chorus\n"
              "bar 4 1 3 0 0 4/4 -\n"
              "chord 0 Am7\n"
              "chord 1 G\n"
              "chord 2 F#m7b5\n"
              "chord 3 Bb\n");
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    std::string mid = dir.file("alphatab.mid");
    read_command("node " + shell_quote(node + "/write_midi.js") + " 1 " + shell_quote(xml) + " " +
                 shell_quote(mid) + " 2>&1");
    std::string ours = our_midi_notes(song);
    EXPECT_EQ(std::count(ours.begin(), ours.end(), ' ') + 1, 16) << ours;
    EXPECT_EQ(midi_notes_started(dir.path(), mid), ours);
}

// MuseScore 3 takes the export as valid MusicXML, with its repeats,
// endings, sections, tempos, times and chord symbols; its MIDI plays the
// repeats out as fretpad's does.
TEST_F(OutsideReaders, MuseScoreReadsTheChordSymbolsAndPlaysTheRepeats) {
    if (system("command -v mscore3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    Song song = chorded_song();
    std::string xml = write("s.musicxml", xml_of(song, true));
    auto convert = [&](const std::string &out) {
        return read_command("QT_QPA_PLATFORM=offscreen mscore3 -o " + shell_quote(out) + " " +
                            shell_quote(xml) + " 2>&1");
    };
    std::string said = convert(dir.file("s.mscx"));
    EXPECT_EQ(said.find("not a valid MusicXML file"), std::string::npos) << said;
    std::string mscx = read_file(dir.file("s.mscx"));
    auto count = [&](const std::string &what) {
        int n = 0;
        for (size_t at = 0; (at = mscx.find(what, at)) != std::string::npos; at++) n++;
        return n;
    };
    struct Case {
        const char *element;
        int count;
    } cases[] = {
        {"<startRepeat/>", 2},
        {"<endRepeat>2</endRepeat>", 1},
        {"<endRepeat>3</endRepeat>", 1},
        {"<Volta>", 2},
        {"<RehearsalMark>", 2},
        {"<Tempo>", 2},
        {"<TimeSig>", 3},
        {"<Harmony>", 4},
        {"<name>m7</name>", 1},
        {"<name>m7b5</name>", 1},
        {"<base>19</base>", 1}, // G/B: the bass B
        {"<FretDiagram>", 4},
    };
    for (const Case &c : cases) EXPECT_EQ(count(c.element), c.count) << c.element;
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    convert(dir.file("s.mid"));
    EXPECT_EQ(midi_notes_started(dir.path(), dir.file("s.mid")), our_midi_notes(song));
}

} // namespace

namespace {

// --diagrams on --export: the frames in a .musicxml, a usage error for any
// other OUT and without --export.
TEST_F(OutsideReaders, DiagramsAreAskedForOnTheCommandLine) {
    write("in.fret", fret_text(chorded_song(), false));
    Exit r = fretpad("--export in.fret out.musicxml --diagrams");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file("out.musicxml").find("<frame>"), std::string::npos);
    struct Bad {
        const char *args, *says;
    } bad[] = {
        {"--export in.fret out.mid --diagrams", "--diagrams is for a .musicxml score"},
        {"in.fret --diagrams", "--diagrams goes with --export"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.args);
        Exit e = fretpad(b.args);
        EXPECT_EQ(e.status, 2);
        EXPECT_NE(e.err.find(b.says), std::string::npos) << e.err;
        EXPECT_FALSE(file_exists("out.mid"));
    }
}

} // namespace

namespace {

// bar_structure.js's bars of each file named: "INDEX BEATS/TYPE OPEN CLOSE
// ENDINGS", the section left out.
std::map<std::string, std::vector<std::string>>
alphatab_bars(const std::string &node, const std::vector<std::string> &files) {
    std::string cmd = "node " + shell_quote(node + "/bar_structure.js");
    for (const std::string &f : files) cmd += " " + shell_quote(f);
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(read_command(cmd + " 2>&1"));
    std::string file;
    for (std::string line; std::getline(in, line);) {
        std::istringstream w(line);
        std::string key, index, time, open, close, endings;
        w >> key;
        if (key == "file") file = line.substr(5);
        if (key == "error") out[file].push_back(line);
        if (key != "bar") continue;
        w >> index >> time >> open >> close >> endings;
        out[file].push_back(index + " " + time + " " + open + " " + close + " " + endings);
    }
    return out;
}

bool has_repeats(const std::vector<std::string> &bars) {
    for (const std::string &b : bars) {
        std::istringstream w(b);
        std::string index, time;
        int open = 0, close = 0, endings = 0;
        w >> index >> time >> open >> close >> endings;
        if (open || close || endings) return true;
    }
    return false;
}

} // namespace

// Every Guitar Pro test file with repeats or endings, exported by
// `fretpad --export` to MusicXML: alphaTab reads the export with the
// original's repeats and endings and plays it as it plays the original;
// MuseScore 3 plays the repeats out in alphaTab's order but where the
// files lean on Guitar Pro's own reading of endings (the table).
TEST_F(OutsideReaders, TheTestFilesRepeatsSurviveTheExportInAlphaTabAndMuseScore) {
    std::string node = std::string(FRETPAD_SOURCE_DIR) + "/tests/formats/node";
    if (system("command -v node >/dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
    if (!file_exists(node + "/node_modules/@coderline/alphatab/package.json"))
        GTEST_SKIP() << "alphaTab is not installed (npm ci in tests/formats/node)";
    std::string folder = shared_material("gp");
    if (folder.empty()) GTEST_SKIP() << "../shared/gp is absent";
    std::vector<std::string> all;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 3, ".gp") == 0)
                all.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    std::sort(all.begin(), all.end());
    std::map<std::string, std::vector<std::string>> original = alphatab_bars(node, all);
    // What the export adds to the bars, and where MuseScore plays otherwise.
    struct Known {
        const char *file;
        std::vector<std::string> extra_bars;
        const char *musescore; // why MuseScore plays otherwise, nullptr: it does not
    } known[] = {
        // Its second bar holds four beats in 3/4: MusicXML writes the
        // fourth as a bar of 1/4, inside the same ending.
        {"guitarpro5-alternate-endings-section-error.gp5",
         {"2 1/4 0 0 4"},
         "an ending outside any repeat: alphaTab and fretpad play it as it stands, MuseScore "
         "leaves it out"},
        // Endings 1 and 3, then 2 running on to the close: Guitar Pro goes
        // back at the end of an ending another follows, MusicXML and
        // MuseScore only at a backward repeat, and there is none there.
        {"guitarpro5-repeat-close-alternate-endings.gp5",
         {},
         "a first ending with no backward repeat after it: MuseScore does not go back"},
    };
    std::vector<std::string> files, exports;
    for (const std::string &f : all)
        if (has_repeats(original[f])) files.push_back(f);
    ASSERT_FALSE(files.empty());
    for (const std::string &f : files) {
        std::string x = dir.file(f.substr(f.rfind('/') + 1) + ".musicxml");
        Exit r = fretpad("--export " + shell_quote(f) + " " + shell_quote(x));
        EXPECT_EQ(r.status, 0) << f << ": " << r.err;
        exports.push_back(x);
    }
    std::map<std::string, std::vector<std::string>> exported = alphatab_bars(node, exports);
    // alphaTab's MIDI of each original and each export.
    std::string cmd = "node " + shell_quote(node + "/write_midi.js") + " 1";
    for (size_t i = 0; i < files.size(); i++)
        cmd += " " + shell_quote(files[i]) + " " + shell_quote(exports[i] + ".at.mid") + " " +
               shell_quote(exports[i]) + " " + shell_quote(exports[i] + ".atx.mid");
    read_command(cmd + " 2>&1");
    const bool musescore = system("command -v mscore3 >/dev/null 2>&1") == 0;
    const bool mido = have_mido();
    int same_bars = 0, played_alike = 0, musescore_alike = 0;
    std::string differences;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string name = files[i].substr(files[i].rfind('/') + 1);
        SCOPED_TRACE(name);
        const Known *k = nullptr;
        for (const Known &c : known)
            if (name == c.file) k = &c;
        std::vector<std::string> want = original[files[i]];
        if (k) want.insert(want.end(), k->extra_bars.begin(), k->extra_bars.end());
        EXPECT_EQ(exported[exports[i]], want);
        same_bars += exported[exports[i]] == want;
        if (!mido) continue;
        std::string theirs = midi_notes_started(dir.path(), exports[i] + ".at.mid");
        EXPECT_EQ(midi_notes_started(dir.path(), exports[i] + ".atx.mid"), theirs);
        played_alike += midi_notes_started(dir.path(), exports[i] + ".atx.mid") == theirs;
        if (!musescore) continue;
        std::string mid = exports[i] + ".ms.mid";
        read_command("QT_QPA_PLATFORM=offscreen mscore3 -o " + shell_quote(mid) + " " +
                     shell_quote(exports[i]) + " 2>&1");
        std::string ms = midi_notes_started(dir.path(), mid);
        if (k && k->musescore) {
            if (ms != theirs)
                differences += "  " + name + ": " + k->musescore + "\n    alphaTab: " + theirs +
                               "\n    MuseScore: " + ms + "\n";
            continue;
        }
        EXPECT_EQ(ms, theirs);
        musescore_alike += ms == theirs;
    }
    std::cout << files.size() << " files with repeats or endings: alphaTab reads " << same_bars
              << " exports with their repeats and endings and plays " << played_alike
              << " as the original; MuseScore plays " << musescore_alike << " in alphaTab's order\n"
              << differences;
}
