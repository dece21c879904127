// The outside readers written in Python: Debian's python3-mido and the
// standard library's wave module live in the system's Python, not in
// whatever python3 comes first on PATH.
#pragma once

#include <string>
#include <vector>

extern const char *const SYSTEM_PYTHON;

bool have_mido();
bool have_python_module(const char *module);

// Runs `script` (Python source, written into `dir`) on `arg`: what it
// prints on standard output and error.
std::string run_python(const std::string &dir, const char *script, const std::string &arg);

// The notes a MIDI file starts, in order, read with mido: "38 45".
std::string midi_notes_started(const std::string &dir, const std::string &midi);

// The moments a MIDI file sounds notes at, read with mido, one a line:
// "960 40 47" (the time, 960 to a quarter, then the sorted pitches), or the
// pitches alone without `times`.
std::vector<std::string> midi_moments(const std::string &dir, const std::string &midi,
                                      bool times = true);
