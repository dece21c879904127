// Writes the MIDI files alphaTab's MIDI generator makes of score files
// (any format alphaTab reads): `node write_midi.js TYPE IN OUT [IN OUT...]`,
// TYPE the Standard MIDI File type, 0 or 1.
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

const settings = new alphaTab.Settings();
const type = Number(process.argv[2]);
for (let i = 3; i + 1 < process.argv.length; i += 2) {
  const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(
    new Uint8Array(fs.readFileSync(process.argv[i])), settings);
  const midi = new alphaTab.midi.MidiFile();
  midi.format = type === 0 ? alphaTab.midi.MidiFileFormat.SingleTrackMultiChannel
    : alphaTab.midi.MidiFileFormat.MultiTrack;
  const generator = new alphaTab.midi.MidiFileGenerator(score, settings,
    new alphaTab.midi.AlphaSynthMidiFileHandler(midi, true));
  generator.generate();
  fs.writeFileSync(process.argv[i + 1], midi.toBinary());
}
