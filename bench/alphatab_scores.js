// alphaTab reading the Guitar Pro 6 and 7/8 test files in node, timed as
// bench_scores times fretpad's readers: every file of a kind in turn (per
// KB) and the largest alone. Uses the alphaTab of tests/formats/node.
//
//     node bench/alphatab_scores.js [../shared/scores]
const fs = require('fs');
const path = require('path');
const alphaTab = require(path.join(__dirname, '../tests/formats/node/node_modules/@coderline/alphatab'));

const dir = process.argv[2] || path.join(__dirname, '../../shared/scores');
const settings = new alphaTab.Settings();
for (const ext of ['.gp', '.gpx']) {
  const files = fs.readdirSync(dir).filter((n) => n.endsWith(ext))
    .map((n) => ({ name: n, bytes: new Uint8Array(fs.readFileSync(path.join(dir, n))) }))
    .sort((a, b) => b.bytes.length - a.bytes.length);
  if (!files.length) continue;
  const time = (fn, rounds) => {
    fn();
    const start = process.hrtime.bigint();
    for (let i = 0; i < rounds; i++) fn();
    return Number(process.hrtime.bigint() - start) / 1e3 / rounds; // microseconds
  };
  const kb = files.reduce((s, f) => s + f.bytes.length, 0) / 1024;
  const all = time(() => files.forEach((f) => alphaTab.importer.ScoreLoader.loadScoreFromBytes(f.bytes, settings)), 5);
  const big = files[0];
  const one = time(() => alphaTab.importer.ScoreLoader.loadScoreFromBytes(big.bytes, settings), 20);
  console.log(`${ext}: ${files.length} files, ${(all / 1000).toFixed(1)} ms in all, ` +
    `${(all / kb).toFixed(1)} us per KB; largest ${big.name} (${big.bytes.length} bytes) ${(one / 1000).toFixed(2)} ms`);
}
