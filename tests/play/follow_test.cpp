// Playback in the editor with the audio replaced by a clock the test moves:
// the cursor stands on the column whose notes are due, keys stop it or
// change the tempo, and a failing sound leaves song and screen as they were.
#include "display/geometry.h"
#include "display/graph.h"
#include "editor/selection.h"
#include "editor/tool.h"
#include "formats/notes.h"
#include "play/playback.h"
#include "session/session.h"
#include "song/practice.h"
#include "support/harness.h"

#include <cstdlib>
#include <map>

namespace {

constexpr int F5 = 263;

// The test's clock and what playback did with it.
struct Fake {
    double t = 0;
    std::map<double, int> keys; // key pushed once the clock reaches the time
    double trouble_at = -1;     // the sound fails from then on
    const char *fail_to_open = nullptr;
    int last_on_column = -1; // the column of the latest note-on
    int ons = 0, offs = 0;
    int waits = 0, misplaced = 0;     // looks at the cursor and how many were off
    std::vector<int> columns;         // each column whose notes began, in order
    std::vector<std::string> border;  // the tempo's place on the border, as it changed
    std::vector<std::string> trainer; // the speed trainer's place there, as it changed
} fake;

class FakeOutput : public PlayOutput {
  public:
    double now() override { return fake.t; }
    void send(const NoteEvent &e) override {
        if (e.on) {
            fake.ons++;
            if (e.column != fake.last_on_column || fake.columns.empty())
                fake.columns.push_back(e.column);
            fake.last_on_column = e.column;
        } else {
            fake.offs++;
        }
    }
    bool wait(int ms) override {
        fake.waits++;
        std::string b = screen_text(25, 23, 11) + (screen_attr(25, 23) == 14 ? " yellow" : "");
        if (fake.border.empty() || fake.border.back() != b) fake.border.push_back(b);
        std::string tr = screen_text(25, 23, 21);
        if (fake.trainer.empty() || fake.trainer.back() != tr) fake.trainer.push_back(tr);
        if (fake.last_on_column >= 0 && cursor_song_column() != fake.last_on_column)
            fake.misplaced++;
        fake.t += std::max(ms, 1) / 1000.0;
        for (auto it = fake.keys.begin(); it != fake.keys.end(); it = fake.keys.erase(it)) {
            if (it->first > fake.t) break;
            int k = it->second;
            if (k >= 200) console_push_byte(0);
            console_push_byte((uint8_t)(k >= 200 ? k - 200 : k));
        }
        return console_input_pending();
    }
    std::string trouble() override {
        return fake.trouble_at >= 0 && fake.t >= fake.trouble_at
                   ? "Playback stopped: the sound device went away"
                   : "";
    }
};

std::unique_ptr<PlayOutput> make_fake(std::string &error) {
    if (fake.fail_to_open) {
        error = fake.fail_to_open;
        return nullptr;
    }
    return std::make_unique<FakeOutput>();
}

class FollowTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        fake = Fake();
        edited_song().settings.tempo = DEFAULT_TEMPO;
        clear_selection();
        set_play_output_maker(make_fake);
        // A note in every column up to 60 (the tab view has shown them).
        for (int c = 0; c <= 60; c++) TAB[c][c % 6] = (short)(c % 5);
        Print_Tab();
    }
    void TearDown() override { set_play_output_maker(nullptr); }

    void cursor_at(int col, short row) {
        cur_Tab_line = (short)(col / LINE_COLUMNS);
        x_cor = (short)(FIRST_CELL_COL + 3 * (col % LINE_COLUMNS));
        y_cor = row;
        Print_Tab();
    }
    // The screen time of a column at 120 beats per minute.
    static double at_column(double n) { return n * 0.25 + 0.001; }
};

} // namespace

