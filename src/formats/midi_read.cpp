// The Standard MIDI File reader, written by hand: the format is a small,
// fully specified binary one (chunks, variable-length numbers, status
// bytes) that no Debian library reads into beats any better. Every length
// and count is checked against the bytes left before it is used; a refusal
// throws to the top, so no half-read score is returned.
#include "formats/midi_read.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Turns the bytes of a Standard MIDI File into a Score in two stages. read_track decodes each
// track chunk into a flat list of events at the file's own ticks; build then converts the times to
// 960 a quarter, pairs note ons with offs, lays out bars from the time signatures and spreads the
// notes over voices and bars. Problems that refuse the file are thrown as Bad, which read_midi
// turns into an error text. What is left out or altered without refusing the file is tallied in
// `left` under the phrase shown to the user.
struct Bad {
    std::string why;
};

// Keeps the conversion to 960 a quarter in range: 2^40 times 960 is below 2^50, far inside an
// int64_t.
constexpr int64_t MAX_TICK = (int64_t)1 << 40; // of a file's own ticks

// A read position with its limit. It is copied by value, so a copy over one chunk's body moves on
// its own and cannot read into the next chunk.
struct In {
    const unsigned char *p, *end;
    size_t left() const { return (size_t)(end - p); }
    // Compares counts and never forms p + k first, so a huge length from the file cannot take the
    // pointer out of range.
    void need(size_t k, const char *what) const {
        if (left() < k) throw Bad{std::string("the MIDI file ends early, in ") + what};
    }
    int u8(const char *what) {
        need(1, what);
        return *p++;
    }
    // Most significant byte first: 01 E0 is 480. At most four bytes fit the result.
    uint32_t be(int bytes, const char *what) {
        need((size_t)bytes, what);
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++) v = v << 8 | *p++;
        return v;
    }
    // A variable-length number: at most four bytes of seven bits.
    uint32_t vlq(const char *what) {
        // The high bit says that another byte follows: 83 60 is 3 * 128 + 96 = 480. A fourth byte
        // with that bit still set is refused, so a value stays below 2^28.
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) {
            int b = u8(what);
            v = v << 7 | (uint32_t)(b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        throw Bad{std::string("a bad variable-length number in ") + what};
    }
};

struct Event {
    // Counted from the start of the track, in the file's own ticks.
    int64_t tick;
    int kind; // 0 note on, 1 note off, 2 program, 3 lyric, 4 tempo, 5 time, 6 marker, 7 name
    // What a and b hold goes by kind: a note on has pitch and velocity, a note off the pitch, a
    // program change its number, a tempo its microseconds a quarter, a time signature its beats
    // and the power of two of its beat type.
    int channel = 0, a = 0, b = 0;
    std::string text;
};

struct TrackIn {
    std::vector<Event> events;
};

