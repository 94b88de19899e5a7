// SPDX-License-Identifier: MIT
// The desktop game and a Chromium page of the browser build in one room of the
// room service (serve.py), in a network of the test's own (in-netns.sh): the
// ships fly themselves (the desktop's DUELSTAR_NET_SCRIPT, the page's test
// aid); one whole match with the same result on both, each side making
// the room once; the relay when the page can open no direct channel; a page
// of another release refused on both sides; the page told when the desktop's
// game has ended, and offered a new room.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const { test, before, after } = require('node:test');
const { chromium } = require('playwright-core');
const { testAids } = require('./harness.js');

const CHROMIUM = process.env.DUELSTAR_CHROMIUM || '/usr/bin/chromium';
const SITE = process.env.DUELSTAR_WEB_BUILD || path.join(__dirname, '..', '..', 'build-web', 'site');
const GAME = process.env.DUELSTAR_GAME;
const SOURCE = path.join(__dirname, '..', '..');
const SERVE = path.join(__dirname, '..', 'serve.py');
const PORT = 8000; // free: the network is the test's own
const LINK_TIMEOUT = 30000; // ms for both games to load and link, the relay's wait included
const MATCH_TIMEOUT = 180000; // ms: a scripted match takes well under a minute
const LEFT_TIMEOUT = 6000; // ms for a page to say that the other one went
const RESULT = /^(Red|Blue) wins (\d)-(\d) \( \d+ fps \)$/;
// ms for one test whole: a stuck step names its test rather than stalling the file.
const TEST_TIMEOUT = 240000;
// ms for the file's tests, inside ctest's 600 s with the closing steps after
// it: every wait is cut at this deadline too, so that even a file of stuck
// tests ends with their reasons.
const FILE_TIME = 520000;
const FILE_DEADLINE = Date.now() + FILE_TIME;
const LOOK_TIMEOUT = 10000; // ms for one look into a page or one step of Chromium's
const START_TIMEOUT = 30000; // ms for the room service and Chromium to start
const BROWSER_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
  '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
  '--disable-backgrounding-occluded-windows'];

let server;
let browser;

// Waits for promise at most limit ms, and never past the file's deadline
// (closing steps have their limit whole): a step that outlasts it fails,
// naming what it waited for.
async function bounded(promise, limit, what, deadline = FILE_DEADLINE) {
  const left = Math.max(0, Math.min(limit, deadline - Date.now()));
  const why = left < limit ? `waited ${left} ms for ${what}, when the file's time ran out`
    : `waited ${left} ms for ${what}`;
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(why)), left);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// One look into a page: a page whose game holds its thread fails the look.
function look(page, fn, what, arg) {
  return bounded(page.evaluate(fn, arg), LOOK_TIMEOUT, what);
}

// Waits until fn holds in the page, for limit ms at most.
function until(page, fn, limit, what) {
  return bounded(page.waitForFunction(fn, null, { timeout: limit }), limit, what);
}

before(async () => {
  assert.ok(GAME, 'DUELSTAR_GAME names the desktop game');
  server = spawn('/usr/bin/python3', [SERVE, SITE, String(PORT)], { stdio: ['ignore', 'pipe', 'inherit'] });
  await bounded(new Promise((resolve, reject) => {
    server.stdout.once('data', resolve);
    server.once('exit', (status) => reject(new Error(`serve.py ended with ${status}`)));
  }), START_TIMEOUT, 'the room service to start');
  browser = await bounded(chromium.launch({ executablePath: CHROMIUM, headless: true, args: BROWSER_ARGS,
    timeout: START_TIMEOUT }), START_TIMEOUT, 'Chromium to start');
});

after(async () => {
  if (server) server.kill();
  if (browser) await bounded(browser.close(), LOOK_TIMEOUT, 'Chromium to close', Infinity);
});

