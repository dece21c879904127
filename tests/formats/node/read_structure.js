// Reads a score file with alphaTab's importer and prints its structure, one
// line per bar: "bar INDEX OPEN COUNT ENDINGS TEMPO BEATS/TYPE SECTION" (OPEN
// 1 where a repeat starts, COUNT the times a repeat closing there is played,
// ENDINGS the alternate endings as a bit mask, bit 0 the first, TEMPO the
// first tempo change in it or 0, SECTION its marker or "-"), then a line
// "chord BAR NAME" for each chord name of the first track's beats.
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

const data = new Uint8Array(fs.readFileSync(process.argv[2]));
const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, new alphaTab.Settings());
for (const mb of score.masterBars) {
  const tempo = mb.tempoAutomations.length ? mb.tempoAutomations[0].value : 0;
  const section = mb.section ? mb.section.marker || mb.section.text : '-';
  console.log(`bar ${mb.index} ${mb.isRepeatStart ? 1 : 0} ${mb.repeatCount} ${mb.alternateEndings} ` +
    `${tempo} ${mb.timeSignatureNumerator}/${mb.timeSignatureDenominator} ${section}`);
}
const staff = score.tracks[0].staves[0];
for (const bar of staff.bars)
  for (const beat of bar.voices[0].beats)
    if (beat.chord) console.log(`chord ${bar.index} ${beat.chord.name}`);
