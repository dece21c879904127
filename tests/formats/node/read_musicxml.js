// Reads a MusicXML file with alphaTab's importer and prints one line per
// note: "bar beat string fret", bars and beats counted from 0, strings as
// MusicXML counts them (1 the highest).
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

const data = new Uint8Array(fs.readFileSync(process.argv[2]));
const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, new alphaTab.Settings());
const staff = score.tracks[0].staves[0];
const strings = staff.tuning.length;
const mode = process.argv[3];
if (mode === undefined)
for (const bar of staff.bars)
  for (const voice of bar.voices)
    voice.beats.forEach((beat, i) => {
      // alphaTab counts strings from the lowest.
      for (const note of beat.notes) console.log(`${bar.index} ${i} ${strings - note.string + 1} ${note.fret}`);
    });
// With "lyrics" after the file: one line per lyric alphaTab reads.
if (mode === 'lyrics')
  for (const bar of staff.bars)
    for (const voice of bar.voices)
      for (const beat of voice.beats) for (const l of beat.lyrics || []) console.log(`lyric ${l}`);
// With "durations": "bar beat duration dots" for every beat, the duration
// as alphaTab numbers it (4 a quarter, 8 an eighth).
if (mode === 'durations')
  for (const bar of staff.bars)
    for (const voice of bar.voices)
      voice.beats.forEach((beat, i) => console.log(`${bar.index} ${i} ${beat.duration} ${beat.dots}`));
