// The metronome's click and its mixing.
#include "play/click.h"

#include "play/synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double CLICK_HZ = 1000.0, ACCENT_HZ = 1500.0;
// By the last of the CLICK_FRAMES, 30 ms in, the tone has died to exp(-5), under 1% of its peak,
// so cutting it there is barely heard.
constexpr double DECAY_SECONDS = 0.006;

} // namespace

float click_sample(bool accent, int i) {
    if (i < 0 || i >= CLICK_FRAMES) return 0.0f;
    double t = (double)i / SYNTH_SAMPLE_RATE;
    double hz = accent ? ACCENT_HZ : CLICK_HZ;
    // A cosine starts at its peak: the click's onset is its first sample.
    double v = std::cos(2 * M_PI * hz * t) * std::exp(-t / DECAY_SECONDS);
    return (float)(v * (accent ? ACCENT_PEAK : CLICK_PEAK));
}

void ClickMixer::post(bool accent) {
    uint32_t h = head_.load(std::memory_order_relaxed);
    queued_[h % QUEUE].store(accent, std::memory_order_relaxed);
    // Release pairs with the acquire in take_posted: a mixer that sees the new count also sees the
    // accent stored before it.
    head_.store(h + 1, std::memory_order_release);
}

void ClickMixer::clear() {
    cleared_.store(true, std::memory_order_release);
}

void ClickMixer::take_posted() {
    // clear only raises a flag; the voices are silenced here because they belong to the mixing
    // thread and have no lock.
    if (cleared_.exchange(false, std::memory_order_acquire))
        for (Voice &v : voices_) v.at = -1;
    uint32_t h = head_.load(std::memory_order_acquire);
    // Both counters run on without wrapping to QUEUE. With head 11 and tail 0, tail moves to 3 and
    // the oldest three clicks are dropped.
    if (h - tail_ > (uint32_t)QUEUE) tail_ = h - QUEUE;
    for (; tail_ != h; tail_++) {
        Voice *pick = nullptr;
        for (Voice &v : voices_)
            if (!pick && v.at < 0) pick = &v;
        if (!pick) { // the oldest gives way
            pick = &voices_[0];
            for (Voice &v : voices_)
                if (v.at > pick->at) pick = &v;
        }
        pick->accent = queued_[tail_ % QUEUE].load(std::memory_order_relaxed);
        pick->at = 0;
    }
}

void ClickMixer::mix(float *left, float *right, int frames) {
    take_posted();
    for (Voice &v : voices_) {
        if (v.at < 0) continue;
        // A click may span several calls: in buffers of 512 frames it plays 512, 512 and 299, then
        // frees its voice.
        int n = std::min(frames, CLICK_FRAMES - v.at);
        for (int i = 0; i < n; i++) {
            float s = click_sample(v.accent, v.at + i);
            left[i] += s;
            right[i] += s;
        }
        v.at += n;
        if (v.at >= CLICK_FRAMES) v.at = -1;
    }
}

void ClickMixer::mix(int16_t *pcm, int frames) {
    take_posted();
    for (Voice &v : voices_) {
        if (v.at < 0) continue;
        int n = std::min(frames, CLICK_FRAMES - v.at);
        for (int i = 0; i < n; i++) {
            int s = (int)std::lround(click_sample(v.accent, v.at + i) * 32767.0f);
            for (int c = 0; c < 2; c++) {
                int16_t &out = pcm[2 * i + c];
                // Two accents peaking together add 18022 twice, past the 16-bit range, so the sum
                // is clamped rather than left to wrap.
                out = (int16_t)std::clamp((int)out + s, -32768, 32767);
            }
        }
        v.at += n;
        if (v.at >= CLICK_FRAMES) v.at = -1;
    }
}