TEST_F(FollowTest, TheCursorFollowsTheSoundingColumnAndAKeyStopsIt) {
    cursor_at(20, 7); // song column 20, string 3 of the upper line
    const SongSnapshot before;
    fake.keys[at_column(26.5)] = '5'; // column 46 sounds: tab line 2
    run_loop(Script().key(F5));
    EXPECT_EQ(fake.misplaced, 0) << "of " << fake.waits;
    EXPECT_GT(fake.waits, 26);
    ASSERT_FALSE(fake.columns.empty());
    EXPECT_EQ(fake.columns.front(), 20);
    EXPECT_EQ(fake.columns.back(), 46);
    EXPECT_EQ((int)fake.columns.size(), 27) << "a column skipped or repeated";
    // Stopped on the last column played; the view scrolled as the arrows do.
    EXPECT_EQ(cursor_song_column(), 46);
    EXPECT_EQ(cur_Tab_line, 1);
    EXPECT_EQ(y_cor, 7 + 9) << "the same string, on the lower line";
    EXPECT_EQ(fake.ons, fake.offs) << "a note left sounding";
    EXPECT_TRUE(SongSnapshot() == before) << "the stopping key typed";
    EXPECT_EQ(screen_text(cell_start_col(2), 15, 3), "──1") << "the page shows column 46's line";
}

TEST_F(FollowTest, TheCursorPassesOverABarThatTakesNoTime) {
    for (int c : {21, 23})
        for (auto v : TAB[c]) v = BAR_MARK;
    Print_Tab();
    cursor_at(20, 5);
    fake.keys[at_column(3.5)] = 'x';
    run_loop(Script().key(F5));
    EXPECT_EQ(fake.columns, (std::vector<int>{20, 22, 24, 25}));
    EXPECT_EQ(fake.misplaced, 0) << "the cursor rested on a bar";
    EXPECT_EQ(cursor_song_column(), 25);
}

TEST_F(FollowTest, WithoutASelectionItPlaysToTheSongsEnd) {
    cursor_at(55, 5);
    run_loop(Script().key(F5));
    EXPECT_EQ(fake.columns.front(), 55);
    EXPECT_EQ(fake.columns.back(), 60);
    EXPECT_EQ(cursor_song_column(), 60);
    EXPECT_EQ(fake.ons, fake.offs);
}

TEST_F(FollowTest, ASelectionLoopsUntilAKey) {
    cursor_at(0, 5);
    session().selection.first = 30;
    session().selection.last = 32;
    fake.keys[at_column(7.5)] = 'x';
    run_loop(Script().key(F5));
    EXPECT_EQ(fake.columns, (std::vector<int>{30, 31, 32, 30, 31, 32, 30, 31}));
    EXPECT_EQ(cursor_song_column(), 31);
    EXPECT_EQ(fake.misplaced, 0);
}

