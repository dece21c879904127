// The headless test harness: working folders, program state and scripted runs.
#include "support/harness.h"
#include "display/geometry.h"
#include "session/session.h"

#include "console/backend.h"
#include "display/graph.h"
#include "editor/tool.h"
#include "files/prefs_save.h"
#include "song/prefs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Drives the program inside the test process and checks the screen it leaves behind. A Workdir
// supplies the current and configuration folders, fresh_state resets the globals, and start_editor
// builds the tables and page that run_loop carries on from, so they are used in that order.
// Scripted runs pass through run_body, which installs a backend fed by the script and turns a
// ProgramExit into a RunResult. The current folder, the environment and the globals belong to the
// whole process, so two runs cannot overlap.
std::string data_dir() {
    return std::string(FRETPAD_SOURCE_DIR) + "/data";
}

std::string shared_dir() {
    std::string d = std::string(FRETPAD_SOURCE_DIR) + "/../shared";
    struct stat st;
    if (stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return d;
    return "";
}

bool test_deps_required() {
    return FRETPAD_REQUIRE_TEST_DEPS;
}

// An absent shared folder and an absent file end the same way, with an empty result. ADD_FAILURE
// does not leave the function, so the caller still gets the empty path and must skip by itself.
std::string shared_material(const std::string &rel) {
    std::string path = shared_dir().empty() ? "" : shared_dir() + "/" + rel;
    struct stat st;
    if (!path.empty() && stat(path.c_str(), &st) == 0) return path;
    if (test_deps_required())
        ADD_FAILURE() << "../shared/" << rel << " is missing beside the working copy; "
                      << "the test command needs the shared test material";
    return "";
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty asks file_exists first, as expect_golden_screen does.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool file_exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

Workdir::Workdir(bool with_prefs) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old_cwd_ = buf;
    char tmpl[] = "/tmp/fretpad-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    // The preference files are looked for here alone: an empty
    // configuration folder of the test's own, no installed defaults.
    const char *config = getenv("XDG_CONFIG_HOME");
    // The marker keeps an unset variable apart from one set to an empty string, so the destructor
    // can restore either case exactly.
    old_config_ = config ? config : "\1";
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
    pref_installed_override = "";
    if (with_prefs) {
        // The test works on copies, so saving preferences in the current folder leaves the data
        // folder as it was.
        write_file(path_ + "/search.prf", read_file(data_dir() + "/search.prf"));
        write_file(path_ + "/top.prf", read_file(data_dir() + "/top.prf"));
    }
    if (chdir(path_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << path_;
}

Workdir::~Workdir() {
    if (old_config_ == "\1")
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    // The process steps out of the temporary folder before it is deleted; otherwise the next test
    // would start in a current folder that no longer exists.
    if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) {
    }
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
}

// EditorTest calls this from SetUp, when its Workdir member is already built and the temporary
// folder is current.
void fresh_state() {
    set_backend(nullptr);
    console_reset();
    reset_program_state();
    reset_editing_state();
}

// Get_Pref opens search.prf, which a Workdir made with its default argument supplies. The tables
// are filled before Setup_Page draws from the program state.
void start_editor() {
    session().num_chords = 10;
    Init_TAB();
    Init_test_chords();
    Get_Pref();
    SetVideoMode(3);
    Setup_Page();
    MakeMouse();
}

// Takes a plain function and a context pointer so that the run_with template can hand over any
// callable while this body is compiled once. A body that returns normally leaves the result at its
// defaults: status 0 and both flags false.
RunResult run_body(const Script &script, void (*thunk)(void *), void *ctx) {
    HeadlessBackend backend(script);
    set_backend(&backend);
    RunResult r;
    try {
        thunk(ctx);
    } catch (const ProgramExit &e) {
        r.status = e.status;
        r.script_ran_out = e.script_ran_out;
        // A ProgramExit has two sources: the script running dry, or the program ending itself.
        // Exactly one of the two flags is therefore set here.
        r.killed = !e.script_ran_out;
    }
    // The backend is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    set_backend(nullptr);
    return r;
}

RunResult run_program(const Script &script) {
    return run_with(script, [] { fretpad_main(); });
}

RunResult run_loop(const Script &script) {
    return run_with(script, [] {
        Setup_Page();
        main_loop();
        Kill();
    });
}

std::string screen_dump() {
    std::string out;
    for (int r = 0; r < SCREEN_ROWS; r++) out += screen_text(r) + "\n";
    out += "\n";
    static const char hex[] = "0123456789abcdef";
    for (int r = 0; r < SCREEN_ROWS; r++) {
        for (int c = 0; c < SCREEN_COLS; c++) {
            // The high four bits come first, so attribute 0x1f is written as "1f".
            out += hex[screen.attr[r][c] >> 4];
            out += hex[screen.attr[r][c] & 15];
        }
        out += "\n";
    }
    return out;
}

void expect_golden_screen(const std::string &rel) {
    std::string path = std::string(FRETPAD_SOURCE_DIR) + "/tests/" + rel;
    std::string now = screen_dump();
    const char *update = getenv("FRETPAD_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites the file; that path returns without comparing anything.
    if (update && std::string(update) == "1") {
        write_file(path, now);
        return;
    }
    // ASSERT_TRUE returns from this helper alone; the calling test goes on after the failure.
    ASSERT_TRUE(file_exists(path)) << path << " is missing";
    EXPECT_EQ(now, read_file(path)) << "screen differs from " << path;
}

// The byte length of the text is used as the number of cells, so the text should hold one byte per
// cell.
void expect_text(int col, int row, const std::string &text, int attr) {
    EXPECT_EQ(screen_text(col, row, (int)text.size()), text) << "at (" << col << ", " << row << ")";
    for (int k = 0; k < (int)text.size(); k++)
        EXPECT_EQ(screen_attr(col + k, row), attr)
            << "attribute at (" << col + k << ", " << row << ")";
}

void expect_cell(int col, int row, int ch, int attr) {
    EXPECT_EQ(screen_char(col, row), ch) << "character at (" << col << ", " << row << ")";
    EXPECT_EQ(screen_attr(col, row), attr) << "attribute at (" << col << ", " << row << ")";
}

int marker_row(int col, int first, int last) {
    int found = -1;
    for (int r = first; r <= last; r++) {
        if (screen_char(col, r) != '>') continue;
        // A second marker makes the answer ambiguous: with markers in rows 4 and 6, row 4 is found
        // first and row 6 then turns the result into -1.
        if (found != -1) return -1;
        found = r;
    }
    return found;
}

// With downs = 2 the keys are Alt+key, Enter, Down, Down, Enter; with 0 the two Enters follow each
// other.
Script menu_pick(int alt_key, int downs) {
    Script s;
    s.key(alt_key).key(13);
    for (int i = 0; i < downs; i++) s.key(KEY_DOWN);
    return s.key(13);
}

// The first script is taken by value, so the caller's own copy does not grow.
Script join(Script a, const Script &b) {
    for (const ScriptItem &it : b.items) a.items.push_back(it);
    return a;
}

// Both members are values, so later edits to the song or the view do not reach the snapshot.
SongSnapshot::SongSnapshot() : song(edited_song()), view(display) {}

const std::vector<PrefFileCall> &pref_file_calls() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The messages differ in spacing and spelling from call to call, which is why each
    // entry carries its own text.
    static const std::vector<PrefFileCall> calls = {
        {"search.prf", [] { Get_Pref(); }, "Fatal error opening file!!!!  Terminating program!"},
        {"search.prf",
         [] {
             short v[5] = {};
             Set_Pref(v);
         },
         "Fatal error opening file!!!! Terminating program!"},
        {"top.prf",
         [] {
             LEGEND l[16];
             Get_Top(l);
         },
         "Fatal error opeing file!!!! Terminating program!"},
        {"top.prf",
         [] {
             LEGEND l[16] = {};
             Save_Top(l);
         },
         "Fatal error opening file!!!! Terminating program!"},
    };
    return calls;
}
