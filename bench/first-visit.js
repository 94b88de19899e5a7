#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// A first visit's wait, in Debian's headless Chromium on 127.0.0.1: from the
// start of navigation to the loading picture shown and to the match's first
// frame shown, each visit in a fresh browser context (nothing cached, no
// service worker), from a host that gzips what the browser accepts so. Once
// over the loopback as it is, and once over a slow mobile link emulated by
// Chromium (1.6 Mbit/s down, 750 kbit/s up, 150 ms round trip). Needs the
// browser build in build-web/ (or DUELSTAR_WEB_BUILD):
//   (cd web/tests && npm ci) && node bench/first-visit.js [visits]
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('../web/tests/harness.js');

const VISITS = Number(process.argv[2]) || 5;
const KBIT = 1000 / 8; // bytes a second in a kbit/s
const LINKS = [
  { name: 'loopback', conditions: null },
  { name: 'slow mobile link', conditions: {
    offline: false, latency: 150 /* ms */, downloadThroughput: 1600 * KBIT, uploadThroughput: 750 * KBIT,
  } },
];
const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// The published files, gzipped once each as a host would on the fly.
async function gzippingServer() {
  const packed = new Map();
  const server = http.createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1);
    if (name === '' || name.endsWith('/')) name += 'index.html';
    const file = path.join(h.BUILD, name);
    if (name.includes('..') || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    if (!packed.has(name)) packed.set(name, zlib.gzipSync(fs.readFileSync(file), { level: 9 }));
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(name)] || 'application/octet-stream',
      'Content-Encoding': 'gzip',
    }).end(packed.get(name));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Installed before the page's scripts: keeps when the match's first frame
// (the second shown, after the loading picture) was shown.
function watchFrames() {
  window.firstMatchFrame = null;
  (function look() {
    const frames = window.Module && window.Module.duelstarFrames;
    if (frames && frames.shown >= 2) {
      window.firstMatchFrame = performance.now();
      return;
    }
    requestAnimationFrame(look);
  })();
}

async function visit(browser, url, conditions) {
  const context = await browser.newContext({ viewport: { width: 1024, height: 800 } });
  const page = await context.newPage();
  if (conditions) {
    const devtools = await context.newCDPSession(page);
    await devtools.send('Network.enable');
    await devtools.send('Network.emulateNetworkConditions', conditions);
  }
  await page.addInitScript(watchFrames);
  await page.goto(url);
  // performance.now() counts from the start of navigation.
  const times = await h.waitUntil(page, () => window.firstMatchFrame !== null &&
    { loading: Module.duelstarFrames.firstShown, match: window.firstMatchFrame }, undefined, 120000);
  await context.close();
  return times;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const server = await gzippingServer();
  const chromium = await h.launch();
  for (const link of LINKS) {
    const runs = [];
    for (let i = 0; i < VISITS; i += 1) runs.push(await visit(chromium.browser, server.url, link.conditions));
    const show = (what) => `median ${median(runs.map((r) => r[what])).toFixed(0)} ms ` +
      `(${runs.map((r) => r[what].toFixed(0)).join(', ')})`;
    console.log(`${link.name}: to the loading picture ${show('loading')}; ` +
      `to the match's first frame ${show('match')}`);
  }
  await chromium.close();
  server.close();
})();
