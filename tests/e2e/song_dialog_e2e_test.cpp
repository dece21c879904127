// The Song dialog by keys on the real binary in tmux: DADGAD, capo 3 and
// tempo 90 set, undone and redone, saved as NAME.fret and there on reopen.
#include "support/harness.h"
#include "support/tmux.h"

#include <string>

namespace {

// The waits below use it negated, to hold until a text has left the screen.
bool has(const std::string &screen, const std::string &text) {
    return screen.find(text) != std::string::npos;
}

// The dialog's value on the row labelled `label`.
std::string dialog_value(const std::string &screen, const std::string &label) {
    // Works on the first match of the label. For "Tempo (20-400)   90 │" the label is 14 bytes, so
    // v is 17, e is 19 and the result is "90". A missing label or a row blank after it gives "".
    size_t at = screen.find(label);
    if (at == std::string::npos) return "";
    size_t line_end = screen.find('\n', at);
    std::string line = screen.substr(at, line_end - at);
    size_t v = line.find_first_not_of(' ', label.size());
    // \xe2 is the first byte of the box-drawing characters in UTF-8, so a value touching the edge
    // still ends there.
    size_t e = line.find_first_of(" \xe2", v); // up to a blank or the box's edge
    return v == std::string::npos ? "" : line.substr(v, e - v);
}

} // namespace

TEST(SongDialogE2E, DadgadCapo3Tempo90SavedAsFretAndThereOnReopenCtrlZUndoes) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    Workdir dir;
    const std::string command = shell_quote(FRETPAD_BINARY) + " SONG";
    {
        Tmux t(dir.path(), command);
        ASSERT_TRUE(wait_for_page(t)) << t.capture();
        t.keys({"5"});
        t.keys({"F2"});
        ASSERT_TRUE(t.wait_for_text("Song Settings")) << t.capture();
        // Two rows down is the tuning, and three steps right bring up DADGAD; seven more rows down
        // is the capo, with the tempo just below it.
        t.keys({"Down", "Down", "Right", "Right", "Right"});
        ASSERT_TRUE(t.wait_for_text("DADGAD")) << t.capture();
        t.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down"});
        t.text("3");
        t.keys({"Down"});
        t.text("90");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text(" DADGAD ")) << "the tuning on the border:\n" << t.capture();
        t.keys({"C-z"});
        EXPECT_TRUE(t.wait_for([](const std::string &s) { return !has(s, "DADGAD"); }))
            << t.capture();
        // The redo has to come before the save, or the file would lack the tuning checked after
        // reopening.
        t.keys({"C-y"});
        EXPECT_TRUE(t.wait_for_text(" DADGAD ")) << t.capture();
        t.keys({"M-f", "Enter", "Down", "Down", "Enter"});
        ASSERT_TRUE(t.wait_for_text("Save SONG.gtr?(y/n)")) << t.capture();
        t.keys({"y"});
        ASSERT_TRUE(t.wait_for_text("Song needs SONG.fret. Save it?(y/n)")) << t.capture();
        t.keys({"y"});
        // The star before the name marks unsaved changes, so its going shows the save is done
        // before the editor is asked to quit.
        EXPECT_TRUE(t.wait_for([](const std::string &s) { return !has(s, "*SONG"); }))
            << t.capture();
        EXPECT_EQ(quit_editor(t), 0) << t.capture();
    }
    ASSERT_TRUE(file_exists(dir.file("SONG.fret")));
    // Same folder and same bare name as the first run, so the values can only come from what that
    // run saved.
    Tmux t(dir.path(), command);
    ASSERT_TRUE(wait_for_page(t)) << t.capture();
    EXPECT_TRUE(t.shows(" DADGAD ")) << t.capture();
    t.keys({"F2"});
    ASSERT_TRUE(t.wait_for_text("Song Settings")) << t.capture();
    std::string shown = t.capture();
    EXPECT_EQ(dialog_value(shown, "Tuning"), "DADGAD") << shown;
    // The label includes the range: with "Capo" alone the value read would be "(0-12)".
    EXPECT_EQ(dialog_value(shown, "Capo (0-12)"), "3") << shown;
    EXPECT_EQ(dialog_value(shown, "Tempo (20-400)"), "90") << shown;
    t.keys({"Escape"});
    EXPECT_TRUE(t.wait_for_text("Mode: Chord")) << t.capture();
    EXPECT_EQ(quit_editor(t), 0) << t.capture();
}
