// Drives the Debian chromium through pages of a site built by kelt -s as a
// reader with a keyboard or a screen reader meets them: what axe-core finds
// on each page of the table (light, dark, and with the search open), the
// stops of the tab order, the source and the picture by the keyboard, the
// names of the boxes, the contrast of the marks, and the picture on a
// phone. Prints one line "name value" per finding; a finding of one page
// is named "name:page".
//
// node a11y_check.mjs <chromium> <site> <query> <keys page> <box name> <page>...
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { axe, say, withBrowser } from './browser.mjs';

const [chromium, site, query, keysPage, boxName, ...pages] = process.argv.slice(2);

const problems = [];
const url = (name) => pathToFileURL(join(site, name)).href;

async function open(page, name) { await page.goto(url(name), { waitUntil: 'load' }); }
const scheme = (page, value) => page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value }]);

// The stops of the tab order: the elements a Tab reaches, in a page's order.
const tabStops = (page) => page.evaluate(() => [...document.querySelectorAll('*')]
  .filter((e) => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length > 0 &&
          (e.hasAttribute('tabindex') || e.matches('a[href], button, input, summary'))).length);

// What has the focus: the source block, a line link, a picture's item or another.
const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  if (e.matches('pre.kelt-source')) return 'source';
  if (e.closest('.kelt-line')) return 'line-link';
  if (e.closest('svg')) return 'picture';
  return 'other';
});

// Tabs through the whole page: how often each kind had the focus.
async function tabThrough(page) {
  const count = { source: 0, 'line-link': 0, picture: 0, other: 0 };
  const stops = await tabStops(page);
  for (let k = 0; k < stops; k++) {
    await page.keyboard.press('Tab');
    count[await focused(page)]++;
  }
  return Object.entries(count).map(([kind, n]) => kind + '=' + n).join(',');
}

// Tabs from the start of the page, loaded afresh, to the first element
// that matches selector.
async function tabTo(page, name, selector) {
  await open(page, name);
  for (let k = await tabStops(page); k > 0; k--) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((s) => document.activeElement.matches(s), selector)) return true;
  }
  return false;
}

const markedLines = (page) => page.$$eval('.kelt-line.kelt-marked', (ls) =>
  ls.length ? ls[0].id + '-' + ls[ls.length - 1].id + ' ' + ls.length : 'none');

// The contrast of the marks on their grounds, from the computed styles: a
// marked box's stroke and a marked text on the picture's ground, a marked
// line's number and text on the mark, the focus ring on the page, the
// muted text on the mark.
const contrasts = (page) => page.evaluate(() => {
  const rgb = (c) => c.match(/[\d.]+/g).slice(0, 3).map(Number);
  const lum = (c) => {
    const [r, g, b] = rgb(c).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return ((x + 0.05) / (y + 0.05)).toFixed(2); };
  const style = (e) => getComputedStyle(e);
  const box = document.querySelector('svg g[data-line].kelt-marked');
  const text = document.querySelector('svg g[data-line].kelt-marked text');
  const line = document.querySelector('.kelt-line.kelt-marked');
  const page = style(document.body).backgroundColor;
  // the picture's ground: its rectangle's, or else the page's through it
  const rect = document.querySelector('.kelt-picture svg rect');
  const ground = rect ? style(rect).fill : page;
  // a colour of the page's own, as the browser computes it
  const probe = document.body.appendChild(document.createElement('span'));
  const colour = (name) => { probe.style.color = 'var(' + name + ')'; return style(probe).color; };
  const [focus, muted, mark] = [colour('--focus'), colour('--muted'), colour('--mark')];
  probe.remove();
  return ['box', ratio(style(box.querySelector('line')).stroke, ground),
          'text', ratio(style(text).fill, ground),
          'number', ratio(style(line.firstElementChild).color, style(line).backgroundColor),
          'line', ratio(style(line).color, style(line).backgroundColor),
          'focus', ratio(focus, page),
          // a result of the search chosen: its place on the mark
          'muted', ratio(muted, mark)].join(' ');
});

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.setViewport({ width: 1440, height: 900 });

  // ---- axe-core on every page of the table
  for (const name of pages) {
    await open(page, name);
    say('axe_light:' + name, await axe(page));
    await scheme(page, 'dark');
    say('axe_dark:' + name, await axe(page));
    await scheme(page, 'light');
    await page.type('#kelt-search-field', query);
    await page.waitForFunction(() => document.querySelectorAll('#kelt-search-results [role=option]').length > 0, { timeout: 10000 });
    say('search_expanded:' + name, await page.$eval('#kelt-search-field', (f) => f.getAttribute('aria-expanded')));
    say('axe_search:' + name, await axe(page));
    say('tab_stops:' + name, await tabStops(page));
  }

  // ---- the keyboard on one page
  await open(page, keysPage);
  say('tab_through', await tabThrough(page));
  // a function's source: Tab reaches its block, the arrows move its current
  // line, Enter marks it
  say('tab_to_source', await tabTo(page, keysPage, '.kelt-function pre.kelt-source'));
  const current = () => page.$eval('pre.kelt-source:focus', (p) => p.getAttribute('aria-activedescendant') + ' ' +
    p.querySelectorAll('.kelt-current').length);
  say('source_first', await current());
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp']) await page.keyboard.press(key);
  say('source_current', await current());
  await page.keyboard.press('Enter');
  say('source_enter', await markedLines(page));
  say('source_enter_box', await page.$$eval('svg .kelt-marked', (es) => es.map((e) =>
    e.tagName + '.' + e.getAttribute('class').split(' ')[0]).join(',')));
  say('source_anchor', new URL(page.url()).hash);
  // the picture: one stop, the arrows move among its items, Enter marks one
  say('tab_to_picture', await tabTo(page, keysPage, 'svg *'));
  const item = () => page.evaluate(() => document.activeElement.getAttribute('aria-label') + ' ' +
    document.activeElement.closest('svg').querySelectorAll('[tabindex="0"]').length);
  say('picture_first', await item());
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  say('picture_current', await item());
  await page.keyboard.press('Enter');
  say('picture_enter', await markedLines(page));
  // the name as the browser's accessibility tree computes it, with its role
  const named = await page.$('aria/' + boxName + '[role="group"]');
  say('box_by_name', named ? await named.evaluate((e) => e.getAttribute('class')) : 'none');
  say('box_names', await page.$$eval('.kelt-function svg', (svgs) => svgs.map((s) =>
    [...s.querySelectorAll('[aria-label]')].map((e) => e.getAttribute('aria-label')).join('|')).join('||')));

  // ---- the contrast of the marks, light and dark
  for (const value of ['light', 'dark']) {
    await scheme(page, value);
    await page.$eval('svg g[data-line][aria-label]:not([aria-label^=body])', (g) => g.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    say('contrast_' + value, await contrasts(page));
  }
  await scheme(page, 'light');

  // ---- a phone: the picture at its own size, scrolled sideways in its column
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await open(page, keysPage);
  say('phone_picture', await page.evaluate(() => {
    const figure = document.querySelector('.kelt-picture'), svg = figure.querySelector('svg');
    return (svg.getBoundingClientRect().width / +svg.getAttribute('width')).toFixed(2) + ' ' +
      (figure.scrollWidth > figure.clientWidth) + ' ' +
      (document.documentElement.scrollWidth - document.documentElement.clientWidth);
  }));
  say('phone_zoom', await page.$eval('meta[name=viewport]', (m) => !/user-scalable\s*=\s*no|maximum-scale/.test(m.content)));
  say('problems', problems.length === 0 ? 'none' : problems.join(' | '));
});
