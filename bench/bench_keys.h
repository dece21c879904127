// Keys fed to the real key loop, one turn of it per benchmark iteration.
#pragma once

#include "console/asm.h"
#include "console/backend.h"
#include "display/graph.h"
#include "editor/tool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

// Feeds the key loop: every time it waits for a key, the next one. The keys
// of `prelude` come first, untimed; after them each wait ends an iteration,
// so one iteration is one whole turn of the loop.
class KeyFeed : public Backend {
  public:
    KeyFeed(benchmark::State &state, std::vector<int> prelude, int (*next)(long turn))
        : state_(state), prelude_(std::move(prelude)), next_(next) {}
    void pump(bool) override {
        if (console_input_pending()) return;
        int key;
        if (!prelude_.empty()) {
            key = prelude_.front();
            prelude_.erase(prelude_.begin());
        } else {
            if (!state_.KeepRunning()) throw ProgramExit{0, true};
            key = next_(turns_++);
        }
        uint8_t bytes[2] = {0, 0};
        if (key >= KEY_EXT_BASE)
            bytes[1] = (uint8_t)(key - KEY_EXT_BASE);
        else
            bytes[0] = (uint8_t)key;
        console_push_bytes(bytes, key >= KEY_EXT_BASE ? 2 : 1);
    }
    [[noreturn]] void finish(int status) override { throw ProgramExit{status, false}; }
    long turns() const { return turns_; }

  private:
    benchmark::State &state_;
    std::vector<int> prelude_;
    int (*next_)(long turn);
    long turns_ = 0;
};

// The key loop on the page as the editor starts it, fed the keys of a
// KeyFeed; an action that waited for a key of its own spoils the figure.
inline void run_key_loop(benchmark::State &state, std::vector<int> prelude,
                         int (*next)(long turn)) {
    SetVideoMode(3);
    KeyFeed feed(state, std::move(prelude), next);
    set_backend(&feed);
    try {
        Setup_Page();
        MakeMouse();
        main_loop();
    } catch (const ProgramExit &) {
    }
    set_backend(nullptr);
    if (feed.turns() != (long)state.iterations())
        state.SkipWithError("the loop waited for a key inside an action");
}
