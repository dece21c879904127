// Standard MIDI File reader (.mid, .midi), types 0 and 1, from the file's
// bytes to a Score (score.h): pitches only, no tab. A pure function.
//
// Each track of a type-1 file is a score track, one for each channel it
// plays on; each channel of a type-0 file is a track. Channel 10 is a drum
// track. A track's program is the last program change before its first
// note. Notes are paired on and off (a note-on of velocity 0 is an off)
// and laid in beats: notes starting together with one length are a chord;
// a note that starts while another of its track still sounds, or with
// another length, goes into the next voice free at that moment. Nothing is
// quantized but the conversion to 960 ticks a quarter, which for a file of
// another resolution may be inexact: rounded, and counted in `left`. Bars
// follow the time signatures (4/4 until the first); a note held over a
// bar line goes on as a tied note in the next bar. Tempo changes, markers
// (as sections), track names and lyric events are kept.
//
// Refused with a message: type 2 files, and files timed in SMPTE frames
// instead of beats (no tempo map could lay those on bars without guessing).
#pragma once

#include "formats/score.h"

#include <cstddef>

constexpr size_t MIDI_LIMIT = 16 * 1024 * 1024;
constexpr int MIDI_MAX_TRACKS = 256; // track chunks, and score tracks made of them
constexpr int MIDI_MAX_VOICES = 16;  // of one score track
constexpr int MIDI_MAX_NOTES = 500000;
constexpr int MIDI_MAX_BARS = 20000;

// Whether the bytes begin as a Standard MIDI File does ("MThd").
bool looks_like_midi(const unsigned char *data, size_t n);

ScoreRead read_midi(const unsigned char *data, size_t n);
