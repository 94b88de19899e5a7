// SPDX-License-Identifier: MIT
// One page of the browser build in Debian's headless Chromium, for a test
// that made the network around it (tests/net/nat_test.py): Chromium is
// started through CHROMIUM (a wrapper that puts it in a home of the test's
// own), the page opened at URL, and what it reaches printed as JSON lines:
// {"linked": {side, path}} once linked, then {"result": line} at its end,
// or {"failed": why} with the page's own lines.
//
//   CHROMIUM=WRAPPER node web/tests/natpage.js URL
'use strict';

const { chromium } = require('playwright-core');

const START_TIMEOUT = 30000; // ms for Chromium to start and the page to load
const LINK_TIMEOUT = 30000; // ms for the two games to link, the relay's wait included
const MATCH_TIMEOUT = 120000; // ms: a scripted match takes well under a minute
const BROWSER_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
  '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
  '--disable-backgrounding-occluded-windows'];

function say(what) {
  process.stdout.write(`${JSON.stringify(what)}\n`);
}

async function main() {
  const url = process.argv[2];
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM, headless: true,
    args: BROWSER_ARGS, timeout: START_TIMEOUT });
  try {
    const page = await browser.newPage();
    await page.goto(url, { timeout: START_TIMEOUT });
    try {
      await page.waitForFunction(() => window.duelstarNet && window.duelstarNet.state === 'linked',
        null, { timeout: LINK_TIMEOUT });
      say({ linked: await page.evaluate(() => ({ side: window.duelstarNet.side,
        path: window.duelstarNet.path })) });
      await page.waitForFunction(() => window.duelstarNet.results.length >= 1 ||
        (window.duelstar.ended && window.duelstar.exitStatus === 1), null, { timeout: MATCH_TIMEOUT });
      const results = await page.evaluate(() => window.duelstarNet.results);
      if (results.length < 1) throw new Error('the page stopped');
      say({ result: results[0] });
    } catch (error) {
      const lines = await page.evaluate(() => window.duelstar && window.duelstar.lines)
        .catch(() => null);
      say({ failed: `${error.message}`, lines });
    }
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  say({ failed: `${error.message}` });
  process.exitCode = 1;
});
