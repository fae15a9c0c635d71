// norvel studio as a command, without a browser: node command.mjs NORVEL WORK
//  - by default it listens on 127.0.0.1 and warns of nothing;
//  - --bind ADDRESS listens there and warns on standard error that anyone
//    who can reach it and has the key can use it;
//  - --open hands the printed address to xdg-open (a stand-in here);
//  - Ctrl-C (SIGINT to the process group, as a terminal sends it) closes the
//    studio and its worker process, ending with 128 + 2; unsaved work is
//    saved first, beside NET as a recovery file, or to NET itself with
//    --save-on-exit, and the message says where.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, execFileSync } from 'node:child_process';

const [norvel, work] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
const bin = path.join(work, 'bin');
fs.mkdirSync(bin, { recursive: true });
const opened = path.join(work, 'opened.txt');
fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$1" > '${opened}'\n`, { mode: 0o755 });
const env = { ...process.env, PATH: `${bin}:${process.env.PATH}` };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Upper bounds of the polls below, longer in the sanitized build (its test
// preset sets NORVEL_TEST_TIME_SCALE); a passing run never waits them out.
const upTo = (ms) => ms * Math.max(1, Number(process.env.NORVEL_TEST_TIME_SCALE) || 1);
async function poll(condition, ms) {
  for (const end = Date.now() + upTo(ms); !condition() && Date.now() < end;) await sleep(10);
  return condition();
}
const alive = (pid) => { try { process.kill(pid, 0); return true; } catch (e) { return false; } };
function children(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch (e) {
    return [];
  }
}

async function studio(args) {
  // A group of its own, so that SIGINT reaches every process of it.
  const child = spawn(norvel, ['studio', ...args], { cwd: work, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  let end = null;
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => { end = { code, signal }; resolve(end); }));
  // A large network takes a while to load (seconds in a sanitized build).
  // The whole line, ended by its newline: a pipe may hand over part of it.
  await poll(() => end !== null || /^studio: \S+\n/m.test(out), 120000);
  const url = (out.match(/^studio: (\S+)\n/m) || [])[1];
  assert.ok(url, `no address printed (${end ? `ended: ${JSON.stringify(end)}` : 'still running'}): ${out} ${err}`);
  return { child, url, exited, stderr: () => err };
}

async function interrupt(s, signal = 'SIGINT') {
  const workers = children(s.child.pid);
  process.kill(-s.child.pid, signal);
  const end = await s.exited;
  assert.deepEqual(end, { code: signal === 'SIGINT' ? 130 : 143, signal: null }, s.stderr());
  assert.match(s.stderr(), /studio closed by SIG/);
  await poll(() => !workers.some(alive), 20000);
  assert.deepEqual(workers.filter(alive), [], 'processes of the studio outlived it');
}

let failed = false;
try {
  // The default: this machine only, no warning, no browser started.
  const plain = await studio([]);
  assert.match(plain.url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/);
  // Listening on 127.0.0.1 alone: another address of this machine finds no one.
  const elsewhere = plain.url.replace('127.0.0.1', '127.0.0.2');
  await assert.rejects(fetch(elsewhere, { redirect: 'manual' }), (e) => e.cause && e.cause.code === 'ECONNREFUSED');
  assert.equal((await fetch(plain.url, { redirect: 'manual' })).status, 303);
  assert.ok(children(plain.child.pid).length >= 1, 'no worker process');
  await sleep(200);
  assert.doesNotMatch(plain.stderr(), /warning/);
  assert.ok(!fs.existsSync(opened), 'xdg-open was started without --open');
  await interrupt(plain);

  // --bind and --open. 127.0.0.2 is this machine too, but not the default.
  const bound = await studio(['--bind', '127.0.0.2', '--open']);
  assert.match(bound.url, /^http:\/\/127\.0\.0\.2:\d+\/\?token=[0-9a-f]{64}$/);
  // Standard error is a pipe of its own: its warning may be read after the address.
  await poll(() => /warning/.test(bound.stderr()), 20000);
  assert.match(bound.stderr(), /warning: the studio listens on 127\.0\.0\.2: anyone who can reach that address and has the key in its URL can use it/);
  // Written by a process of its own: complete once it holds the whole address.
  await poll(() => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8') === bound.url, 20000);
  assert.equal(fs.readFileSync(opened, 'utf8'), bound.url);
  // The page answers there, under the bound address's own Host.
  const page = await fetch(bound.url, { redirect: 'manual' });
  assert.equal(page.status, 303);
  assert.match(page.headers.get('set-cookie') || '', /HttpOnly/);
  await interrupt(bound);
  assert.match(bound.stderr(), /nothing was unsaved/);

  // Unsaved work survives Ctrl-C: a layer added, then the studio ended.
  const net = path.join(work, 'net.nnml');
  const token = (u) => u.split('token=')[1];
  const post = (u, body) => fetch(new URL('/api', u), { method: 'POST', headers: { 'Content-Type': 'application/json',
    Authorization: `Bearer ${token(u)}` }, body: JSON.stringify(body) }).then((r) => r.json());
  const addLayer = { command: 'method', number: 0, arguments: { Width: 3, Height: 1 } };
  for (const [args, signal, written] of [[[], 'SIGINT', 'net.recovery.nnml'], [[], 'SIGTERM', 'net-2.recovery.nnml'],
    [['--save-on-exit'], 'SIGINT', 'net.nnml']]) {
    const s = await studio(['net.nnml', ...args]);
    assert.equal((await post(s.url, addLayer)).ok, true);
    const document = (await post(s.url, { command: 'document' })).text;
    await interrupt(s, signal);
    assert.match(s.stderr(), new RegExp(`saved to ${written.replace('.', '\\.')}`), s.stderr());
    assert.equal(fs.readFileSync(path.join(work, written), 'utf8'), document, written);
  }
  // A new network, no NET: here, as studio.recovery.nnml.
  const fresh = await studio([]);
  assert.equal((await post(fresh.url, addLayer)).ok, true);
  await interrupt(fresh);
  assert.match(fresh.stderr(), /saved to studio\.recovery\.nnml; norvel studio studio\.recovery\.nnml opens it/);
  assert.ok(fs.existsSync(path.join(work, 'studio.recovery.nnml')));
  // A second Ctrl-C ends at once, saying what was written by then: a network
  // of 2 million weights takes long enough to save that the second comes first.
  execFileSync(norvel, ['new', '--layers', '32x32,32x32,16', '--seed', '1', '-o', 'big.nnml'], { cwd: work });
  const twice = await studio(['big.nnml']);
  assert.equal((await post(twice.url, addLayer)).ok, true);
  process.kill(-twice.child.pid, 'SIGINT');
  // The second only once the first was taken: two pending SIGINTs are one.
  await poll(() => /saving what is unsaved/.test(twice.stderr()), 20000);
  process.kill(-twice.child.pid, 'SIGINT');
  const end = await Promise.race([twice.exited, sleep(upTo(3000)).then(() => 'late')]);
  assert.deepEqual(end, { code: 130, signal: null }, twice.stderr());
  assert.match(twice.stderr(), /studio ended at once by a second signal: nothing was saved/);
  assert.ok(!fs.existsSync(path.join(work, 'big.recovery.nnml')));
  console.log('studio command test: passed');
} catch (e) {
  failed = true;
  console.error(e);
}
process.exit(failed ? 1 : 0);
