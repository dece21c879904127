// Harmonics sound at their own pitch in every output made from the tab: a
// natural harmonic over the open string as the capo leaves it, an
// artificial one an octave over the fretted note.
#include "support/harness.h"

#include "formats/midi.h"
#include "formats/musicxml.h"
#include "formats/notes.h"
#include "formats/textwords.h"
#include "play/schedule.h"
#include "song/tuning.h"
#include "support/python.h"

#include <string>
#include <vector>

namespace {

TEST(Harmonics, EachFretSoundsItsHarmonicOverTheStringAsTheCapoLeavesIt) {
    // Drop D with capo 2: the low string sounds E2 (40) open.
    Instrument set;
    std::copy(tuning_preset("drop-d")->notes, tuning_preset("drop-d")->notes + 6, set.tuning.notes);
    set.capo = 2;
    struct Case {
        int fret;
        int natural, artificial; // MIDI notes on the low string
    } cases[] = {
        {12, 52, 64},
        {7, 59, 59},
        {19, 59, 71},
        {5, 64, 57},
        {24, 64, 76},
        {4, 68, 56},
        {9, 68, 61},
        {16, 68, 68},
        {3, 71, 55},
        // no harmonic of its own there: the fretted note
        {0, 40, 52},
        {2, 42, 54},
        {10, 50, 62},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("fret " + std::to_string(c.fret));
        EXPECT_EQ(fret_midi_note(set, 0, c.fret), 40 + c.fret);
        EXPECT_EQ(fret_midi_note(set, 0, c.fret, Harmonic::NATURAL), c.natural);
        EXPECT_EQ(fret_midi_note(set, 0, c.fret, Harmonic::ARTIFICIAL), c.artificial);
    }
    // The B string of standard tuning: fret 8 artificial sounds G5.
    EXPECT_EQ(fret_midi_note(Instrument{}, 4, 8, Harmonic::ARTIFICIAL), 79);
}

class HarmonicsTest : public EditorTest {
  protected:
    LEGEND legend[16];
    Song song;
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(read_top_symbols(legend)); // "<>" natural, "ah" artificial
        std::copy(tuning_preset("drop-d")->notes, tuning_preset("drop-d")->notes + 6,
                  song.track().tuning.notes);
        song.track().capo = 2;
        // <7> on the low string, a plain 7 after it, then a chord of
        // artificial harmonics at fret 5 on the two high strings.
        song.edit(0)->tab[0] = 7;
        song.edit(1)->tab[0] = 7;
        song.edit(2)->tab[4] = 5;
        song.edit(2)->tab[5] = 5;
        put_7th(0, "<>");
        put_7th(2, "ah");
    }
    void put_7th(int col, const char *word) {
        std::string w = word;
        for (size_t k = 0; k < w.size(); k++) {
            int i = fret_text_index(col) + (int)k;
            song.edit(i / COLUMN_TEXT)->seventh[i % COLUMN_TEXT] = w[k];
        }
    }
};

TEST_F(HarmonicsTest, MidiMusicXmlAndPlaybackSoundTheHarmonicsPitch) {
    // B3 (59), the fretted B2 (47), then the two high strings' fret 5 with
    // the capo (66, 71) an octave up.
    const std::vector<std::vector<int>> sounding = {{59}, {47}, {78, 83}};
    TabSound sound(song, legend, 0, 2);
    for (int c = 0; c < 3; c++) EXPECT_EQ(sound.notes(c), sounding[(size_t)c]) << c;

    if (have_mido()) {
        std::vector<unsigned char> mid = midi_file_image(song, legend, 0, 0, 2);
        write_file(dir.file("h.mid"), std::string(mid.begin(), mid.end()));
        EXPECT_EQ(midi_notes_started(dir.path(), dir.file("h.mid")), "59 47 78 83");
    }

    std::vector<unsigned char> b = musicxml_image(song, legend, 0, 0, 2);
    std::string x(b.begin(), b.end());
    // What sounds goes in <pitch>; the string and fret stay as written.
    size_t first = x.find("<pitch><step>B</step><octave>3</octave></pitch>");
    ASSERT_NE(first, std::string::npos) << x;
    size_t mark = x.find("<harmonic><natural/></harmonic>", first);
    size_t fret = x.find("<string>6</string>\n            <fret>7</fret>", first);
    EXPECT_LT(mark, fret);
    EXPECT_NE(x.find("<pitch><step>F</step><alter>1</alter><octave>5</octave></pitch>"),
              std::string::npos);
    EXPECT_NE(x.find("<pitch><step>B</step><octave>5</octave></pitch>"), std::string::npos);
    EXPECT_NE(x.find("<pitch><step>B</step><octave>2</octave></pitch>"), std::string::npos)
        << "the plain 7 after the harmonic is fretted";

    // Playback and the WAV render run this plan.
    PlayPlan p;
    p.legend = legend;
    std::vector<NoteEvent> evs;
    plan_start(p, song, 0, 2, false, 120, 0.0, evs);
    std::vector<std::vector<int>> planned;
    for (const PlannedNotes &e : p.plan.events) planned.push_back(e.notes);
    EXPECT_EQ(planned, sounding);
    // Without the symbols nothing marks a harmonic: the fretted notes.
    PlayPlan fretted;
    plan_start(fretted, song, 0, 2, false, 120, 0.0, evs);
    EXPECT_EQ(fretted.plan.events[0].notes, std::vector<int>{47});
}

} // namespace
