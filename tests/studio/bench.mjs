// The studio's speed, measured (not a test): node bench.mjs NORVEL WORK [ROUNDS]
//  - training epochs per second in the studio, page open and curve drawn,
//    against norvel train on the same network and patterns: each the
//    median of ROUNDS runs (default 3), taken by turns, both counted over
//    the training alone (norvel train's own figure, the run's seconds in
//    the studio, commands served between its slices included);
//  - progress shown per second while a 32x32,32x32,16 network (1024, 1024,
//    16 nodes: the paradigm's rows are at most 1000 wide) learns, and how
//    long a command waits meanwhile, asked by a client of its own (the
//    server's answer) and through the page (its main thread included);
//  - the time from asking for a 1024x1024 tract's heat map to its canvas.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { startStudio, launch, command, until } from './studio.mjs';

const [norvel, work, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 3);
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
  const before = (await command(page, { command: 'status' })).run.sequence;
  await page.fill('#epochs', String(epochs));
  await page.fill('#goal', '');
  await page.click('#train-start');
  // The run that this click started, finished (asked seldom, not to slow it).
  let status;
  for (;;) {
    await new Promise((r) => setTimeout(r, 200));
    status = await command(page, { command: 'status' });
    if (status.run.sequence > before && status.run.state === 'finished') break;
  }
  if (status.run.epoch !== epochs) throw new Error(`the run ended early: ${JSON.stringify(status.run)}`);
  // The session's own count of the run's wall time (the page's requests
  // served between the slices included), without the latencies of asking.
  return status.run.epoch / status.run.seconds;
}

// norvel train's own count, which leaves out loading and saving the network.
function cliRate(net, pats, epochs) {
  const result = spawnSync(norvel, ['train', net, pats, '--epochs', String(epochs), '-o', path.join(work, 'out.nnml')],
    { cwd: work, encoding: 'utf8' });
  const rates = [...result.stderr.matchAll(/\(([0-9.e+]+) epochs\/s\)/g)];
  if (result.status !== 0 || rates.length === 0) throw new Error(`norvel train: ${result.stderr}`);
  return Number(rates[rates.length - 1][1]);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Waits for status answers, asked every 50 ms for `ms`: [median, max].
async function waits(ask, ms) {
  const times = [];
  const t0 = Date.now();
  while (Date.now() - t0 < ms) {
    const s = Date.now();
    await ask();
    times.push(Date.now() - s);
    await new Promise((r) => setTimeout(r, 50));
  }
  return [median(times), Math.max(...times)];
}

const results = [];
const browser = await launch();
try {
  for (const [layers, count, epochs] of [['2,2,1', 0, 4000000], ['16,8,4', 64, 100000], ['32x32,32x32,16', 16, 300]]) {
    const net = path.join(work, `net-${layers.replace(/[^0-9]/g, '_')}.nnml`);
    run(['new', '--layers', layers, '--seed', '1', '-o', net]);
    const pats = path.join(work, `pats-${layers.replace(/[^0-9]/g, '_')}.txt`);
    if (count === 0) fs.copyFileSync(path.join(path.dirname(new URL(import.meta.url).pathname), '../../examples/xor.txt'), pats);
    else {
      const shape = layers.split(',').map((l) => l.split('x').reduce((a, b) => a * Number(b), 1));
      patterns(pats, count, shape[0], shape[shape.length - 1], 7);
    }
    const studio = await startStudio(norvel, [net, '--patterns', pats], work);
    const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
    await page.goto(studio.url);
    await until(page, () => document.querySelector('#train-set').options.length === 1);
    // Progress shown: each change of the status line while training.
    await page.evaluate(() => {
      window.benchUpdates = 0;
      new MutationObserver(() => { window.benchUpdates++; }).observe(document.querySelector('#train-status'), { childList: true, characterData: true, subtree: true });
    });
    const clis = [], studios = [];
    for (let r = 0; r < rounds; r++) {
      clis.push(cliRate(net, pats, epochs));
      studios.push(await studioRate(page, epochs));
    }
    const cli = median(clis), rate = median(studios);
    const row = { network: layers, patterns: count || 4, epochs, cli: Math.round(cli), studio: Math.round(rate), ratio: (rate / cli).toFixed(3),
      ratios: studios.map((s, k) => (s / clis[k]).toFixed(3)).join(' ') };
    if (layers.startsWith('32x32')) {
      // While it learns: updates per second, and how long commands wait.
      await page.fill('#epochs', '0');
      await page.click('#train-start');
      await until(page, () => document.querySelector('#train-status').dataset.state === 'running');
      const address = new URL(studio.url);
      const token = address.searchParams.get('token');
      const direct = () => fetch(`${address.origin}/api`, {
        method: 'POST', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
        body: JSON.stringify({ command: 'status' }),
      }).then((answer) => answer.json());
      await page.evaluate(() => { window.benchUpdates = 0; });
      const t0 = Date.now();
      const [serverMedian, serverMax] = await waits(direct, 5000);
      const [pageMedian, pageMax] = await waits(() => command(page, { command: 'status' }), 5000);
      const updates = await page.evaluate(() => window.benchUpdates);
      row.progressPerSecond = (updates / ((Date.now() - t0) / 1000)).toFixed(1);
      row.answerMs = `${serverMedian} median, ${serverMax} max`;
      row.answerThroughPageMs = `${pageMedian} median, ${pageMax} max`;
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
      row.heatMapMs = `${median(times)} median, ${Math.max(...times)} max`;
    }
    results.push(row);
    console.log(JSON.stringify(row));
    await page.close();
    studio.child.kill('SIGINT');
  }
} finally {
  await browser.close();
}
console.log(`\nepochs per second, medians of ${rounds} runs`);
console.log('network         patterns   epochs   norvel train   studio (page open)   ratio   (each run)');
for (const r of results) {
  console.log(`${r.network.padEnd(15)} ${String(r.patterns).padStart(8)} ${String(r.epochs).padStart(8)} ${String(r.cli).padStart(14)} ${String(r.studio).padStart(20)}   ${r.ratio}   (${r.ratios})`);
}
const big = results.find((r) => r.progressPerSecond);
if (big) {
  console.log(`\nwhile ${big.network} learns: progress shown ${big.progressPerSecond} times a second; a command answered in ` +
    `${big.answerMs} ms (${big.answerThroughPageMs} ms through the page); its 1024x1024 tract's heat map on screen in ${big.heatMapMs} ms`);
}
