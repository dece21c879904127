// The real program on a real terminal: tmux at 80x25 runs a shell, the
// shell runs the editor; keys go in with send-keys, the screen and the
// cursor come back with capture-pane and display.
#include "support/harness.h"
#include "support/tmux.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// A shell in a tmux pane of its own server: the editor is started from the
// shell, so the shell's screen and modes after it can be checked.
class ShellPane : public Tmux {
  public:
    explicit ShellPane(const std::string &dir) : Tmux(dir, "env PS1='$ ' sh") {}
    void type_line(const std::string &line) {
        text(line);
        keys({"Enter"});
    }
    std::string screen() const { return capture(); }

    // The shell's own terminal modes, as the editor must leave them.
    int raw_flags_left() {
        type_line(
            "echo raw-flags=$(stty -a | tr \" ;\" \"\\n\\n\" | grep -c -x -e -icanon -e -echo "
            "-e -isig -e -icrnl -e -opost)");
        eventually([&] { return printed_number(screen(), "raw-flags=") >= 0; });
        return printed_number(screen(), "raw-flags=");
    }
};

class TerminalE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts the editor from the shell, its process id kept in a file; the
    // shell says how it ended as the direct runs do.
    void start_editor(ShellPane &t, const Workdir &dir) {
        pid_file = dir.file("pid");
        unlink(pid_file.c_str());
        t.type_line("sh -c " + shell_quote("echo $$ >pid; exec " + shell_quote(FRETPAD_BINARY)) +
                    "; echo fretpad-ended $?");
    }
    int editor_pid() const { return atoi(read_file(pid_file).c_str()); }
    std::string pid_file;
};

TEST_F(TerminalE2E, ArrowsMoveTheCursorAndAltQHandsTheTerminalBack) {
    Workdir dir;
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    t.type_line("echo shell-was-here");
    ASSERT_TRUE(eventually([&] { return t.shows("shell-was-here"); }));
    start_editor(t, dir);
    ASSERT_TRUE(wait_for_page(t) && t.alternate()) << t.screen();
    EXPECT_TRUE(eventually([&] { return t.cursor() == "9,5"; })) << t.cursor();

    struct Step {
        const char *key, *cursor;
    } steps[] = {
        {"Right", "12,5"}, {"Right", "15,5"}, {"Down", "15,6"}, {"Left", "12,6"}, {"Up", "12,5"}};
    for (const Step &s : steps) {
        t.keys({s.key});
        EXPECT_TRUE(eventually([&] { return t.cursor() == s.cursor; }))
            << s.key << " left the cursor at " << t.cursor() << ", not " << s.cursor;
    }

    ASSERT_EQ(quit_editor(t), 0) << t.screen();
    EXPECT_FALSE(t.alternate());
    EXPECT_TRUE(t.shows("shell-was-here")) << "the shell's screen is not back:\n" << t.screen();
    EXPECT_EQ(t.raw_flags_left(), 0);
}

// A program run from its build tree finds the preference files of its
// source tree; an installed one whose share folder lost them does not.
TEST_F(TerminalE2E, MissingPreferencesEndWithTheMessageOnTheRestoredTerminal) {
    Workdir prefix(false), dir(false);
    std::string build = FRETPAD_BINARY;
    build = build.substr(0, build.rfind('/'));
    std::string cmd = "cmake --install " + shell_quote(build) + " --prefix " +
                      shell_quote(prefix.path()) + " >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    ASSERT_EQ(unlink(prefix.file("share/fretpad/search.prf").c_str()), 0);
    ShellPane t(dir.path());
    t.resize(250, 25); // the hint on one screen line
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    t.type_line("export XDG_CONFIG_HOME=" + shell_quote(dir.file("config")));
    t.type_line(shell_quote(prefix.file("bin/fretpad")) + "; echo fretpad-ended $?");
    ASSERT_TRUE(eventually([&] { return t.ended_status() >= 0; })) << t.screen();
    EXPECT_FALSE(t.alternate());
    EXPECT_TRUE(t.shows("Fatal error opening file!!!!  Terminating program!")) << t.screen();
    EXPECT_TRUE(t.shows("search.prf not found here, in " + dir.file("config/fretpad") + ", in "))
        << t.screen();
    EXPECT_TRUE(t.shows(": copy the default files from " + data_dir())) << t.screen();
    EXPECT_EQ(t.ended_status(), 1);
    EXPECT_EQ(t.raw_flags_left(), 0);
}

