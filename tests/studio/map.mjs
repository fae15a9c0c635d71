// The studio on a paradigm that learns without targets, a self-organising
// map, as a person uses it: opened on a map's document, a map built anew in
// the page, trained on labelled digits with its curve drawn as it goes, its
// U-matrix shown, a value edited and the map saved; nothing in the page
// names the paradigm. node map.mjs NORVEL EXAMPLES WORK [SCREENSHOTS]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startStudio, launch, command, norvelRun, until } from './studio.mjs';

const [norvel, examples, work, shots] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const net = path.join(work, 'som.nnml');
norvelRun(norvel, ['new', '--plugin', 'Topovane', '--layers', '4,2x2', '--seed', '1', '-o', net], work);

// The document alone says which module: none is named.
const studio = await startStudio(norvel, [path.basename(net)], work);
const browser = await launch();
let failed = false;
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 1400 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // Every command answered and drawn: a form answered late is drawn anew, and
  // what was typed into the one it replaces is lost.
  const pending = new Set();
  page.on('request', (r) => { if (r.method() === 'POST' && new URL(r.url()).pathname === '/api') pending.add(r); });
  page.on('requestfinished', (r) => pending.delete(r));
  page.on('requestfailed', (r) => pending.delete(r));
  const settled = async () => {
    do {
      while (pending.size > 0) await page.waitForTimeout(20);
      await page.waitForTimeout(200);
    } while (pending.size > 0);
  };
  await page.goto(studio.url);
  await until(page, () => document.querySelector('#object-form input[data-name="Radius"]'));
  const info = await command(page, { command: 'info' });
  assert.equal(info.ok, true);
  assert.match(JSON.stringify(info), /Topovane Map/);
  // The training panel offers no learning rate the paradigm does not have.
  assert.equal(await page.isVisible('#eta'), false);
  assert.equal(await page.isVisible('#alpha'), false);

  // A new 8x8 to 10x10 map through the Build panel.
  await page.click('#new-network');
  await until(page, () => document.querySelectorAll('#tract-from option').length === 0);
  await page.fill('#seed', '1');
  await page.click('#set-seed');
  for (const [k, side] of [[1, 8], [2, 10]]) {
    await page.fill('#layer-width', String(side));
    await page.fill('#layer-height', String(side));
    await page.click('#add-layer');
    await until(page, (n) => document.querySelectorAll('#tract-from option').length === n, k);
  }
  await page.selectOption('#tract-from', '0');
  await page.selectOption('#tract-to', '1');
  await page.click('#add-tract');
  await until(page, () => document.querySelectorAll('.tract-button').length === 1);
  await page.waitForSelector('#map-card:not([hidden])');
  // The schedule as long as the run: 8 epochs of 500 digits.
  await page.click('#tree >> text=General');
  await settled();
  const steps = page.locator('#object-form input[data-name="Steps"]');
  await steps.fill('4000');
  await steps.press('Tab');
  await until(page, () => document.querySelector('#status').textContent.includes('Steps'));

  // Labelled digits: 64 inputs, then the digit, which the map is not given.
  await page.setInputFiles('#pattern-file', path.join(examples, 'digits-labelled.txt'));
  await until(page, () => document.querySelector('#train-set').options.length === 1);
  assert.match(await page.textContent('#sets'), /500 patterns, labels/);
  await page.fill('#goal', '');
  await page.fill('#epochs', '8');
  await page.check('#shuffle');
  await until(page, () => (document.querySelector('#map').dataset.svg || '').includes('majority label'));
  const untrained = await page.getAttribute('#map', 'data-svg');
  await page.click('#train-start');
  // The curve grows while it trains: the mean TSE per pattern of each epoch.
  await until(page, () => document.querySelector('#train-status').dataset.state === 'finished', null, 180000);
  assert.match(await page.textContent('#train-status'), /epoch 8/);
  await until(page, () => (document.querySelector('#curve').dataset.svg || '').includes('mean squared error per pattern'));
  // The map drawn again from the trained network.
  await until(page, (before) => {
    const svg = document.querySelector('#map').dataset.svg || '';
    return svg.includes('majority label') && svg !== before;
  }, untrained);
  const map = await page.getAttribute('#map', 'data-svg');
  assert.equal((map.match(/data-unit=/g) || []).length, 100);
  const right = Number(map.match(/, ([0-9]+) of 500 patterns/)[1]);
  assert.ok(right >= 400, `only ${right} of 500 digits classified right by their winner's label`);
  await page.waitForTimeout(300);
  if (shots) {
    await page.screenshot({ path: path.join(shots, 'studio-map.png') });
    await page.locator('#map-card').screenshot({ path: path.join(shots, 'studio-map-card.png') });
  }

  // An edit of General's value, then the map saved to NET.
  await settled();
  const radius = page.locator('#object-form input[data-name="Radius"]');
  // Left with Tab, as a person leaves a field: a change event dispatched by
  // hand would leave the field's own change to fire when the click on Save
  // takes the focus, a second set whose answer may come after the save's.
  await radius.fill('1.5');
  await radius.press('Tab');
  await until(page, () => document.querySelector('#status').textContent.includes('Radius'));
  await page.click('#save');
  await until(page, () => document.querySelector('#status').textContent.startsWith('Saved to'));
  const saved = fs.readFileSync(net, 'utf8');
  assert.match(saved, /<Par Name = "Radius" Value = "1.5"><\/Par>/);
  assert.match(saved, /<Par Name = "Step" Value = "4000"><\/Par>/);  // 8 epochs of 500
  // The command line reads the saved map by its document alone.
  const tested = norvelRun(norvel, ['test', net, path.join(examples, 'digits-labelled.txt')], work);
  assert.match(tested, /mean TopoError/);
  assert.match(tested, /accuracy/);
  assert.deepEqual(errors, []);
  console.log('studio map test: 1 passed, 0 failed');
} catch (e) {
  failed = true;
  console.error(e);
  console.error(studio.stderr());
} finally {
  await browser.close();
  studio.child.kill('SIGINT');
}
process.exit(failed ? 1 : 0);
