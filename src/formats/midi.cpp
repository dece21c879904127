// MIDI export, written by hand: the format is small.
#include "formats/midi.h"

#include "formats/notes.h"
#include "formats/textwords.h"

#include <algorithm>
#include <string>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low `bytes` bytes of v, most significant first; higher bits are dropped silently.
void put_be(Bytes &out, unsigned v, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out.push_back((unsigned char)(v >> (8 * i)));
}

// Splits v into 7-bit groups, lowest first in buf, then writes them in reverse with the high bit
// set on all but the last: 480 becomes 0x83 0x60. The do-while makes 0 one zero byte, and five
// groups hold any 32-bit value.
void put_varlen(Bytes &out, unsigned v) {
    unsigned char buf[5];
    int n = 0;
    do {
        buf[n++] = (unsigned char)(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(buf[--n] | 0x80);
    out.push_back(buf[0]);
}

void put_meta(Bytes &track, unsigned delta, unsigned char type, const std::string &data) {
    put_varlen(track, delta);
    track.push_back(0xFF);
    track.push_back(type);
    put_varlen(track, (unsigned)data.size());
    track.insert(track.end(), data.begin(), data.end());
}

void put_chunk(Bytes &out, const char *tag, const Bytes &body) {
    for (int i = 0; i < 4; i++) out.push_back((unsigned char)tag[i]);
    put_be(out, (unsigned)body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

namespace {

// One track's chunk: its name and program on its channel, its lyric and
// its events on the shared steps.
// A plan's tick (960 a quarter) in the file's.
unsigned midi_tick(Tick t) {
    return (unsigned)(((int64_t)t * MIDI_TICKS_PER_QUARTER + TICKS_PER_QUARTER / 2) /
                      TICKS_PER_QUARTER);
}

Bytes track_chunk(const Song &one, const std::vector<PlannedNotes> &events, int first, int last,
                  int channel, const std::string &name) {
    const Track &t = one.track();
    const unsigned char on = (unsigned char)(0x90 | channel), off = (unsigned char)(0x80 | channel);
    Bytes chunk;
    put_meta(chunk, 0, 0x03, name);
    // A drum channel plays the standard kit.
    unsigned char program = (unsigned char)(t.percussion ? 0 : std::clamp(t.program, 0, 127));
    chunk.insert(chunk.end(), {0x00, (unsigned char)(0xC0 | channel), program});
    // A word of the lyric goes with the note column it stands over, or the
    // nearest one.
    std::vector<std::vector<std::string>> words(last >= first ? last - first + 1 : 0);
    auto has_note = [&](int c) { return column_has_note(one, c); };
    for (const TextWord &w : text_words(one, true, first, last)) {
        int c = word_owner(w.start, first, last, has_note);
        if (c >= 0) words[c - first].push_back(blank_controls(page_text_utf8(w.text)));
    }
    // Each note's on and off, and each word, at its time: notes may still
    // sound when the next begin (a tie, a held bass). At one time the offs
    // come first, then the words, then the ons.
    struct Timed {
        unsigned at;
        int order; // 0 off, 1 word, 2 on
        int note;
        const std::string *word;
    };
    std::vector<Timed> timed;
    std::vector<bool> worded(words.size(), false);
    for (const PlannedNotes &e : events) {
        unsigned at_on = midi_tick(e.tick), at_off = midi_tick(e.tick + e.ticks);
        if (e.column <= last && !worded[(size_t)(e.column - first)]) {
            worded[(size_t)(e.column - first)] = true;
            for (const std::string &w : words[(size_t)(e.column - first)])
                timed.push_back({at_on, 1, 0, &w});
        }
        std::vector<int> notes = e.notes;
        std::sort(notes.begin(), notes.end());
        notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
        for (int n : notes) timed.push_back({at_on, 2, n, nullptr});
        for (int n : notes) timed.push_back({at_off, 0, n, nullptr});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    unsigned now = 0; // ticks written so far
    for (const Timed &x : timed) {
        unsigned d = x.at - now;
        now = x.at;
        if (x.word) {
            put_meta(chunk, d, 0x05, *x.word);
            continue;
        }
        put_varlen(chunk, d);
        chunk.insert(chunk.end(), {x.order == 2 ? on : off, (unsigned char)x.note,
                                   (unsigned char)(x.order == 2 ? 96 : 64)});
    }
    put_meta(chunk, 0, 0x2F, "");
    return chunk;
}

} // namespace

std::vector<unsigned char> midi_file_image(const Song &song, const LEGEND *legend, int tempo,
                                           int first, int last, std::vector<int> tracks) {
    tempo = tempo_or_song(song, tempo);
    if (tracks.empty()) tracks = sounding_tracks(song);
    if (tracks.empty()) tracks = {song.active()}; // all muted: still a file
    const bool alone = song.track_count() == 1;
    first = std::max(first, 0);
    const SongSettings &settings = song.settings;

    Bytes head;
    put_be(head, 1, 2); // type 1
    put_be(head, (unsigned)tracks.size() + 1, 2);
    put_be(head, MIDI_TICKS_PER_QUARTER, 2);

    Bytes conductor;
    put_meta(conductor, 0, 0x03, "fretpad");
    unsigned usec = (unsigned)(60000000.0 / tempo + 0.5);
    put_meta(conductor, 0, 0x51, std::string{(char)(usec >> 16), (char)(usec >> 8), (char)usec});
    // The denominator as a power of two; a metronome click a beat.
    int beats = settings.beats > 0 && settings.beats < 128 ? settings.beats : 4;
    int power = 0;
    while (power < 6 && (1 << power) < settings.beat_type) power++;
    if ((1 << power) != settings.beat_type) power = 2;
    int clocks = 96 >> power;
    put_meta(conductor, 0, 0x58, std::string{(char)beats, (char)power, (char)clocks, 8});

    // Each track alone, as the writers of one track read it; the file ends
    // with the last column that sounds in any of them.
    std::vector<Song> ones;
    int end = -1;
    for (int t : tracks) {
        ones.push_back(track_song(song, t));
        const Song &one = ones.back();
        end = std::max(end, last_note_column(one, first, std::min(last, one.size() - 1)));
    }
    const int asked_last = last;
    last = played_end(song, end, last);
    // The song as played: its repeats played out, its tempo marks kept.
    const std::vector<int> order = played_columns(song, first, last);
    std::vector<NotePlan> plans;
    for (const Song &one : ones) {
        TabSound sound(one, legend, first, last);
        plans.push_back(note_plan(one, track_order(one, order, first, asked_last),
                                  [&](int c) { return sound.notes(c); }));
    }
    SharedPlan shared = share_plans(plans, order);
    unsigned tempo_at = 0;
    for (const TempoChange &t : shared.steps.tempos) {
        unsigned when = midi_tick(shared.steps.step_tick[(size_t)t.step]);
        unsigned us = (unsigned)(60000000.0 / t.tempo + 0.5);
        put_meta(conductor, when - tempo_at, 0x51,
                 std::string{(char)(us >> 16), (char)(us >> 8), (char)us});
        tempo_at = when;
    }
    put_meta(conductor, 0, 0x2F, "");
    std::vector<int> channels = track_channels(song, tracks);

    Bytes out;
    put_chunk(out, "MThd", head);
    put_chunk(out, "MTrk", conductor);
    for (size_t k = 0; k < tracks.size(); k++) {
        const Track &t = ones[k].track();
        // A song of one track names it as it always did, unless it has a name.
        std::string name = alone && t.name.empty() ? "Guitar" : blank_controls(t.name);
        if (name.empty()) name = "Track " + std::to_string(tracks[k] + 1);
        put_chunk(out, "MTrk",
                  track_chunk(ones[k], shared.events[k], first, last, channels[k], name));
    }
    return out;
}
