// A score as the score formats (Guitar Pro 6-8, MusicXML, MIDI) hold it:
// tracks that share the bars, and in each bar of a track its voices' beats,
// each with a length in ticks. The readers of those files fill it in; the
// song takes what its page holds from it (score_song.h). Plain values, no
// back-pointers: a reader's result can be compared and copied.
#pragma once

#include "formats/effects.h"
#include "song/song.h"

#include <cstdint>
#include <string>
#include <vector>

// Tick and TICKS_PER_QUARTER (960) are the song's (song/song.h).

struct ScoreNote {
    int pitch = -1;    // MIDI note as it sounds, -1 when the file gives only string and fret
    int string = -1;   // 0 = the lowest string of the track, -1 when the file gives no tab
    int fret = -1;     // counted from the capo, -1 without tab
    bool tie = false;  // goes on from the same string's (or pitch's) note of the beat before
    bool dead = false; // muted, no pitch
    bool ghost = false;
    bool let_ring = false;       // rings on until the string is played again
    std::vector<Effect> effects; // 7th-line effects of this note
    bool operator==(const ScoreNote &) const = default;
};

struct ScoreBeat {
    Tick start = 0;               // from the start of its bar
    Tick length = 0;              // how long it lasts as written (dots and tuplets counted)
    bool grace = false;           // a grace note before the beat, taking no time of the bar
    std::vector<ScoreNote> notes; // none: a rest
    std::vector<Effect> effects;  // on every note of the beat
    std::string lyric;            // a syllable sung on this beat, UTF-8
    std::string chord;            // a chord name over it ("Am7"), UTF-8
    bool operator==(const ScoreBeat &) const = default;
};

// One track's part of one bar: its voices, the first the main one.
struct ScoreTrackBar {
    std::vector<std::vector<ScoreBeat>> voices;
    // Chord names standing inside a held note, where no beat starts: each
    // with its place from the bar's start.
    std::vector<std::pair<Tick, std::string>> chords;
    bool operator==(const ScoreTrackBar &) const = default;
};

// What a bar is for every track at once.
struct ScoreBar {
    int beats = 4, beat_type = 4; // its time signature
    int tempo = 0;                // a tempo that starts here (quarters a minute), 0 none
    bool repeat_open = false;
    int repeat_close = 0;               // times played in all, 0: no repeat ends here
    uint32_t endings = 0;               // alternate endings, bit 0 the first
    std::string section;                // a section or marker name
    bool segno = false, coda = false;   // signs at its start
    bool fine = false, to_coda = false; // at its end: where al Fine stops, al Coda leaves
    Jump jump = Jump::NONE;             // the jump its end makes (D.C., D.S. ...)
    Tick length() const { return (Tick)(4 * TICKS_PER_QUARTER * (int64_t)beats / beat_type); }
    bool operator==(const ScoreBar &) const = default;
};

struct ScoreTrack {
    std::string name;
    int program = 25;        // General MIDI program from 0 (25: steel-string guitar)
    bool percussion = false; // a drum part: pitches are drum sounds
    std::vector<int> tuning; // MIDI notes of the open strings, the lowest first; empty: no tab
    int capo = 0;
    std::vector<ScoreTrackBar> bars; // one for each of the score's bars
    bool operator==(const ScoreTrack &) const = default;
};

struct Score {
    std::string title, artist;
    int tempo = 120; // at its start, quarters a minute
    std::vector<ScoreBar> bars;
    std::vector<ScoreTrack> tracks;
    bool operator==(const Score &) const = default;
};

// What a reader gives back: the score, or why the file was refused (one
// line), and what it read but could not keep, for the caller to show.
struct ScoreRead {
    bool ok = false;
    std::string error;
    Score score;
    std::string format;            // "Guitar Pro 7", "MusicXML", "MIDI type 1" ...
    std::vector<std::string> left; // "3 grace notes", one item a kind of thing not kept
};
