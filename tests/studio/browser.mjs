// The studio in a real browser, as a person uses it: node browser.mjs NORVEL EXAMPLES WORK DOCS
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startStudio, launch, command, norvelRun, until } from './studio.mjs';

const [norvel, examples, work, docs] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const net = path.join(work, 'xor.nnml');
const shot = (page, name) => (docs ? page.screenshot({ path: path.join(docs, name), fullPage: false }) : null);

// Named as a person types it in that folder: the page shows the name as given.
const studio = await startStudio(norvel, [path.basename(net)], work);
const browser = await launch();
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(studio.url);
  // The token has moved into the cookie and out of the address.
  assert.ok(!page.url().includes('token='), page.url());
  await page.waitForSelector('#welcome:not([hidden])');

  // Build 2-2-1.
  await page.fill('#seed', '1');
  await page.click('#set-seed');
  const widths = [2, 2, 1];
  for (let k = 0; k < widths.length; k++) {
    await page.fill('#layer-width', String(widths[k]));
    await page.fill('#layer-height', '1');
    await page.click('#add-layer');
    await until(page, (n) => document.querySelectorAll('#tract-from option').length === n, k + 1);
  }
  await until(page, () => document.querySelectorAll('#tract-from option').length === 3);
  for (const [from, to] of [[0, 1], [1, 2]]) {
    await page.selectOption('#tract-from', String(from));
    await page.selectOption('#tract-to', String(to));
    await page.click('#add-tract');
    await until(page, (n) => document.querySelectorAll('.tract-button').length === n, to);
  }
  await page.waitForSelector('#diagram svg');

  // Upload XOR and train to the goal.
  await page.setInputFiles('#pattern-file', path.join(examples, 'xor.txt'));
  await until(page, () => document.querySelector('#train-set').options.length === 1);
  await page.waitForSelector('#pattern-table table');
  await page.fill('#goal', '0.01');
  await page.fill('#epochs', '20000');
  await page.click('#train-start');
  await until(page, () => document.querySelector('#train-status').dataset.state === 'finished', null, 180000);
  const status = await page.textContent('#train-status');
  assert.match(status, /reached the goal/, status);
  await until(page, () => document.querySelector('#curve svg polyline, #curve svg path'));
  await page.waitForSelector('#evaluation table');
  assert.match(await page.textContent('#evaluation'), /4 of 4/);

  // Every output on the right side of 0.5.
  const targets = [0, 1, 1, 0];
  for (let i = 0; i < 4; i++) {
    await page.selectOption('#forward-index', String(i));
    await page.click('#forward');
    await until(page, (k) => document.querySelector('#forward-result').textContent.includes('outputs') &&
      document.querySelector('#diagram').dataset.svg.includes(`pattern ${k + 1}`), i);
    const text = await page.textContent('#forward-result');
    const output = Number(text.match(/outputs ([0-9.e-]+)/)[1]);
    assert.equal(output >= 0.5 ? 1 : 0, targets[i], `pattern ${i}: ${text}`);
  }
  await page.selectOption('#forward-index', '1');
  await page.click('#forward');
  await page.waitForTimeout(300);
  await shot(page, 'studio-xor.png');

  // A weight edited in the heat map, read back through the session.
  await page.click('.tract-button >> nth=0');
  await page.waitForSelector('#tract-card:not([hidden])');
  const box = await page.locator('#heat').boundingBox();
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height * 0.25);  // to node 0, from node 1
  await page.waitForSelector('#cell-edit:not([hidden])');
  await page.fill('#cell-value', '0.75');
  await page.click('#cell-set');
  await until(page, () => document.querySelector('#status').textContent.includes('set'));
  const connection = { type: 64, index: 0, toNode: 0, fromNode: 1,
    toLayer: { type: 8, index: 1, parent: { type: 1, index: 0 } }, fromLayer: { type: 8, index: 0, parent: { type: 1, index: 0 } },
    parent: { type: 16, index: 0, toLayer: { type: 8, index: 1, parent: { type: 1, index: 0 } }, fromLayer: { type: 8, index: 0, parent: { type: 1, index: 0 } } } };
  const read = await command(page, { command: 'object', object: connection });
  assert.equal(read.ok, true, JSON.stringify(read));
  assert.equal(read.parameters[0].value, 0.75);

  // Saved back to NET, whole; norvel show reads the same weight.
  await page.click('#save');
  await until(page, () => document.querySelector('#status').textContent.startsWith('Saved to'));
  const saved = fs.readFileSync(net, 'utf8');
  const doc = await command(page, { command: 'document' });
  assert.equal(saved, doc.text);
  const shown = norvelRun(norvel, ['show', net, '--precision', '17'], work);
  assert.match(shown, /Tract\(1,0\)[^]*?Weight\(0,1\): Weight = 0\.75\n/, shown);
  assert.deepEqual(errors, []);

  // The 8-3-8 encoder: its hidden layer gives every pattern a code of its own.
  const encoder = path.join(work, 'encoder.nnml');
  norvelRun(norvel, ['new', '--layers', '8,3,8', '--seed', '3', '-o', encoder], work);
  norvelRun(norvel, ['train', encoder, path.join(examples, 'encoder838.txt'), '--epochs', '3000', '--eta', '0.9', '-o', encoder], work);
  await page.setInputFiles('#open-file', encoder);
  await until(page, () => document.querySelector('#status').textContent.includes('encoder.nnml opened'));
  await page.setInputFiles('#pattern-file', path.join(examples, 'encoder838.txt'));
  await until(page, () => [...document.querySelectorAll('#forward-set option')].some((o) => o.textContent === 'encoder838.txt'));
  await page.selectOption('#forward-set', { label: 'encoder838.txt' });
  await page.dispatchEvent('#forward-set', 'change');
  const codes = new Set();
  for (let i = 0; i < 8; i++) {
    await page.selectOption('#forward-index', String(i));
    await page.click('#forward');
    await until(page, (k) => (document.querySelector('#diagram').dataset.svg || '').includes(`pattern ${k + 1}:`), i);
    const hidden = await page.textContent('.layer-acts[data-slot="1"]');
    codes.add(hidden.split(':')[1].trim().split(/\s+/).map((v) => (Number(v) >= 0.5 ? 1 : 0)).join(''));
  }
  assert.equal(codes.size, 8, [...codes].join(' '));
  await page.click('.tract-button >> nth=0');
  await page.waitForSelector('#tract-card:not([hidden])');
  if (docs) {
    // Tall enough that the status bar covers nothing of the middle column.
    await page.setViewportSize({ width: 1440, height: 1300 });
    await page.waitForTimeout(200);
    await page.locator('#center').screenshot({ path: path.join(docs, 'studio-heatmap.png') });
    await page.setViewportSize({ width: 1440, height: 900 });
  }

  // A hostile document: its error is shown, and the session goes on.
  const hostile = path.join(work, 'hostile.nnml');
  fs.writeFileSync(hostile, '<General>\n<Layer Index = "0">\n<Par Name = "Width" Value = "2"></Par>\n' + '<Nodes>'.repeat(5000));
  await page.setInputFiles('#open-file', hostile);
  await until(page, () => document.querySelector('#status').className === 'error' &&
    document.querySelector('#status').textContent.includes('hostile.nnml'));
  const after = await command(page, { command: 'network' });
  assert.equal(after.ok, true);
  assert.equal(after.layers.length, 3);
  assert.deepEqual(after.layers.map((l) => l.nodes), [8, 3, 8]);
  assert.deepEqual(errors, []);
  console.log('studio browser test: 1 passed, 0 failed');
} catch (e) {
  failed = true;
  console.error(e);
  console.error(studio.stderr());
} finally {
  await browser.close();
  studio.child.kill('SIGINT');
}
process.exit(failed ? 1 : 0);
