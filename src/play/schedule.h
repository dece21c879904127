// The plan of a playback: which song column sounds at which time and the
// note-on and note-off events that follow from it, driven by a clock the
// caller passes in. Real-time playback and the WAV render both run on it,
// so what is heard live and what is written to a file agree.
#pragma once

#include "formats/notes.h"

#include <cstddef>
#include <vector>

// What an event sounds: a note, or the metronome's click (the first beat
// of a bar's louder).
enum class Sound { NOTE, CLICK, ACCENT };

struct NoteEvent {
    double time; // seconds on the caller's clock
    int note;    // MIDI note (none for a click)
    bool on;
    int column; // the song column it belongs to
    Sound sound = Sound::NOTE;
    int channel = 0; // MIDI channel of the track it sounds on
};

// What a channel plays: a track's General MIDI program, or the drum kit.
struct ChannelSound {
    int channel, program;
    bool percussion;
};

// A track that sounds with the cursor's: its notes on the plan's steps.
struct PlayVoice {
    int channel = 0;
    std::vector<PlannedNotes> events;
    size_t next_event = 0;
};

// The speed trainer's figures, in percent of the song's tempo: a looped
// plan plays its first `passes` passes at `start`, the next `passes` at
// start + step and so on up to `target` (passes 0: no trainer).
struct Trainer {
    int start = 100, step = 0, passes = 0, target = 100;
};
// The tempo of pass `pass` (from 1) at a song tempo of `base`.
int trainer_tempo(const Trainer &t, int base, int pass);

struct PlayPlan {
    int first = 0, last = -1;  // song columns played, inclusive
    bool loop = false;         // the range again and again until stopped
    int tempo = DEFAULT_TEMPO; // beats per minute, read as each step begins
    int grid = 8;              // the song's grid when the plan started
    // What is played: the staff's pitches, or the tab's frets with the
    // harmonics the 7th line marks in the symbols of `legend` (nullptr:
    // none). `notes` and `bar`, when set, stand for the song's columns.
    bool staff = false;
    const LEGEND *legend = nullptr;
    ColumnNotes notes = nullptr;
    ColumnBar bar = nullptr;
    // The metronome: a click on each beat of the song's time signature
    // (beats to a bar, a beat_type note each), counted from the range's
    // start and from every bar line, the first beat of a bar accented.
    // The count-in: a bar of them before the first column.
    bool click = false, count_in = false;
    int beats = 4, beat_type = 4;
    Trainer trainer;                // with loop: the speed trainer
    int base_tempo = DEFAULT_TEMPO; // the tempo the trainer's percents are of
    int pass = 0;                   // passes of the range begun, from 1
    NotePlan plan;                  // the rhythm (formats/notes.h)
    size_t step = 0;                // the plan's step sounding
    size_t next_event = 0;          // the plan's next event to start
    int column = -1;                // the song column sounding (or last sounded)
    double column_end = 0;          // clock time the sounding step ends
    double column_start = 0;        // clock time the sounding step began
    // The notes sounding, of every channel.
    struct Sounding {
        int note, column, channel;
        Tick until; // the plan's tick its note ends at
    };
    std::vector<Sounding> sounding;
    bool finished = false;    // past the last column (never while looping)
    bool counting_in = false; // the count-in's bar: column_end is when the first column starts
    Tick bar_tick = 0;        // ticks since the range's start or its last bar line
    // Clicks and note ends of the step sounding (or the count-in) still to
    // come, by time.
    std::vector<NoteEvent> later;
    // Played from the tab, every track that sounds (notes.h: not muted, or
    // solo): the cursor's own in `plan` on `channel` (no events when it is
    // muted), the others in `voices`; the steps are all of theirs. `sounds`
    // is what each channel plays, for the synthesizer.
    int channel = 0;
    std::vector<PlayVoice> voices;
    std::vector<ChannelSound> sounds;
};

// Whether a column shows a bar in the staff (`staff`) or the tab. A bar
// with nothing to sound takes no time: the plan goes straight past it.
bool view_column_is_bar(const Song &song, bool staff, int col);

// Starts the plan of the song at clock time `now` (tempo 0: the song's;
// from the tab, every track that sounds, the cursor's leading;
// the click, count-in and trainer as set in `p` beforehand):
// the first column of first..last that takes time begins there. Notes
// start and end as the song's note plan has them, a step at a time, so a
// tempo changed on the way applies from the next step. The plan is made
// whole here: the song is not read again after.
void plan_start(PlayPlan &p, const Song &song, int first, int last, bool loop, int tempo,
                double now, std::vector<NoteEvent> &out);
// The clock time of the plan's next event: the next click or the end of the
// step sounding.
double plan_next_time(const PlayPlan &p);
// Every event due up to clock time `now`, in time order, each at its planned
// time (a late caller gets them late but never out of step).
void plan_advance(PlayPlan &p, double now, std::vector<NoteEvent> &out);
// Ends the plan at `now`: offs for what still sounds.
void plan_stop(PlayPlan &p, double now, std::vector<NoteEvent> &out);

// The seconds columns first..last last at a tempo when played once from the
// staff or the tab: each column's duration (a grid step where it has none)
// but the bars that sound nothing.
double plan_seconds(const Song &song, bool staff, int first, int last, int tempo);
