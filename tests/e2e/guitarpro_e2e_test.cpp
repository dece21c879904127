// `fretpad song.gp5` on a real terminal: a file of two six-string tracks
// shows the list of them, the track chosen opens; --track opens one with
// no list.
#include "formats/gp_build.h"
#include "support/harness.h"
#include "support/tmux.h"

#include <string>

namespace {

using namespace gp_build;

class GuitarProE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
        // "Lead" plays fret 3 on the high string, "Track 2" fret 5.
        auto bytes = gp_file({{{{0, {{1, 3}}}}}, {{{0, {{1, 5}}}}}}, 6, 0, 90, nullptr);
        write_file(dir.file("song.gp5"), std::string(bytes.begin(), bytes.end()));
    }
    // Starts `fretpad ARGS` from a shell in the pane.
    void start(Tmux &t, const std::string &args) {
        ASSERT_TRUE(eventually([&] { return t.shows("$"); }));
        t.text(shell_quote(FRETPAD_BINARY) + " " + args + "; echo fretpad-ended $?");
        t.keys({"Enter"});
    }
    // Alt+Q, and n to the question about the unsaved import.
    int quit(Tmux &t) {
        t.keys({"M-q"});
        eventually([&] { return t.shows("Save changes"); });
        t.keys({"n"});
        eventually([&] { return t.ended_status() >= 0; });
        return t.ended_status();
    }
    Workdir dir;
};

TEST_F(GuitarProE2E, StartFileShowsTheTrackListAndOpensTheChosenTrack) {
    Tmux t(dir.path(), "env PS1='$ ' sh");
    start(t, "song.gp5");
    ASSERT_TRUE(t.wait_for_text("Open Which Track")) << t.capture();
    EXPECT_TRUE(t.shows("  1  Lead")) << t.capture();
    EXPECT_TRUE(t.shows("  2  Track 2")) << t.capture();
    t.keys({"Down"}); // past "All tracks"
    t.keys({"Down"});
    t.keys({"Enter"});
    ASSERT_TRUE(wait_for_page(t)) << t.capture();
    EXPECT_TRUE(t.wait_for_text("Track 2 \"Track 2\" of 2")) << t.capture();
    EXPECT_FALSE(t.shows("Open Which Track"));
    EXPECT_EQ(quit(t), 0) << t.capture();
}

TEST_F(GuitarProE2E, TrackOptionOpensThatTrackWithoutAList) {
    Tmux t(dir.path(), "env PS1='$ ' sh");
    start(t, "--track 2 song.gp5");
    ASSERT_TRUE(wait_for_page(t)) << t.capture();
    EXPECT_TRUE(t.wait_for_text("Track 2 \"Track 2\" of 2")) << t.capture();
    EXPECT_FALSE(t.shows("Open Which Track"));
    EXPECT_EQ(quit(t), 0) << t.capture();
}

} // namespace
