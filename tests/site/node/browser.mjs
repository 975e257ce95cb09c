// The Debian chromium, headless, with a profile of its own that closing it
// removes, and axe-core in its pages; for the scripts that drive a site
// through it.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

// A finding, one line "name value" for the test that runs the script.
export function say(key, value) {
  console.log(key + ' ' + (typeof value === 'string' ? value : JSON.stringify(value)));
}

// Runs body(browser) and closes the browser whatever body does.
export async function withBrowser(chromium, body) {
  const profile = mkdtempSync(join(tmpdir(), 'kelt-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args,
                                           ignoreDefaultArgs: ['--headless=new'], userDataDir: profile });
  try {
    await body(browser);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// The critical and serious findings of axe-core on the page as it stands,
// "rule:count" each, or "none"; the size of targets too, which axe-core
// leaves out unless asked.
export async function axe(page) {
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    // file:// allows no preloading of the style sheets
    const r = await window.axe.run(document, { resultTypes: ['violations'], preload: false,
                                               rules: { 'target-size': { enabled: true } } });
    return r.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious')
      .map((v) => v.id + ':' + v.nodes.length);
  });
  return found.sort().join(',') || 'none';
}
