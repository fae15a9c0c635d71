// A CSV file in the studio, as a person loads one: node data.mjs NORVEL WORK [SCREENSHOTS]
// The columns are offered as targets, the parts become pattern sets, the
// preparation is shown, with class names as text whatever they hold, and
// a network built by norvel new --for trains on them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startStudio, launch, norvelRun, until } from './studio.mjs';

const [norvel, work, shots] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
if (shots) fs.mkdirSync(shots, { recursive: true });

// Flowers of two kinds, one named in markup that must stay text.
const rows = ['petal;colour;kind'];
for (let i = 0; i < 30; i++) {
  rows.push(`${(1 + (i % 5) * 0.1).toFixed(1)};red;<img src=x onerror=alert(1)>`);
  rows.push(`${(3 + (i % 5) * 0.1).toFixed(1)};blue;tulip`);
}
const csv = path.join(work, 'flowers.csv');
fs.writeFileSync(csv, rows.join('\n') + '\n');
norvelRun(norvel, ['prepare', 'flowers.csv', '--target', 'kind', '-o', 'flowers'], work);
norvelRun(norvel, ['new', '--for', 'flowers.prep.json', '--hidden', '3', '--seed', '1', '-o', 'flowers.nnml'], work);

const studio = await startStudio(norvel, ['flowers.nnml'], work);
const browser = await launch();
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('dialog', (d) => { errors.push(`a dialog opened: ${d.message()}`); d.dismiss(); });
  await page.goto(studio.url);
  await page.setInputFiles('#pattern-file', csv);
  await page.waitForSelector('#prepare-panel:not([hidden]) #prepare-target');
  const options = await page.$$eval('#prepare-target option', (o) => o.map((x) => x.value));
  assert.deepEqual(options, ['petal', 'colour', 'kind']);
  assert.equal(await page.inputValue('#prepare-target'), 'kind');
  await page.fill('#prepare-split', '0.7');
  await page.click('#prepare-go');
  await until(page, () => document.querySelector('#train-set').options.length === 2);
  const summary = await page.textContent('#prepare-summary');
  assert.match(summary, /2 classes: <img src=x onerror=alert\(1\)>, tulip/, summary);
  assert.match(summary, /3 inputs and 2 outputs/, summary);
  assert.equal(await page.$$eval('#prepare-summary img', (i) => i.length), 0, 'a class name became markup');
  const sets = await page.$$eval('#sets .name', (n) => n.map((x) => x.textContent));
  assert.deepEqual(sets, ['flowers.train.txt', 'flowers.test.txt']);
  // The prepared sets fit the network that new --for built.
  await page.fill('#epochs', '200');
  await page.click('#train-start');
  await until(page, () => document.querySelector('#train-status').dataset.state === 'finished', null, 180000);
  await page.waitForSelector('#evaluation table');
  if (shots) await page.locator('#prepare-panel').locator('xpath=..').screenshot({ path: path.join(shots, 'prepare.png') });
  assert.deepEqual(errors, []);
  console.log('studio data: ok');
} catch (e) {
  failed = true;
  console.error(e);
  console.error(studio.stderr());
} finally {
  await browser.close();
  studio.child.kill('SIGKILL');
}
process.exit(failed ? 1 : 0);
