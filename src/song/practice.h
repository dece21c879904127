// The practice settings: the metronome, the count-in, the fretboard view
// and the speed trainer's figures, kept between sessions in practice.prf
// (plain text, `name value` a line, as passage.prf; found and written where
// the other preference files are).
#pragma once

#include <string>
#include <vector>

// When the page shows the fretboard view (display/fretboard.h).
enum { FRETBOARD_OFF, FRETBOARD_PLAYING, FRETBOARD_ALWAYS };
// When the tab view shows its rhythm row (display/rhythm.h): never, in a
// window taller than the page of 25 rows, or always; only ever for a song
// with durations.
enum { RHYTHM_ROW_OFF, RHYTHM_ROW_TALL, RHYTHM_ROW_ALWAYS };

struct PracticeSettings {
    bool click = false;            // a click on every beat while playing, the bar's first accented
    bool count_in = false;         // a bar of clicks before playback starts
    int fretboard = FRETBOARD_OFF; // when the fretboard view shows
    // The speed trainer: the selection's loop starts at `start` percent of
    // the song's tempo and goes up by `step` percent after every `passes`
    // passes, until `target` percent, where it stays.
    int start = 60;
    int step = 10;
    int passes = 2;
    int target = 100;
    int rhythm_row = RHYTHM_ROW_TALL; // when the tab view shows its rhythm row
    bool operator==(const PracticeSettings &) const = default;
};

// The session's settings: read at start-up, written when they change.
extern PracticeSettings practice;

struct PracticeRead {
    PracticeSettings settings;
    std::string path;                // where it was read from ("" for nowhere)
    std::vector<std::string> errors; // lines refused ("line 2: click takes 0 to 1, not "yes"")
};

// practice.prf text: the defaults with each well-formed line's value put in.
PracticeRead parse_practice(const std::string &text);
// practice.prf from where the preference files are found; the defaults when
// there is none (when it cannot be read, `errors` says why).
PracticeRead read_practice();
// The settings as practice.prf text.
std::string practice_text(const PracticeSettings &p);
