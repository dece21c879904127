// Python scripts the tests judge files with.
#include "support/python.h"

#include "support/harness.h"
#include "support/tmux.h"

#include <cstdlib>
#include <sstream>

// Runs Python with one fixed interpreter and hands what it prints back to the tests. The two MIDI
// readers keep their mido scripts as string literals and pass them to run_python, which writes the
// script into the caller's folder, and then they tidy the text that comes back.
const char *const SYSTEM_PYTHON = "/usr/bin/python3";

bool have_python_module(const char *module) {
    std::string cmd = std::string(SYSTEM_PYTHON) + " -c 'import " + module + "' >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

bool have_mido() {
    return have_python_module("mido");
}

// Each call overwrites script.py in `dir`. Standard error is merged in, so a Python traceback
// comes back as if it were output.
std::string run_python(const std::string &dir, const char *script, const std::string &arg) {
    write_file(dir + "/script.py", script);
    return read_command(std::string(SYSTEM_PYTHON) + " " + shell_quote(dir + "/script.py") + " " +
                        shell_quote(arg) + " 2>&1");
}

std::string midi_notes_started(const std::string &dir, const std::string &midi) {
    // A note_on with velocity 0 ends a note in MIDI, hence the filter.
    static const char *const NOTES = R"(
import sys, mido
print(' '.join(str(e.note) for t in mido.MidiFile(sys.argv[1]).tracks for e in t
               if e.type == 'note_on' and e.velocity > 0))
)";
    std::string out = run_python(dir, NOTES, midi);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::vector<std::string> midi_moments(const std::string &dir, const std::string &midi, bool times) {
    // Times restart at 0 for each track, and `at` merges the tracks. With 480 ticks a beat, tick
    // 240 becomes 480.
    static const char *const MOMENTS = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
at = {}
for track in m.tracks:
    t = 0
    for e in track:
        t += e.time
        if e.type == 'note_on' and e.velocity > 0:
            at.setdefault(round(t * 960 / m.ticks_per_beat), []).append(e.note)
for t in sorted(at): print(t, ' '.join(str(n) for n in sorted(at[t])))
)";
    std::vector<std::string> out;
    std::istringstream in(run_python(dir, MOMENTS, midi));
    for (std::string l; std::getline(in, l);) {
        if (l.empty()) continue;
        // "960 40 47" without its time is "40 47".
        out.push_back(times ? l : l.substr(l.find(' ') + 1));
    }
    return out;
}
