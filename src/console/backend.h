// A backend shows the screen model and feeds the console's input queues.
// The console calls it whenever the program wants input; that is also the
// moment to present the screen (once per wait, never once per cell).
#pragma once

#include <stdexcept>
#include <string>

class Backend {
  public:
    virtual ~Backend() = default;
    // Present the screen, then gather input: return once a key byte or a
    // mouse press is queued. Without `block`, also at once when a press is
    // already waiting to be asked for. Nothing runs while the program
    // waits, so neither way wakes up before there is input.
    virtual void pump(bool block) = 0;
    // Present the screen, then gather input for at most `ms` milliseconds,
    // returning as soon as some is queued (a timed wait, for playback).
    virtual void pump_for(int ms) {
        (void)ms;
        pump(false);
    }
    // Present the screen and gather nothing: a note shown while the program
    // waits on something else. Tests read the screen model as it is.
    virtual void present() {}
    // Forget the input that came before now, unread: keys typed while the
    // page was not yet on the screen.
    virtual void drop_input() {}
    // Puts `text` on the system clipboard where the terminal allows it
    // (OSC 52); the caller keeps it within OSC52_MAX_TEXT. Nothing else
    // happens: a terminal that does not take it gives no answer.
    virtual void clipboard(const std::string &text) { (void)text; }
    // The program ends: restore whatever the backend took over. Does not
    // return (the headless backend throws ProgramExit).
    [[noreturn]] virtual void finish(int status) = 0;
};

// Thrown by the headless backend when the program ends (Kill) or when the
// input script runs out while the program waits for input.
struct ProgramExit {
    int status;
    bool script_ran_out;
};

void set_backend(Backend *b);
Backend *current_backend();