TEST_F(FollowTest, BracketsChangeTheSongsTempoAsOneUndoStepAndShowItForAMoment) {
    struct Case {
        const char *what;
        std::map<double, int> keys;
        int tempo;
        std::vector<std::string> border;
    } cases[] = {
        {"faster twice, slower once, then shown till it fades",
         {{at_column(1.5), ']'},
          {at_column(1.6), ']'},
          {at_column(2.2), '['},
          {at_column(20), 'q'}},
         130,
         {"═══════════", "Tempo: 130  yellow", "Tempo: 140  yellow", "Tempo: 130  yellow",
          "═══════════"}},
        {"stopped while shown: the border is mended anyway",
         {{at_column(1.5), '['}, {at_column(2.0), KEY_DOWN}},
         110,
         {"═══════════", "Tempo: 110  yellow"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake = Fake();
        edited_song().settings.tempo = DEFAULT_TEMPO;
        history_reset();
        fake.keys = c.keys;
        cursor_at(0, 5);
        run_loop(Script().key(F5));
        EXPECT_EQ(edited_song().settings.tempo, c.tempo);
        EXPECT_TRUE(song_modified());
        EXPECT_EQ(history_undo_count(), 1u);
        EXPECT_EQ(fake.border, c.border);
        for (int col = 25; col < 36; col++) expect_cell(col, 23, 205, 15);
        EXPECT_EQ(cursor_song_column(), fake.last_on_column) << "the arrow moved the cursor";
        ASSERT_TRUE(history_undo());
        EXPECT_EQ(edited_song().settings.tempo, DEFAULT_TEMPO);
    }
}

TEST_F(FollowTest, TheStaffViewScrollsItsLine) {
    display = DISPLAY_STAFF;
    for (int c = 0; c <= 30; c++) test_chords[c][0] = (short)(12 + c % 7);
    cur_Sta_line = 0;
    x_cor = FIRST_CELL_COL + 3 * 20;
    y_cor = 10;
    Setup_Page();
    fake.keys[at_column(4.5)] = ' ';
    run_loop(Script().key(F5));
    EXPECT_EQ(fake.columns.back(), 24);
    EXPECT_EQ(cur_Sta_line, 1);
    EXPECT_EQ(cursor_song_column(), 24);
    EXPECT_EQ(y_cor, 10);
    EXPECT_EQ(fake.misplaced, 0);
    EXPECT_EQ(screen_text(9, 23, 7), "Line: 2");
}

TEST_F(FollowTest, FailingSoundLeavesSongAndScreenAsTheyWere) {
    struct Case {
        const char *what;
        const char *fail_to_open;
        double trouble_at;
        const char *message;
    } cases[] = {
        {"no device", "No sound device", -1, "No sound device"},
        {"gone mid-song", nullptr, at_column(3.2), "Playback stopped: the sound device went away"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake = Fake();
        fake.fail_to_open = c.fail_to_open;
        fake.trouble_at = c.trouble_at;
        cursor_at(0, 5);
        std::string page = screen_dump();
        const SongSnapshot before;
        // The run ends while the message waits for its key.
        EXPECT_TRUE(run_with(Script().key(F5), [] { Get_Opt(); }).script_ran_out);
        EXPECT_EQ(screen_text(6, 22, (int)strlen(c.message)), c.message);
        if (c.trouble_at >= 0) {
            EXPECT_EQ(cursor_song_column(), 3) << "on the last column played";
        }
        // With the key the page is drawn again as it was.
        fake.t = 0;
        cursor_at(0, 5);
        run_with(Script().key(F5).key('k'), [] { Get_Opt(); });
        EXPECT_TRUE(SongSnapshot() == before);
        if (c.trouble_at < 0) {
            EXPECT_EQ(screen_dump(), page);
        }
    }
}

TEST_F(FollowTest, WithNoSoundDeviceTheRealSynthesizerSaysSoInOneLine) {
    set_play_output_maker(nullptr);
    const char *old = getenv("FRETPAD_AUDIO_DRIVER");
    std::string saved = old ? old : "";
    setenv("FRETPAD_AUDIO_DRIVER", "no-such-driver", 1);
    cursor_at(3, 5);
    std::string page = screen_dump();
    // First with the sounds loaded on their own thread as the program does
    // once its page is up, then (that synthesizer kept) as F5 loads them.
    preload_synth();
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "preloaded" : "kept");
        // The run ends while the message waits for its key.
        RunResult r = run_with(Script().key(F5), [] { Get_Opt(); });
        EXPECT_TRUE(r.script_ran_out);
        std::string text = screen_text(6, 22, 66);
        bool known = text.rfind("No sound device", 0) == 0 || text.rfind("No soundfont", 0) == 0 ||
                     text.rfind("Sound is not built in", 0) == 0;
        EXPECT_TRUE(known) << text;
        // With the key the page is as it was.
        run_with(Script().key(F5).key('k'), [] { Get_Opt(); });
        EXPECT_EQ(screen_dump(), page);
        EXPECT_EQ(cursor_song_column(), 3);
    }
    if (old)
        setenv("FRETPAD_AUDIO_DRIVER", saved.c_str(), 1);
    else
        unsetenv("FRETPAD_AUDIO_DRIVER");
}

// Each driver FRETPAD_AUDIO_DRIVER may name plays or says in one line why
// it cannot: the file driver only writes files, and a name FluidSynth does
// not know is named back.
TEST_F(FollowTest, ADriverThatCannotPlaySaysWhy) {
    set_play_output_maker(nullptr);
    const char *old = getenv("FRETPAD_AUDIO_DRIVER");
    std::string saved = old ? old : "";
    struct Case {
        const char *driver, *said;
    } cases[] = {
        {"file", "No sound device: the file driver only writes files: use --export"},
        {"no-such-driver", "No sound device: FluidSynth has no driver no-such-driver"},
        {"null", ""}, // silent, in real time: it plays
    };
    cursor_at(3, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.driver);
        setenv("FRETPAD_AUDIO_DRIVER", c.driver, 1);
        RunResult r = run_with(Script().key(F5), [] { Get_Opt(); });
        std::string text = screen_text(6, 22, 66);
        if (text.rfind("No soundfont", 0) == 0 || text.rfind("Sound is not built in", 0) == 0)
            GTEST_SKIP() << text;
        if (*c.said) {
            EXPECT_TRUE(r.script_ran_out) << "the message waits for its key";
            EXPECT_EQ(text.substr(0, strlen(c.said)), c.said);
        } else {
            EXPECT_EQ(text.find("No sound device"), std::string::npos) << text;
        }
        run_with(Script().key(F5).key('k'), [] { Get_Opt(); }); // the message or the play ends
    }
    if (old)
        setenv("FRETPAD_AUDIO_DRIVER", saved.c_str(), 1);
    else
        unsetenv("FRETPAD_AUDIO_DRIVER");
}

