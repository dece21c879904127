// Reads a Guitar Pro file with alphaTab's importer and prints what fretpad's
// import is compared with: "title T", "artist A", "tempo BPM", "bars N", then
// for every track "track INDEX STRINGS PERCUSSION CAPO TUNING..." (tuning as
// MIDI notes, the low string first) and, for the track asked for (the
// second argument, 0 by default), one line per note of its first voice:
// "note BAR TICK STRING FRET FLAGS", ticks at 960 a quarter from the bar's
// start, strings from 0 the lowest, FLAGS "t" for a tie's end, "d" for a dead
// note, "g" for a grace note, "n" a natural and "a" another harmonic ("-"
// for none); then for every beat of any
// track that has lyrics, "lyric TRACK BAR TICK LINE TEXT" for each line.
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
for (const bar of staff.bars) {
  const voice = bar.voices[0];
  for (const beat of voice.beats)
    for (const note of beat.notes) {
      // A harmonic: "n" natural, "a" any other kind (artificial, pinch, tap...).
      const harmonic = note.harmonicType === 1 ? 'n' : note.harmonicType ? 'a' : '';
      const flags = (note.isTieDestination ? 't' : '') + (note.isDead ? 'd' : '') +
        (beat.graceType ? 'g' : '') + harmonic || '-';
      console.log(`note ${bar.index} ${beat.playbackStart} ${note.string - 1} ${note.fret} ${flags}`);
    }
}
score.tracks.forEach((track, t) => {
  for (const bar of track.staves[0].bars)
    for (const beat of bar.voices[0].beats)
      (beat.lyrics || []).forEach((text, line) => {
        if (text) console.log(`lyric ${t} ${bar.index} ${beat.playbackStart} ${line} ${text}`);
      });
});