// Control characters become blanks, then the blanks at both ends go; a text of nothing else comes
// back empty. Bytes from 128 up pass as they are, in whatever encoding the file has.
std::string printable(const unsigned char *p, size_t n) {
    std::string s((const char *)p, n);
    for (char &c : s)
        if ((unsigned char)c < 32 || c == 127) c = ' ';
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// `events` is one counter for all tracks, so its limit holds for the whole file.
TrackIn read_track(In in, int number, int &events) {
    TrackIn t;
    std::string where = "track " + std::to_string(number + 1);
    const char *w = where.c_str();
    int64_t tick = 0;
    int running = 0;
    while (in.left() > 0) {
        // Each event stores its distance from the one before, so the time is a running sum, and a
        // track's events come out in time order.
        tick += in.vlq(w);
        if (tick > MAX_TICK) throw Bad{"track " + std::to_string(number + 1) + " is far too long"};
        if (++events > 4000000) throw Bad{"more than 4,000,000 events in the MIDI file"};
        int status = in.u8(w);
        // Running status: a byte below 0x80 is already the first data byte of a message that
        // repeats the last channel status. The step back lets it be read again as d1. After 90 3C
        // 40, a delta and then 40 40 is another note on, of pitch 64.
        if (status < 0x80) {
            if (!running) throw Bad{"a data byte without a status in " + where};
            status = running;
            in.p--;
        }
        if (status == 0xFF) {
            int type = in.u8(w);
            uint32_t len = in.vlq(w);
            in.need(len, w);
            const unsigned char *d = in.p;
            // The position passes the whole payload before it is decoded, so unknown types and
            // surplus bytes are skipped without further care.
            in.p += len;
            // An end of track is the last event by the standard, but some
            // writers (alphaTab's) put one in the middle of the track: the
            // chunk's length is its end, as other readers take it.
            if (type == 0x51) {
                if (len != 3)
                    throw Bad{"a tempo event of " + std::to_string(len) + " bytes in " + where};
                int us = d[0] << 16 | d[1] << 8 | d[2];
                // A tempo of 0 is dropped here because build divides by this value.
                if (us > 0) t.events.push_back({tick, 4, 0, us, 0, {}});
            } else if (type == 0x58) {
                if (len < 2) throw Bad{"a short time signature in " + where};
                t.events.push_back({tick, 5, 0, d[0], d[1], {}});
            } else if (type == 0x03 || type == 0x05 || type == 0x06) {
                int kind = type == 0x03 ? 7 : type == 0x05 ? 3 : 6;
                t.events.push_back({tick, kind, 0, 0, 0, printable(d, std::min<size_t>(len, 256))});
            }
            // The standard has meta and sysex events cancel a running
            // status; files that go on with one anyway are read, as other
            // readers do, since no data byte can be mistaken for a status.
            continue;
        }
        // A system exclusive message has its own length and is skipped whole.
        if (status == 0xF0 || status == 0xF7) {
            uint32_t len = in.vlq(w);
            in.need(len, w);
            in.p += len;
            continue;
        }
        if (status > 0xF0) throw Bad{"a system event byte in " + where + " (not a MIDI file's)"};
        // Only channel messages, 0x80 to 0xEF, get this far, so nothing else can become the
        // running status.
        running = status;
        int hi = status & 0xF0, ch = status & 0x0F;
        int d1 = in.u8(w), d2 = 0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        // All must be read to the right size, even those that make no event, or the next delta
        // would start at the wrong byte.
        if (hi != 0xC0 && hi != 0xD0) d2 = in.u8(w);
        if (d1 > 127 || d2 > 127) throw Bad{"a bad data byte in " + where};
        // A note on of velocity 0 is a note off by the MIDI convention, and falls through to the
        // next case.
        if (hi == 0x90 && d2 > 0)
            t.events.push_back({tick, 0, ch, d1, d2, {}});
        else if (hi == 0x80 || hi == 0x90)
            t.events.push_back({tick, 1, ch, d1, 0, {}});
        else if (hi == 0xC0)
            t.events.push_back({tick, 2, ch, d1, 0, {}});
    }
    return t;
}

struct Note {
    int64_t on, off; // in 960 a quarter from the start
    int pitch;
};

// A score track in the making: the notes of one channel in one track chunk. `program` stays -1
// when no program change came before its first note.
struct Out {
    int mtrk, channel;
    int program = -1;
    std::vector<Note> notes;
};

} // namespace

bool looks_like_midi(const unsigned char *data, size_t n) {
    return n >= 4 && memcmp(data, "MThd", 4) == 0;
}

