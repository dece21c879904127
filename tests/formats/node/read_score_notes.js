// Reads score files (Guitar Pro 6-8, MusicXML) with alphaTab's importer and
// prints for each "file PATH", then one line per note of every track, staff
// and voice, for fretpad's Score to be compared with:
// "note TRACK BAR VOICE ONSET DURATION STRING FRET PITCH", voice as
// staff * 4 + voice, onset and duration as written in ticks at 960 a quarter
// from the bar's start (a grace note at its main beat's onset, lasting 0:
// alphaTab gives it a value and a time of its own in playback), strings from
// 0 the lowest (-1 with no tab), pitch as MIDI sounds it.
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

for (const path of process.argv.slice(2)) {
  console.log(`file ${path}`);
  const data = new Uint8Array(fs.readFileSync(path));
  const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, new alphaTab.Settings());
  score.tracks.forEach((track, t) => {
    track.staves.forEach((staff, s) => {
      const tab = !staff.isPercussion && staff.tuning.length > 0;
      for (const bar of staff.bars)
        bar.voices.forEach((voice, v) => {
          for (const beat of voice.beats) {
            if (beat.isEmpty) continue;
            for (const note of beat.notes) {
              const string = tab ? note.string - 1 : -1;
              const fret = tab ? note.fret : -1;
              console.log(`note ${t} ${bar.index} ${s * 4 + v} ${beat.displayStart} ` +
                `${beat.displayDuration} ${string} ${fret} ${note.realValue}`);
            }
          }
        });
    });
  });
}
