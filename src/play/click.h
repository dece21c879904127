// The metronome's click, made here rather than taken from the soundfont:
// it sounds the same with every soundfont, starts on its very first
// sample, and the first beat of a bar is louder and higher.
#pragma once

#include <atomic>
#include <cstdint>

// How long a click sounds, in frames at SYNTH_SAMPLE_RATE (30 ms).
constexpr int CLICK_FRAMES = 1323;
// The loudest sample of each click, of 1.0.
constexpr float CLICK_PEAK = 0.30f, ACCENT_PEAK = 0.55f;

// Sample i (0..CLICK_FRAMES-1) of a click: a tone that dies away.
float click_sample(bool accent, int i);

// Clicks asked for on one thread (playback's, or the render's own) and
// mixed into the sound on the thread that makes it, without a lock.
class ClickMixer {
  public:
    // A click starting with the next frame mixed; at most QUEUE are taken
    // between two mixes, which at any tempo is more than ever come.
    void post(bool accent);
    void mix(float *left, float *right, int frames);
    void mix(int16_t *interleaved_stereo, int frames);
    void clear();

  private:
    static constexpr int QUEUE = 8, VOICES = 4;
    void take_posted();
    std::atomic<bool> queued_[QUEUE] = {};
    std::atomic<uint32_t> head_{0}; // written by post
    uint32_t tail_ = 0;             // by the mixing thread
    struct Voice {
        bool accent = false;
        int at = -1; // the next sample, -1 for none
    } voices_[VOICES];
    std::atomic<bool> cleared_{false};
};