namespace {

Score build(const unsigned char *data, size_t n, std::map<std::string, int> &left,
            std::string &format) {
    if (n > MIDI_LIMIT)
        throw Bad{"the MIDI file is " + std::to_string(n / (1024 * 1024)) + " MB, more than " +
                  std::to_string(MIDI_LIMIT / (1024 * 1024)) + " MB"};
    if (!looks_like_midi(data, n)) throw Bad{"not a Standard MIDI file (no MThd header)"};
    In in{data, data + n};
    in.p += 4;
    uint32_t hlen = in.be(4, "the header");
    if (hlen < 6) throw Bad{"a MIDI header of " + std::to_string(hlen) + " bytes"};
    in.need(hlen, "the header");
    // The header may declare more than the six bytes read here; the first chunk starts after its
    // declared length.
    const unsigned char *after = in.p + hlen;
    int type = (int)in.be(2, "the header");
    int ntrks = (int)in.be(2, "the header");
    int division = (int)in.be(2, "the header");
    in.p = after;
    if (type == 2) throw Bad{"a MIDI type 2 file (independent sequences) is not read"};
    if (type > 2) throw Bad{"an unknown MIDI file type " + std::to_string(type)};
    if (division & 0x8000) throw Bad{"a MIDI file timed in SMPTE frames, not beats, is not read"};
    if (division == 0) throw Bad{"a MIDI file of 0 ticks a quarter"};
    if (ntrks == 0) throw Bad{"a MIDI file with no tracks"};
    if (ntrks > MIDI_MAX_TRACKS)
        throw Bad{"a MIDI file of " + std::to_string(ntrks) + " tracks, more than " +
                  std::to_string(MIDI_MAX_TRACKS)};
    if (type == 0 && ntrks != 1)
        throw Bad{"a MIDI type 0 file of " + std::to_string(ntrks) + " tracks"};
    format = "MIDI type " + std::to_string(type);

    std::vector<TrackIn> tracks;
    int events = 0;
    // Stops at the announced number of tracks; bytes after the last of them are not looked at.
    while ((int)tracks.size() < ntrks) {
        if (in.left() < 8)
            throw Bad{"the MIDI file ends early: " + std::to_string(tracks.size()) + " of " +
                      std::to_string(ntrks) + " tracks"};
        bool mtrk = memcmp(in.p, "MTrk", 4) == 0;
        in.p += 4;
        uint32_t len = in.be(4, "a chunk header");
        if (len > in.left())
            throw Bad{"the MIDI file ends early, in track " + std::to_string(tracks.size() + 1)};
        In body{in.p, in.p + len};
        in.p += len;
        if (!mtrk) continue; // a chunk of another kind: skipped, as the format asks
        tracks.push_back(read_track(body, (int)tracks.size(), events));
    }

    // Ticks to 960 a quarter: exact when the file's resolution divides it.
    bool inexact = false;
    // Rounds to the nearest tick: at 480 a quarter, 240 becomes 480 exactly; at 1000 a quarter, 1
    // becomes (960 + 500) / 1000 = 1 and sets the flag. Order is kept, though two close times may
    // become one.
    auto conv = [&](int64_t t) {
        int64_t num = t * 960;
        if (num % division) inexact = true;
        return (num + division / 2) / division;
    };

    // The tempo map, time signatures and markers of every track.
    std::map<int64_t, int> tempos; // 960 tick -> quarters a minute
    std::map<int64_t, std::pair<int, int>> times;
    std::map<int64_t, std::string> markers;
    for (const TrackIn &t : tracks)
        for (const Event &e : t.events) {
            // Microseconds a quarter to quarters a minute, rounded: 500000 gives 120. emplace
            // keeps the first tempo found at a tick, in track order.
            if (e.kind == 4) tempos.emplace(conv(e.tick), (int)((60000000LL + e.a / 2) / e.a));
            if (e.kind == 5) {
                int beats = e.a, pow = e.b;
                if (beats < 1 || pow > 6) {
                    left["time signatures not understood"]++;
                    continue;
                }
                // Plain assignment, so of several signatures at one tick the last one read counts,
                // unlike the tempos and markers.
                times[conv(e.tick)] = {beats, 1 << pow};
            }
            if (e.kind == 6 && !e.text.empty()) markers.emplace(conv(e.tick), e.text);
        }

    // Notes of each (track chunk, channel), paired first in first out.
    std::vector<Out> outs;
    // Holds indexes, not pointers, since `outs` may move as it grows. They are good only until
    // `outs` is sorted below.
    std::map<std::pair<int, int>, size_t> out_of;
    int notes = 0;
    int64_t last = 0;
    std::vector<std::map<int64_t, std::string>> lyrics(tracks.size());
    std::vector<std::string> names(tracks.size());
    for (size_t k = 0; k < tracks.size(); k++) {
        // The program set so far on each channel, within this track chunk alone.
        int program[16];
        std::fill(std::begin(program), std::end(program), -1);
        std::map<std::pair<int, int>, std::vector<int64_t>> open; // (channel, pitch) -> onsets
        for (const Event &e : tracks[k].events) {
            int64_t at = conv(e.tick);
            if (e.kind == 7 && names[k].empty()) names[k] = e.text;
            if (e.kind == 3 && !e.text.empty()) {
                std::string &l = lyrics[k][at];
                l += l.empty() ? e.text : " " + e.text;
            }
            if (e.kind == 2) {
                // Once the channel has a track its program is fixed; a later change is only
                // counted, and only when it differs from the one kept.
                auto it = out_of.find({(int)k, e.channel});
                if (it != out_of.end() && outs[it->second].program != e.a)
                    left["program changes after a track's first note"]++;
                program[e.channel] = e.a;
            }
            if (e.kind == 0) {
                auto key = std::make_pair((int)k, e.channel);
                // A track comes into being with the first note on, so channels that carry only
                // other messages make none.
                if (!out_of.count(key)) {
                    if ((int)outs.size() >= MIDI_MAX_TRACKS)
                        throw Bad{"more than " + std::to_string(MIDI_MAX_TRACKS) +
                                  " tracks of notes"};
                    out_of[key] = outs.size();
                    outs.push_back({(int)k, e.channel, program[e.channel], {}});
                }
                open[{e.channel, e.a}].push_back(at);
            }
            if (e.kind == 1) {
                auto it = open.find({e.channel, e.a});
                if (it == open.end() || it->second.empty()) continue; // an off with no on
                // The oldest open note of the pitch ends first: ons at 0 and 100 with offs at 200
                // and 300 give 0 to 200 and 100 to 300.
                int64_t on = it->second.front();
                it->second.erase(it->second.begin());
                if (++notes > MIDI_MAX_NOTES)
                    throw Bad{"more than " + std::to_string(MIDI_MAX_NOTES) + " notes"};
                // Also catches notes that were short in the file and lost their length in
                // rounding: at 9600 ticks a quarter, 0 and 4 both become 0.
                if (at <= on) {
                    left["notes of no length, left out"]++;
                    continue;
                }
                outs[out_of[{(int)k, e.channel}]].notes.push_back({on, at, e.a});
                last = std::max(last, at);
            }
        }
        // The time of the last event kept from the track. Notes still open are ended there; one
        // that began at that very time would have no length and is not added.
        int64_t end = tracks[k].events.empty() ? 0 : conv(tracks[k].events.back().tick);
        for (auto &[key, ons] : open)
            for (int64_t on : ons) {
                if (++notes > MIDI_MAX_NOTES)
                    throw Bad{"more than " + std::to_string(MIDI_MAX_NOTES) + " notes"};
                left["notes never released, ended with their track"]++;
                if (end <= on) continue;
                outs[out_of[{(int)k, key.first}]].notes.push_back({on, end, key.second});
                last = std::max(last, end);
            }
    }
    if (inexact) left["times not on a 960-a-quarter tick, rounded"]++;

    // The bars, from the time signatures: one that falls inside a bar
    // takes effect at the next bar line (a bar's length is its signature's).
    Score score;
    std::vector<int64_t> bar_start;
    {
        int beats = 4, beat_type = 4;
        auto next_time = times.begin();
        int64_t at = 0;
        // Makes bars until the last note's end is covered, and at least one, so that score.bars[0]
        // exists below.
        while (at < last || bar_start.empty()) {
            // Takes every signature due by this bar line, the latest one winning. With 4/4 bars
            // starting at 0 and 3840, a 3/4 at 1000 waits for the bar at 3840.
            while (next_time != times.end() && next_time->first <= at) {
                if (next_time->first != at)
                    left["time signatures inside a bar, moved to its end"]++;
                beats = next_time->second.first;
                beat_type = next_time->second.second;
                ++next_time;
            }
            if ((int)bar_start.size() >= MIDI_MAX_BARS)
                throw Bad{"more than " + std::to_string(MIDI_MAX_BARS) + " bars"};
            ScoreBar bar;
            bar.beats = beats;
            bar.beat_type = beat_type;
            bar_start.push_back(at);
            score.bars.push_back(bar);
            // At least one tick, or the loop would not advance.
            at += std::max<int64_t>(bar.length(), 1);
        }
    }
    // A sentinel: it gives the last bar a next start to compare with, and puts any later time in
    // that last bar.
    bar_start.push_back(INT64_MAX);
    // With starts 0, 3840 and the sentinel, 3839 is in bar 0 and 3840 in bar 1.
    auto bar_of = [&](int64_t t) {
        return (size_t)(std::upper_bound(bar_start.begin(), bar_start.end(), t) -
                        bar_start.begin() - 1);
    };
    // A bar holds one tempo, the earliest that falls in it, wherever in the bar it stands. 0 means
    // none was set, hence the clamp from 1.
    for (auto &[t, bpm] : tempos) {
        ScoreBar &b = score.bars[bar_of(t)];
        if (!b.tempo) b.tempo = std::clamp(bpm, 1, 1000);
    }
    if (score.bars[0].tempo) score.tempo = score.bars[0].tempo;
    for (auto &[t, name] : markers) {
        ScoreBar &b = score.bars[bar_of(t)];
        if (b.section.empty()) b.section = name;
    }
    // A first chunk without notes in a type 1 file is taken as the conductor track, whose name is
    // the song's title.
    if (!tracks.empty() && type == 1 && !names[0].empty() &&
        std::none_of(outs.begin(), outs.end(), [](const Out &o) { return o.mtrk == 0; }))
        score.title = names[0];
    // Each track gets an entry for each bar, so the product bounds the memory taken below.
    if ((int64_t)score.bars.size() * (int64_t)std::max<size_t>(outs.size(), 1) > 400000)
        throw Bad{"too many bars for its tracks"};

    // `outs` is in the order of first notes; this puts it in the order of chunks, then channels.
    // The indexes in out_of no longer fit from here on.
    std::stable_sort(outs.begin(), outs.end(), [](const Out &a, const Out &b) {
        return a.mtrk != b.mtrk ? a.mtrk < b.mtrk : a.channel < b.channel;
    });
    // The words of a chunk go to the first of its tracks only, or they would appear again for each
    // channel.
    std::vector<bool> lyrics_used(tracks.size(), false);
    for (Out &o : outs) {
        ScoreTrack tr;
        std::string base = names[(size_t)o.mtrk];
        int per_chunk = (int)std::count_if(outs.begin(), outs.end(),
                                           [&](const Out &x) { return x.mtrk == o.mtrk; });
        // A name shared by several channels, or missing, gets the channel counted from 1: "Piano
        // channel 2", or just "channel 2".
        tr.name = per_chunk > 1 || base.empty() ? (base.empty() ? "" : base + " ") + "channel " +
                                                      std::to_string(o.channel + 1)
                                                : base;
        // Channel 10 counted from 1, the drum channel of General MIDI.
        tr.percussion = o.channel == 9;
        tr.program = o.program >= 0 ? o.program : 0;
        tr.bars.assign(score.bars.size(), ScoreTrackBar{});
        // Brings notes of equal onset and end next to each other; the grouping into chords below
        // looks only at neighbours.
        std::stable_sort(o.notes.begin(), o.notes.end(), [](const Note &a, const Note &b) {
            return a.on != b.on ? a.on < b.on : a.off != b.off ? a.off < b.off : a.pitch < b.pitch;
        });
        // Voices: where each ends; a group of notes of one onset and one
        // length is a chord in the first voice free at its onset.
        std::vector<int64_t> voice_end;
        for (size_t i = 0; i < o.notes.size();) {
            size_t j = i;
            while (j < o.notes.size() && o.notes[j].on == o.notes[i].on &&
                   o.notes[j].off == o.notes[i].off)
                j++;
            int64_t on = o.notes[i].on, off = o.notes[i].off;
            size_t v = 0;
            while (v < voice_end.size() && voice_end[v] > on) v++;
            if (v == voice_end.size()) {
                if ((int)v >= MIDI_MAX_VOICES) {
                    // Counts the notes of the chord, not the chord as one.
                    left["notes past " + std::to_string(MIDI_MAX_VOICES) +
                         " voices at once, left out"] += (int)(j - i);
                    i = j;
                    continue;
                }
                voice_end.push_back(0);
            }
            voice_end[v] = off;
            // Laid bar by bar: over a bar line it goes on tied.
            bool tied = false;
            // One beat for each bar touched: in 4/4, a note from 2880 to 4800 becomes 960 ticks at
            // 2880 in the first bar and 960 tied ticks at 0 in the second.
            for (int64_t from = on; from < off;) {
                size_t b = bar_of(from);
                int64_t to = std::min(off, bar_start[b + 1]);
                ScoreTrackBar &tb = tr.bars[b];
                if (tb.voices.size() <= v) tb.voices.resize(v + 1);
                ScoreBeat beat;
                beat.start = (Tick)(from - bar_start[b]);
                beat.length = (Tick)(to - from);
                for (size_t k = i; k < j; k++) {
                    ScoreNote note;
                    note.pitch = o.notes[k].pitch;
                    note.tie = tied;
                    beat.notes.push_back(note);
                }
                tb.voices[v].push_back(std::move(beat));
                tied = true;
                from = to;
            }
            i = j;
        }
        // Voices are filled in onset order, so each voice's beats are in order.
        if (!lyrics_used[(size_t)o.mtrk]) {
            lyrics_used[(size_t)o.mtrk] = true;
            for (auto &[t, text] : lyrics[(size_t)o.mtrk]) {
                size_t b = bar_of(t);
                bool put = false;
                for (auto &voice : tr.bars[b].voices) {
                    // A word needs a beat that starts exactly at its time and has none yet; the
                    // tied rest of a note from the bar before is no start. notes[0] exists because
                    // each beat was laid from at least one note.
                    for (ScoreBeat &beat : voice)
                        if (beat.start == t - bar_start[b] && !beat.notes[0].tie &&
                            beat.lyric.empty()) {
                            beat.lyric = text;
                            put = true;
                            break;
                        }
                    if (put) break;
                }
                if (!put) left["lyrics at no note's start"]++;
            }
        }
        // Gives each bar a first voice, even an empty one; the lyrics below read voices[0] without
        // asking.
        for (ScoreTrackBar &tb : tr.bars)
            if (tb.voices.empty()) tb.voices.resize(1);
        score.tracks.push_back(std::move(tr));
    }
    for (size_t k = 0; k < tracks.size(); k++)
        if (!lyrics_used[k] && !lyrics[k].empty()) {
            // Karaoke files keep the words in a track of their own: they go
            // to the first track of notes.
            if (score.tracks.empty()) {
                left["lyrics with no notes"] += (int)lyrics[k].size();
                continue;
            }
            int put = 0;
            for (auto &[t, text] : lyrics[k]) {
                size_t b = bar_of(t);
                // Only the first voice of the first track is searched, and a word it already has
                // from its own chunk stays.
                for (ScoreBeat &beat : score.tracks[0].bars[b].voices[0])
                    if (beat.start == t - bar_start[b] && !beat.notes[0].tie &&
                        beat.lyric.empty()) {
                        beat.lyric = text;
                        put++;
                        break;
                    }
            }
            if (put < (int)lyrics[k].size())
                left["lyrics at no note's start"] += (int)lyrics[k].size() - put;
        }
    if (score.tracks.empty()) throw Bad{"a MIDI file without notes"};
    return score;
}

} // namespace

ScoreRead read_midi(const unsigned char *data, size_t n) {
    ScoreRead r;
    try {
        std::map<std::string, int> left;
        r.score = build(data, n, left, r.format);
        // The tally becomes lines such as "3 lyrics at no note's start", sorted by their phrase as
        // the map keeps them.
        for (auto &[kind, count] : left) r.left.push_back(std::to_string(count) + " " + kind);
        r.ok = true;
    } catch (const Bad &b) {
        // build may have set the format before it threw, so the result starts afresh and carries
        // only the error.
        r = ScoreRead{};
        r.error = b.why;
    } catch (const std::bad_alloc &) {
        r = ScoreRead{};
        r.error = "out of memory reading the MIDI file";
    }
    return r;
}
