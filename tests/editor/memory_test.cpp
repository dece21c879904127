// Running out of memory in the middle of an action: the action is taken
// back and the editor goes on, or, when nothing makes room, the song is
// saved as at a hang-up and the program ends with a message. The failure is
// injected: this program's operator new refuses large blocks on demand.
#include "display/geometry.h"
#include "support/harness.h"

#include "display/graph.h"
#include "editor/memory.h"
#include "editor/tool.h"
#include "formats/fret.h"
#include "session/session.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Blocks this large fail while `refusals` is above 0, one refusal each:
// more than the song (4.2 MB at its longest), less than the undo step of a
// semitone over all of it (8.4 MB) and the reserve.
constexpr size_t LARGE = 6u << 20;
std::atomic<long> refusals{0};

void *allocate(size_t n) {
    while (true) {
        bool refused = n >= LARGE && refusals.load() > 0;
        if (refused)
            refusals--;
        else if (void *p = std::malloc(n ? n : 1))
            return p;
        std::new_handler h = std::get_new_handler();
        if (!h) throw std::bad_alloc();
        h();
    }
}

} // namespace

void *operator new(size_t n) {
    return allocate(n);
}
void *operator new[](size_t n) {
    return allocate(n);
}
void *operator new(size_t n, const std::nothrow_t &) noexcept {
    try {
        return allocate(n);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](size_t n, const std::nothrow_t &t) noexcept {
    return operator new(n, t);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, size_t) noexcept {
    std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    std::free(p);
}

namespace {

class MemoryTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        start_editor();
        // The longest song, a fret in every column: a semitone up is one
        // step of the whole song before and after.
        Song &song = edited_song();
        for (int c = 0; c < MAX_COLUMNS; c++) song.edit(c)->tab[2] = (short)(5 + c % 3);
        guard_memory(); // the reserve is taken while memory is plenty
        x_cor = 12;
        y_cor = 7;
    }
    void TearDown() override { refusals = 0; }
    // A fret (unsaved work), then + with `refused` large blocks refused:
    // nothing before the + needs one.
    static RunResult run(long refused) {
        return run_with(Script().key('4').key(KEY_UP).key('+'), [=] {
            Setup_Page();
            refusals = refused;
            main_loop();
        });
    }
    static bool song_as_before_the_semitone(const Song &song) {
        for (int c = 2; c < MAX_COLUMNS; c += 997)
            if (song.at(c).tab[2] != 5 + c % 3) return false;
        return song.at(1).tab[3] == 4;
    }
};

} // namespace

// The semitone's step finds no memory, even after the reserve: the
// semitone is taken back, the fret before it stays, the border says so, and
// the editor waits for the next key.
TEST_F(MemoryTest, AnActionWithoutMemoryIsTakenBackAndTheEditorGoesOn) {
    RunResult r = run(2);
    EXPECT_TRUE(r.script_ran_out) << "the editor went on";
    EXPECT_TRUE(song_as_before_the_semitone(edited_song()));
    EXPECT_TRUE(song_modified());
    const std::string note = "Out of memory: that was undone";
    EXPECT_EQ(screen_text(1, 24, (int)note.size()), note);
    EXPECT_EQ(history_undo_count(), 1u) << "the fret's step";
}

// Memory runs short during the action, yet the reserve lets it finish: the
// semitone stands, and undo gives up old steps to take the reserve back.
TEST_F(MemoryTest, AnActionTheReserveSavesStandsAndUndoMakesRoom) {
    RunResult r = run(1);
    EXPECT_TRUE(r.script_ran_out);
    EXPECT_EQ(edited_song().at(2).tab[2], 5 + 2 % 3 + 1) << "the semitone up";
    const std::string note = "Memory is low: undo dropped its oldest steps";
    EXPECT_EQ(screen_text(1, 24, (int)note.size()), note);
    EXPECT_EQ(history_undo_count(), 1u) << "the semitone's step alone";
}

// Nothing makes room again: the song, with its unsaved fret, is saved as
// at a hang-up and the program ends with a message, not an abort.
TEST_F(MemoryTest, WhenNothingMakesRoomTheSongIsSavedAndTheProgramEnds) {
    RunResult r = run(1000000);
    refusals = 0;
    EXPECT_TRUE(r.killed);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::string(ExitMessage()),
              "fretpad: out of memory; unsaved changes were saved to fretpad.fret.save");
    std::string saved = read_file(dir.file("fretpad.fret.save"));
    FretRead back = read_fret(saved.data(), saved.size());
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_TRUE(song_as_before_the_semitone(back.song));
    EXPECT_EQ(back.song.used(), MAX_COLUMNS);
}
