// Reads a MusicXML file with alphaTab's importer and prints one line per
// note: "bar string fret", string 1 the high e as in MusicXML.
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

const data = new Uint8Array(fs.readFileSync(process.argv[2]));
const settings = new alphaTab.Settings();
const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, settings);
const staff = score.tracks[0].staves[0];
const strings = staff.tuning.length;
for (const bar of staff.bars)
  for (const voice of bar.voices)
    for (const beat of voice.beats)
      for (const note of beat.notes)
        // alphaTab counts strings from the lowest, MusicXML from the highest.
        console.log(`${bar.index} ${strings - note.string + 1} ${note.fret}`);
