import { startStudio, launch, until } from './studio.mjs';
const [norvel, work] = process.argv.slice(2);
const studio = await startStudio(norvel, ['som.nnml', '--patterns', 'digits.txt'], work);
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(studio.url);
  await page.waitForSelector('#welcome', { state: 'attached' });
  await page.waitForTimeout(1000);
  await page.fill('#epochs', '5');
  await page.click('#train-start');
  await page.waitForTimeout(3000);
  await page.screenshot({ path: work + '/train.png' });
  console.log(await page.textContent('#train-status'));
  console.log(await page.textContent('#status').catch(() => ''));
  console.log(errors.join('\n'));
} finally {
  await browser.close();
  studio.child.kill('SIGINT');
}
