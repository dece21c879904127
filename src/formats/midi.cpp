// MIDI export, written by hand: the format is small.
#include "formats/midi.h"

#include "formats/notes.h"
#include "formats/textwords.h"

#include <algorithm>
#include <string>

namespace {

using Bytes = std::vector<unsigned char>;

void put_be(Bytes &out, unsigned v, int bytes) {
    for (int i = bytes - 1; i >= 0; i--) out.push_back((unsigned char)(v >> (8 * i)));
}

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
    out.insert(out.end(), tag, tag + 4);
    put_be(out, (unsigned)body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

std::vector<unsigned char> midi_file_image(const Song &song, const LEGEND *legend, int tempo,
                                           int first, int last) {
    tempo = tempo_or_song(song, tempo);
    first = std::max(first, 0);
    last = std::min(last, song.size() - 1);
    const SongSettings &settings = song.settings;

    Bytes head;
    put_be(head, 1, 2); // type 1
    put_be(head, 2, 2); // tracks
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
    put_meta(conductor, 0, 0x2F, "");

    Bytes guitar;
    put_meta(guitar, 0, 0x03, "Guitar");
    guitar.insert(guitar.end(), {0x00, 0xC0, (unsigned char)MIDI_STEEL_GUITAR});
    // The file ends with the last column that sounds; a word of the lyric
    // goes with the note column it stands over, or the nearest one.
    last = last_note_column(song, first, last);
    std::vector<std::vector<std::string>> words(last >= first ? last - first + 1 : 0);
    auto has_note = [&](int c) { return column_has_note(song, c); };
    for (const TextWord &w : text_words(song, true, first, last)) {
        int c = word_owner(w.start, first, last, has_note);
        if (c >= 0) words[c - first].push_back(blank_controls(page_text_utf8(w.text)));
    }
    TabSound sound(song, legend, first, last);
    NotePlan plan = note_plan(song, first, last, [&](int c) { return sound.notes(c); });
    // Each note's on and off, and each word, at its time: notes of one
    // voice may still sound when the next begin (a tie, a held bass). At
    // one time the offs come first, then the words, then the ons.
    struct Timed {
        unsigned at;
        int order; // 0 off, 1 word, 2 on
        int note;
        const std::string *word;
    };
    std::vector<Timed> timed;
    auto midi_tick = [](Tick t) {
        return (unsigned)(((int64_t)t * MIDI_TICKS_PER_QUARTER + TICKS_PER_QUARTER / 2) /
                          TICKS_PER_QUARTER);
    };
    std::vector<bool> worded((size_t)(last >= first ? last - first + 1 : 0), false);
    for (PlannedNotes &e : plan.events) {
        unsigned on = midi_tick(e.tick), off = midi_tick(e.tick + e.ticks);
        if (!worded[(size_t)(e.column - first)]) {
            worded[(size_t)(e.column - first)] = true;
            for (const std::string &w : words[(size_t)(e.column - first)])
                timed.push_back({on, 1, 0, &w});
        }
        std::vector<int> &notes = e.notes;
        std::sort(notes.begin(), notes.end());
        notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
        for (int n : notes) timed.push_back({on, 2, n, nullptr});
        for (int n : notes) timed.push_back({off, 0, n, nullptr});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed &a, const Timed &b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    unsigned now = 0; // ticks written so far
    for (const Timed &t : timed) {
        unsigned d = t.at - now;
        now = t.at;
        if (t.word) {
            put_meta(guitar, d, 0x05, *t.word);
            continue;
        }
        put_varlen(guitar, d);
        if (t.order == 2)
            guitar.insert(guitar.end(), {0x90, (unsigned char)t.note, 96});
        else
            guitar.insert(guitar.end(), {0x80, (unsigned char)t.note, 64});
    }
    unsigned delta = 0;
    put_meta(guitar, delta, 0x2F, "");

    Bytes out;
    put_chunk(out, "MThd", head);
    put_chunk(out, "MTrk", conductor);
    put_chunk(out, "MTrk", guitar);
    return out;
}
