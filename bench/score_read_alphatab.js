// alphaTab's time to read the MusicXML files bench_score_read reads, for
// the side-by-side figures: every file in turn (microseconds per KB) and
// the largest alone. Run with node from the source tree after npm ci in
// tests/formats/node:
//
//     node bench/score_read_alphatab.js [FOLDER]   (default ../shared/scores)
const fs = require('fs');
const path = require('path');
const alphaTab = require(path.join(__dirname, '../tests/formats/node/node_modules/@coderline/alphatab'));

const folder = process.argv[2] || path.join(__dirname, '../../shared/scores');
const files = fs.readdirSync(folder)
  .filter(n => n.startsWith('mx') && /\.(xml|musicxml|mxl)$/.test(n))
  .map(n => ({ name: n, data: new Uint8Array(fs.readFileSync(path.join(folder, n))) }))
  .sort((a, b) => b.data.length - a.data.length);
const settings = new alphaTab.Settings();
const read = f => alphaTab.importer.ScoreLoader.loadScoreFromBytes(f.data, settings);

function time(label, fn, bytes) {
  for (let i = 0; i < 3; i++) fn(); // warm the JIT up
  let runs = 0;
  const start = process.hrtime.bigint();
  let ns = 0n;
  while (ns < 2000000000n) {
    fn();
    runs++;
    ns = process.hrtime.bigint() - start;
  }
  const us = Number(ns) / 1000 / runs;
  console.log(`${label}: ${us.toFixed(0)} us a run, ${(us / (bytes / 1024)).toFixed(1)} us per KB`);
}

const total = files.reduce((s, f) => s + f.data.length, 0);
time(`every file (${files.length}, ${(total / 1024).toFixed(0)} KB)`, () => files.forEach(read), total);
time(`largest file ${files[0].name} (${files[0].data.length} bytes)`, () => read(files[0]), files[0].data.length);
