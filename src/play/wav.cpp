// The WAV render: the playback plan on a clock counted in samples.
#include "play/wav.h"

#include "files/files.h"
#include "formats/notes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

void put16(std::vector<unsigned char> &b, unsigned v) {
    // Low byte first, whatever the host's byte order: 0x1234 goes out as 34 12.
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}

void put32(std::vector<unsigned char> &b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

void put_tag(std::vector<unsigned char> &b, const char *tag) {
    // Exactly four characters are read and no terminator is written, hence the blank that fills up
    // "fmt ".
    for (int i = 0; i < 4; i++) b.push_back((unsigned char)tag[i]);
}

// The quietest a release block may be and still be heard (of 32767).
constexpr int SILENT_PEAK = 16;

int64_t frame_at(double seconds) {
    // Rounded from the absolute time, not from a step's length, so rounding errors never add up
    // over a long song.
    return std::llround(seconds * SYNTH_SAMPLE_RATE);
}

} // namespace

std::vector<unsigned char> wav_file_bytes(const std::vector<int16_t> &pcm, int channels, int rate) {
    std::vector<unsigned char> b;
    uint32_t data = (uint32_t)(pcm.size() * 2);
    put_tag(b, "RIFF");
    // The bytes after this field besides the samples: 4 for "WAVE", 8 + 16 for the format chunk, 8
    // for the data chunk's header.
    put32(b, 36 + data);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1); // PCM
    put16(b, channels);
    put32(b, rate);
    // Bytes per second: 44100 stereo frames of 4 bytes make 176400.
    put32(b, rate * channels * 2);
    put16(b, channels * 2);
    put16(b, 16);
    put_tag(b, "data");
    put32(b, data);
    b.reserve(b.size() + data);
    for (int16_t s : pcm) put16(b, (uint16_t)s);
    return b;
}

void render_columns(Synth *s, const Song &song, const LEGEND *legend, bool staff, int first,
                    int last, int tempo, std::vector<int16_t> &pcm, const RenderExtras &extras) {
    const bool trainer = extras.trainer.passes > 0;
    // The sound ends with the last column that sounds, and its release.
    int last_sound = last;
    if (staff) {
        while (last_sound >= first && staff_midi_notes(song, last_sound).empty()) last_sound--;
    } else {
        // Of every track that sounds.
        last_sound = -1;
        for (int t : sounding_tracks(song)) {
            Song one = track_song(song, t);
            last_sound = std::max(last_sound, last_note_column(one, first, last));
        }
    }
    if (last_sound < first) return;
    if (!trainer) last = staff ? last_sound : played_end(song, last_sound, last);
    PlayPlan plan;
    plan.staff = staff;
    plan.legend = legend;
    plan.click = extras.click;
    plan.count_in = extras.count_in;
    plan.trainer = extras.trainer;
    std::vector<NoteEvent> events;
    // The plan starts at 0.0, so event times are seconds from the start of the render. plan.sounds
    // is read only after this call.
    plan_start(plan, song, first, last, trainer, tempo, 0.0, events);
    synth_programs(s, plan.sounds);
    int64_t done = 0;
    auto render_to = [&](double t) {
        // Renders just the frames still missing: with 22050 done, a time of 0.75 s (frame 33075)
        // adds 11025. A time already reached adds none, so events at one time sound together.
        int64_t f = frame_at(t);
        if (f > done) synth_render(s, (int)(f - done), pcm);
        done = std::max(done, f);
    };
    while (true) {
        for (const NoteEvent &e : events) {
            // The sound before an event has to be rendered first, or the event would be heard too
            // early.
            render_to(e.time);
            synth_send(s, e);
        }
        events.clear();
        // Tested after the sending, so the plan's last events still reach the synthesizer.
        if (plan.finished) break;
        plan_advance(plan, plan_next_time(plan), events);
        if (trainer && plan.pass > extras.passes) {
            // The loop came round once more than asked: it ends there.
            double end = plan.column_start;
            render_to(end);
            // These events belong to the turn of the loop: the old pass's notes end, but the
            // surplus pass's notes must not start.
            for (const NoteEvent &e : events)
                if (!e.on) synth_send(s, e);
            events.clear();
            plan_stop(plan, end, events);
            for (const NoteEvent &e : events) synth_send(s, e);
            // Brings the end back to the loop point, so the render_to below adds nothing of the
            // surplus pass.
            plan.column_end = end;
            break;
        }
    }
    render_to(plan.column_end);
    // The release, until it falls silent.
    const int block = SYNTH_SAMPLE_RATE / 100;
    for (int64_t tail = 0; tail < frame_at(RELEASE_MAX_SECONDS); tail += block) {
        size_t from = pcm.size();
        synth_render(s, block, pcm);
        int peak = 0;
        // Widened to int before abs, since -32768 has no positive counterpart in 16 bits.
        for (size_t i = from; i < pcm.size(); i++) peak = std::max(peak, std::abs((int)pcm[i]));
        if (peak <= SILENT_PEAK) break;
    }
    synth_all_off(s);
}

bool render_wav(const std::string &out, const Song &song, const LEGEND *legend, bool staff,
                int first, int last, int tempo, const std::string &soundfont, std::string &error,
                const RenderExtras &extras) {
    Synth *s = synth_open(find_soundfont(soundfont), error);
    if (!s) return false;
    std::vector<int16_t> pcm;
    render_columns(s, song, legend, staff, first, last, tempo, pcm, extras);
    // The samples are all in `pcm` by now, so the synthesizer is closed on both outcomes of the
    // write.
    synth_close(s);
    std::string why;
    if (!write_whole_file(out, wav_file_bytes(pcm, 2, SYNTH_SAMPLE_RATE), &why)) {
        error = "Cannot write " + out + ": " + why;
        return false;
    }
    return true;
}
