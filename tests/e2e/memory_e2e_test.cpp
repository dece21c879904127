// The real binary in tmux under a limit on its memory (ulimit -v): the
// undo steps of the longest song meet the limit, the editor goes on and
// says so, and a hang-up afterwards saves the work. The limit is the
// program's own peak while it opens the song, measured first, plus room
// for a few steps and much less than the 64 MiB the history may hold.
#include "support/harness.h"
#include "support/tmux.h"

#include "formats/fret.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The longest song, a fret in every column.
std::string longest_song() {
    Song song;
    for (int c = 0; c < MAX_COLUMNS; c++) song.edit(c)->tab[2] = (short)(5 + c % 3);
    return fret_text(song, false);
}

// A value in kB from /proc/PID/status, or -1.
long status_kb(const std::string &pid, const std::string &field) {
    std::string status = read_file("/proc/" + pid + "/status");
    size_t at = status.find(field + ":");
    return at == std::string::npos ? -1 : atol(status.c_str() + at + field.size() + 1);
}

std::string editor(const std::string &limit) {
    // One malloc arena and no sound to load: the same memory each run.
    std::string run = "echo $$ >pid; " + limit + "exec env MALLOC_ARENA_MAX=1 " +
                      "FRETPAD_SOUNDFONT=/nonexistent.sf2 " + shell_quote(FRETPAD_BINARY) +
                      " long.fret";
    return "sh -c " + shell_quote(run);
}

} // namespace

TEST(MemoryE2E, AtTheLimitTheEditorGoesOnAndAHangUpSavesTheWork) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    if (SANITIZED) GTEST_SKIP() << "a sanitizer's shadow memory passes any ulimit -v";
    Workdir dir;
    write_file(dir.file("long.fret"), longest_song());
    long peak = -1;
    {
        Tmux t(dir.path(), editor(""));
        ASSERT_TRUE(t.wait_for_text("long.fret")) << t.capture();
        std::string pid = std::to_string(atoi(read_file(dir.file("pid")).c_str()));
        peak = status_kb(pid, "VmPeak");
        t.keys({"M-q"});
    }
    ASSERT_GT(peak, 0);
    const long limit = peak + 45 * 1024; // five steps of 8.4 MB, and some
    Tmux t(dir.path(), editor("ulimit -v " + std::to_string(limit) + "; "));
    ASSERT_TRUE(t.wait_for_text("long.fret")) << t.capture();
    t.keys({"Down", "Down", "Down"}); // the fret's string: the semitone shows
    bool said = false;
    for (int i = 0; i < 30 && !said; i++) {
        t.keys({i % 2 ? "-" : "+"});
        said = t.wait_for(
            [](const std::string &s) {
                return s.find("Memory is low") != std::string::npos ||
                       s.find("Out of memory") != std::string::npos;
            },
            300);
        ASSERT_EQ(t.ended_status(), -1) << "the editor ended:\n" << t.capture();
    }
    EXPECT_TRUE(said) << "the limit was never met:\n" << t.capture();
    // A last semitone up the editor still takes, then the window closes.
    t.keys({"+"});
    ASSERT_TRUE(t.wait_for_text("*long.fret")) << t.capture();
    usleep(300 * 1000);
    t.close_window();
    std::string saved;
    EXPECT_TRUE(eventually([&] {
        saved = read_file(dir.file("long.fret.save"));
        return read_fret(saved.data(), saved.size()).ok;
    })) << "no long.fret.save";
    FretRead back = read_fret(saved.data(), saved.size());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.song.used(), MAX_COLUMNS);
    const Column &c = back.song.at(MAX_COLUMNS - 1);
    EXPECT_NE(c.tab[2], 5 + (MAX_COLUMNS - 1) % 3) << "saved as it was edited, not as opened";
}
