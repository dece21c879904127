// The software synthesizer behind playback and the WAV render: FluidSynth
// with a General MIDI soundfont, steel-string guitar on channel 0 until a
// plan sets each track's channel to its program. Without
// the library every opening fails with a message and nothing else changes.
#pragma once

#include "play/schedule.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int SYNTH_SAMPLE_RATE = 44100;

// The soundfont to load: `given` (--soundfont) when set, else
// $FRETPAD_SOUNDFONT, else the largest General MIDI soundfont installed.
// "" when none is found.
std::string find_soundfont(const std::string &given);

struct Synth;
// A synthesizer with the soundfont loaded, or nullptr and a one-line reason.
// Without `samples` only the soundfont's headers are read: the guitar's
// samples (tens of MB of FluidR3) come in with synth_load_samples.
Synth *synth_open(const std::string &soundfont, std::string &error, bool samples = true);
void synth_close(Synth *s);
// Reads the guitar's samples, once; whether they are in.
void synth_load_samples(Synth *s);
bool synth_samples_loaded(const Synth *s);

// synth_open on a thread of its own, so that the editor goes on while the
// library and the soundfont load. The thread takes no signals: the main
// thread's handlers save the song.
struct SynthLoad;
SynthLoad *synth_open_async(const std::string &soundfont, bool samples = true);
bool synth_load_done(const SynthLoad *load);
// Waits for the load to end and gives what synth_open gave; frees `load`.
Synth *synth_load_take(SynthLoad *load, std::string &error);
// A note on its event's channel, or a click.
void synth_send(Synth *s, const NoteEvent &e);
// Each channel given set to its program (a drum channel to the kit of
// bank 128); the others stay as they are.
void synth_programs(Synth *s, const std::vector<ChannelSound> &sounds);
void synth_all_off(Synth *s);
// The next `frames` stereo frames, interleaved 16-bit, appended to `pcm`.
void synth_render(Synth *s, int frames, std::vector<int16_t> &pcm);

// The synthesizer's sound through the system's audio (PulseAudio/PipeWire
// or ALSA, whichever FluidSynth reaches; $FRETPAD_AUDIO_DRIVER names one,
// and "null" a silent device that keeps real time).
struct AudioOut;
AudioOut *audio_open(Synth *s, std::string &error);
void audio_close(AudioOut *a);
// Frames the device has taken so far: stands still when the audio is gone.
int64_t audio_frames(const AudioOut *a);
// Seconds on steady_seconds' clock at which the first sounding sample was
// made, or a negative number before that.
double audio_first_sound(const AudioOut *a);

// The steady clock, in seconds, that playback and the audio thread share.
double steady_seconds();
