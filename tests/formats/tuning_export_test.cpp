// A song's tuning and capo in what is written and read: the sounding MIDI
// note (read by python3-mido), the MusicXML staff tuning and capo, the web
// tab's string names and heading, the command line's overrides.
#include "support/harness.h"
#include "support/tmux.h"

#include "formats/fret.h"
#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/webtab.h"
#include "song/tuning.h"
#include "support/python.h"

#include <string>
#include <vector>

namespace {

std::string text_of(const std::vector<unsigned char> &b) {
    return std::string(b.begin(), b.end());
}

void tune(const char *preset, int capo) {
    const TuningPreset *p = tuning_preset(preset);
    ASSERT_NE(p, nullptr);
    std::copy(p->notes, p->notes + 6, edited_song().track().tuning.notes);
    edited_song().track().capo = capo;
}

class TuningExportTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        Init_TAB();
    }
    // Goes through a real file so that a separate MIDI parser judges the bytes. t.mid is written
    // anew on each call, and the result is the started notes as text, such as "38 45".
    std::string mido_notes(const std::vector<unsigned char> &mid) {
        write_file(dir.file("t.mid"), text_of(mid));
        return midi_notes_started(dir.path(), dir.file("t.mid"));
    }
};

TEST_F(TuningExportTest, TheOpenStringSoundsTheSongsTuningAndCapoInEveryExport) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    struct Case {
        const char *preset;
        int capo;
        int string;
        const char *midi;     // the note mido reads
        const char *line1;    // MusicXML staff-tuning of the low string
        const char *capo_xml; // "" for none
        const char *low;      // the web tab's low string's name, and its heading
        const char *heading;
    } cases[] = {
        {"standard", 0, 0, "40", "<tuning-step>E</tuning-step><tuning-octave>2</tuning-octave>", "",
         "E|", ""},
        {"drop-d", 0, 0, "38", "<tuning-step>D</tuning-step><tuning-octave>2</tuning-octave>", "",
         "D|", "Tuning: D A D G B E\n\n"},
        {"standard", 2, 1, "47", "<tuning-step>E</tuning-step><tuning-octave>2</tuning-octave>",
         "<capo>2</capo>", "E|", "Capo: 2\n\n"},
        {"half-step-down", 0, 0, "39",
         "<tuning-step>D</tuning-step><tuning-alter>1</tuning-alter><tuning-octave>2</"
         "tuning-octave>",
         "", "D#|", "Tuning: D# G# C# F# A# D#\n\n"},
    };
    for (const Case &c : cases) {
        Init_TAB();
        tune(c.preset, c.capo);
        TAB[0][c.string] = 0;
        EXPECT_EQ(mido_notes(midi_file_image(edited_song(), nullptr, 0, 0, 0)), c.midi) << c.preset;
        LEGEND legend[16] = {};
        std::string xml = text_of(musicxml_image(edited_song(), legend, 0, 0, 0));
        EXPECT_NE(xml.find("<staff-tuning line=\"1\">" + std::string(c.line1) + "</staff-tuning>"),
                  std::string::npos)
            << c.preset << "\n"
            << xml;
        EXPECT_EQ(xml.find("<capo>") != std::string::npos, *c.capo_xml != 0) << c.preset;
        if (*c.capo_xml) {
            EXPECT_NE(xml.find(c.capo_xml), std::string::npos);
        }
        std::string tab = text_of(web_tab_image(0, 0));
        EXPECT_EQ(tab.rfind(c.heading, 0), 0u) << tab;
        std::string last_line = tab.substr(tab.rfind('\n', tab.size() - 2) + 1);
        EXPECT_EQ(last_line.rfind(c.low, 0), 0u) << tab;
        // And the web tab reads back as the same song.
        Song kept = edited_song();
        edited_song().settings = SongSettings();
        WebTab back = read_web_tab(tab.data(), tab.size(), legend);
        apply_web_tab(back);
        EXPECT_EQ(edited_song(), kept) << c.preset << " capo " << c.capo << "\n" << tab;
    }
}