// The desktop game in a room, on SDL's dummy video, flown by the test pilot;
// env adds to its environment (e.g. the figures' file).
function desktop(link, seed, extra = [], env = {}) {
  const child = spawn(GAME, ['--room', link, ...extra], {
    cwd: SOURCE,
    env: { ...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy', DUELSTAR_NET_SCRIPT: String(seed),
      ...env },
  });
  const run = { child, out: '', err: '', startedAt: Date.now() };
  child.stdout.on('data', (data) => { run.out += data; });
  child.stderr.on('data', (data) => { run.err += data; });
  run.ended = new Promise((resolve) => child.on('exit', (status) => resolve(status)));
  return run;
}

async function finished(run, limit = MATCH_TIMEOUT) {
  const left = Math.max(0, Math.min(limit, FILE_DEADLINE - Date.now()));
  let timer;
  const status = await Promise.race([run.ended,
    new Promise((resolve) => { timer = setTimeout(() => resolve('timed out'), left); })]);
  clearTimeout(timer);
  if (status === 'timed out') run.child.kill('SIGKILL');
  return status;
}

// A desktop game its test left behind, on a failure, goes with the test.
function ending(t, run) {
  t.after(() => {
    if (run.child.exitCode === null && run.child.signalCode === null) run.child.kill('SIGKILL');
  });
  return run;
}

// Whether the desktop game's own connection to the room service is up: one of
// its sockets is an established TCP connection to the service's port.
function inTheRoom(run) {
  const fds = `/proc/${run.child.pid}/fd`;
  const inodes = new Set();
  for (const fd of fs.readdirSync(fds)) {
    const target = (() => { try { return fs.readlinkSync(`${fds}/${fd}`); } catch { return ''; } })();
    const socket = /^socket:\[(\d+)\]$/.exec(target);
    if (socket) inodes.add(socket[1]);
  }
  const port = `:${PORT.toString(16).toUpperCase().padStart(4, '0')}`;
  return fs.readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1).some((row) => {
    const fields = row.trim().split(/\s+/);
    return fields.length > 9 && fields[2].endsWith(port) && fields[3] === '01' && inodes.has(fields[9]);
  });
}

async function waitFor(predicate, limit, what) {
  const end = Math.min(Date.now() + limit, FILE_DEADLINE);
  while (Date.now() < end) {
    if (await bounded(Promise.resolve(predicate()), end - Date.now(), what)) return;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`waited ${limit} ms for ${what}`);
}

// Every WebRTC connection the page makes may use only TURN servers, and it
// is given none: no direct channel can open, as behind a strict firewall.
function blockDirect() {
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = function (config) {
    return new Original({ ...config, iceServers: [], iceTransportPolicy: 'relay' });
  };
  window.RTCPeerConnection.prototype = Original.prototype;
}

// The page's game says hello as a release of the next protocol would.
function nextRelease() {
  let online;
  Object.defineProperty(window, 'duelstarOnline', {
    configurable: true,
    get: () => online,
    set: (value) => {
      const hello = value.hello;
      value.hello = (protocol, delay) => hello(protocol + 1, delay);
      online = value;
    },
  });
}

// The page's context closes with its test, whatever happened in it.
async function openPage(t, query, aids, init = null) {
  const context = await bounded(browser.newContext(), LOOK_TIMEOUT, `a context for ?${query}`);
  t.after(() => bounded(context.close(), LOOK_TIMEOUT, `?${query} to close`, Infinity));
  await bounded(context.addInitScript(testAids(aids)), LOOK_TIMEOUT, `the aids before ?${query}`);
  if (init) await bounded(context.addInitScript(init), LOOK_TIMEOUT, `the script before ?${query}`);
  const page = await bounded(context.newPage(), LOOK_TIMEOUT, `a page for ?${query}`);
  await bounded(page.goto(`http://127.0.0.1:${PORT}/?${query}`, { timeout: LINK_TIMEOUT }),
    LINK_TIMEOUT, `?${query} to load`);
  return { page, close: () => bounded(context.close(), LOOK_TIMEOUT, `?${query} to close`) };
}

// The page's room link, once the room waits for its second player.
async function roomLink(page) {
  await until(page, () => window.duelstarNet && window.duelstarNet.state === 'waiting', LINK_TIMEOUT,
    'the page\'s room to wait');
  return bounded(page.locator('#room-link').inputValue({ timeout: LOOK_TIMEOUT }), LOOK_TIMEOUT,
    'the page\'s room link');
}

