// The habits of today's terminals on a real one (tmux): NO_COLOR shows the
// selection and the sharps by reverse video and bold, and a bracketed paste
// reaches the editor as one paste, never as keys. On a pseudo-terminal the
// test plays the terminal: it answers the question for synchronized output
// (tmux does not) and reads the clipboard sequence.
#include "support/harness.h"
#include "support/tmux.h"

#include "console/term_render.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class HabitsE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    Workdir dir;
};

// Whether any cell of the pane shows a colour of its own.
bool any_colour(const Tmux &t) {
    for (const auto &row : t.cells())
        for (const PaneCell &c : row)
            if (c.fg >= 0 || c.bg >= 0) return true;
    return false;
}

// Alt+Q, and n for the unsaved changes: the editor ends, writing nothing
// into the folder after the test.
int quit_without_saving(Tmux &t) {
    t.keys({"M-q"});
    if (!t.wait_for_text("Save changes")) return -1;
    t.keys({"n"});
    eventually([&] { return t.ended_status() >= 0; });
    return t.ended_status();
}

// The editor on a pseudo-terminal of 80x25 in the working folder; what it
// writes is kept.
class PtyEditor {
  public:
    PtyEditor() {
        struct winsize ws = {};
        ws.ws_col = SCREEN_COLS;
        ws.ws_row = SCREEN_ROWS;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            unsetenv("NO_COLOR");
            execl(FRETPAD_BINARY, FRETPAD_BINARY, (char *)nullptr);
            _exit(127);
        }
    }
    ~PtyEditor() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    void send(const std::string &bytes) {
        if (write(master_, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
            ADD_FAILURE() << "write to the terminal";
    }
    // Reads until `needle` has come after `from`; its position, or npos.
    size_t read_until(const std::string &needle, size_t from = 0, int timeout_ms = 10000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (out.find(needle, from) == std::string::npos) {
            int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                           end - std::chrono::steady_clock::now())
                           .count();
            struct pollfd p = {master_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) break;
            char buf[8192];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, (size_t)n);
        }
        return out.find(needle, from);
    }
    std::string out;

  private:
    int master_ = -1;
    pid_t pid_ = -1;
};

} // namespace

TEST(HabitsPty, TheAnswerToTheQuestionSwitchesSynchronizedOutputOn) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "the terminal answers" : "no answer");
        Workdir dir;
        PtyEditor ed;
        ASSERT_NE(ed.read_until(TERM_ASK_SYNC), std::string::npos) << "asked on taking over";
        EXPECT_NE(ed.out.find("\x1b[?2004h"), std::string::npos) << "bracketed paste on";
        ASSERT_NE(ed.read_until("Mode: Chord"), std::string::npos);
        // The answer may come at any time: here after the first page.
        if (answer) ed.send("\x1b[?2026;2$y");
        size_t from = ed.out.size();
        ed.send("\x1bOP"); // F1: the key guide, a large frame
        ASSERT_NE(ed.read_until("Any key returns", from), std::string::npos);
        ed.read_until("\x1b[?2026l", from, answer ? 10000 : 300);
        EXPECT_EQ(ed.out.find("\x1b[?2026h", from) != std::string::npos, answer);
        EXPECT_EQ(ed.out.find("\x1b[?2026h"), ed.out.find("\x1b[?2026h", from))
            << "no frame before the answer was marked";
    }
}

TEST(HabitsPty, AltCSendsTheSelectionAsOsc52) {
    Workdir dir;
    PtyEditor ed;
    ASSERT_NE(ed.read_until("Mode: Chord"), std::string::npos);
    ed.send("5");
    ed.send("\x1b[A\x1b[1;2C\x1b"
            "c"); // Up, Shift+Right, Alt+C
    size_t at = ed.read_until("\x1b]52;c;");
    ASSERT_NE(at, std::string::npos);
    size_t end = ed.read_until("\a", at);
    ASSERT_NE(end, std::string::npos);
    // "e|-5-": the fret on the top string, in base64.
    EXPECT_EQ(ed.out.substr(at + 7, 4), "ZXwt") << ed.out.substr(at, end - at);
}

TEST_F(HabitsE2E, WithNoColorTheSelectionAndTheSharpsShowByLooks) {
    Tmux t(dir.path(), "env NO_COLOR=1 " + shell_quote(FRETPAD_BINARY));
    ASSERT_TRUE(wait_for_page(t));
    PaneCell look;
    // A fret, selected: reverse video over its column.
    t.keys({"5", "Up", "S-Right"});
    ASSERT_TRUE(t.wait_for(
        [&](const std::string &s) {
            PaneCells rows = parse_capture(s);
            return rows.size() > 5 && rows[5].size() > 9 && rows[5][9].reverse;
        },
        5000, true))
        << t.capture(true);
    ASSERT_TRUE(cell_shows(t, 9, 5, "5", &look));
    EXPECT_TRUE(look.reverse) << "the selected fret";
    ASSERT_TRUE(cell_shows(t, 12, 5, "─", &look));
    EXPECT_FALSE(look.reverse) << "the next column is not selected";
    EXPECT_FALSE(any_colour(t)) << "no colour at all";

    // The staff view: G# shows bold, the string row around it plain.
    t.keys({"Escape", "M-d", "Enter", "Down", "Enter"});
    ASSERT_TRUE(t.wait_for(
        [](const std::string &s) { return s.find("Mode: Chord") == std::string::npos; }));
    for (int i = 0; i < 9; i++) t.keys({"Down"});
    t.keys({"3"});
    ASSERT_TRUE(cell_shows(t, 9, 14, "G", &look)) << t.capture();
    EXPECT_TRUE(look.bold) << "the sharp";
    EXPECT_FALSE(look.reverse);
    ASSERT_TRUE(cell_shows(t, 8, 14, "-", &look) || cell_shows(t, 8, 14, " ", &look));
    EXPECT_FALSE(look.bold) << "the staff around it";
    EXPECT_FALSE(any_colour(t));
    EXPECT_EQ(quit_without_saving(t), 0);
}

TEST_F(HabitsE2E, ABracketedPasteIsOnePasteNeverKeys) {
    Tmux t(dir.path(), FRETPAD_BINARY);
    ASSERT_TRUE(wait_for_page(t));
    // A web tab with Alt+Q and Ctrl+Z bytes after it: they are text.
    const std::string tab = "e|-7-8-|\nB|-----|\nG|-----|\nD|-----|\nA|-----|\nE|-----|\n";
    t.raw("\x1b[200~" + tab + "\x1bq\x1a\x1b[201~");
    ASSERT_TRUE(t.wait_for_text("7──8")) << t.capture();
    EXPECT_FALSE(t.pane_dead()) << "Alt+Q inside the paste did not quit";

    // On the lyric row it types; the two frets stay.
    t.keys({"Tab", "Tab"});
    t.raw("\x1b[200~la la\r\n\x1b[201~");
    ASSERT_TRUE(t.wait_for_text("la la")) << t.capture();
    EXPECT_TRUE(t.shows("7──8"));
    EXPECT_EQ(quit_without_saving(t), 0);
}
