// The synthesizer loading beside the editor: the process's stderr, which is
// the editor's terminal, is never taken away meanwhile.
#include "play/synth.h"
#include "support/harness.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string chunk(const std::string &id, const std::string &data) {
    uint32_t n = (uint32_t)data.size();
    std::string out = id;
    for (int i = 0; i < 4; i++) out += (char)(n >> (8 * i) & 0xFF);
    out += data;
    if (n % 2) out += '\0';
    return out;
}

// Two DLS files the DLS reader refuses: one without an instrument, one cut
// short. A DLS file is read through libinstpatch, whose reader reports
// through GLib as well as through FluidSynth's log.
const struct {
    const char *name;
    std::string bytes;
} BROKEN_DLS[] = {
    {"empty.dls",
     chunk("RIFF", "DLS " + chunk("colh", std::string("\0\0\0\0", 4)) + chunk("junk", "12345678"))},
    {"cut.dls", std::string("RIFF\xe8\x03\0\0DLS colh", 16)},
};

TEST(SynthLoad, ABackgroundLoadLeavesStderrAloneAndSaysWhyInTheError) {
    Workdir dir;
    int saved = dup(2);
    int file = open(dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, 2);
    close(file);
    struct stat want;
    fstat(2, &want);
    struct Seen {
        std::string error;
        bool stderr_kept = true;
    } seen[2];
    for (int i = 0; i < 2; i++) {
        write_file(BROKEN_DLS[i].name, BROKEN_DLS[i].bytes);
        SynthLoad *load = synth_open_async(dir.file(BROKEN_DLS[i].name));
        while (!synth_load_done(load)) {
            struct stat now;
            if (fstat(2, &now) != 0 || now.st_ino != want.st_ino || now.st_dev != want.st_dev)
                seen[i].stderr_kept = false;
        }
        Synth *s = synth_load_take(load, seen[i].error);
        EXPECT_EQ(s, nullptr);
        synth_close(s);
    }
    dup2(saved, 2);
    close(saved);
    if (seen[0].error.rfind("Sound ", 0) == 0) GTEST_SKIP() << seen[0].error; // no FluidSynth
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(BROKEN_DLS[i].name);
        EXPECT_TRUE(seen[i].stderr_kept) << "stderr was pointed elsewhere during the load";
        std::string lead = "Cannot load soundfont " + dir.file(BROKEN_DLS[i].name) + ": ";
        EXPECT_EQ(seen[i].error.substr(0, lead.size()), lead) << seen[i].error;
        EXPECT_GT(seen[i].error.size(), lead.size()) << "the loader's reason";
    }
    EXPECT_EQ(read_file(dir.file("stderr.txt")), "");
}

} // namespace
