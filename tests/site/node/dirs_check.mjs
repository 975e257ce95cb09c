// Drives the Debian chromium through a directory page of a site built by
// kelt -s, at 1440 and at 390 pixels wide: the order of its table of
// functions before any click, after a click on a column's heading and after
// a second one, the breadcrumb, the overflow of the page, of the index and
// of the page of the most complex functions, and what axe-core finds on
// those three pages, light and dark. Prints one line "name value" per
// finding.
//
// node dirs_check.mjs <chromium> <site> <out> <directory page> <column>
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { axe, say, withBrowser } from './browser.mjs';

const [chromium, site, out, dirPage, column] = process.argv.slice(2);

const problems = [];
const url = (name) => pathToFileURL(join(site, name)).href;
const overflow = (page) => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
// The names of the table's rows, in their order.
const order = (page) => page.$$eval('.kelt-fn-table tbody tr', (rs) => rs.map((r) => r.cells[0].textContent).join(','));

async function sortBy(page, heading) {
  const button = await page.evaluateHandle((h) => [...document.querySelectorAll('.kelt-fn-table th button')]
    .find((b) => b.textContent === h), heading);
  await button.click();
}

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));
  for (const [name, width] of [['wide', 1440], ['phone', 390]]) {
    await page.setViewport({ width, height: 900 });
    await page.goto(url(dirPage), { waitUntil: 'load' });
    say(name + '_order', await order(page));
    await sortBy(page, column);
    say(name + '_sorted', await order(page));
    say(name + '_sort_state', await page.$$eval('.kelt-fn-table th[aria-sort]', (hs) =>
      hs.map((h) => h.textContent + ':' + h.getAttribute('aria-sort')).join(',')));
    await sortBy(page, column);
    say(name + '_sorted_again', await order(page));
    await sortBy(page, 'Function');
    say(name + '_by_name', await order(page));
    await page.screenshot({ path: join(out, name + '-dir.png'), fullPage: true });
    say(name + '_dir_overflow', await overflow(page));
    say(name + '_crumbs', await page.$$eval('.kelt-crumbs a', (as) => as.map((a) => a.textContent).join('>')));
    await page.goto(url('index.html'), { waitUntil: 'load' });
    say(name + '_index_overflow', await overflow(page));
    await page.goto(url('_kelt/complex.html'), { waitUntil: 'load' });
    say(name + '_complex_overflow', await overflow(page));
    say(name + '_thumbs', await page.$$eval('.kelt-complex img', (is) =>
      is.filter((i) => i.complete && i.naturalWidth > 0).length));
  }
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const found = [];
    for (const name of [dirPage, 'index.html', '_kelt/complex.html']) {
      await page.goto(url(name), { waitUntil: 'load' });
      const f = await axe(page);
      if (f !== 'none') found.push(name + ' ' + f);
    }
    say('axe_' + scheme, found.join(' | ') || 'none');
  }
});
say('problems', problems.length ? problems.join(' | ') : 'none');
