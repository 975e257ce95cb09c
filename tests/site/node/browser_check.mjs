// Drives the Debian chromium through a site built by kelt -s, as a reader
// would: opens the index from the disk, types into the search, follows the
// result, clicks a box of the picture and a source line. Prints one line
// "name value" per finding for the test that called it, and leaves a
// screenshot of each step in the output directory.
//
// node browser_check.mjs <chromium> <site> <out> <query> <function> <box selector>
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { say, withBrowser } from './browser.mjs';

const [chromium, site, out, query, name, boxSelector] = process.argv.slice(2);

const problems = [];

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));

  await page.goto(pathToFileURL(join(site, 'index.html')).href, { waitUntil: 'load' });
  await page.screenshot({ path: join(out, 'index.png') });
  say('search_shown', await page.$eval('.kelt-search', (f) => !f.hidden));

  await page.type('#kelt-search-field', query);
  await page.waitForFunction((n) => [...document.querySelectorAll('#kelt-search-results a')]
    .some((a) => a.firstChild && a.firstChild.textContent === n), { timeout: 10000 }, name);
  await page.screenshot({ path: join(out, 'search.png') });
  const hits = await page.$$eval('#kelt-search-results a', (as) => as.map((a) => a.firstChild.textContent));
  say('hits', hits.join(','));
  const scripts = await page.$$eval('script', (s) => s.map((e) => e.getAttribute('src')).filter(Boolean));
  say('scripts', scripts.map((s) => s.replace(/^.*\//, '')).join(','));

  const link = await page.evaluateHandle((n) => [...document.querySelectorAll('#kelt-search-results a')]
    .find((a) => a.firstChild.textContent === n), name);
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), link.click()]);
  const url = new URL(page.url());
  say('page', decodeURIComponent(url.pathname.slice(url.pathname.lastIndexOf('/') + 1)));
  say('hash', url.hash);
  const geometry = await page.evaluate((id) => {
    const section = document.getElementById(id).closest('section');
    const box = (el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
    const svg = section.querySelector('svg');
    return { picture: box(svg), source: box(section.querySelector('pre')), height: window.innerHeight,
             scale: svg.getBoundingClientRect().width / svg.viewBox.baseVal.width };
  }, url.hash.slice(1));
  say('picture', geometry.picture);
  say('picture_scale', geometry.scale.toFixed(2));
  say('source', geometry.source);
  say('viewport', geometry.height);
  await page.screenshot({ path: join(out, 'page.png') });

  const target = await page.$('#' + url.hash.slice(1) + ' ~ div ' + boxSelector);
  const range = await target.evaluate((g) => [g.getAttribute('data-line'), g.getAttribute('data-end')].map(Number));
  say('box_lines', range);
  // a click in the middle of the box, where no inner box or text line is
  const [cx, cy] = await target.evaluate((g) => {
    g.scrollIntoView({ block: 'center' });
    const inner = [...g.querySelectorAll('[data-line]')].map((c) => c.getBoundingClientRect());
    // of the box, the part its picture's column shows
    const b = g.getBoundingClientRect(), f = g.closest('figure').getBoundingClientRect();
    const r = { left: Math.max(b.left, f.left), right: Math.min(b.right, f.right), top: b.top, bottom: b.bottom };
    r.width = r.right - r.left;
    for (let y = r.top + 2; y < r.bottom - 2; y += 2) {
      const x = r.left + r.width / 2;
      if (!inner.some((c) => x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)) return [x, y];
    }
    return [r.left + r.width / 2, r.top + 4];
  });
  await page.mouse.click(cx, cy);
  const marked = await page.$$eval('.kelt-line.kelt-marked', (ls) => ls.map((l) => l.id));
  say('marked_lines', marked.join(','));
  const line = await page.$eval('.kelt-line.kelt-marked', (l) => {
    const r = l.getBoundingClientRect(); return [r.left, r.top, r.width, r.height];
  });
  say('marked_box', line);
  await page.screenshot({ path: join(out, 'marked.png') });

  // by keyboard: Enter on a focused box marks it
  await page.evaluate((id) => {
    document.querySelectorAll('.kelt-marked').forEach((e) => e.classList.remove('kelt-marked'));
    document.querySelector('#' + id + ' ~ div svg g[data-line]').focus();
  }, url.hash.slice(1));
  await page.keyboard.press('Enter');
  say('enter_marks', await page.$$eval('.kelt-line.kelt-marked', (ls) => ls.length));
  const lineId = 'L' + range[0];
  await page.click('#' + lineId, { offset: { x: 400, y: 5 } });
  say('line_marks', await page.$$eval('svg .kelt-marked', (es) => es.map((e) => e.tagName + '.' + e.getAttribute('class').split(' ')[0]).join(',')));
  // the dark scheme and the print style
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  say('dark_ground', await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
  await page.screenshot({ path: join(out, 'dark.png') });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.emulateMediaType('print');
  say('print', await page.evaluate((id) => {
    const section = document.getElementById(id).closest('section');
    const svg = section.querySelector('svg');
    return [getComputedStyle(section).breakBefore, getComputedStyle(document.querySelector('.kelt-bar')).display,
            Math.round(svg.getBoundingClientRect().width) === Math.round(section.getBoundingClientRect().width)].join(',');
  }, url.hash.slice(1)));
  say('problems', problems.length === 0 ? 'none' : problems.join(' | '));
});
