// Follows the links of the cross-reference in a site built by kelt -s, as a
// reader would: from a name in a source line, from a name in a picture's
// box, and through the list of a name defined more than once. Prints one
// line "name value" per finding for the test that called it.
//
// node links_check.mjs <chromium> <page file> <line id> <name> <box line> <box name> <listed name>
import { pathToFileURL } from 'node:url';
import { say, withBrowser } from './browser.mjs';

const [chromium, file, lineId, name, boxLine, boxName, listed] = process.argv.slice(2);
const problems = [];

function where(page) {
  const url = new URL(page.url());
  return decodeURIComponent(url.pathname.replace(/^.*\/site\//, '')) + url.hash;
}

await withBrowser(chromium, async (browser) => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));
  const start = pathToFileURL(file).href;
  const open = async () => {
    await page.goto(start, { waitUntil: 'load' });
    await page.waitForSelector('.kelt-calls');
  };

  await open();
  say('calls', await page.$$eval('.kelt-calls', (ps) => ps.map((p) => p.textContent.trim()).join(' | ')));
  // the names of the line that link, in their order
  say('line_links', await page.$$eval('#' + lineId + ' a.kelt-x', (as) => as.map((a) => a.textContent)));
  const inLine = await page.$('#' + lineId + ' a.kelt-x[href$="#' + name + '"]');
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }).catch(() => {}), inLine.click()]);
  await page.waitForFunction((n) => location.hash === '#' + n, {}, name);
  say('from_line', where(page));
  say('target_heading', await page.$eval(':target', (h) => h.tagName + ' ' + h.firstChild.textContent.trim()));

  await open();
  const box = await page.$('svg text[data-line="' + boxLine + '"] a.kelt-x');
  say('box_link', box ? await box.evaluate((a) => a.textContent) : 'none');
  const boxLink = await page.evaluateHandle((l, n) => [...document.querySelectorAll('svg text[data-line="' + l + '"] a.kelt-x')]
    .find((a) => a.textContent === n), boxLine, boxName);
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }).catch(() => {}), boxLink.click()]);
  await page.waitForFunction((n) => location.hash === '#' + n, {}, boxName);
  say('from_box', where(page));

  await open();
  const several = await page.$('a.kelt-x[data-name="' + listed + '"]');
  await several.click();
  await page.waitForSelector('.kelt-defs');
  say('list', await page.$$eval('.kelt-defs a', (as) => as.map((a) => a.textContent)));
  say('list_focus', await page.evaluate(() => document.activeElement.textContent));
  const second = (await page.$$('.kelt-defs a'))[1];
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), second.click()]);
  say('from_list', where(page));
  say('problems', problems.length);
});