TEST_F(TuningExportTest, TheWebTabReaderTakesTheTuningItCanTell) {
    const std::string sys = "e|--0--|\n"
                            "B|--0--|\n"
                            "G|--0--|\n"
                            "D|--0--|\n"
                            "A|--0--|\n";
    struct Case {
        std::string text;
        const char *tuning; // as tuning_text writes it
        int capo;
    } cases[] = {
        {sys + "E|--0--|\n", "E A D G B E", -1},
        {sys + "D|--0--|\n", "D A D G B E", -1},
        {"d|--0--|\na|--0--|\nG|--0--|\nD|--0--|\nA|--0--|\nD|--0--|\n", "D A D G A D", -1},
        {"Eb|--0--|\nBb|--0--|\nGb|--0--|\nDb|--0--|\nAb|--0--|\nEb|--0--|\n", "D# G# C# F# A# D#",
         -1},
        {"e|--0--|\nC|--0--|\nG|--0--|\nC|--0--|\nG|--0--|\nC|--0--|\n", "C G C G C E", -1},
        {"Song\nTuning: Drop D\nCapo: 3rd fret\n\n" + sys + "E|--0--|\n", "D A D G B E", 3},
        {"Tuning - Open G (D G D G B D)\n" + sys + "E|--0--|\n", "D G D G B D", -1},
        {"tuning: D2 A2 D3 G3 B3 E5\n" + sys + "E|--0--|\n", "D2 A2 D3 G3 B3 E5", -1},
        {"DADGAD tuning\n" + sys + "E|--0--|\n", "D A D G A D", -1},
        {"Tuning: as you like it\n" + sys + "E|--0--|\n", "E A D G B E", -1},
        // More after the tuning on its line, set off by blanks or a dash.
        {"tuning: D A D F# B E          key: D major\n" + sys + "E|--0--|\n", "D A D F# B E", -1},
        {"Tuning : E A D F# B E   -   Time Signature: 4/4\n" + sys + "E|--0--|\n", "E A D F# B E",
         -1},
        // Strings by number, the others standard.
        {"6=D\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"Drop D tunning: 6=D\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"  (6) = D  (5)=G\n" + sys + "E|--0--|\n", "D G D G B E", -1},
        // A capo in Roman numerals; the German h of the B string.
        {"Capo II\n" + sys + "E|--0--|\n", "E A D G B E", 2},
        {"capo at VII\n" + sys + "E|--0--|\n", "E A D G B E", 7},
        {"e|--0--|\nh|--0--|\nG|--0--|\nD|--0--|\nA|--0--|\nD|--0--|\n", "D A D G B E", -1},
        // "tuning" after other headings, notes run together or dashed, words
        // before the notes, notes in brackets or before the word.
        {"key: Dm    tuning: D A D G B e    time: 2/4\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"tuning: DADF#BE     time: 4/4 or 6/8\n" + sys + "E|--0--|\n", "D A D F# B E", -1},
        {"Tuning low to high - D A D G B E\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"Tuning: E-A-D-G-B-d\n" + sys + "E|--0--|\n", "E A D G B D", -1},
        {"Tuning: Standard (EADGBE)\n" + sys + "D|--0--|\n", "E A D G B E", -1},
        {"Drop-D Tuning  (D A D G B E)\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"6-string guitar uses E-A-D-G-B-d tuning.\n" + sys + "E|--0--|\n", "E A D G B D", -1},
        {"Open G tuning except for high E - D G D G B e\n" + sys + "E|--0--|\n", "D G D G B E", -1},
        // Written from the high string: backwards a named tuning.
        {"Tuning: Mi La Re Sol Si Re(EBGDAD)\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        // A named tuning inside a line, or in brackets beside notes that slipped.
        {"Time: 3/8, Drop D Tuning, 80 bpm\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"tuning info added (Drop-D tuning) -- thanks\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"1) Guitar tuning: (dropped D) DAGDBE\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"Normal Tuning\n" + sys + "D|--0--|\n", "E A D G B E", -1},
        // Strings by number in words; corrections and later versions are no tuning.
        {"6th string: tuned to D\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"Tune 6th string up to F\n" + sys + "E|--0--|\n", "F A D G B E", -1},
        {"the sixth string is dropped to D\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"Also, the low E must be tuned down to D.\n" + sys + "E|--0--|\n", "D A D G B E", -1},
        {"G (1st string, 3rd fret) changed to D (2nd string, 3rd fret)\n" + sys + "D|--0--|\n",
         "D A D G B E", -1},
        {"4th version - by A. N., in A (drop D tuning)\n" + sys + "E|--0--|\n", "E A D G B E", -1},
        // A capo in words, and the capo of lute music played on a guitar; a
        // capo only spoken of is none.
        {"capo on the 5th fret (updated 24 November 2015)\n" + sys + "E|--0--|\n", "E A D G B E",
         5},
        {"Lute tuning: capo on third fret (key F)\n" + sys + "E|--0--|\n", "E A D G B E", 3},
        {"The lute tuning was probably in G, equivalent to using a capo on the 3rd fret.\n" + sys +
             "D|--0--|\n",
         "D A D G B E", -1},
    };
    LEGEND legend[16] = {};
    for (const Case &c : cases) {
        WebTab t = read_web_tab(c.text.data(), c.text.size(), legend);
        ASSERT_EQ(t.systems, 1) << c.text;
        edited_song().settings = SongSettings();
        apply_web_tab(t);
        EXPECT_EQ(tuning_text(edited_song().track().tuning.notes), c.tuning) << c.text;
        EXPECT_EQ(edited_song().track().capo, std::max(c.capo, 0)) << c.text;
        EXPECT_EQ(t.capo, c.capo) << c.text;
        // Written and read back, the tab keeps its tuning and capo.
        std::vector<unsigned char> out = web_tab_image(edited_song(), 0, edited_song().used() - 1);
        WebTab back = read_web_tab((const char *)out.data(), out.size(), legend);
        apply_web_tab(back);
        EXPECT_EQ(tuning_text(edited_song().track().tuning.notes), c.tuning) << c.text;
        EXPECT_EQ(edited_song().track().capo, std::max(c.capo, 0)) << c.text;
    }
}

TEST_F(TuningExportTest, TheCommandLineKeepsTheSongsSettingsOrOverridesThem) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    tune("drop-d", 0);
    TAB[0][0] = 0;
    TAB[1][1] = 0;
    write_file(dir.file("in.fret"), fret_text(edited_song(), false));
    std::string in = shell_quote(dir.file("in.fret"));
    auto notes = [&](const std::string &options) {
        std::string out = dir.file("out.mid");
        remove(out.c_str());
        Exit e = fretpad("--export " + in + " " + shell_quote(out) + " " + options);
        EXPECT_EQ(e.status, 0) << e.err;
        return midi_notes_started(dir.path(), out);
    };
    EXPECT_EQ(notes(""), "38 45");
    EXPECT_EQ(notes("--tuning standard"), "40 45");
    EXPECT_EQ(notes("--tuning E,A,D,G,B,E --capo 2"), "42 47");
    EXPECT_EQ(notes("--tuning open-c"), "36 43");

    // A .fret out carries the overrides.
    std::string fret = dir.file("out.fret");
    Exit e = fretpad("--export " + in + " " + shell_quote(fret) +
                     " --tuning dadgad --capo 3 --tempo 90 --grid 16");
    ASSERT_EQ(e.status, 0) << e.err;
    std::string text = read_file(fret);
    FretRead r = read_fret(text.data(), text.size());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(tuning_text(r.song.track().tuning.notes), "D A D G A D");
    EXPECT_EQ(r.song.track().capo, 3);
    EXPECT_EQ(r.song.settings.tempo, 90);
    EXPECT_EQ(r.song.settings.grid, 16);
    // A .gtr cannot hold a tuning.
    EXPECT_EQ(fretpad("--export " + in + " " + shell_quote(dir.file("out.gtr"))).status, 1);

    for (const char *bad :
         {"--tuning drop-x", "--tuning E,A,D,G,B", "--tuning E,A,D,G,B,E,", "--tuning", "--capo 13",
          "--capo -1", "--capo x", "--grid 12", "--grid 0", "--tempo 19"}) {
        std::string out = dir.file("bad.mid");
        Exit b = fretpad("--export " + in + " " + shell_quote(out) + " " + bad);
        EXPECT_EQ(b.status, 2) << bad;
        EXPECT_NE(b.err.find("usage: fretpad"), std::string::npos) << bad << ": " << b.err;
        EXPECT_FALSE(file_exists(out)) << bad;
    }
    EXPECT_EQ(fretpad("x.gtr --capo 2").status, 2) << "an override belongs to --export";
}

} // namespace
