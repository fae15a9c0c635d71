import { startStudio, launch } from './studio.mjs';
const [norvel, work] = process.argv.slice(2);
const studio = await startStudio(norvel, ['som.nnml', '--patterns', 'digits.txt'], work);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => errors.push('console: ' + m.text()));
  await page.goto(studio.url);
  await page.waitForTimeout(2000);
  await page.screenshot({ path: work + '/open.png' });
  console.log(errors.join('\n'));
} finally {
  await browser.close();
  studio.child.kill('SIGINT');
}
