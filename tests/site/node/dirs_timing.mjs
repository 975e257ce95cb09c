// Times pages of a site built by kelt -s in the Debian chromium: for each
// page, from the navigation to its load event, and for a page with a table
// of functions the sort by Decisions (a click to the rows in their new
// order); medians of five, in milliseconds, with the page's height.
//
// node dirs_timing.mjs <chromium> <site> <page>...
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { withBrowser } from './browser.mjs';

const [chromium, site, ...pages] = process.argv.slice(2);
const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  for (const name of pages) {
    const loads = [];
    const sorts = [];
    for (let i = 0; i < 5; i++) {
      const start = Date.now();
      await page.goto(pathToFileURL(join(site, name)).href, { waitUntil: 'load' });
      loads.push(Date.now() - start);
      sorts.push(await page.evaluate(() => {
        const b = [...document.querySelectorAll('.kelt-fn-table th button')]
          .find((e) => e.textContent === 'Decisions');
        if (!b) return -1;
        const t = performance.now();
        b.click();
        document.body.getBoundingClientRect();
        return performance.now() - t;
      }));
    }
    const height = await page.evaluate(() => document.documentElement.scrollHeight);
    console.log(`${name}: load median ${median(loads)} ms, sort median ${median(sorts).toFixed(0)} ms, ${height} px high`);
  }
});
