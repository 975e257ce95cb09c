// The Debian chromium, headless, with a profile of its own that closing it
// removes; for the scripts that drive a site through it.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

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
