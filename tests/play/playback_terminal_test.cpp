// F5 in the real binary on a real terminal emulator: the cursor walks the
// columns while the (silent, real-time) device plays, a key stops it where
// it stands, and without a device one line says so.
#include "support/harness.h"
#include "support/tmux.h"

#include <chrono>
#include <thread>

namespace {

class PlaybackTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    }
    // A fret on the top string of columns 0..n-1.
    static void type_line(Tmux &t, int n) {
        for (int i = 0; i < n; i++) t.keys({"5", "Up", "Right"});
    }
    static int cursor_x(const Tmux &t) { return std::stoi(t.display("#{cursor_x}")); }
    Workdir dir;
};

} // namespace

TEST_F(PlaybackTerminal, TheCursorWalksTheColumnsAndAKeyStopsIt) {
#ifndef HAVE_FLUIDSYNTH
    GTEST_SKIP() << "built without FluidSynth";
#endif
    if (!file_exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
        !file_exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
        GTEST_SKIP() << "no General MIDI soundfont installed";
    Tmux t(dir.path(), std::string("FRETPAD_AUDIO_DRIVER=null ") + FRETPAD_BINARY);
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    type_line(t, 22);
    ASSERT_TRUE(t.wait_for([&](const std::string &) { return cursor_x(t) == 9; }));
    std::string page = t.capture();
    t.keys({"F5"});
    // At 120 beats per minute a column lasts a quarter second.
    ASSERT_TRUE(t.wait_for([&](const std::string &) { return cursor_x(t) >= 18; }, 15000))
        << "the cursor did not follow";
    t.keys({"q"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int stopped = cursor_x(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(cursor_x(t), stopped) << "still moving after the key";
    EXPECT_LT(stopped, 72);
    EXPECT_EQ((stopped - 9) % 3, 0) << "on a column's cursor column";
    EXPECT_EQ(t.capture(), page) << "the key typed or the page changed";
}

TEST_F(PlaybackTerminal, WithoutASoundDeviceOneLineSaysSo) {
    Tmux t(dir.path(), std::string("FRETPAD_AUDIO_DRIVER=no-such-device ") + FRETPAD_BINARY);
    ASSERT_TRUE(t.wait_for_text("Mode: Chord"));
    type_line(t, 3);
    t.keys({"Left", "Left", "Left"});
    ASSERT_TRUE(t.wait_for([&](const std::string &) { return cursor_x(t) == 9; }));
    std::string page = t.capture();
    t.keys({"F5"});
    ASSERT_TRUE(t.wait_for([](const std::string &s) {
        return s.find("No sound device") != std::string::npos ||
               s.find("No soundfont") != std::string::npos ||
               s.find("Sound is not built in") != std::string::npos;
    })) << t.capture();
    t.keys({"Space"});
    EXPECT_TRUE(t.wait_for([&](const std::string &s) { return s == page; })) << t.capture();
}
