// `fretpad --export SONG OUT.wav` as a user runs it, read back by Python's
// own WAV reader.
#include "support/harness.h"
#include "support/python.h"

#include <cstdlib>
#include <sys/wait.h>

namespace {

int run(const std::string &cmd) {
    int st = system((cmd + " >out.txt 2>err.txt").c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace

TEST(ExportWav, RendersTheSongOrItsColumnsAndRefusesWhatItCannotRead) {
#ifndef HAVE_FLUIDSYNTH
    GTEST_SKIP() << "built without FluidSynth";
#endif
    Workdir dir;
    const std::string sf = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!file_exists(sf)) GTEST_SKIP() << sf << " is not installed";
    if (!have_python_module("wave")) GTEST_SKIP() << "no /usr/bin/python3 to read the WAV";
    // Five columns: A, empty, a chord, empty, high E (six numbers a column).
    write_file("song.tab", "75 0 75 75 75 75\n71 75 75 75 75 75\n75 3 2 0 1 0\n"
                           "71 75 75 75 75 75\n75 75 75 75 75 0\n");
    const std::string bin =
        std::string(FRETPAD_BINARY) + " --soundfont " + sf + " --export song.tab ";
    // Ten notes and two bars: the bars take no time.
    write_file("tune.txt", "e|-0-0-0-0-0-|-0-0-0-0-0-|\nB|-----------|-----------|\n"
                           "G|-----------|-----------|\nD|-----------|-----------|\n"
                           "A|-----------|-----------|\nE|-----------|-----------|\n");
    const long release = 2 * 44100; // at most, after the last note
    struct Case {
        const char *args;
        int status;
        long frames; // up to the end of the last note
    } cases[] = {
        {"all.wav", 0, 5 * 11025},
        {"slow.wav --tempo 60", 0, 5 * 22050},
        {"part.wav --from 2 --to 3", 0, 11025}, // column 3 is empty
        {"tune.wav --to 431", 0, 10 * 11025},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        std::string args = c.args;
        if (args.rfind("tune", 0) == 0)
            args =
                std::string(FRETPAD_BINARY) + " --soundfont " + sf + " --export tune.txt " + args;
        else
            args = bin + args;
        ASSERT_EQ(run(args), c.status) << read_file("err.txt");
        std::string out = std::string(c.args).substr(0, std::string(c.args).find(' '));
        ASSERT_EQ(run("/usr/bin/python3 -c \"import wave; w = wave.open('" + out +
                      "'); print(w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                      "w.getnframes())\""),
                  0);
        std::string got = read_file("out.txt");
        ASSERT_EQ(got.substr(0, 10), "2 2 44100 ") << got;
        long frames = std::stol(got.substr(10));
        EXPECT_GE(frames, c.frames);
        EXPECT_LE(frames, c.frames + release);
    }
    // A file that is no song: a message, an exit status, no WAV.
    write_file("junk.gtr", "not a song");
    EXPECT_EQ(run(std::string(FRETPAD_BINARY) + " --export junk.gtr junk.wav"), 1);
    EXPECT_NE(read_file("err.txt").find("junk.gtr"), std::string::npos) << read_file("err.txt");
    EXPECT_FALSE(file_exists("junk.wav"));
    EXPECT_EQ(run(std::string(FRETPAD_BINARY) + " --export missing.gtr missing.wav"), 1);
    EXPECT_FALSE(file_exists("missing.wav"));
    // A soundfont that is not there: said in one line, nothing written.
    EXPECT_EQ(run(std::string(FRETPAD_BINARY) + " --soundfont none.sf2 --export song.tab x.wav"),
              1);
    EXPECT_EQ(read_file("err.txt"), "fretpad: No soundfont at none.sf2\n");
    EXPECT_FALSE(file_exists("x.wav"));
}
