// The real binary in tmux: a song named on the command line, and unsaved
// frets that survive a hang-up or a kill.
#include "display/geometry.h"
#include "support/harness.h"
#include "support/tmux.h"

#include "files/files.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class UnsavedE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        fresh_state();
        Init_TAB();
        Init_test_chords();
        TAB[3][2] = 9;
        std::vector<unsigned char> image = song_file_image();
        old_song.assign(image.begin(), image.end());
    }
    // The editor on SONG.gtr, its process id in "pid"; after it the
    // shell's terminal modes go to "modes".
    std::string command(const Workdir &dir) const {
        write_file(dir.file("SONG.gtr"), old_song);
        return "sh -c " +
               shell_quote("echo $$ >pid; exec " + shell_quote(FRETPAD_BINARY) + " SONG.gtr") +
               "; stty -a >modes";
    }
    std::string old_song;
};

TEST_F(UnsavedE2E, TheSongOfTheCommandLineIsShownAndCtrlZUndoes) {
    Workdir dir;
    Tmux t(dir.path(), command(dir));
    ASSERT_TRUE(t.wait_for_text("SONG.gtr")) << t.capture();
    EXPECT_NE(t.capture().find("Mode: Chord"), std::string::npos) << "no title to wait through";
    PaneCells cells = t.cells();
    ASSERT_GT(cells.size(), 8u);
    ASSERT_GT(cells[8].size(), 18u);
    EXPECT_EQ(cells[8][18].ch, "9") << "string 2 of column 3:\n" << t.capture();
    // Ctrl+Z and Ctrl+Y reach the editor as keys, not as job control.
    t.keys({"5"});
    ASSERT_TRUE(t.wait_for_text("*SONG.gtr")) << t.capture();
    t.keys({"C-z"});
    EXPECT_TRUE(t.wait_for([](const std::string &s) {
        return s.find("*SONG") == std::string::npos;
    })) << t.capture();
    t.keys({"C-y"});
    EXPECT_TRUE(t.wait_for_text("*SONG.gtr")) << t.capture();
    t.keys({"M-q"});
    EXPECT_TRUE(t.wait_for_text("Save changes to SONG.gtr?(y/n)")) << t.capture();
    t.keys({"n"});
    EXPECT_TRUE(t.wait_for_text("fretpad-ended 0")) << t.capture();
    EXPECT_EQ(read_file(dir.file("SONG.gtr")), old_song);
}

// Every signal that ends the editor from outside saves first. SIGXFSZ
// does not end it: the write it stands for fails instead, and the work
// stays in the editor for the kill after it.
TEST_F(UnsavedE2E, AHangUpOrAKillSavesTheFretsBesideTheSong) {
    for (int sig :
         {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(sig));
        Workdir dir;
        Tmux t(dir.path(), command(dir));
        ASSERT_TRUE(t.wait_for_text("SONG.gtr")) << t.capture();
        t.keys({"5", "7"}); // string 5 then string 4 of column 0
        ASSERT_TRUE(t.wait_for_text("*SONG.gtr")) << t.capture();
        int pid = atoi(read_file(dir.file("pid")).c_str());
        ASSERT_GT(pid, 0);
        if (sig == SIGXFSZ) {
            std::string at = t.cursor();
            kill(pid, sig);
            t.keys({"Up"});
            EXPECT_TRUE(eventually([&] { return t.cursor() != at; })) << "the editor goes on";
            sig = SIGTERM;
        }
        kill(pid, sig);
        ASSERT_TRUE(t.wait_for_text("fretpad-ended")) << t.capture();
        EXPECT_NE(t.capture().find("unsaved changes were saved to SONG.gtr.save"),
                  std::string::npos)
            << t.capture();
        EXPECT_EQ(t.display("#{alternate_on}"), "0");

        std::string saved = read_file(dir.file("SONG.gtr.save"));
        ASSERT_EQ(saved.size(), TAB_SONG_BYTES);
        EXPECT_EQ(saved.substr(0, 3), "tab");
        EXPECT_EQ(saved[3 + 2 * 5], 5);
        EXPECT_EQ(saved[3 + 2 * 4], 7);
        EXPECT_EQ(saved[3 + 2 * (3 * 6 + 2)], 9);
        EXPECT_EQ(read_file(dir.file("SONG.gtr")), old_song) << "the song file is untouched";
        std::string modes = " " + read_file(dir.file("modes"));
        for (char &ch : modes)
            if (ch == '\n' || ch == ';') ch = ' ';
        for (const char *flag : {" icanon ", " echo ", " icrnl ", " opost ", " isig "})
            EXPECT_NE(modes.find(flag), std::string::npos) << flag << " in\n" << modes;
    }
}

} // namespace

