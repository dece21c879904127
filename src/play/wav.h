// Rendering song columns to sound without a device: the WAV export and the
// way tests hear the song.
#pragma once

#include "play/synth.h"

#include <cstdint>
#include <string>
#include <vector>

// A 16-bit PCM WAV file of interleaved samples.
std::vector<unsigned char> wav_file_bytes(const std::vector<int16_t> &pcm, int channels, int rate);

// The longest release a render keeps after its last note.
constexpr double RELEASE_MAX_SECONDS = 2.0;

// What a render adds to the song: the metronome's click, the count-in, and
// the speed trainer's `passes` passes of the range (trainer.passes 0: the
// range once).
struct RenderExtras {
    bool click = false, count_in = false;
    Trainer trainer;
    int passes = 1;
};

// Columns first..last of the song's tab (of its staff with `staff`) played once at `tempo` (0: the
// song's) through the synthesizer, as interleaved stereo at
// SYNTH_SAMPLE_RATE: a grid step for every column up to the last that
// sounds (bars that sound nothing take none), then the release until it is
// silent, RELEASE_MAX_SECONDS at most. Nothing at all when no column
// sounds. Harmonics marked with the symbols of `legend` (nullptr: none)
// sound as harmonics. With extras the count-in comes first; the trainer's
// passes play the whole range each, its empty columns after the last note
// too, as the loop in the editor does.
void render_columns(Synth *s, const Song &song, const LEGEND *legend, bool staff, int first,
                    int last, int tempo, std::vector<int16_t> &pcm,
                    const RenderExtras &extras = {});

// Renders columns first..last of the song in memory to a WAV file at `out`
// with the soundfont find_soundfont(soundfont) picks. On failure says why in
// one line and leaves any old file at `out` as it was.
bool render_wav(const std::string &out, const Song &song, const LEGEND *legend, bool staff,
                int first, int last, int tempo, const std::string &soundfont, std::string &error,
                const RenderExtras &extras = {});
