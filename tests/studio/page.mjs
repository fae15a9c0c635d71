// The studio's page where a person first trips: fields without a number,
// results of a network replaced, messages that must say what to do, names,
// the heat map of a large tract, the layout at 1280 × 800, and the page
// when the studio closes. node page.mjs NORVEL EXAMPLES WORK [SCREENSHOTS]
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startStudio, launch, command, norvelRun, until, bound } from './studio.mjs';

const [norvel, examples, work, shots] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
if (shots) fs.mkdirSync(shots, { recursive: true });
norvelRun(norvel, ['new', '--layers', '2,2,1', '--seed', '1', '-o', 'xor.nnml'], work);
fs.copyFileSync(path.join(examples, 'xor.txt'), path.join(work, 'xor.txt'));
const statusText = (page) => page.textContent('#status');
const saysError = (page, pattern) => until(page, (p) => document.querySelector('#status').className === 'error' &&
  new RegExp(p).test(document.querySelector('#status').textContent), pattern.source);

const studio = await startStudio(norvel, ['xor.nnml', '--patterns', 'xor.txt'], work);
const browser = await launch();
let failed = false;
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  const missing = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('response', (r) => { if (r.status() === 404) missing.push(r.url()); });
  await page.goto(studio.url);
  await page.waitForSelector('#diagram svg');
  await until(page, () => document.querySelector('#train-set').options.length === 1);
  // Nothing the page asks for is missing (the icon included).
  await page.waitForTimeout(300);
  assert.deepEqual(missing, []);
  assert.equal(await page.textContent('#save'), 'Save to xor.nnml');

  // General's Eta: emptied, then an overflowing number; each refused with
  // its reason, and the value stays.
  const general = await command(page, { command: 'object', object: { type: 1, index: 0 } });
  const eta = general.parameters.find((p) => p.name === 'Eta');
  for (const [typed, reason] of [['', /Eta is empty/], ['1e400', /Eta: (1e400 is not a number the studio can take|the field does not hold a number)/]]) {
    await page.fill(`#object-form input[data-name="Eta"]`, typed);
    await page.press(`#object-form input[data-name="Eta"]`, 'Tab');
    await saysError(page, reason);
    const after = await command(page, { command: 'object', object: { type: 1, index: 0 } });
    assert.equal(after.parameters.find((p) => p.name === 'Eta').value, eta.value, typed);
    assert.equal(await page.inputValue(`#object-form input[data-name="Eta"]`), String(eta.value));
  }
  // The training panel's Eta is General's: emptied, it is refused with the
  // reason and stays, and nothing starts.
  await page.fill('#eta', '');
  await page.press('#eta', 'Tab');
  await saysError(page, /Eta is empty: type a number; Eta stays 0\.6/);
  assert.equal(await page.inputValue('#eta'), String(eta.value));
  assert.equal((await command(page, { command: 'status' })).run.state, 'idle');

  // A duplicate Connect says what is there and what to do.
  await page.selectOption('#tract-from', '0');
  await page.selectOption('#tract-to', '1');
  await page.click('#add-tract');
  await saysError(page, /connects these layers already: select it/);

  // Train, run a pattern forward: results on screen; the curve and the
  // diagram's labels readable at 1280 wide, the curve above the fold.
  await page.fill('#epochs', '3000');
  await page.click('#train-start');
  await until(page, () => document.querySelector('#train-status').dataset.state === 'finished', null, 180000);
  // The curve of that run, its legend naming the set once.
  await until(page, () => (document.querySelector('#curve').dataset.svg || '').includes('xor.txt (training)'));
  await page.waitForSelector('#evaluation table');
  assert.match(await page.textContent('#train-status'), /summed error/);
  assert.match(await page.textContent('#evaluation'), /as it is now/);
  await page.click('#forward');
  await until(page, () => document.querySelector('#forward-result').textContent.includes('outputs'));
  const curveBox = await page.locator('#curve svg').boundingBox();
  // Above the fold: above the status bar at the foot of the window.
  assert.ok(curveBox.y + curveBox.height <= 770, `the curve ends at ${curveBox.y + curveBox.height} px`);
  const smallest = await page.evaluate(() => Math.min(...[...document.querySelectorAll('#curve svg text:not(.legend), #diagram svg text')]
    .map((t) => t.getBoundingClientRect().height).filter((h) => h > 0)));
  if (shots) {
    await page.screenshot({ path: path.join(shots, 'trained-1280.png') });
    await page.setViewportSize({ width: 1920, height: 1080 });
    await page.waitForTimeout(200);
    await page.screenshot({ path: path.join(shots, 'trained-1920.png') });
    await page.setViewportSize({ width: 1280, height: 800 });
  }
  assert.ok(smallest >= 8, `labels ${smallest} px high`);
  // Grown, no two labels of a picture overlap that did not at its own size.
  const overlaps = await page.evaluate(() => {
    const found = [];
    for (const svg of document.querySelectorAll('#curve svg, #diagram svg')) {
      const texts = [...svg.querySelectorAll('text')].filter((t) => Number(t.getAttribute('font-size')) > Number(t.dataset.size || 0));
      const all = [...svg.querySelectorAll('text')];
      for (const t of texts) {
        const a = t.getBoundingClientRect();
        for (const u of all) {
          if (u === t) continue;
          const b = u.getBoundingClientRect();
          if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) found.push(`${t.textContent} / ${u.textContent}`);
        }
      }
    }
    return found;
  });
  assert.deepEqual(overlaps, []);

  // A node's form: its own methods, then General's under a heading that says
  // they act on the network with the node active; each says what it acts on.
  await page.click('#tree > li > ul > li:nth-child(1) > .twist');
  await page.waitForSelector('#tree > li > ul > li:nth-child(1) > ul > li .item');
  await page.click('#tree > li > ul > li:nth-child(1) > ul > li:nth-child(1) .item');
  await until(page, () => document.querySelector('#object-title').textContent.startsWith('Node'));
  const nodeName = (await page.textContent('#object-title')).replace(/^Node: /, '');
  assert.equal(await page.textContent('#object-methods .methods-of'), `The network's methods, with ${nodeName} as the active object`);
  const descs = await page.evaluate(() => [...document.querySelectorAll('#object-methods .methods-of ~ .method .desc')].map((d) => d.textContent));
  assert.ok(descs.length > 0);
  for (const d of descs) assert.ok(d.endsWith(`acts on the network, with ${nodeName} active`), d);

  // Compare with a network of another structure: a notice says so.
  await page.click('#mark');
  await until(page, () => !document.querySelector('#compare').disabled);
  await page.fill('#layer-width', '3');
  await page.click('#add-layer');
  await until(page, () => document.querySelectorAll('#tract-from option').length === 4);
  await page.click('#compare');
  await page.waitForSelector('#comparison .notice');
  assert.match(await page.textContent('#comparison .notice'), /differ in structure[^]*Layer\(3\) is new/);

  // New: nothing of the old network's results stays.
  await page.click('#new-network');
  await until(page, () => document.querySelectorAll('#tract-from option').length === 0);
  assert.equal(await page.textContent('#forward-result'), '');
  assert.equal(await page.textContent('#activations'), '');
  assert.doesNotMatch(await page.textContent('#evaluation'), /Training set/);
  assert.match(await page.textContent('#train-status'), /Not trained yet/);
  assert.equal(await page.locator('#curve svg').count(), 0);
  // An empty network's diagram draws no legend of nothing.
  assert.equal(await page.locator('#diagram svg').count(), 0);
  assert.equal(await page.textContent('#save'), 'Save over xor.nnml');
  // Training an empty network says what is missing.
  await page.click('#train-start');
  await saysError(page, /no layers yet/);

  // A network made untrainable (a cycle), with xor.txt loaded: the message
  // names the network's problem, not the pattern file.
  // Each layer waits for the one before: the page takes one change at a time.
  for (const [k, w] of [2, 2, 1].entries()) {
    await page.fill('#layer-width', String(w));
    await page.click('#add-layer');
    await until(page, (n) => document.querySelectorAll('#tract-from option').length === n, k + 1);
  }
  let count = 0;
  for (const [from, to] of [[0, 1], [1, 2], [2, 1]]) {
    await page.selectOption('#tract-from', String(from));
    await page.selectOption('#tract-to', String(to));
    await page.click('#add-tract');
    await until(page, (n) => document.querySelectorAll('.tract-button').length === n, count += 1);
  }
  const network = await command(page, { command: 'network' });
  assert.equal(network.trainable, false, JSON.stringify(network.tracts));
  await page.click('#train-start');
  await saysError(page, /cannot be trained: [^]*Change its layers or tracts/);

  // Open: the download and the header take the opened file's name.
  const encoder = path.join(work, 'encoder.nnml');
  norvelRun(norvel, ['new', '--layers', '8,3,8', '--seed', '3', '-o', encoder], work);
  await page.setInputFiles('#open-file', encoder);
  await until(page, () => document.querySelector('#status').textContent.includes('encoder.nnml opened'));
  await until(page, () => document.querySelector('#download').getAttribute('download') === 'encoder.nnml');
  assert.match(await page.textContent('#file'), /encoder\.nnml \(Save writes xor\.nnml\)/);
  assert.equal(await page.textContent('#save'), 'Save over xor.nnml');

  // Targets outside 0 to 1: warned of, as the command line warns.
  const wide = path.join(work, 'wide.txt');
  fs.writeFileSync(wide, '0 0 0 0 0 0 0 0  0 0 0 0 0 0 0 2\n');
  await page.setInputFiles('#pattern-file', wide);
  await saysError(page, /wide\.txt:1: the target 2 lies outside the outputs' range from 0 to 1/);

  // A file over the body's bound is refused before it is sent, saying why.
  const huge = path.join(work, 'huge.nnml');
  fs.writeFileSync(huge, '');
  fs.truncateSync(huge, 65 * 1024 * 1024);
  await page.setInputFiles('#open-file', huge);
  await saysError(page, /huge\.nnml is 65 MiB: the studio opens documents up to 64 MiB/);

  // The 1024 × 1024 tract of a 32x32,32x32,16 network: square cells at 1280
  // and 1920 wide, every label inside its card, and one cell reached by
  // zooming, pointed at and picked.
  norvelRun(norvel, ['new', '--layers', '32x32,32x32,16', '--seed', '2', '-o', 'big.nnml'], work);
  await page.setInputFiles('#open-file', path.join(work, 'big.nnml'));
  await until(page, () => document.querySelector('#status').textContent.includes('big.nnml opened'), null, 60000);
  await until(page, () => document.querySelectorAll('.tract-button').length === 2);
  await page.click('.tract-button >> nth=0');
  await page.waitForSelector('#tract-card:not([hidden])');
  await until(page, () => document.querySelector('#tract-title').textContent.includes('1024 × 1024'));
  for (const [width, height] of [[1280, 800], [1920, 1080]]) {
    await page.setViewportSize({ width, height });
    await page.click('#heat-fit');
    const canvas = await page.locator('#heat').boundingBox();
    assert.ok(Math.abs(canvas.width - canvas.height) < 1, `${width}: the map is ${canvas.width} × ${canvas.height}`);
    const card = await page.locator('#tract-card').boundingBox();
    for (const part of ['#heat-view', '#heat-scale', '#heat-x', '#heat-y', '.heat-legend', '.heat-tools']) {
      const b = await page.locator(part).boundingBox();
      assert.ok(b.x >= card.x - 0.5 && b.x + b.width <= card.x + card.width + 0.5 &&
        b.y >= card.y - 0.5 && b.y + b.height <= card.y + card.height + 0.5, `${width}: ${part} outside its card`);
    }
    // Fitted, the whole map is in view.
    assert.match(await page.textContent('#heat-x'), /from nodes 0–1023 of 1024/);
    assert.match(await page.textContent('#heat-y'), /to nodes 0–1023 of 1024/);
    if (shots) await page.locator('#tract-card').screenshot({ path: path.join(shots, `heatmap-${width}.png`) });
  }
  // A cell smaller than a pixel: a click zooms in there; then a cell can be
  // pointed at, and a click picks that very cell.
  assert.match(await page.textContent('#heat-zoom'), /click the map to zoom in/);
  await page.locator('#heat-view').scrollIntoViewIfNeeded();
  const view = await page.locator('#heat-view').boundingBox();
  await page.mouse.click(view.x + view.width / 2, view.y + view.height / 2);
  await until(page, () => !document.querySelector('#heat-zoom').textContent.includes('zoom in there'));
  const at = { x: view.x + view.width / 2 + 1, y: view.y + view.height / 2 + 1 };
  await page.mouse.move(at.x, at.y);
  const pointed = (await page.textContent('#cell-info')).match(/to node (\d+), from node (\d+)/);
  assert.ok(pointed, await page.textContent('#cell-info'));
  await page.mouse.click(at.x, at.y);
  await page.waitForSelector('#cell-edit:not([hidden])');
  assert.match(await page.textContent('#cell-label'), new RegExp(`from node ${pointed[2]} to node ${pointed[1]}:`));
  // Zoomed in as far as it goes: one cell fills 48 pixels.
  for (let i = 0; i < 6; i++) await page.click('#heat-in');
  assert.match(await page.textContent('#heat-zoom'), /a cell is 48 px/);
  await page.setViewportSize({ width: 1280, height: 800 });

  // A fifth page cannot follow the training: it says so, and why.
  // Each page's stream answered before the next page opens: a page's load
  // event comes before its stream is asked for, so otherwise any of the four
  // could be the one refused.
  const more = [];
  for (let i = 0; i < 4; i++) {
    const p = await context.newPage();
    const stream = p.waitForResponse((r) => new URL(r.url()).pathname === '/api/events');
    await p.goto(studio.url.replace(/\?token=.*/, ''));
    assert.equal((await stream).status(), i < 3 ? 200 : 429, `page ${i + 2}'s progress stream`);
    more.push(p);
  }
  const fifth = more[3];
  await saysError(fifth, /studio pages are open already[^]*close one and reload this page/);
  for (const p of more) await p.close();

  // The studio ends (Ctrl-C in its terminal): the page says so, and where
  // the unsaved network went.
  studio.child.kill('SIGINT');
  await page.waitForSelector('#closed-banner:not([hidden])', { timeout: bound(60000) });
  const banner = await page.textContent('#closed-banner');
  assert.match(banner, /The studio has closed[^]*saved to xor\.recovery\.nnml[^]*Start norvel studio again/, banner);
  assert.ok(fs.existsSync(path.join(work, 'xor.recovery.nnml')));
  assert.ok(await page.locator('#train-start').isDisabled());
  assert.equal(await page.locator('header .button.disabled').count(), 2);
  if (shots) await page.screenshot({ path: path.join(shots, 'closed-1280.png') });
  assert.deepEqual(errors, []);
  console.log('studio page test: passed');
} catch (e) {
  failed = true;
  console.error(e);
  console.error(studio.stderr());
} finally {
  await browser.close();
  studio.child.kill('SIGINT');
}
process.exit(failed ? 1 : 0);