// The page's result line; a page whose game stopped on an error instead fails at once.
async function pageResult(page) {
  await until(page, () => window.duelstarNet.results.length >= 1 ||
    (window.duelstar.ended && window.duelstar.exitStatus === 1), MATCH_TIMEOUT, 'the page\'s result');
  const lines = await look(page, () => window.duelstar.lines, 'the page\'s lines');
  assert.strictEqual(await look(page, () => window.duelstarNet.results.length, 'the page\'s results'), 1,
    `the page stopped: ${JSON.stringify(lines)}`);
  return look(page, () => window.duelstarNet.results[0], 'the page\'s result line');
}

function sameResult(desktopLine, pageLine) {
  const mine = RESULT.exec(desktopLine.trim());
  const theirs = RESULT.exec(pageLine);
  assert.ok(mine, `desktop's result line: ${desktopLine}`);
  assert.ok(theirs, `page's result line: ${pageLine}`);
  assert.strictEqual(`${mine[1]} ${mine[2]}-${mine[3]}`, `${theirs[1]} ${theirs[2]}-${theirs[3]}`);
  return `${mine[1]} ${mine[2]}-${mine[3]}`;
}

// The page told the desktop's game has ended, with a new room offered.
async function toldOfTheEnd(page) {
  await until(page, () => window.duelstar.lines.includes('The other player left'), LEFT_TIMEOUT,
    'the page to say the other player left');
  assert.strictEqual(await bounded(page.locator('#again').innerText({ timeout: LOOK_TIMEOUT }),
    LOOK_TIMEOUT, 'the end\'s button'), 'New room');
}

test('the page makes the room, the desktop joins by the link the page shows: one match, one result', { timeout: TEST_TIMEOUT }, async (t) => {
  const red = await openPage(t, 'room=PAGEMADE', { script: 1 });
  const link = await roomLink(red.page);
  const game = ending(t, desktop(link, 2));
  await waitFor(() => look(red.page, () => window.duelstarNet.firstFrameAt !== null, 'the page\'s first frame'),
    LINK_TIMEOUT, 'the first frame');
  const firstFrame = Date.now() - game.startedAt;
  const net = await look(red.page, () => ({ ...window.duelstarNet }), 'the page\'s link');
  assert.strictEqual(net.side, 'red');
  assert.strictEqual(net.path, 'direct');
  assert.strictEqual(net.delay, 2);
  const pageLine = await pageResult(red.page);
  const status = await finished(game);
  assert.strictEqual(status, 0, `desktop: ${game.out} ${game.err}`);
  assert.strictEqual(game.err, '');
  console.log(`# page made the room: ${sameResult(game.out, pageLine)}; the page's first frame ` +
    `${firstFrame} ms after the desktop was given the link`);
  await toldOfTheEnd(red.page);
  await red.close();
});

// The page holds back what arrives, the desktop nothing: both show one ping.
const PAGE_LAG = 100; // ms
const PING_AGREE = 25; // ms the two last figures may differ by

