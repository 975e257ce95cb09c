// Drives the Debian chromium through the page of one source of a site built
// by kelt -s, at 1440 and at 390 pixels wide, dark and printed: where the
// picture stands, what a click on a text line, a box and a source line
// marks, a line range in the address, the overflow of every page, and what
// axe-core finds. Prints one line "name value" per finding.
//
// node screens_check.mjs <chromium> <site> <out> <page> <statement text> <box selector>
//                        <line> <line> <other function>
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { axe, say, withBrowser } from './browser.mjs';

const [chromium, site, out, pageName, statement, boxSelector, lineA, lineB, other] = process.argv.slice(2);

const problems = [];
const url = (name, hash) => pathToFileURL(join(site, name)).href + (hash || '');

// The marked source lines as "L3-L9" (first and last) and their number.
const marked = (page) => page.$$eval('.kelt-line.kelt-marked', (ls) =>
  ls.length ? ls[0].id + '-' + ls[ls.length - 1].id + ' ' + ls.length : 'none');
// The marked elements of the pictures, "tag.class first-last" each.
const markedInPicture = (page) => page.$$eval('svg .kelt-marked', (es) => es.map((e) => {
  const cls = e.getAttribute('class').split(' ').filter((c) => c !== 'kelt-marked')[0];
  return e.tagName + (cls ? '.' + cls : '') + ' ' + e.getAttribute('data-line') + '-' +
    parseInt(e.getAttribute('data-end'), 10);
}).join(',') || 'none');
// Whether the marked lines stand whole in the window, below the sticky bar.
const inView = (page) => page.evaluate(() => {
  const ls = document.querySelectorAll('.kelt-line.kelt-marked');
  if (ls.length === 0) return false;
  const bar = document.querySelector('.kelt-bar').getBoundingClientRect().bottom;
  return ls[0].getBoundingClientRect().top >= bar - 1 &&
         ls[ls.length - 1].getBoundingClientRect().bottom <= window.innerHeight + 1;
});
const overflow = (page) => page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);

async function open(page, name, hash) {
  await page.goto(url(name, hash), { waitUntil: 'load' });
}

