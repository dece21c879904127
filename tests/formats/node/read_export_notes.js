// Reads fretpad's MusicXML exports with alphaTab's importer and prints for
// each "file PATH", then "bar INDEX TICKS" (a bar's length at 960 a
// quarter) and one line per note of each track's first staff:
// "note TRACK BAR VOICE ONSET DURATION STRING FRET PITCH TIE", track from 0,
// onset from the bar's start and duration as written, string from 0 the
// lowest, pitch as it sounds without harmonics, TIE 1 for a tie's end.
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

for (const path of process.argv.slice(2)) {
  console.log(`file ${path}`);
  const data = new Uint8Array(fs.readFileSync(path));
  const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, new alphaTab.Settings());
  score.masterBars.forEach((mb, i) =>
    console.log(`bar ${i} ${3840 * mb.timeSignatureNumerator / mb.timeSignatureDenominator}`));
  score.tracks.forEach((track, t) => {
    for (const bar of track.staves[0].bars)
      bar.voices.forEach((voice, v) => {
        for (const beat of voice.beats)
          for (const note of beat.notes)
            console.log(`note ${t} ${bar.index} ${v} ${beat.displayStart} ${beat.displayDuration} ` +
              `${note.string - 1} ${note.fret} ${note.realValueWithoutHarmonic} ${note.isTieDestination ? 1 : 0}`);
      });
  });
}
