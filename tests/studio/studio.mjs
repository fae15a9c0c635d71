// Shared by the studio's browser test and benchmark: starts `norvel studio`
// and Debian's Chromium (never a downloaded browser) through playwright-core.
import { spawn, execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.NORVEL_CHROMIUM || '/usr/bin/chromium';

// Every wait is a poll with an upper bound, so a passing run never waits the
// bound out; the bounds are generous for a loaded machine and grow with
// NORVEL_TEST_TIME_SCALE, which the sanitized build's test preset sets.
export const timeScale = Math.max(1, Number(process.env.NORVEL_TEST_TIME_SCALE) || 1);
export const bound = (ms) => ms * timeScale;
const defaultTimeout = bound(60000);

export async function startStudio(norvel, args, cwd) {
  const child = spawn(norvel, ['studio', ...args], { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`norvel studio printed no address: ${stderr}`)), bound(60000));
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/^studio: (http:\/\/\S+)$/m);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    child.on('exit', (code) => reject(new Error(`norvel studio ended (${code}): ${stderr}`)));
  });
  return { child, url, stderr: () => stderr };
}

export async function launch() {
  const root = typeof process.getuid === 'function' && process.getuid() === 0;
  // playwright gives the browser a fresh profile of its own.
  const browser = await chromium.launch({
    timeout: bound(180000),
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: !root,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  // Playwright's own waits (clicks, selectors, navigation) by the same bound.
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (...a) => {
    const context = await newContext(...a);
    context.setDefaultTimeout(defaultTimeout);
    return context;
  };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (...a) => {
    const page = await newPage(...a);
    page.setDefaultTimeout(defaultTimeout);
    return page;
  };
  return browser;
}

// A command through the page's own cookie.
export async function command(page, request) {
  return page.evaluate(async (r) => {
    const response = await fetch('/api', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(r) });
    return response.json();
  }, request);
}

export function norvelRun(norvel, args, cwd) {
  return execFileSync(norvel, args, { cwd, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
}

// Waits until `predicate(arg)` holds in the page. Polled through evaluate:
// the page's Content-Security-Policy forbids the eval that waitForFunction needs.
// TIMEOUT (ms) is scaled by NORVEL_TEST_TIME_SCALE.
export async function until(page, predicate, arg, timeout = 60000) {
  const end = Date.now() + bound(timeout);
  for (;;) {
    if (await page.evaluate(predicate, arg)) return;
    if (Date.now() > end) {
      const status = await page.evaluate(() => document.querySelector('#status')?.textContent).catch(() => null);
      throw new Error(`timed out waiting for ${predicate} (the status line says: ${status})`);
    }
    await new Promise((r) => setTimeout(r, 40));
  }
}