// A click on the element at the middle of its visible part.
async function clickOn(page, handle) {
  const [x, y] = await handle.evaluate((e) => {
    const b = e.getBoundingClientRect(), f = e.closest('figure').getBoundingClientRect();
    const inner = e.tagName === 'g' ? [...e.querySelectorAll('[data-line]')].map((c) => c.getBoundingClientRect()) : [];
    const left = Math.max(b.left, f.left), right = Math.min(b.right, f.right);
    for (let y = b.top + 2; y < b.bottom - 2; y += 2) {
      const x = (left + right) / 2;
      if (!inner.some((c) => x >= c.left && x <= c.right && y >= c.top && y <= c.bottom)) return [x, y];
    }
    return [(left + right) / 2, b.top + 4];
  });
  await page.mouse.click(x, y);
}

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));

  // ---- 1440 pixels
  await page.setViewport({ width: 1440, height: 900 });
  await open(page, 'index.html');
  say('wide_index_overflow', await overflow(page));
  say('axe_index', await axe(page));
  await open(page, pageName);
  say('wide_page_overflow', await overflow(page));
  say('beside', await page.evaluate(() => {
    const section = document.querySelector('section.kelt-function');
    const f = section.querySelector('figure').getBoundingClientRect();
    const s = section.querySelector('pre').getBoundingClientRect();
    return f.right <= s.left && f.top < s.bottom && s.top < f.bottom;
  }));
  say('axe_page', await axe(page));
  // a picture wider than its column scrolls at its own size; its control fits it
  say('fit', await page.evaluate(() => {
    const figure = [...document.querySelectorAll('figure')].pop(), svg = figure.querySelector('svg');
    const button = figure.querySelector('.kelt-fit');
    if (!button) return 'no control';
    const before = Math.round(svg.getBoundingClientRect().width);
    button.click();
    const fitted = Math.round(svg.getBoundingClientRect().width) === figure.clientWidth;
    const label = button.textContent + ' ' + button.getAttribute('aria-pressed');
    button.click();
    return [before, fitted, label].join(',');
  }));

  // the picture of the last function stays in view at the page's end; a
  // click on one of its text lines marks that statement and brings it into view
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const text = await page.evaluateHandle((t) => [...document.querySelectorAll('svg text[data-line]')]
    .filter((e) => e.textContent === t).pop(), statement);
  await clickOn(page, text);
  say('statement_lines', await marked(page));
  say('statement_marks', await markedInPicture(page));
  say('statement_in_view', await inView(page));
  say('statement_anchor', new URL(page.url()).hash);

  // a box, clicked where none of its texts and boxes is
  await clickOn(page, await page.evaluateHandle((s) => [...document.querySelectorAll(s)].pop(), boxSelector));
  say('box_lines', await marked(page));
  say('box_in_view', await inView(page));

  // source lines: the closing brace of an empty else, a loop's own brace
  for (const [key, n] of [['line_a', lineA], ['line_b', lineB]]) {
    await page.click('#L' + n, { offset: { x: 200, y: 5 } });
    say(key, await markedInPicture(page));
  }
  // a mark in the other function clears this one's
  await page.click('#' + other + ' ~ div pre .kelt-line', { offset: { x: 200, y: 5 } });
  say('other_lines', await marked(page));
  say('other_marks', (await markedInPicture(page)).split(',').length);

  // a range of lines in the address
  await open(page, pageName, '#L' + lineA + '-L' + lineB);
  say('range_lines', await marked(page));
  say('range_in_view', await inView(page));

  // dark, and with the search open
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  say('dark_ground', await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
  say('axe_dark', await axe(page));
  await page.screenshot({ path: join(out, 'dark.png') });
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.type('#kelt-search-field', other.slice(0, 3));
  await page.waitForFunction(() => document.querySelectorAll('#kelt-search-results a').length > 0, { timeout: 10000 });
  say('axe_search', await axe(page));
  await page.screenshot({ path: join(out, 'wide.png') });

  // printed: every source line, what stands between the functions too
  await open(page, pageName);
  await page.emulateMediaType('print');
  say('print_lines', await page.evaluate(() => [...document.querySelectorAll('.kelt-line')]
    .filter((l) => l.getClientRects().length > 0).length + ' of ' + document.querySelectorAll('.kelt-line').length));
  say('print_breaks', await page.evaluate(() => [...document.querySelectorAll('section.kelt-function')]
    .map((s) => getComputedStyle(s).breakBefore).join(',')));
  const pdf = await page.pdf({ format: 'A4', printBackground: false });
  writeFileSync(join(out, 'page.pdf'), pdf);
  const pdfText = Buffer.from(pdf).toString('latin1');
  say('pdf_pages', (pdfText.match(/\/Type\s*\/Page[^s]/g) || []).length);
  // the sizes of its pages, width x height in points
  say('pdf_sizes', [...new Set([...pdfText.matchAll(/\/MediaBox\s*\[\s*0 0 ([0-9.]+) ([0-9.]+)/g)]
    .map((m) => Math.round(m[1]) + 'x' + Math.round(m[2])))].join(','));
  await page.emulateMediaType('screen');

  // ---- 390 pixels, a phone
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await open(page, 'index.html');
  say('phone_index_overflow', await overflow(page));
  await open(page, pageName, '#' + other);
  say('phone_page_overflow', await overflow(page));
  say('phone_anchor_below_bar', await page.evaluate((id) =>
    document.getElementById(id).getBoundingClientRect().top >= document.querySelector('.kelt-bar').getBoundingClientRect().bottom - 1, other));
  await page.type('#kelt-search-field', other.slice(0, 3));
  await page.waitForFunction(() => document.getElementById('kelt-search-status').textContent.includes(' in '), { timeout: 10000 });
  say('phone_status', await page.evaluate(() => {
    const s = document.getElementById('kelt-search-status').getBoundingClientRect();
    return Math.round(s.width) + ' ' + Math.round(s.height);
  }));
  say('phone_overflow_search', await overflow(page));
  await page.screenshot({ path: join(out, 'phone.png') });
  say('problems', problems.length === 0 ? 'none' : problems.join(' | '));
});
