// Times the search of a site built by kelt -s in the Debian chromium: the
// first use (the table and every piece loaded, then searched), and queries
// with the whole index loaded. Prints one line per figure, in milliseconds,
// and the script heap once the index is loaded.
//
// node search_timing.mjs <chromium> <site> <query>...
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { withBrowser } from './browser.mjs';

const [chromium, site, ...queries] = process.argv.slice(2);

// From the query put into the field to the status of a complete search.
function timed(page, query) {
  return page.evaluate((q) => new Promise((done) => {
    const status = document.getElementById('kelt-search-status');
    const field = document.getElementById('kelt-search-field');
    const start = performance.now();
    const finished = () => {
      const s = status.textContent;
      return s !== 'Searching…' && !s.includes('so far');
    };
    new MutationObserver((_, o) => {
      if (!finished()) return;
      o.disconnect();
      done([performance.now() - start, status.textContent]);
    }).observe(status, { childList: true, characterData: true, subtree: true });
    field.value = q;
    field.dispatchEvent(new Event('input'));
  }), query);
}

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(join(site, 'index.html')).href, { waitUntil: 'load' });
  const [first, said] = await timed(page, queries[0]);
  console.log(`first use "${queries[0]}": ${first.toFixed(0)} ms (${said})`);
  for (const q of queries) {
    const runs = [];
    for (let i = 0; i < 5; i++) runs.push((await timed(page, q))[0]);
    runs.sort((a, b) => a - b);
    const [, text] = await timed(page, q);
    console.log(`loaded "${q}": median ${runs[2].toFixed(0)} ms, min ${runs[0].toFixed(0)}, max ${runs[4].toFixed(0)} (${text})`);
  }
  const m = await page.metrics();
  console.log(`script heap: ${(m.JSHeapUsedSize / 1048576).toFixed(0)} MiB`);
});
