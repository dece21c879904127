// Drives the real program headless: a temporary working folder with the
// default preference files, a fresh program state, a script of input.
#pragma once

#include "console/asm.h"
#include "console/headless.h"
#include "song/global.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

// A temporary working folder, made current for the object's lifetime.
class Workdir {
  public:
    explicit Workdir(bool with_prefs = true);
    ~Workdir();
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    std::string old_cwd_;
    std::string old_config_; // XDG_CONFIG_HOME before, "\1" when unset
};

struct RunResult {
    int status = 0;
    bool script_ran_out = false; // the run ended waiting for more input
    bool killed = false;         // the program ended itself (Kill)
};

// Console and globals as at program start.
void fresh_state();

// The start-up of the program (tables, preferences) without the title or
// any input: the state the main loop begins with, page drawn.
void start_editor();

// Runs the whole program (start-up, title, main loop) on a script.
RunResult run_program(const Script &script);

// Runs the main loop alone on the current tables (after start_editor and
// whatever changes the test made), drawing the page first.
RunResult run_loop(const Script &script);

// The keys that pick item `downs` (from 0) of the menu Alt+`alt_key` opens,
// and two scripts one after the other.
Script menu_pick(int alt_key, int downs);
Script join(Script a, const Script &b);

// Runs any piece of the program with a script as its input.
template <class F> RunResult run_with(const Script &script, F &&body);

// The repository's data folder and the shared test material (empty when
// the shared folder is absent).
std::string data_dir();
std::string shared_dir();
// Whether this build requires every test dependency (tools/test.sh, CI).
bool test_deps_required();
// The path of `rel` in the shared test material, or empty when it is
// missing; then the caller skips, and in a build that requires every test
// dependency the test fails as well.
std::string shared_material(const std::string &rel);

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);
bool file_exists(const std::string &path);

// The song in memory (its columns and settings, and the view): a test
// takes one before an action that must change nothing.
struct SongSnapshot {
    Song song;
    short view;
    SongSnapshot();
    bool operator==(const SongSnapshot &o) const { return song == o.song && view == o.view; }
};

// The calls that open a preference file, each with the fatal message it
// gives when it cannot.
struct PrefFileCall {
    const char *file;
    void (*call)();
    const char *message;
};
const std::vector<PrefFileCall> &pref_file_calls();

// Fixture: a fresh state in a temporary working folder.
class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override { fresh_state(); }
    Workdir dir;
};

RunResult run_body(const Script &script, void (*thunk)(void *), void *ctx);

template <class F> RunResult run_with(const Script &script, F &&body) {
    using Fn = std::remove_reference_t<F>;
    auto thunk = [](void *ctx) { (*static_cast<Fn *>(ctx))(); };
    return run_body(script, thunk, const_cast<void *>(static_cast<const void *>(&body)));
}

// `text` at (col, row), every cell in `attr`.
void expect_text(int col, int row, const std::string &text, int attr);
void expect_cell(int col, int row, int ch, int attr);
// The one row of first..last whose column `col` shows a form's '>' marker,
// or -1 when none or several do.
int marker_row(int col, int first, int last);

// The whole screen as text: 25 rows of characters (UTF-8), an empty line,
// then 25 rows of attributes, two hex digits per cell.
std::string screen_dump();

// Compares the screen with a golden dump under tests/<rel>; with
// FRETPAD_UPDATE_GOLDEN=1 in the environment it writes the file instead.
void expect_golden_screen(const std::string &rel);
