// Running out of memory: the reserve, the new-handler and the way out.
#include "editor/memory.h"

#include "console/asm.h"
#include "display/graph.h"
#include "editor/cmdline.h"
#include "files/files.h"
#include "session/session.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace {

char *reserve = nullptr;
bool reserve_spent = false;
bool guarded = false;
std::terminate_handler old_terminate = nullptr;

// operator new found no memory: the reserve goes and the allocation is
// tried again; without one it fails as it would have.
void on_no_memory() {
    if (!reserve) throw std::bad_alloc();
    delete[] reserve;
    reserve = nullptr;
    reserve_spent = true;
}

bool take_reserve() {
    if (!reserve) reserve = new (std::nothrow) char[MEMORY_RESERVE_BYTES];
    return reserve != nullptr;
}

// The reserve back, giving up undo steps for it: false when even the last
// of them did not make room.
bool regain_reserve() {
    while (!take_reserve())
        if (!history_free(history_bytes() / 2) && !history_free(0)) return take_reserve();
    return true;
}

// An exception that nothing caught, or one thrown where none may pass: the
// song is saved first. Out of memory ends with its message; anything else
// goes on to the handler there was.
[[noreturn]] void on_terminate() {
    static bool entered = false;
    if (!entered) {
        entered = true;
        bool no_memory = false;
        if (std::exception_ptr e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::bad_alloc &) {
                no_memory = true;
            } catch (...) {
            }
        }
        if (no_memory) out_of_memory_exit();
        emergency_save(nullptr, 0);
    }
    if (old_terminate) old_terminate();
    std::abort();
}

} // namespace

void guard_memory() {
    if (!guarded) {
        guarded = true;
        old_terminate = std::set_terminate(on_terminate);
        std::set_new_handler(on_no_memory);
    }
    take_reserve();
}

void after_action_memory() {
    if (!reserve_spent) return;
    reserve_spent = false;
    // The limit was reached: room for the next actions, the newer half of
    // the steps kept.
    bool dropped = history_free(history_bytes() / 2);
    bool regained = regain_reserve();
    history_took_oldest(); // this note says it, not the bound's
    if (regained && dropped)
        set_border_note("Memory is low: undo dropped its oldest steps");
    else
        set_border_note("Memory is low: save the song now");
}

void recover_from_no_memory() {
    history_abandon();
    reserve_spent = false;
    if (!regain_reserve()) out_of_memory_exit();
    history_took_oldest(); // this note says it, not the bound's
    Setup_Page();
    set_border_note("Out of memory: that was undone, and undo dropped its oldest steps");
}

void out_of_memory_exit() {
    // What follows needs a little memory: the reserve's, when it is there.
    delete[] reserve;
    reserve = nullptr;
    static char written[PATH_MAX];
    bool modified = song_modified();
    bool saved = emergency_save(written, sizeof written);
    std::string text = "fretpad: out of memory";
    if (saved)
        text += "; unsaved changes were saved to " + escape_controls(written);
    else if (modified)
        text += "; the song could not be saved";
    else
        text += "; there were no unsaved changes";
    SetExitMessage(text.c_str());
    KillWith(1);
}