namespace {

TEST_F(UnsavedE2E, AnUnchangedSongLeavesNoSaveFile) {
    Workdir dir;
    write_file(dir.file("title"), read_file(data_dir() + "/title"));
    // Hung up at the title, before the page is drawn, and on the page.
    for (bool at_title : {true, false}) {
        SCOPED_TRACE(at_title ? "at the title" : "on the page");
        unlink(dir.file("pid").c_str());
        Tmux t(dir.path(),
               "sh -c " + shell_quote("echo $$ >pid; exec " + shell_quote(FRETPAD_BINARY)));
        ASSERT_TRUE(t.wait_for([&](const std::string &) { return file_exists(dir.file("pid")); }));
        usleep(300 * 1000); // the title picture is up
        if (!at_title) {
            t.keys({"Enter"});
            ASSERT_TRUE(t.wait_for_text("Mode: Chord")) << t.capture();
        }
        kill(atoi(read_file(dir.file("pid")).c_str()), SIGHUP);
        ASSERT_TRUE(t.wait_for_text("fretpad-ended")) << t.capture();
        EXPECT_FALSE(file_exists(dir.file("fretpad.gtr.save")));
        EXPECT_EQ(t.capture().find("saved to"), std::string::npos) << t.capture();
    }
}

} // namespace

namespace {

// Closing the window hangs up the terminal under the editor, and the shell
// that ran it then hangs the editor up a second time: the save begun at the
// first must not be cut short by the second.
// Also while the song plays: the audio threads must leave the hang-up to
// the editor's own.
TEST_F(UnsavedE2E, ClosingTheWindowSavesTheFrets) {
    for (int round = 0; round < 4; round++) {
        bool playing = round % 2 == 1;
        SCOPED_TRACE("round " + std::to_string(round) + (playing ? ", playing" : ""));
        Workdir dir;
        {
            Tmux t(dir.path(), (playing ? "FRETPAD_AUDIO_DRIVER=null " : "") + command(dir));
            ASSERT_TRUE(t.wait_for_text("SONG.gtr")) << t.capture();
            t.keys({"5"});
            ASSERT_TRUE(t.wait_for_text("*SONG.gtr")) << t.capture();
            if (playing) {
                t.keys({"Up", "F5"}); // four columns: a second at 120
                usleep(300 * 1000);
            }
            t.close_window();
        }
        std::string saved;
        EXPECT_TRUE(eventually([&] {
            saved = read_file(dir.file("SONG.gtr.save"));
            return saved.size() == TAB_SONG_BYTES;
        })) << "no SONG.gtr.save";
        if (saved.size() == TAB_SONG_BYTES) {
            EXPECT_EQ(saved[3 + 2 * 5], 5);
        }
        std::string pid = std::to_string(atoi(read_file(dir.file("pid")).c_str()));
        EXPECT_FALSE(file_exists(dir.file(".SONG.gtr.save." + pid))) << "a half-made save";
        EXPECT_EQ(read_file(dir.file("SONG.gtr")), old_song);
    }
}

} // namespace

// A long drop-D tab of the archive, opened at 120x45: the song and its
// tuning are on the screen under what the import has to say, before any
// key; the key that dismisses the message edits nothing.
TEST(StartFileE2E, ALongDropDTabIsShownAtOnce) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    std::string tab = shared_material("webtabs/albeniz_isaac_op047_no3_espanola_sevilla.txt");
    if (tab.empty()) return;
    Workdir dir;
    write_file(dir.file("sevilla.txt"), read_file(tab));
    Tmux t(dir.path(), shell_quote(FRETPAD_BINARY) + " sevilla.txt", 120, 45);
    ASSERT_TRUE(t.wait_for_text("marks dropped")) << t.capture();
    std::string shown = t.capture();
    EXPECT_NE(shown.find("Mode: Chord\u2550 DGDGBE "), std::string::npos) << "its tuning";
    EXPECT_NE(shown.find("\u2500\u25007\u2500"), std::string::npos) << "frets drawn:\n" << shown;
    t.keys({"Space"});
    ASSERT_TRUE(t.wait_for([](const std::string &s) {
        return s.find("marks dropped") == std::string::npos;
    })) << t.capture();
    EXPECT_NE(t.capture().find("\u250c\u2500\u25007\u2500"), std::string::npos)
        << "the fret under the cursor stays:\n"
        << t.capture();
}
