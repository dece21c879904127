// Every test program runs with a home, a data folder and a configuration
// folder of its own, made empty at its start and removed at its end: no
// test reads or writes the user's real ones, and whatever a test leaves
// there (an emergency save that fell back to the data folder) goes with
// it. Linked into each test program itself, not through the support
// library, so the linker cannot leave it out.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TestHome {
    std::string root;
    pid_t owner = 0;
    TestHome() {
        char tmpl[] = "/tmp/fretpad-home-XXXXXX";
        if (!mkdtemp(tmpl)) std::abort(); // no test may run on the real home
        root = tmpl;
        owner = getpid();
        for (const char *var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            std::string dir = root + "/" + var;
            mkdir(dir.c_str(), 0700);
            setenv(var, dir.c_str(), 1);
        }
    }
    ~TestHome() {
        if (getpid() != owner) return; // a forked child leaves it to its parent
        std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
};

const TestHome test_home;

} // namespace
