// The studio's speed, measured (not a test): node bench.mjs NORVEL WORK
//  - training epochs per second in the studio, page open and curve drawn,
//    against norvel train on the same network and patterns;
//  - progress shown per second while a 32x32,32x32,16 network (1024, 1024, 16 nodes) learns, and how
//    long a command waits meanwhile;
//  - the time from asking for a 1024x1024 tract's heat map to its canvas.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startStudio, launch, command, until } from './studio.mjs';

const [norvel, work] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const run = (args) => execFileSync(norvel, args, { cwd: work, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });

function patterns(file, count, inputs, outputs, seed) {
  let x = seed;
  const next = () => { x = (x * 1103515245 + 12345) % 2147483648; return x / 2147483648; };
  const lines = [];
  for (let p = 0; p < count; p++) {
    const row = [];
    for (let i = 0; i < inputs; i++) row.push(next() < 0.5 ? 0 : 1);
    for (let k = 0; k < outputs; k++) row.push(k === p % outputs ? 1 : 0);
    lines.push(row.join(' '));
  }
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

async function studioRate(page, epochs) {
  await command(page, { command: 'train', action: 'stop' });
  await page.fill('#epochs', String(epochs));
  await page.fill('#goal', '');
  await page.click('#train-start');
  await until(page, () => document.querySelector('#train-status').dataset.state === 'finished', null, 600000);
  // The session's own count of the run's wall time (the page's requests
  // served between the slices included), without the latencies of asking.
  const status = await command(page, { command: 'status' });
  return status.run.epoch / status.run.seconds;
}

function cliRate(net, pats, epochs) {
  const start = Date.now();
  run(['train', net, pats, '--epochs', String(epochs), '-o', path.join(work, 'out.nnml')]);
  return epochs / ((Date.now() - start) / 1000);
}

const results = [];
const browser = await launch();
try {
  for (const [layers, count, epochs] of [['2,2,1', 0, 4000000], ['16,8,4', 64, 100000], ['32x32,32x32,16', 16, 60]]) {
    const net = path.join(work, `net-${layers.replace(/[^0-9]/g, '_')}.nnml`);
    run(['new', '--layers', layers, '--seed', '1', '-o', net]);
    const pats = path.join(work, `pats-${layers.replace(/[^0-9]/g, '_')}.txt`);
    if (count === 0) fs.copyFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), '../../examples/xor.txt'), pats);
    else {
      const shape = layers.split(',').map((l) => l.split('x').reduce((a, b) => a * Number(b), 1));
      patterns(pats, count, shape[0], shape[shape.length - 1], 7);
    }
    const cli = cliRate(net, pats, epochs);
    const studio = await startStudio(norvel, [net, '--patterns', pats], work);
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(studio.url);
    await until(page, () => document.querySelector('#train-set').options.length === 1);
    // Progress shown: each change of the status line while training.
    await page.evaluate(() => {
      window.benchUpdates = 0;
      new MutationObserver(() => { window.benchUpdates++; }).observe(document.querySelector('#train-status'), { childList: true, characterData: true, subtree: true });
    });
    const rate = await studioRate(page, epochs);
    const row = { network: layers, patterns: count || 4, epochs, cli: Math.round(cli), studio: Math.round(rate), ratio: (rate / cli).toFixed(3) };
    if (layers.startsWith('32x32')) {
      // While it learns: updates per second, and how long commands wait.
      await page.fill('#epochs', '0');
      await page.click('#train-start');
      await page.evaluate(() => { window.benchUpdates = 0; });
      const waits = [];
      const t0 = Date.now();
      while (Date.now() - t0 < 5000) {
        const s = Date.now();
        await command(page, { command: 'status' });
        waits.push(Date.now() - s);
        await new Promise((r) => setTimeout(r, 50));
      }
      const updates = await page.evaluate(() => window.benchUpdates);
      row.progressPerSecond = (updates / ((Date.now() - t0) / 1000)).toFixed(1);
      waits.sort((a, b) => a - b);
      row.commandWaitMedianMs = waits[Math.floor(waits.length / 2)];
      row.commandWaitMaxMs = waits[waits.length - 1];
      await page.click('#train-pause');
      await until(page, () => document.querySelector('#train-status').dataset.state === 'paused');
      // The 1024x1024 tract's heat map: from the click to the drawn canvas.
      const times = [];
      for (let i = 0; i < 5; i++) {
        await page.evaluate(() => { document.querySelector('#heat').width = 1; });
        const ms = await page.evaluate(async () => {
          const start = performance.now();
          document.querySelector('.tract-button').click();
          while (document.querySelector('#heat').width !== 1024) await new Promise((r) => setTimeout(r, 1));
          await new Promise((r) => requestAnimationFrame(() => r()));
          return performance.now() - start;
        });
        times.push(Math.round(ms));
      }
      times.sort((a, b) => a - b);
      row.heatMapMs = times[2];
    }
    results.push(row);
    console.log(JSON.stringify(row));
    await page.close();
    studio.child.kill('SIGINT');
  }
} finally {
  await browser.close();
}
console.log('\nnetwork         patterns   epochs   norvel train   studio (page open)   ratio');
for (const r of results) {
  console.log(`${r.network.padEnd(15)} ${String(r.patterns).padStart(8)} ${String(r.epochs).padStart(8)} ${String(r.cli).padStart(14)} ${String(r.studio).padStart(20)}   ${r.ratio}`);
}