test('the desktop makes the room, with its delay; the page joins and flies BLUE; both show one ping', { timeout: TEST_TIMEOUT }, async (t) => {
  const folder = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'duelstar-figures-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const stats = path.join(folder, 'desktop');
  const game = ending(t, desktop(`http://127.0.0.1:${PORT}/?room=DESKMADE`, 1, ['--delay', '3'],
    { DUELSTAR_NET_STATS: stats }));
  await waitFor(() => inTheRoom(game), LINK_TIMEOUT, 'the desktop in the room');
  const blue = await openPage(t, 'room=DESKMADE', { script: 2, lag: PAGE_LAG });
  await until(blue.page, () => window.duelstarNet && window.duelstarNet.state === 'linked', LINK_TIMEOUT,
    'the page linked');
  const net = await look(blue.page, () => ({ ...window.duelstarNet }), 'the page\'s link');
  assert.strictEqual(net.side, 'blue');
  assert.strictEqual(net.path, 'direct');
  const pageLine = await pageResult(blue.page);
  assert.strictEqual(await look(blue.page, () => window.duelstarNet.delay, 'the page\'s delay'), 3,
    'the maker\'s delay');
  const pagePing = await look(blue.page, () => window.duelstarNet.ping, 'the page\'s ping');
  const status = await finished(game);
  assert.strictEqual(status, 0, `desktop: ${game.out} ${game.err}`);
  const figures = Object.fromEntries(fs.readFileSync(stats, 'utf8').trim().split('\n')
    .map((line) => line.split(' ')).map(([name, value]) => [name, Number(value)]));
  for (const ping of [pagePing, figures.ping]) {
    assert.ok(ping >= PAGE_LAG, `ping ${ping} ms with ${PAGE_LAG} ms held back by the page`);
  }
  assert.ok(Math.abs(pagePing - figures.ping) <= PING_AGREE,
    `the page's ping ${pagePing} ms, the desktop's ${figures.ping} ms`);
  console.log(`# desktop made the room: ${sameResult(game.out, pageLine)}; ping ${Math.round(pagePing)} ms ` +
    `on the page, ${figures.ping} ms on the desktop, ${PAGE_LAG} ms held back by the page`);
  await toldOfTheEnd(blue.page);
  await blue.close();
});

test('with no direct channel for the page, the relay carries the match', { timeout: TEST_TIMEOUT }, async (t) => {
  const red = await openPage(t, 'room=RELAYED', { script: 1 }, blockDirect);
  const game = ending(t, desktop(await roomLink(red.page), 2));
  await until(red.page, () => window.duelstarNet.state === 'linked', LINK_TIMEOUT, 'the page linked');
  assert.strictEqual(await look(red.page, () => window.duelstarNet.path, 'the page\'s path'), 'relayed');
  const pageLine = await pageResult(red.page);
  assert.strictEqual(await finished(game), 0, `desktop: ${game.out} ${game.err}`);
  console.log(`# relayed: ${sameResult(game.out, pageLine)}`);
  await red.close();
});

test('a page of another release is refused on both sides, before any match', { timeout: TEST_TIMEOUT }, async (t) => {
  const red = await openPage(t, 'room=RELEASE', { script: 1 }, nextRelease);
  const game = ending(t, desktop(await roomLink(red.page), 2));
  assert.strictEqual(await finished(game, LINK_TIMEOUT), 1);
  assert.strictEqual(game.out, 'ERROR: Net: The other game speaks protocol 2 and this one 1: ' +
    'both players need the same release\n');
  await until(red.page, () => window.duelstar.ended, LINK_TIMEOUT, 'the page\'s game to end');
  const lines = await look(red.page, () => window.duelstar.lines, 'the page\'s lines');
  assert.match(lines[0], /^ERROR: Net: The other game speaks protocol 1 and this one /);
  assert.strictEqual(await look(red.page, () => window.duelstarNet.frames, 'the page\'s frames'), 0,
    'no match was played');
  await red.close();
});

test('the desktop game closed mid-match is heard of on the page within 6 s, and a new room offered', { timeout: TEST_TIMEOUT }, async (t) => {
  const red = await openPage(t, 'room=CLOSED', { script: 1 });
  const game = ending(t, desktop(await roomLink(red.page), 2));
  await until(red.page, () => window.duelstarNet.frames > 60, LINK_TIMEOUT, 'the match under way');
  game.child.kill('SIGTERM');
  assert.strictEqual(await finished(game, LEFT_TIMEOUT), 0, 'a quit request ends with status 0');
  await until(red.page, () => window.duelstar.ended, LEFT_TIMEOUT, 'the page\'s game to end');
  assert.deepStrictEqual(await look(red.page, () => window.duelstar.lines, 'the page\'s lines'),
    ['ERROR: Net: The other player left']);
  assert.strictEqual(await bounded(red.page.locator('#again').innerText({ timeout: LOOK_TIMEOUT }),
    LOOK_TIMEOUT, 'the end\'s button'), 'New room');
  await red.close();
});
