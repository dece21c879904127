// Reads any score file alphaTab's ScoreLoader takes (Guitar Pro, MusicXML)
// and prints what a score reader is compared with, note by note:
//   "bars N", then per bar "bar INDEX BEATS/TYPE TEMPO REPEAT_OPEN REPEAT_CLOSE",
//   per track "track INDEX PROGRAM PERCUSSION STAVES CAPO TUNING NAME", the
//   tuning of its first tab staff as MIDI notes from the lowest, joined by
//   commas ("-" without tab),
//   per note "note TRACK BAR STAFF VOICE ONSET DURATION STRING FRET PITCH FLAGS":
// onset from the bar's start and duration as written, both at 960 a quarter
// (a grace note at the beat it leads to, with its written length: alphaTab
// plays it by taking time from a beat, which a score does not write);
// string from 0 the lowest and fret, -1 -1 on a staff without tab; pitch as
// it sounds without harmonics; FLAGS "t" a tie's end, "g" a grace note,
// "d" dead, "-" none; then per beat of the first staff of each track
// "lyric TRACK BAR ONSET TEXT" (the first verse) and "chord TRACK BAR ONSET
// NAME".
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

const data = new Uint8Array(fs.readFileSync(process.argv[2]));
const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(data, new alphaTab.Settings());
console.log(`bars ${score.masterBars.length}`);
score.masterBars.forEach((mb, i) => {
  const tempo = mb.tempoAutomations.length ? Math.round(mb.tempoAutomations[0].value) : 0;
  console.log(`bar ${i} ${mb.timeSignatureNumerator}/${mb.timeSignatureDenominator} ${tempo} ` +
    `${mb.isRepeatStart ? 1 : 0} ${mb.repeatCount}`);
});
score.tracks.forEach((track, t) => {
  const pc = track.staves.some(s => s.isPercussion) ? 1 : 0;
  const tab = track.staves.find(s => s.isStringed && !s.isPercussion);
  const tuning = tab ? [...tab.tuning].reverse().join(',') : '-';
  console.log(`track ${t} ${track.playbackInfo.program} ${pc} ${track.staves.length} ` +
    `${tab ? tab.capo : 0} ${tuning} ${track.name}`);
});
score.tracks.forEach((track, t) => {
  track.staves.forEach((staff, s) => {
    const tab = staff.isStringed && !staff.isPercussion;
    for (const bar of staff.bars)
      bar.voices.forEach((voice, v) => {
        for (const beat of voice.beats)
          for (const note of beat.notes) {
            const flags = (note.isTieDestination ? 't' : '') + (beat.graceType ? 'g' : '') +
              (note.isDead ? 'd' : '') || '-';
            const str = tab ? note.string - 1 : -1, fret = tab ? note.fret : -1;
            const pitch = staff.isPercussion ? note.percussionArticulation : note.realValueWithoutHarmonic;
            const length = beat.graceType ? beat._calculateDuration() : beat.displayDuration;
            console.log(`note ${t} ${bar.index} ${s} ${v} ${beat.displayStart} ${length} ` +
              `${str} ${fret} ${pitch} ${flags}`);
          }
      });
  });
});
score.tracks.forEach((track, t) => {
  for (const bar of track.staves[0].bars)
    for (const voice of bar.voices)
      for (const beat of voice.beats) {
        if (beat.lyrics && beat.lyrics[0]) console.log(`lyric ${t} ${bar.index} ${beat.displayStart} ${beat.lyrics[0]}`);
        if (beat.chord && beat.chord.name) console.log(`chord ${t} ${bar.index} ${beat.displayStart} ${beat.chord.name}`);
      }
});