// Installed into a prefix of its own and started from an empty folder with
// an empty configuration folder: it runs on its installed defaults, and the
// Preferences dialogs save into the configuration folder, not the prefix.
TEST_F(TerminalE2E, InstalledProgramRunsOnItsDefaultsAndSavesPreferencesInTheConfigFolder) {
    Workdir prefix(false), dir(false), config(false);
    std::string build = FRETPAD_BINARY;
    build = build.substr(0, build.rfind('/'));
    std::string cmd = "cmake --install " + shell_quote(build) + " --prefix " +
                      shell_quote(prefix.path()) + " >/dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    std::string share = prefix.file("share/fretpad");
    for (const char *f : {"search.prf", "top.prf", "title"})
        EXPECT_EQ(read_file(share + "/" + f), read_file(data_dir() + "/" + f)) << f;

    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    t.type_line("env XDG_CONFIG_HOME=" + shell_quote(config.path()) + " " +
                shell_quote(prefix.file("bin/fretpad")) + "; echo fretpad-ended $?");
    // The title picture comes first, from share/ as well; a key passes it.
    ASSERT_TRUE(eventually([&] { return t.alternate(); })) << t.screen();
    t.keys({"Enter"});
    ASSERT_TRUE(wait_for_page(t)) << t.screen();

    t.keys({"M-p", "Enter", "Enter"}); // Preferences / Transpose
    ASSERT_TRUE(eventually([&] { return t.shows("Return Saves Values"); })) << t.screen();
    t.keys({"Enter"});
    std::string saved = config.file("fretpad");
    EXPECT_TRUE(eventually([&] { return file_exists(saved + "/search.prf"); })) << t.screen();
    ASSERT_TRUE(wait_for_page(t)) << t.screen();
    t.keys({"M-p", "Enter", "Down", "Enter"}); // Preferences / 7th Line
    ASSERT_TRUE(eventually([&] { return t.shows("7th Line Preferences"); })) << t.screen();
    t.keys({"Enter"});
    EXPECT_TRUE(eventually([&] { return file_exists(saved + "/top.prf"); })) << t.screen();
    EXPECT_EQ(quit_editor(t), 0) << t.screen();

    for (const char *f : {"search.prf", "top.prf"}) {
        EXPECT_EQ(read_file(saved + "/" + f), read_file(data_dir() + "/" + f)) << f;
        EXPECT_EQ(read_file(share + "/" + f), read_file(data_dir() + "/" + f)) << f;
        EXPECT_FALSE(file_exists(dir.file(f))) << f;
    }
}

TEST_F(TerminalE2E, SignalsAndCrashesHandTheTerminalBack) {
    Workdir dir;
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        t.type_line("clear");
        start_editor(t, dir);
        ASSERT_TRUE(wait_for_page(t) && t.alternate());
        ASSERT_GT(editor_pid(), 0);
        kill(editor_pid(), sig);
        // The shell may not run the rest of its line after a signal, so
        // the screen it had is the sign the editor is gone.
        EXPECT_TRUE(eventually([&] { return !t.alternate(); })) << t.screen();
        EXPECT_EQ(t.raw_flags_left(), 0);
        EXPECT_TRUE(eventually([&] { return t.shows("$"); }));
    }
}

TEST_F(TerminalE2E, ATerminalThatCannotMoveItsCursorIsRefusedBeforeRawMode) {
    Workdir dir;
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    for (const char *env : {"TERM=dumb", "TERM=", "-u TERM"}) {
        SCOPED_TRACE(env);
        t.type_line("clear");
        t.type_line("env " + std::string(env) + " " + shell_quote(FRETPAD_BINARY) +
                    "; echo fretpad-ended $?");
        ASSERT_TRUE(eventually([&] { return t.ended_status() >= 0; })) << t.screen();
        EXPECT_EQ(t.ended_status(), 1);
        EXPECT_TRUE(t.shows("cannot move its cursor")) << t.screen();
        EXPECT_FALSE(t.alternate());
        EXPECT_EQ(t.raw_flags_left(), 0);
    }
}

TEST_F(TerminalE2E, MousePressesMoveTheCursor) {
    Workdir dir;
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    start_editor(t, dir);
    ASSERT_TRUE(eventually([&] { return t.alternate() && t.cursor() == "9,5"; })) << t.screen();

    t.raw("\x1b[<0;22;8M\x1b[<0;22;8m"); // SGR press and release at (21, 7)
    EXPECT_TRUE(eventually([&] { return t.cursor() == "21,7"; })) << t.cursor();
    t.raw("\x1b[<0;31;9m"); // a release alone is no press
    t.raw(std::string("\x1b[M") + (char)(32 + 0) + (char)(33 + 30) + (char)(33 + 8)); // X10 press
    EXPECT_TRUE(eventually([&] { return t.cursor() == "30,8"; })) << t.cursor();

    // In a wider window the page is centred (10 columns in at 100), and a
    // press maps through it to the page's cell.
    t.resize(100, 30);
    ASSERT_TRUE(eventually([&] { return t.display("#{window_width}") == "100"; }));
    t.raw("\x1b[<0;29;7M\x1b[<0;29;7m");
    EXPECT_TRUE(eventually([&] { return t.cursor() == "28,6"; })) << t.cursor();
    EXPECT_EQ(quit_editor(t), 0) << t.screen();
}

TEST_F(TerminalE2E, ASmallWindowShowsANoticeUntilItGrows) {
    Workdir dir;
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    start_editor(t, dir);
    ASSERT_TRUE(eventually([&] { return t.alternate() && t.cursor() == "9,5"; })) << t.screen();
    t.resize(60, 20);
    EXPECT_TRUE(eventually([&] { return t.shows("fretpad needs a terminal of at least 80x25"); }))
        << t.screen();
    EXPECT_TRUE(t.shows("60x20")) << t.screen();
    EXPECT_FALSE(t.shows("Mode: Chord"));
    t.keys({"Right"}); // typed meanwhile: kept until the page is back
    t.resize(80, 25);
    EXPECT_TRUE(eventually([&] { return t.shows("Mode: Chord") && t.cursor() == "12,5"; }))
        << t.cursor() << "\n"
        << t.screen();
    EXPECT_EQ(quit_editor(t), 0) << t.screen();
}

} // namespace
