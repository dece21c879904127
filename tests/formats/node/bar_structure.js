// Prints what a Guitar Pro file says about its song's structure, as
// alphaTab reads it, for each file named: "file PATH", "tempo BPM" (the
// score's), per bar "bar INDEX BEATS/TYPE OPEN CLOSE ENDINGS SECTION"
// (CLOSE the times the repeat is played, 0 none; ENDINGS the bit mask, bit
// 0 the first; SECTION its text, "-" none), per tempo automation "change
// BAR TICK BPM" (TICK from the bar's start, 960 a quarter), and per beat
// with a chord of every voice of each track's first staff "chord TRACK BAR
// TICK NAME".
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

for (const file of process.argv.slice(2)) {
  console.log(`file ${file}`);
  let score;
  try {
    score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(
      new Uint8Array(fs.readFileSync(file)), new alphaTab.Settings());
  } catch (e) {
    console.log(`error ${e.message}`);
    continue;
  }
  console.log(`tempo ${score.tempo}`);
  score.masterBars.forEach((mb, i) => {
    const section = mb.section && mb.section.text ? mb.section.text : '-';
    console.log(`bar ${i} ${mb.timeSignatureNumerator}/${mb.timeSignatureDenominator} ` +
      `${mb.isRepeatStart ? 1 : 0} ${mb.repeatCount} ${mb.alternateEndings} ${section}`);
    for (const t of mb.tempoAutomations)
      console.log(`change ${i} ${Math.round(t.ratioPosition * mb.calculateDuration())} ${Math.round(t.value)}`);
  });
  score.tracks.forEach((track, t) => {
    for (const bar of track.staves[0].bars)
      for (const voice of bar.voices)
        for (const beat of voice.beats)
          if (beat.chord && beat.chord.name)
            console.log(`chord ${t} ${bar.index} ${beat.playbackStart} ${beat.chord.name}`);
  });
}
