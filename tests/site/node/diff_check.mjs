// Drives the Debian chromium over a comparison page of kelt -d opened from
// the disk: the colour on the screen where each mark's tag stands, the
// label it carries, where a click on a marked box leads, the dark scheme,
// the print style and what axe-core finds. Prints one line "name value"
// per finding.
//
// node diff_check.mjs <chromium> <page> <out>
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { axe, say, withBrowser } from './browser.mjs';

const [chromium, pagePath, out] = process.argv.slice(2);

// The colour of the screenshot's pixel at x, y (page pixels), "r,g,b",
// read back by the browser itself from the PNG it made.
async function pixel(page, shot, x, y) {
  return page.evaluate(async (data, px, py) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + data;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(Math.round(px), Math.round(py), 1, 1).data;
    return d[0] + ',' + d[1] + ',' + d[2];
  }, shot.toString('base64'), x, y);
}

// For each mark of the page: its kind, its label, the colour of the
// screen in the middle of its tag.
async function marks(page, shot) {
  const found = await page.$$eval('a.kd-mark', (as) => as.map((a) => {
    const tag = a.querySelector('rect.kd-tag').getBoundingClientRect();
    return { kind: a.getAttribute('class').split(' ')[1], label: a.querySelector('text').textContent,
             x: tag.left + 2 + window.scrollX, y: tag.top + 2 + window.scrollY };
  }));
  const said = [];
  for (const m of found) said.push(m.kind + ':' + m.label + ':' + await pixel(page, shot, m.x, m.y));
  return said.join(';');
}

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
  const shot = await page.screenshot({ path: join(out, 'light.png'), fullPage: true });
  say('marks', await marks(page, shot));
  say('axe_light', await axe(page));
  // a click on the first mark of the after picture leads to its line
  const target = await page.$eval('a.kd-mark[href*="-a-L"]', (a) => a.getAttribute('href'));
  await page.click('a.kd-mark[href*="-a-L"] rect.kd-tag');
  say('clicked', await page.evaluate(() => location.hash));
  say('target', target);
  say('target_line', await page.evaluate(() => {
    const t = document.querySelector(':target');
    return t ? t.textContent.trim() : 'none';
  }));
  say('target_ground', await page.evaluate(() => getComputedStyle(document.querySelector(':target')).backgroundColor));
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  say('dark_ground', await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
  const dark = await page.screenshot({ path: join(out, 'dark.png'), fullPage: true });
  say('dark_marks', await marks(page, dark));
  say('axe_dark', await axe(page));
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.emulateMediaType('print');
  say('print_columns', await page.$eval('.kd-pair', (p) => getComputedStyle(p).gridTemplateColumns.split(' ').length));
  say('print_ground', await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
});