TEST_F(FollowTest, F6TrainsOnTheSelectionFasterPassByPassAndTheBorderSaysSo) {
    practice = PracticeSettings();
    cursor_at(0, 5);
    session().selection.first = 30;
    session().selection.last = 33; // four columns: a second at 120
    // 50 %, then 75 %, 100 %: Down to the start row, typed; the step; one
    // pass each.
    Script s = Script().key(KEY_F6).key(KEY_DOWN).key(KEY_DOWN).key('5').key('0');
    s.key(KEY_DOWN).key('2').key('5').key(KEY_DOWN).key('1').key(KEY_ENTER);
    // Passes at 60, 90, 120 beats per minute: 2 s, 1.333 s, 1 s.
    fake.keys[2.0 + 4 / 3.0 + 0.5] = 'q';
    run_loop(s);
    EXPECT_EQ(practice.start, 50);
    EXPECT_EQ(practice.step, 25);
    EXPECT_EQ(practice.passes, 1);
    EXPECT_EQ(read_practice().settings, practice) << "kept in practice.prf";
    EXPECT_EQ(fake.columns, (std::vector<int>{30, 31, 32, 33, 30, 31, 32, 33, 30, 31}));
    std::vector<std::string> shown;
    for (const std::string &t : fake.trainer)
        if (t.rfind("Pass", 0) == 0) shown.push_back(t);
    EXPECT_EQ(shown, (std::vector<std::string>{"Pass: 1   Tempo: 60  ", "Pass: 2   Tempo: 90  ",
                                               "Pass: 3   Tempo: 120 "}));
    for (int col = 25; col < 47; col++) expect_cell(col, 23, 205, 15); // the border mended
    EXPECT_EQ(edited_song().settings.tempo, DEFAULT_TEMPO) << "the song's tempo stays";
    practice = PracticeSettings();
}

// A repeat or a jump on the song's last bar is taken, and the cursor
// walks the columns in the order they are played.
TEST_F(FollowTest, TheSongsLastBarRepeatsOrJumpsAndTheCursorFollows) {
    struct Case {
        const char *what;
        void (*mark)(ColumnMarks &first_bar, ColumnMarks &last_bar);
        std::vector<int> played;
    } cases[] = {
        {"a close",
         [](ColumnMarks &, ColumnMarks &l) { l.repeat_close = 2; },
         {0, 1, 2, 4, 5, 6, 0, 1, 2, 4, 5, 6}},
        {"a close played three times from an open",
         [](ColumnMarks &f, ColumnMarks &l) {
             f.repeat_open = true;
             l.repeat_close = 3;
         },
         {0, 1, 2, 4, 5, 6, 4, 5, 6, 4, 5, 6}},
        {"D.C. al Fine",
         [](ColumnMarks &f, ColumnMarks &l) {
             f.fine = true;
             l.jump = Jump::DA_CAPO_AL_FINE;
         },
         {0, 1, 2, 4, 5, 6, 0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake = Fake();
        Song &song = edited_song();
        for (int col = 0; col < song.size(); col++) {
            Column *k = song.edit(col);
            for (short &v : k->tab) v = NO_NOTE;
            k->set_marks({});
        }
        for (int col : {0, 1, 2, 4, 5, 6}) song.edit(col)->tab[col % 6] = (short)(col + 1);
        for (int col : {3, 7}) {
            for (short &v : song.edit(col)->tab) v = BAR_MARK;
            song.edit(col)->set_kind(ColumnKind::Bar);
        }
        ColumnMarks first_bar, last_bar;
        c.mark(first_bar, last_bar);
        song.edit(3)->set_marks(first_bar);
        song.edit(7)->set_marks(last_bar);
        song.take_touched();
        cursor_at(0, 5);
        run_loop(Script().key(F5));
        EXPECT_EQ(fake.columns, c.played);
        EXPECT_EQ(fake.misplaced, 0) << "of " << fake.waits;
        EXPECT_EQ(cursor_song_column(), c.played.back());
        EXPECT_EQ(fake.ons, fake.offs);
    }
}
