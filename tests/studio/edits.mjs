// The studio's edits in a real browser: what one edit costs in requests and
// what the page shows after it. node edits.mjs NORVEL EXAMPLES WORK
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startStudio, launch, command, norvelRun, until } from './studio.mjs';

const [norvel, examples, work] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const net = path.join(work, 'xor.nnml');
norvelRun(norvel, ['new', '--layers', '2,2,1', '--seed', '1', '-o', net], work);
fs.copyFileSync(path.join(examples, 'xor.txt'), path.join(work, 'xor.txt'));

const studio = await startStudio(norvel, [net, '--patterns', path.join(work, 'xor.txt')], work);
const browser = await launch();
let failed = false;
const checks = [];
// Each check named, run in order, and all of them reported.
async function check(name, body) {
  try {
    await body();
    checks.push(`ok: ${name}`);
  } catch (e) {
    failed = true;
    checks.push(`FAILED: ${name}: ${e.message}`);
  }
}
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The page's commands, counted as they leave.
  const requests = [];
  const pending = new Set();
  const isCommand = (r) => r.method() === 'POST' && new URL(r.url()).pathname === '/api';
  page.on('request', (r) => { if (isCommand(r)) { requests.push(r.postData()); pending.add(r); } });
  page.on('requestfinished', (r) => pending.delete(r));
  page.on('requestfailed', (r) => pending.delete(r));
  const idle = async () => {
    // Every request answered, then quiet for a while: the requests that the
    // answers lead to have gone too, however slowly the server answered.
    for (let seen = -1; seen !== requests.length || pending.size > 0;) {
      while (pending.size > 0) await page.waitForTimeout(20);
      seen = requests.length;
      await page.waitForTimeout(400);
    }
  };
  await page.goto(studio.url);
  await until(page, () => document.querySelector('#train-set').options.length === 1);
  await until(page, () => document.querySelectorAll('.tract-button').length === 2);
  await page.waitForSelector('#regions svg');
  await idle();

  await check('editing one weight makes one request, and the page shows what it changed', async () => {
    await page.click('.tract-button >> nth=0');
    await page.waitForSelector('#tract-card:not([hidden])');
    const box = await page.locator('#heat').boundingBox();
    await page.mouse.click(box.x + box.width * 0.75, box.y + box.height * 0.25);  // to node 0, from node 1
    await page.waitForSelector('#cell-edit:not([hidden])');
    await idle();
    const before = requests.length;
    const diagram = await page.evaluate(() => document.querySelector('#diagram').dataset.svg);
    await page.fill('#cell-value', '4.5');
    await page.press('#cell-value', 'Enter');
    await until(page, () => document.querySelector('#status').textContent.includes('set'));
    await idle();
    const sent = requests.slice(before);
    assert.equal(sent.length, 1, `requests: ${sent.join('\n')}`);
    assert.match(sent[0], /"command":"set"/);
    // The diagram, the undo button and the header come from that answer.
    await until(page, (old) => document.querySelector('#diagram').dataset.svg !== old, diagram);
    assert.match(await page.getAttribute('#undo', 'title'), /Undo: set Weight/);
    assert.match(await page.textContent('#file'), /•/);
  });

  await check('Eta is General\'s one value, in the form and in the training panel', async () => {
    await page.click('#tree .item >> nth=0');  // General
    const eta = '#object-form input[data-name="Eta"]';
    await page.waitForSelector(eta);
    await idle();  // the form drawn from the last answer, not replaced after the fill
    await page.fill(eta, '0.05');
    await page.press(eta, 'Tab');
    await until(page, () => document.querySelector('#eta').value === '0.05');
    await page.fill('#epochs', '5');
    await page.click('#train-step');
    await until(page, () => document.querySelector('#train-status').dataset.state === 'paused');
    await idle();
    const general = await command(page, { command: 'object', object: { type: 1, index: 0 } });
    assert.equal(general.parameters.find((p) => p.name === 'Eta').value, 0.05);
    await page.fill('#eta', '0.7');
    await page.press('#eta', 'Tab');
    await until(page, () => document.querySelector('#status').textContent.includes('Eta set'));
    const again = await command(page, { command: 'object', object: { type: 1, index: 0 } });
    assert.equal(again.parameters.find((p) => p.name === 'Eta').value, 0.7);
    await page.click('#train-stop');
    await until(page, () => document.querySelector('#train-status').dataset.state === 'finished');
  });

  await check('a run too short for any event to see it running still ends on the page', async () => {
    await page.fill('#goal', '');
    await page.fill('#epochs', '3');
    await page.click('#train-start');
    await until(page, () => document.querySelector('#train-status').textContent.includes('ran all 3 epochs'));
    // The curve of this run, and the diagram of the network it left.
    await idle();
    const curve = await page.evaluate(() => document.querySelector('#curve').dataset.svg || '');
    assert.ok(curve.includes('1 run, 3 epochs.'), `the curve is not this run's: ${curve.slice(0, 400)}`);
    const diagram = await page.evaluate(() => document.querySelector('#diagram').dataset.svg || '');
    const now = await command(page, { command: 'picture', kind: 'network', note: '' });
    assert.equal(diagram, now.svg, 'the diagram shows the network from before the run');
    assert.ok((await page.textContent('#evaluation')).length > 0, 'no evaluation');
  });

  await check('a save during a run leaves the header saying what it learned since', async () => {
    await page.fill('#epochs', '0');
    await page.click('#train-start');
    await until(page, () => document.querySelector('#train-status').dataset.state === 'running');
    await page.click('#save');
    await until(page, () => document.querySelector('#status').textContent.startsWith('Saved to'));
    await page.waitForTimeout(300);
    await idle();
    const before = requests.length;
    await page.click('#train-pause');
    await until(page, () => document.querySelector('#train-status').dataset.state === 'paused');
    await idle();
    // The pause, pictures, and one request for everything else shown (no
    // tree, form or pattern listing of its own).
    const since = requests.slice(before).map((r) => JSON.parse(r).command);
    const sent = since.slice(since.indexOf('train'));
    assert.equal(sent.filter((c) => c === 'network').length, 1, sent.join(', '));
    assert.deepEqual(sent.filter((c) => ['children', 'object', 'patterns', 'tract'].includes(c)), [], sent.join(', '));
    assert.match(await page.textContent('#file'), /•/);
    const network = await command(page, { command: 'network' });
    assert.equal(network.unsaved, true);
    assert.notEqual(fs.readFileSync(net, 'utf8'), (await command(page, { command: 'document' })).text);
    await page.click('#train-stop');
    await until(page, () => document.querySelector('#train-status').dataset.state === 'finished');
  });

  await check('a weight edit waits for a pause, as every other edit does', async () => {
    await page.fill('#epochs', '0');
    await page.click('#train-start');
    await until(page, () => document.querySelector('#train-status').dataset.state === 'running');
    try {
      // The heat map drawn anew (its title set again) before a cell is picked.
      await page.evaluate(() => { document.querySelector('#tract-title').textContent = ''; });
      await page.click('.tract-button >> nth=0');
      await until(page, () => document.querySelector('#tract-title').textContent !== '');
      const box = await page.locator('#heat').boundingBox();
      await page.mouse.click(box.x + box.width * 0.25, box.y + box.height * 0.25);
      await page.waitForSelector('#cell-edit:not([hidden])');
      await page.fill('#cell-value', '2.5');
      await page.press('#cell-value', 'Enter');
      await until(page, () => document.querySelector('#status').className === 'error');
      assert.match(await page.textContent('#status'), /training is running: pause it/);
    } finally {
      await page.click('#train-stop');
      await until(page, () => document.querySelector('#train-status').dataset.state === 'finished');
    }
  });

  await check('drawing the decision regions leaves the network as it was', async () => {
    const before = (await command(page, { command: 'document' })).text;
    await page.evaluate(() => document.querySelector('#forward').click());
    await idle();
    const shown = (await command(page, { command: 'document' })).text;
    await command(page, { command: 'picture', kind: 'regions', set: 1, resolution: 40 });
    assert.equal((await command(page, { command: 'document' })).text, shown);
    assert.ok(before.length > 0);
  });

  await check('deleting a layer says what it removes, and the tract left joins nothing', async () => {
    await page.click('#tree .item:text-is("Layer(1)")');
    await page.click('#delete-selected');
    await until(page, () => document.querySelector('#status').textContent.includes('removed'));
    const status = await page.textContent('#status');
    assert.match(status, /Layer\(1\) \(2 nodes\)/, status);
    assert.match(status, /Tract\(2,1\) stays, with no connections/, status);
    await until(page, () => document.querySelectorAll('.tract-button').length === 1);
    assert.match(await page.textContent('.tract-button'), /no connections/);
    const diagram = await page.evaluate(() => document.querySelector('#diagram').dataset.svg);
    assert.ok(!diagram.includes('no weights'), 'the diagram draws a tract that joins nothing');
  });

  await check('the diagram gives a large tract its weight range, as norvel plot net does', async () => {
    const big = path.join(work, 'big.nnml');
    norvelRun(norvel, ['new', '--layers', '100,50,2', '--seed', '1', '-o', big], work);
    await page.setInputFiles('#open-file', big);
    await until(page, () => document.querySelector('#status').textContent.includes('big.nnml opened'));
    await until(page, () => (document.querySelector('#diagram').dataset.svg || '').includes('50×100'));
    const diagram = await page.evaluate(() => document.querySelector('#diagram').dataset.svg);
    assert.match(diagram, /50×100, w −0\.5 … 0\.4993/);
    assert.ok(!diagram.includes('no weights'));
  });

  await check('the page raised no errors', async () => assert.deepEqual(errors, []));
} catch (e) {
  failed = true;
  console.error(e);
} finally {
  await browser.close();
  studio.child.kill('SIGINT');
}
for (const c of checks) console.log(c);
if (failed) console.error(studio.stderr());
process.exit(failed ? 1 : 0);
