// Prints the directions (signs and jumps) alphaTab reads on each bar of
// score files, one line each: "bar INDEX NAME" (NAME as alphaTab's
// Direction enum spells it, "TargetSegno", "JumpDaCapoAlFine"...).
const fs = require('fs');
const alphaTab = require('@coderline/alphatab');

for (const file of process.argv.slice(2)) {
  const score = alphaTab.importer.ScoreLoader.loadScoreFromBytes(
    new Uint8Array(fs.readFileSync(file)), new alphaTab.Settings());
  score.masterBars.forEach((mb, i) => {
    for (const d of mb.directions ? Array.from(mb.directions) : [])
      console.log(`bar ${i} ${alphaTab.model.Direction[d]}`);
  });
}
