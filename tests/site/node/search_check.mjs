// Drives the Debian chromium through the search of a site built by kelt -s,
// as a reader would: types queries, waits until the search says it is done,
// scrolls the results to their last hit, narrows them by a path, presses
// Enter, leaves the field and follows a result. Prints one line
// "name value" per finding for the test that called it.
//
// node search_check.mjs <chromium> <site>
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { say, withBrowser } from './browser.mjs';

const [chromium, site] = process.argv.slice(2);

const problems = [];

// Puts the query into the field at once, as a paste does.
function enter(page, query) {
  return page.$eval('#kelt-search-field', (f, q) => {
    f.focus();
    f.value = q;
    f.dispatchEvent(new Event('input'));
  }, query);
}

// The statuses the search shows for the query, in turn (a repeated one
// once), up to the one that says it is complete.
async function statuses(page, query) {
  await page.evaluate(() => {
    window.shownStatuses = [];
    const seen = window.shownStatuses;
    new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach((n) => {
      if (seen[seen.length - 1] !== n.textContent) seen.push(n.textContent);
    }))).observe(document.getElementById('kelt-search-status'), { childList: true });
  });
  await enter(page, query);
  await page.waitForFunction(() => {
    const s = window.shownStatuses;
    return s.length > 0 && s[s.length - 1] !== 'Searching…' && !s[s.length - 1].includes('so far');
  }, { timeout: 20000 });
  return page.evaluate(() => window.shownStatuses.join('|'));
}

// The status once the search has gone through the whole index.
async function search(page, query) {
  await enter(page, query);
  await page.waitForFunction(() => {
    const s = document.getElementById('kelt-search-status').textContent;
    return s !== 'Searching…' && !s.includes('so far');
  }, { timeout: 20000 });
  return page.$eval('#kelt-search-status', (s) => s.textContent);
}

const names = (page) => page.$$eval('#kelt-search-results a', (as) => as.map((a) => a.firstChild.textContent));
const places = (page) => page.$$eval('#kelt-search-results .kelt-where', (ws) => ws.map((w) => w.textContent));
const listShown = (page) => page.$eval('#kelt-search-results', (r) => !r.hidden && r.children.length > 0);

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));
  await page.goto(pathToFileURL(join(site, 'index.html')).href, { waitUntil: 'load' });

  // the status while pieces are still to come
  say('llseek_statuses', await statuses(page, 'llseek'));
  say('llseek_status', await search(page, 'llseek'));
  say('llseek_hits', (await names(page)).join(','));
  say('lseek_status', await search(page, 'lseek'));
  say('lseek_hits', (await names(page)).join(','));
  // a header made by a macro, by the macro and by its whole name
  say('macro_status', await search(page, 'SYSCALL_DEFINE3'));
  say('macro_whole', (await search(page, 'syscall_define3(lseek)')) + ' ' + (await names(page)).join(','));

  // sixty of one name: fifty at once, the rest as the list scrolls
  say('uni2char_status', await search(page, 'uni2char'));
  say('uni2char_listed', (await names(page)).length);
  await page.$eval('#kelt-search-results', (r) => { r.scrollTop = r.scrollHeight; });
  await page.waitForFunction(() => document.querySelectorAll('#kelt-search-results a').length === 60);
  const all = await places(page);
  say('uni2char_scrolled', all.length);
  say('uni2char_last', all[all.length - 1]);
  say('uni2char_distinct', new Set(all).size);
  // by keyboard from the top: the sixtieth is reached
  await search(page, 'uni2char');
  for (let i = 0; i < 60; i++) await page.keyboard.press('ArrowDown');
  say('uni2char_key_last', await page.$eval('#kelt-search-results a[aria-selected="true"]',
                                            (a) => a.id + ' ' + a.lastChild.textContent));

  // a path narrows the hits
  say('path_status', await search(page, 'fs/ uni2char'));
  say('path_places', [...new Set((await places(page)).map((p) => p.replace(/[^/]*$/, '')))].join(','));

  // names that are no UTF-8, and ; & # in names
  await search(page, 'latin1');
  say('latin1_place', (await places(page)).join(','));
  await search(page, 'punct');
  say('punct_place', (await places(page)).join(','));

  // the focus leaves the search: the list closes, and opens again with it
  await search(page, 'llseek');
  await page.click('h1');
  say('closed_on_leaving', !(await listShown(page)));
  await page.focus('#kelt-search-field');
  say('open_on_return', await listShown(page));

  // Enter opens the first result
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.keyboard.press('Enter')]);
  let url = new URL(page.url());
  say('enter_opens', decodeURIComponent(url.pathname.split('/').slice(-2).join('/')) + url.hash);

  // a result on this very page followed: the list closes
  await search(page, 'llseek');
  say('open_again', await listShown(page));
  await page.click('#kelt-search-results a');
  say('closed_on_follow', !(await listShown(page)));
  say('problems', problems.length === 0 ? 'none' : problems.join(' | '));
});
