// Reads a Guitar Pro file with alphaTab's importer and prints what fretpad's
// import is compared with: "title T", "artist A", "tempo BPM", "bars N", then
// for every track "track INDEX STRINGS PERCUSSION CAPO TUNING..." (tuning as
// MIDI notes, the low string first) and, for the track asked for (the
// second argument, 0 by default), one line per note of its first voice:
// "note BAR TICK STRING FRET FLAGS", ticks at 960 a quarter from the bar's
// start, strings from 0 the lowest, FLAGS "t" for a tie's end, "d" for a dead
// note, "g" for a grace note, "n" for a natural harmonic, "a" for an
// artificial one (pinch, tapped and semi harmonics too) ("-" for none). A
// grace note stands at the bar and tick of the beat it leads to, and its
// line ends with how many grace beats come between it and that beat (1 the
// nearest); a note after grace notes played on the beat stands where they
// begin. Then for every beat of any track that has lyrics, "lyric TRACK
// BAR TICK LINE TEXT" for each line.
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

const data = new Uint8Array(fs.readFileSync(process.argv[2]));
const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, new alphaTab.Settings());
const wanted = Number(process.argv[3] || 0);
console.log(`title ${score.title}`);
console.log(`artist ${score.artist}`);
console.log(`tempo ${score.tempo}`);
console.log(`bars ${score.masterBars.length}`);
score.tracks.forEach((track, t) => {
  const staff = track.staves[0];
  const low_first = [...staff.tuning].reverse();
  console.log(`track ${t} ${staff.tuning.length} ${staff.isPercussion ? 1 : 0} ${staff.capo} ${low_first.join(' ')}`);
});
const staff = score.tracks[wanted].staves[0];
const beats = [];
for (const bar of staff.bars)
  for (const beat of bar.voices[0].beats) beats.push({ bar: bar.index, beat });
// A beat's onset: grace notes played on the beat delay what sounds after
// them, which is written where they begin.
const onset = (i) => {
  let k = i;
  while (k > 0 && beats[k - 1].beat.graceType === 1 && beats[k - 1].bar === beats[i].bar) k--;
  return beats[k].beat.playbackStart;
};
beats.forEach(({ bar, beat }, i) => {
  let at = { bar, tick: onset(i) }, rank = '';
  if (beat.graceType) {
    let k = i, n = 0;
    while (k < beats.length && beats[k].beat.graceType) k++, n++;
    at = k < beats.length ? { bar: beats[k].bar, tick: onset(k) } : { bar: bar + 1, tick: 0 };
    rank = ` ${n}`;
  }
  for (const note of beat.notes) {
    const h = note.harmonicType;
    const flags = (note.isTieDestination ? 't' : '') + (note.isDead ? 'd' : '') +
      (beat.graceType ? 'g' : '') + (h === 1 ? 'n' : h > 1 ? 'a' : '') || '-';
    console.log(`note ${at.bar} ${at.tick} ${note.string - 1} ${note.fret} ${flags}${rank}`);
  }
});
score.tracks.forEach((track, t) => {
  for (const bar of track.staves[0].bars)
    for (const beat of bar.voices[0].beats)
      (beat.lyrics || []).forEach((text, line) => {
        if (text) console.log(`lyric ${t} ${bar.index} ${beat.playbackStart} ${line} ${text}`);
      });
});
