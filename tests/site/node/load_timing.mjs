// Times the loading of pages of a site built by kelt -s in the Debian
// chromium: from the navigation's start to the load event, the median of
// five loads each, with the page's size.
//
// node load_timing.mjs <chromium> <page>...
import { statSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { withBrowser } from './browser.mjs';

const [chromium, ...pages] = process.argv.slice(2);

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  for (const file of pages) {
    const runs = [];
    for (let i = 0; i < 5; i++) {
      await page.goto('about:blank');
      await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 120000 });
      runs.push(await page.evaluate(() => {
        const [nav] = performance.getEntriesByType('navigation');
        return nav.loadEventEnd - nav.startTime;
      }));
    }
    runs.sort((a, b) => a - b);
    const mb = (statSync(file).size / 1e6).toFixed(1);
    console.log(`${file}: ${mb} MB, load ${runs[2].toFixed(0)} ms (median of 5)`);
  }
});
