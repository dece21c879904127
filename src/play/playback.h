// Playback in the editor: columns sound through the synthesizer in real
// time, the cursor follows the column that sounds, any key stops.
#pragma once

#include "play/schedule.h"

#include <memory>
#include <string>
#include <vector>

// Tempo steps of `[` and `]` during playback, within TEMPO_MIN..TEMPO_MAX.
constexpr int TEMPO_STEP = 10;

// Where playback's notes go and what time it is: the synthesizer and a
// steady clock in the editor, a clock of their own in tests.
class PlayOutput {
  public:
    virtual ~PlayOutput() = default;
    virtual double now() = 0; // seconds
    virtual void send(const NoteEvent &e) = 0;
    // What each channel plays, before the first note.
    virtual void programs(const std::vector<ChannelSound> &) {}
    // Waits up to `ms` milliseconds for a key or a mouse press; true when
    // one is waiting.
    virtual bool wait(int ms) = 0;
    // "" while the sound goes on; else why it stopped, in one line.
    virtual std::string trouble() = 0;
};

// Makes the output for one playback, or nullptr and a one-line reason.
using PlayOutputMaker = std::unique_ptr<PlayOutput> (*)(std::string &error);
// Tests put their own output in; nullptr brings back the synthesizer.
void set_play_output_maker(PlayOutputMaker maker);

// Plays song columns first..last (again and again with `loop`) from the
// cursor's view, moving the cursor along, until the end or a key. `[` and
// `]` change the song's tempo on the way. The cursor stays on the last column
// played. When playback cannot start or its sound fails, a one-line message
// says why and the page is drawn again as it was.
//
// The metronome and the count-in sound as the practice settings
// (song/practice.h) have them. With `trainer` (and `loop`) the speed
// trainer plays the loop: its tempo rises pass by pass, and the bottom
// border shows the pass and the tempo. The fretboard view, when the
// practice settings show it while playing, follows the sounding column.
void play_columns(int first, int last, bool loop, const Trainer *trainer = nullptr);

// Starts loading the session's synthesizer on a thread of its own, once:
// the editor calls it when its page is first drawn, so that the first F5
// finds the library and the soundfont ready; the guitar's samples, most of
// the memory the sounds take, are read at that first F5. An F5 during a
// load shows "Loading sounds..." on the bottom border until it ends.
// Without it F5 loads them itself.
void preload_synth();
// Whether the editor preloads: the program on a terminal does, the tests
// (which bring their own outputs) do not.
extern bool preload_sounds;

// Puts the cursor on song column col of the view shown, scrolling the view
// the way the arrow keys do when the column is not on the page.
void follow_column(int col);

// Figures of the last playback through the synthesizer, for the benchmark:
// seconds from the play key to the first sounding sample (negative when
// none sounded).
double last_play_latency();
