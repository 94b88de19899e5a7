// SPDX-License-Identifier: MIT
// What a first visit costs: every file the page is published with (its
// icons aside, which only an installed page shows), each as a host that
// gzips sends it, must come to at most LIMIT_KIB. A file the build adds to
// the site counts with no change here.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const BUILD = process.env.DUELSTAR_WEB_BUILD || path.join(__dirname, '..', '..', 'build-web', 'site');
const LIMIT_KIB = 450;
const KIB = 1024; // bytes
// What the page cannot start without: a site missing one is no site to weigh.
const NEEDED = ['index.html', 'duelstar.js', 'duelstar.wasm', 'duelstar.data', 'sw.js'];

test(`the published page, icons aside, is at most ${LIMIT_KIB} KiB gzipped`, () => {
  const files = fs.readdirSync(BUILD, { recursive: true })
    .filter((name) => fs.statSync(path.join(BUILD, name)).isFile())
    .filter((name) => !name.startsWith(`icons${path.sep}`)).sort();
  for (const name of NEEDED) assert.ok(files.includes(name), `${name} is published`);
  let total = 0;
  const sizes = files.map((name) => {
    const gzipped = zlib.gzipSync(fs.readFileSync(path.join(BUILD, name)), { level: 9 }).length;
    total += gzipped;
    return `${name} ${(gzipped / KIB).toFixed(1)} KiB`;
  });
  console.log(`${sizes.join(', ')}: ${(total / KIB).toFixed(1)} KiB in all`);
  assert.ok(total <= LIMIT_KIB * KIB,
    `${(total / KIB).toFixed(1)} KiB gzipped, over ${LIMIT_KIB} KiB: ${sizes.join(', ')}`);
});
