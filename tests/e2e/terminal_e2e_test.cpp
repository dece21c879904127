// The real program on a real terminal: tmux at 80x25 runs a shell, the
// shell runs the editor; keys go in with send-keys, the screen and the
// cursor come back with capture-pane and display.
#include "support/harness.h"
#include "support/tmux.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string run(const std::string &cmd) {
    return read_command(cmd);
}
std::string quote(const std::string &s) {
    return shell_quote(s);
}

// The number printed after `label` by a command (not the command line
// itself, where a '$' follows); -1 while there is none.
int printed(const std::string &screen, const std::string &label) {
    for (size_t at = screen.find(label); at != std::string::npos; at = screen.find(label, at + 1)) {
        size_t v = at + label.size();
        if (v < screen.size() && isdigit((unsigned char)screen[v])) return atoi(screen.c_str() + v);
    }
    return -1;
}

bool have_tmux() {
    return system("command -v tmux >/dev/null 2>&1") == 0;
}

// Waits for a condition of the terminal; false after a generous while.
bool eventually(const std::function<bool()> &done) {
    for (int i = 0; i < 200; i++) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// A shell in a tmux pane of its own server: the editor is started from the
// shell, so the shell's screen and modes after it can be checked.
class ShellPane {
  public:
    explicit ShellPane(const std::string &dir) {
        static int count = 0;
        socket_ = "fretpad-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++);
        tmux("-f /dev/null new-session -d -s e2e -x 80 -y 25 -c " + quote(dir) + " " +
             quote("env PS1='$ ' sh"));
    }
    ~ShellPane() { tmux("kill-server"); }
    std::string tmux(const std::string &args) const {
        return run("tmux -L " + socket_ + " " + args + " 2>/dev/null");
    }
    void type_line(const std::string &line) const {
        tmux("send-keys -t e2e -l " + quote(line));
        tmux("send-keys -t e2e Enter");
    }
    void keys(const std::string &names) const { tmux("send-keys -t e2e " + names); }
    // Bytes as a terminal sends them (mouse reports).
    void raw(const std::string &bytes) const {
        std::string args = "send-keys -t e2e -H";
        char hex[4];
        for (unsigned char c : bytes) {
            snprintf(hex, sizeof hex, " %02x", c);
            args += hex;
        }
        tmux(args);
    }
    void resize(int cols, int rows) const {
        tmux("resize-window -t e2e -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    }
    std::string screen() const { return tmux("capture-pane -p -t e2e"); }
    std::string show(const std::string &format) const {
        std::string s = tmux("display -p -t e2e '" + format + "'");
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    std::string cursor() const { return show("#{cursor_x},#{cursor_y}"); }
    bool alternate() const { return show("#{alternate_on}") == "1"; }
    bool shows(const std::string &text) const { return screen().find(text) != std::string::npos; }

    // The shell's own terminal modes, as the editor must leave them.
    int raw_flags_left() const {
        type_line(
            "echo raw-flags=$(stty -a | tr \" ;\" \"\\n\\n\" | grep -c -x -e -icanon -e -echo "
            "-e -isig -e -icrnl -e -opost)");
        eventually([&] { return printed(screen(), "raw-flags=") >= 0; });
        return printed(screen(), "raw-flags=");
    }

  private:
    std::string socket_;
};

class TerminalE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
    // Starts the editor from the shell, its process id kept in a file.
    void start_editor(ShellPane &t, const Workdir &dir) {
        pid_file = dir.file("pid");
        unlink(pid_file.c_str());
        t.type_line("sh -c " + quote("echo $$ >pid; exec " + quote(FRETPAD_BINARY)) +
                    "; echo exit=$?");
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
    ASSERT_TRUE(eventually([&] { return t.alternate() && t.shows("Mode: Chord"); })) << t.screen();
    EXPECT_TRUE(eventually([&] { return t.cursor() == "9,5"; })) << t.cursor();

    struct Step {
        const char *key, *cursor;
    } steps[] = {
        {"Right", "12,5"}, {"Right", "15,5"}, {"Down", "15,6"}, {"Left", "12,6"}, {"Up", "12,5"}};
    for (const Step &s : steps) {
        t.keys(s.key);
        EXPECT_TRUE(eventually([&] { return t.cursor() == s.cursor; }))
            << s.key << " left the cursor at " << t.cursor() << ", not " << s.cursor;
    }

    t.keys("M-q");
    ASSERT_TRUE(eventually([&] { return printed(t.screen(), "exit=") >= 0; })) << t.screen();
    EXPECT_EQ(printed(t.screen(), "exit="), 0);
    EXPECT_FALSE(t.alternate());
    EXPECT_TRUE(t.shows("shell-was-here")) << "the shell's screen is not back:\n" << t.screen();
    EXPECT_EQ(t.raw_flags_left(), 0);
}

TEST_F(TerminalE2E, MissingPreferencesEndWithTheMessageOnTheRestoredTerminal) {
    Workdir dir(false);
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    start_editor(t, dir);
    ASSERT_TRUE(eventually([&] { return printed(t.screen(), "exit=") >= 0; })) << t.screen();
    EXPECT_FALSE(t.alternate());
    EXPECT_TRUE(t.shows("Fatal error opening file!!!!  Terminating program!")) << t.screen();
    EXPECT_EQ(printed(t.screen(), "exit="), 1);
    EXPECT_EQ(t.raw_flags_left(), 0);
}

TEST_F(TerminalE2E, SignalsAndCrashesHandTheTerminalBack) {
    Workdir dir;
    ShellPane t(dir.path());
    ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        t.type_line("clear");
        start_editor(t, dir);
        ASSERT_TRUE(eventually([&] { return t.alternate() && t.shows("Mode: Chord"); }));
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
        t.type_line("env " + std::string(env) + " " + quote(FRETPAD_BINARY) + "; echo exit=$?");
        ASSERT_TRUE(eventually([&] { return printed(t.screen(), "exit=") >= 0; })) << t.screen();
        EXPECT_EQ(printed(t.screen(), "exit="), 1);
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

    // On a larger window the page stays at the top left.
    t.resize(100, 30);
    ASSERT_TRUE(eventually([&] { return t.show("#{window_width}") == "100"; }));
    t.raw("\x1b[<0;19;7M\x1b[<0;19;7m");
    EXPECT_TRUE(eventually([&] { return t.cursor() == "18,6"; })) << t.cursor();
    t.keys("M-q");
    EXPECT_TRUE(eventually([&] { return printed(t.screen(), "exit=") == 0; })) << t.screen();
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
    t.keys("Right"); // typed meanwhile: kept until the page is back
    t.resize(80, 25);
    EXPECT_TRUE(eventually([&] { return t.shows("Mode: Chord") && t.cursor() == "12,5"; }))
        << t.cursor() << "\n"
        << t.screen();
    t.keys("M-q");
    EXPECT_TRUE(eventually([&] { return printed(t.screen(), "exit=") == 0; })) << t.screen();
}

} // namespace
