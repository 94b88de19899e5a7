// SPDX-License-Identifier: MIT
// Whole online matches between two Chromium pages of the browser build, served
// with the room service by serve.py in a network of the test's own
// (in-netns.sh): the ships fly themselves (the test aid), both pages must end on
// the same result, over the direct channel and over the relay; a rematch once
// both press Play again; a third page told the room is full; a page closed
// mid-match heard of within 6 s; rollbacks over a link with added delay; a
// desync ending the match on both pages with the state in the console; a
// room on a static host that has no room service; a hostile other page whose
// forged pongs and last line the page must not believe.
'use strict';

const path = require('node:path');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const { test, before, after } = require('node:test');
const { chromium } = require('playwright-core');
const { serve, testAids } = require('./harness.js');

const CHROMIUM = process.env.DUELSTAR_CHROMIUM || '/usr/bin/chromium';
const SITE = process.env.DUELSTAR_WEB_BUILD || path.join(__dirname, '..', '..', 'build-web', 'site');
const SERVE = path.join(__dirname, '..', 'serve.py');
const PORT = 8000; // free: the network is the test's own
const LINK_TIMEOUT = 30000; // ms for both games to load and link, the relay's wait included
const MATCH_TIMEOUT = 180000; // ms: a scripted match takes well under a minute
const LEFT_TIMEOUT = 6000; // ms for a page to say that the other one went
const LAG = 40; // ms each page holds back what arrives
const RESULT = /^(Red|Blue) wins (\d)-(\d) \( \d+ fps \)$/;

let server;
let browser;
const BROWSER_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // Host candidates named by their address: no mDNS answers in this network.
  '--disable-features=WebRtcHideLocalIpsWithMdns',
  // Both pages play at the display's pace though neither is in front.
  '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
  '--disable-backgrounding-occluded-windows'];

before(async () => {
  server = spawn('python3', [SERVE, SITE, String(PORT)], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    server.stdout.once('data', resolve);
    server.once('exit', (status) => reject(new Error(`serve.py ended with ${status}`)));
  });
  browser = await chromium.launch({
    executablePath: CHROMIUM, headless: true, args: BROWSER_ARGS,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// Every WebRTC connection the page makes may use only TURN servers, and it
// is given none: no direct channel can open, as behind a strict firewall.
function blockDirect() {
  const Original = window.RTCPeerConnection;
  window.RTCPeerConnection = function (config) {
    return new Original({ ...config, iceServers: [], iceTransportPolicy: 'relay' });
  };
  window.RTCPeerConnection.prototype = Original.prototype;
}

// A page at ?room=code, with the test aids unless null, its console kept; relayed,
// without a direct channel; init run before the page's own scripts.
async function openPage(code, aids = {}, relayed = false, init = null) {
  const context = await browser.newContext();
  if (aids) await context.addInitScript(testAids(aids));
  if (relayed) await context.addInitScript(blockDirect);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (message) => consoleLines.push(message.text()));
  const troubles = [];
  page.on('pageerror', (error) => troubles.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => troubles.push(`${request.url()}: ${request.failure().errorText}`));
  const opened = { page, consoleLines, troubles, code, close: () => { openPages.delete(opened); return context.close(); } };
  openPages.add(opened);
  await page.goto(`http://127.0.0.1:${PORT}/?room=${code}`);
  return opened;
}
const openPages = new Set();

// What every open page shows of its link, and its console's last lines: printed
// when a page does not link in time, to tell a slow start from a lost message.
async function tellOpenPages() {
  for (const { page, consoleLines, troubles, code } of openPages) {
    const shown = await page.evaluate(() => ({
      net: window.duelstarNet || null,
      game: window.duelstar ? { ended: window.duelstar.ended, lines: window.duelstar.lines } : null,
      ready: document.readyState,
    })).catch((error) => error.message);
    console.log(`# page of room ${code}: ${JSON.stringify(shown)}`);
    for (const line of [...consoleLines.slice(-20), ...troubles]) console.log(`#   ${line}`);
  }
}

// Waits until the page's link is in state; on a timeout, tells every open page.
async function inState(page, state) {
  await page.waitForFunction((wanted) => window.duelstarNet && window.duelstarNet.state === wanted,
    state, { timeout: LINK_TIMEOUT }).catch(async (error) => {
    console.log(`# not ${state} after ${(performance.now() / 1000).toFixed(2)} s`);
    await tellOpenPages();
    throw error;
  });
}

async function linked(page) {
  await inState(page, 'linked');
  return page.evaluate(() => ({ side: window.duelstarNet.side, path: window.duelstarNet.path }));
}

// The result of the match numbered round (from 1) as both pages show it, the
// frame rate cut off: it is each page's own.
async function results(pages, round) {
  const lines = [];
  for (const { page } of pages) {
    await page.waitForFunction((n) => window.duelstarNet.results.length >= n, round,
      { timeout: MATCH_TIMEOUT });
    const line = await page.evaluate((n) => window.duelstarNet.results[n - 1], round);
    const got = RESULT.exec(line);
    assert.ok(got, `result line: ${line}`);
    assert.ok(Math.max(Number(got[2]), Number(got[3])) === 3, `a whole match: ${line}`);
    assert.strictEqual(await page.locator('#again').innerText(), 'Play again');
    lines.push(`${got[1]} ${got[2]}-${got[3]}`);
  }
  assert.strictEqual(lines[0], lines[1], 'both pages show the same result');
  return lines[0];
}

async function figures(page) {
  return page.evaluate(() => ({ ...window.duelstarNet }));
}

// A whole scripted match between two pages of room code; each flies from its own seed.
async function playMatch(code, aids = {}, relayed = false) {
  const red = await openPage(code, { script: 1, ...aids }, relayed);
  await inState(red.page, 'waiting');
  const blue = await openPage(code, { script: 2, ...aids }, relayed);
  const sides = [await linked(red.page), await linked(blue.page)];
  const result = await results([red, blue], 1);
  return { red, blue, sides, result };
}

function report(name, net) {
  console.log(`# ${name}: linked ${net.linkedAt.toFixed(0)} ms and first frame ` +
    `${net.firstFrameAt.toFixed(0)} ms after opening the link, ` +
    `ping ${net.ping === null ? '-' : net.ping.toFixed(1)} ms, ${net.frames} frames, ` +
    `${net.rollbacks} rollbacks (${net.framesRolledBack} frames, deepest ${net.deepest}), ` +
    `${net.stalls} stalls`);
}

test('a whole match over the direct channel ends alike on both pages; a rematch once both press Play again', async () => {
  const { red, blue, sides, result } = await playMatch('DIRECT');
  assert.deepStrictEqual(sides, [{ side: 'red', path: 'direct' }, { side: 'blue', path: 'direct' }]);
  assert.match(await red.page.locator('#online').innerText(), /^Room DIRECT · you fly RED · direct · \d+ ms$/);
  report('direct, red', await figures(red.page));
  report('direct, blue (opened the link)', await figures(blue.page));
  console.log(`# direct: ${result}`);

  // Each page names its own ship and keys only.
  for (const [page, mine, theirs] of [[red.page, 'RED', 'BLUE'], [blue.page, 'BLUE', 'RED']]) {
    const keys = await page.locator('#keys-hint').innerText();
    assert.match(keys, new RegExp(`^You fly ${mine}: t g f h or the cursor keys, fire s or RETURN`));
    assert.ok(!keys.includes(theirs), keys);
  }

  // One press waits for the other player's, who is told of it.
  assert.ok(await blue.page.locator('#rematch').isHidden(), 'nobody asked yet');
  await red.page.click('#again');
  assert.strictEqual(await red.page.locator('#again').innerText(), 'Waiting for the other player…');
  assert.strictEqual(await red.page.evaluate(() => window.duelstarNet.round), 0);
  assert.ok(await blue.page.locator('#end').isVisible(), 'the other page still shows the result');
  await blue.page.waitForFunction(() => !document.getElementById('rematch').hidden, null,
    { timeout: LEFT_TIMEOUT });
  assert.strictEqual(await blue.page.locator('#rematch').innerText(), 'The other player wants a rematch');
  assert.strictEqual(await blue.page.locator('#again').innerText(), 'Play again');
  assert.ok(await red.page.locator('#rematch').isHidden(), 'the one who asked is not told');
  await blue.page.click('#again');
  for (const { page } of [red, blue]) {
    await page.waitForFunction(() => window.duelstarNet.round === 1 && !window.duelstar.ended);
  }
  console.log(`# rematch: ${await results([red, blue], 2)}`);
  // The ask was for the match now played: the next end shows no old one.
  assert.ok(await blue.page.locator('#rematch').isHidden(), 'an old ask is not shown again');

  // Gone while the other waits at the end: said there, and a new room offered.
  await blue.close();
  await red.page.waitForFunction(() => window.duelstar.lines.includes('The other player left'),
    null, { timeout: LEFT_TIMEOUT });
  assert.strictEqual(await red.page.locator('#again').innerText(), 'New room');
  assert.ok(await red.page.locator('#ways').isVisible(), 'the local games offered too');
  await red.close();
});

test('a whole match through the relay ends alike on both pages', async () => {
  const { red, blue, sides, result } = await playMatch('RELAYED', {}, true);
  assert.deepStrictEqual(sides, [{ side: 'red', path: 'relayed' }, { side: 'blue', path: 'relayed' }]);
  report('relayed', await figures(red.page));
  console.log(`# relayed: ${result}`);
  await red.close();
  await blue.close();
});

test('over a link with added delay the pages roll back, and still agree', async () => {
  const { red, blue } = await playMatch('LAGGED', { lag: LAG });
  // The page whose game runs behind may always hold the other's inputs in
  // time, so the rollbacks are counted over the two.
  let rollbacks = 0;
  for (const [name, side] of [['red', red], ['blue', blue]]) {
    const net = await figures(side.page);
    report(`lag ${LAG} ms each way, ${name}`, net);
    rollbacks += net.rollbacks;
    assert.ok(net.ping >= 2 * LAG, `ping ${net.ping} ms with ${LAG} ms held back each way`);
  }
  assert.ok(rollbacks > 0, `rollbacks on the two pages: ${rollbacks}`);
  await red.close();
  await blue.close();
});

// The same round trip on both pages with added delay on one side only.
const ONE_SIDED_LAG = 100; // ms the RED page holds back what arrives
const PING_AGREE = 25; // ms the two figures, read together, may differ by
const PING_LOOKS = 5; // readings, a second of play apart
const FRAMES_BETWEEN = 60; // frames: a second of play

test('with delay added on one side only, both pages show the same ping', async () => {
  const red = await openPage('ONESIDED', { script: 1, lag: ONE_SIDED_LAG });
  await inState(red.page, 'waiting');
  const blue = await openPage('ONESIDED', { script: 2 });
  await linked(red.page);
  await linked(blue.page);
  const seen = [];
  for (let i = 1; i <= PING_LOOKS; i += 1) {
    await red.page.waitForFunction((n) => window.duelstarNet.frames >= n, i * FRAMES_BETWEEN,
      { timeout: MATCH_TIMEOUT });
    const pings = await Promise.all([red, blue].map(({ page }) =>
      page.evaluate(() => [window.duelstarNet.ping, window.duelstarOnline.ping()])));
    seen.push(pings.map(([line]) => Math.round(line)));
    for (const [line, game] of pings) {
      assert.strictEqual(game, line, 'the game shows the page\'s figure');
      assert.ok(line >= ONE_SIDED_LAG, `ping ${line} ms with ${ONE_SIDED_LAG} ms held back on one side`);
    }
    assert.ok(Math.abs(pings[0][0] - pings[1][0]) <= PING_AGREE,
      `RED ${pings[0][0]} ms, BLUE ${pings[1][0]} ms`);
  }
  console.log(`# ${ONE_SIDED_LAG} ms held back by RED only, pings (RED, BLUE): ${JSON.stringify(seen)}`);
  await red.close();
  await blue.close();
});

test('the published page ignores test aids in its address', async () => {
  const HELD_BY_ADDRESS = 300; // ms: the ping would show it if it were taken
  const query = `&script=1&lag=${HELD_BY_ADDRESS}`;
  const red = await openPage(`AIDS${query}`, null);
  await inState(red.page, 'waiting');
  const blue = await openPage(`AIDS${query}`, null);
  for (const { page } of [red, blue]) {
    await linked(page);
    await page.waitForFunction(() => window.duelstarNet.ping !== null && window.duelstarNet.frames > 0,
      null, { timeout: LINK_TIMEOUT });
    const { ping, script } = await page.evaluate(() => ({
      ping: window.duelstarNet.ping, script: window.Module.ENV.DUELSTAR_NET_SCRIPT,
    }));
    assert.strictEqual(script, undefined, 'no pilot from the address');
    assert.ok(ping < HELD_BY_ADDRESS, `ping ${ping} ms: nothing held back by the address`);
  }
  await red.close();
  await blue.close();
});

test('a third page hears the room is full; a page closed mid-match is heard of within 6 s', async () => {
  const red = await openPage('LEAVER', { script: 1 });
  await inState(red.page, 'waiting');
  const blue = await openPage('LEAVER', { script: 2 });
  await linked(red.page);
  const third = await openPage('LEAVER');
  await third.page.waitForFunction(() => window.duelstar.ended, null, { timeout: LINK_TIMEOUT });
  assert.deepStrictEqual(await third.page.evaluate(() => window.duelstar.lines),
    ['Room LEAVER is full: it already has its two players.']);
  assert.strictEqual(await third.page.locator('#again').innerText(), 'New room');

  await red.page.waitForFunction(() => window.duelstarNet.frames > 0, null, { timeout: LINK_TIMEOUT });
  await blue.close();
  await red.page.waitForFunction(() => window.duelstar.ended, null, { timeout: LEFT_TIMEOUT });
  const lines = await red.page.evaluate(() => window.duelstar.lines);
  assert.deepStrictEqual(lines, ['ERROR: Net: The other player left']);
  assert.strictEqual(await red.page.locator('#again').innerText(), 'New room');
  // A new room is a fresh code of the same kind.
  await red.page.click('#again');
  await red.page.waitForFunction(() => window.duelstarNet && window.duelstarNet.room !== 'LEAVER' &&
    window.duelstarNet.state === 'waiting');
  assert.match(await red.page.evaluate(() => window.duelstarNet.room), /^[A-Z0-9]{12}$/);
  await third.close();
  await red.close();
});

test('Play online makes a room and shows its link, with a copy button; the link opened elsewhere joins it', async () => {
  const context = await browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']);
  const maker = await context.newPage();
  await maker.goto(`http://127.0.0.1:${PORT}/`);
  await maker.click('#online-play');
  await inState(maker, 'waiting');
  assert.ok(await maker.locator('#room-link').isVisible());
  const link = await maker.locator('#room-link').inputValue();
  assert.strictEqual(link, maker.url());
  assert.match(link, /\?room=[A-Z0-9]{12}$/);
  await maker.click('#copy-link');
  assert.strictEqual(await maker.evaluate(() => navigator.clipboard.readText()), link);

  const other = await browser.newContext();
  const joiner = await other.newPage();
  await joiner.goto(link);
  assert.deepStrictEqual([await linked(maker), await linked(joiner)],
    [{ side: 'red', path: 'direct' }, { side: 'blue', path: 'direct' }]);
  assert.ok(await maker.locator('#waiting').isHidden(), 'the link goes once the match starts');
  assert.ok(await joiner.locator('#online-play').isHidden(), 'no second room from a room');
  assert.match(await maker.locator('#keys-hint').innerText(), /^You fly RED: /);
  assert.match(await joiner.locator('#keys-hint').innerText(), /^You fly BLUE: /);
  await context.close();
  await other.close();
});

// Flips a bit of every checksum this page's game sends: the other game must
// find that the two disagree. A packet's checksum, when it has one, is its
// last 8 bytes, after a flag byte at 17 plus the number of inputs it carries.
function corruptChecksums() {
  const online = window.duelstarOnline;
  const send = online.send;
  online.send = (bytes) => {
    const flag = 17 + bytes[11];
    if (bytes[flag] === 1) bytes[bytes.length - 1] ^= 1;
    send(bytes);
  };
}

test('a desync ends the match on both pages with a clear line, the state in the console', async () => {
  const red = await openPage('DESYNC', { script: 1 });
  await inState(red.page, 'waiting');
  const blue = await openPage('DESYNC', { script: 2 });
  await blue.page.evaluate(corruptChecksums);
  await red.page.waitForFunction(() => window.duelstar.ended, null, { timeout: LINK_TIMEOUT });
  const lines = await red.page.evaluate(() => window.duelstar.lines);
  assert.strictEqual(lines.length, 1, `lines: ${JSON.stringify(lines)}`);
  assert.match(lines[0], /^ERROR: Net: The two games disagree at frame \d+ \(checksum [0-9a-f]{16} here, [0-9a-f]{16} there\); this game's state is in the browser's console$/);
  assert.ok(red.consoleLines.some((line) => /^step \d+ winner \d+ checksum [0-9a-f]{16}/.test(line)),
    'the state is in the console');
  assert.ok(red.consoleLines.some((line) => /^blue shot 0 direction/.test(line)), 'down to the shots');
  // The other page's own frames must see it: on a loaded machine that is no
  // leaver's 6 s, and a line lost on the way would show as a leaver below.
  await blue.page.waitForFunction(() => window.duelstar.ended, null, { timeout: LINK_TIMEOUT });
  const told = await blue.page.evaluate(() => window.duelstar.lines);
  assert.strictEqual(told[0], `The other game stopped: ${lines[0]}`);
  assert.strictEqual(await red.page.evaluate(() => window.duelstar.exitStatus), 1);
  await red.close();
  await blue.close();
});

// Where online play cannot go on, the page offers a new room and both local
// games; each way back leaves the room for a match on this page.
const WAYS_BACK = {
  two: { button: '#local-two', args: [], players: 'Two players\u2026' },
  computer: { button: '#local-computer', args: ['--cpu', 'blue', '--level', 'normal'],
    players: 'vs computer, normal\u2026' },
};

// Two scripted pages linked in room code.
async function linkedPair(code) {
  const red = await openPage(code, { script: 1 });
  await inState(red.page, 'waiting');
  const blue = await openPage(code, { script: 2 });
  await linked(red.page);
  return { red, blue };
}

const DEAD_ENDS = [
  { name: 'no room service on a static host', way: 'two', hasShip: false,
    lines: ['The room service cannot be reached.'],
    async reach() {
      const plain = await serve();
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${plain.url}?room=STATIC`);
      return { page, close: async () => { await context.close(); plain.close(); } };
    } },
  { name: 'a full room', way: 'computer', hasShip: false,
    lines: ['Room FULLWAY is full: it already has its two players.'],
    async reach() {
      const { red, blue } = await linkedPair('FULLWAY');
      const third = await openPage('FULLWAY');
      return { page: third.page, close: async () => { await third.close(); await red.close(); await blue.close(); } };
    } },
  { name: 'the other player gone', way: 'computer', hasShip: true,
    lines: ['ERROR: Net: The other player left'],
    async reach() {
      const { red, blue } = await linkedPair('GONEWAY');
      await red.page.waitForFunction(() => window.duelstarNet.frames > 0, null, { timeout: LINK_TIMEOUT });
      await blue.close();
      return red;
    } },
  { name: 'a desync', way: 'two', hasShip: true, lines: null,
    async reach() {
      const { red, blue } = await linkedPair('DESYNCED');
      await blue.page.evaluate(corruptChecksums);
      return { page: red.page, close: async () => { await red.close(); await blue.close(); } };
    } },
];

for (const c of DEAD_ENDS) {
  test(`after ${c.name}, the page offers a new room and a way back to a local game`, async () => {
    const reached = await c.reach();
    const { page } = reached;
    await page.waitForFunction(() => window.duelstar.ended, null, { timeout: LINK_TIMEOUT });
    if (c.lines) assert.deepStrictEqual(await page.evaluate(() => window.duelstar.lines), c.lines);
    assert.strictEqual(await page.locator('#again').innerText(), 'New room');
    for (const way of Object.values(WAYS_BACK)) {
      assert.ok(await page.locator(way.button).isVisible(), `${way.button} offered`);
    }
    // A visitor the room gave no ship is told of none.
    const keys = await page.locator('#keys-hint').innerText();
    assert.ok(c.hasShip ? /^You fly RED: / .test(keys) : keys === '', `line under the game: ${keys}`);
    const way = WAYS_BACK[c.way];
    const room = new URL(page.url()).searchParams.get('room');
    await page.click(way.button);
    await page.waitForFunction(() => !new URLSearchParams(location.search).has('room') &&
      window.duelstar && Array.isArray(window.duelstar.arguments), null, { timeout: LINK_TIMEOUT });
    assert.deepStrictEqual(await page.evaluate(() => window.duelstar.arguments), way.args);
    assert.strictEqual(await page.locator('#players').innerText(), way.players);
    assert.ok(await page.locator('#online').isHidden(), `no room line after leaving ${room}`);
    assert.strictEqual(await page.evaluate(() => window.duelstarNet), undefined);
    await reached.close();
  });
}

// The other seat of a room taken by a page of the test's own: no game and no
// direct channel, only the frames it chooses to send through the relay.
const KIND_DATA = 0; // netlink.js's frame kinds
const KIND_PING = 1;
const KIND_PONG = 2;
const TAG_PACKET = 0; // online.js's tags of a data frame
const TAG_GONE = 2;
const HELD = 300; // ms the hostile page holds each honest pong
const PINGS_AHEAD = 1000; // pings: a number not sent for minutes yet
const PINGS_WANTED = 12; // pings answered, 250 ms apart: the forged pongs then include a 3 s old one
const PING_SLACK = 1500; // ms a loaded machine may add to an honest round trip

async function openHostile(code) {
  const context = await browser.newContext();
  const page = await context.newPage();
  // Any file of the site makes a page of the room service's own origin,
  // which Chromium lets reach the service.
  await page.goto(`http://127.0.0.1:${PORT}/icons/duelstar-192.png`);
  await page.evaluate((room) => {
    const socket = new WebSocket(`ws://${location.host}/rooms?room=${room}`);
    socket.binaryType = 'arraybuffer';
    window.hostile = { socket, heard: 0, pings: [], answered: 0, onframe: null };
    socket.onmessage = (event) => {
      if (typeof event.data === 'string') return; // the offer is never answered
      window.hostile.heard += 1;
      if (window.hostile.onframe) window.hostile.onframe(new Uint8Array(event.data));
    };
  }, code);
  return { page, close: () => context.close() };
}

// The page's line under the game, each time it changes.
function keepOnlineLines() {
  window.onlineLines = [];
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('online');
    new MutationObserver(() => window.onlineLines.push(status.textContent))
      .observe(status, { childList: true, characterData: true, subtree: true });
  });
}

// A game page making room code, and the hostile page joining it.
async function meetHostile(code) {
  const victim = await openPage(code, { script: 1 }, false, keepOnlineLines);
  await inState(victim.page, 'waiting');
  const hostile = await openHostile(code);
  return { victim, hostile };
}

async function withinWindow(page, selector) {
  const box = await page.locator(selector).boundingBox();
  const { width, height } = page.viewportSize();
  assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= width &&
    box.y + box.height <= height, `${selector} at ${JSON.stringify(box)} in a ${width}x${height} window`);
}

test('pongs forged by the other page never set the ping: it is timed on the page\'s own clock', async () => {
  const { victim, hostile } = await meetHostile('PONGS');
  await hostile.page.evaluate(([kinds, held, ahead]) => {
    const { ping: PING, pong: PONG, data: DATA, packet: PACKET } = kinds;
    const h = window.hostile;
    const send = (kind, bytes) => h.socket.send(Uint8Array.of(kind, ...bytes));
    const float = (value) => {
      const bytes = new Uint8Array(8);
      new DataView(bytes.buffer).setFloat64(0, value);
      return bytes;
    };
    // A ping's number far ahead: a page held up may hear two pings at once, and
    // the next one's pong would then answer a ping already sent.
    const laterNumber = (body) => {
      const bytes = body.slice();
      const view = new DataView(bytes.buffer);
      if (bytes.length >= 4) view.setUint32(0, view.getUint32(0) + ahead);
      return bytes;
    };
    h.onframe = (frame) => {
      if (frame[0] !== PING) return;
      const body = frame.subarray(1);
      h.pings.push(body.slice());
      const forged = [
        float(NaN), float(Infinity), float(-Infinity), float(1e300), float(-1e300), float(-1),
        laterNumber(body), // a ping's not yet sent
        new Uint8Array(0), new Uint8Array(3000).fill(0xff),
      ];
      // The first ping's, again and again once its honest pong has gone (before
      // that, any answer to it is as good as the honest one).
      if (h.answered > 0) forged.push(h.pings[0]);
      for (const bytes of forged) send(PONG, bytes);
      // A junk input packet: the game hears something and waits on.
      send(DATA, [PACKET, 0, 0xff]);
      setTimeout(() => {
        send(PONG, body);
        h.answered += 1;
      }, held);
    };
  }, [{ ping: KIND_PING, pong: KIND_PONG, data: KIND_DATA, packet: TAG_PACKET }, HELD, PINGS_AHEAD]);
  await hostile.page.waitForFunction((n) => window.hostile.answered >= n, PINGS_WANTED,
    { timeout: LINK_TIMEOUT });
  // The last honest pong may still be on its way: the page's line is read once its ping is in.
  await victim.page.waitForFunction(() => window.duelstarNet.ping !== null, null, { timeout: LINK_TIMEOUT });
  const { lines, ping, gamePing } = await victim.page.evaluate(() => ({
    lines: window.onlineLines, ping: window.duelstarNet.ping, gamePing: window.duelstarOnline.ping(),
  }));
  const timed = lines.filter((line) => / ms$/.test(line));
  assert.ok(timed.length > 0, `lines: ${JSON.stringify(lines)}`);
  for (const line of timed) {
    const got = /^Room PONGS · you fly RED · .+ · (\d+) ms$/.exec(line);
    assert.ok(got, `line: ${line}`);
    const ms = Number(got[1]);
    assert.ok(ms >= HELD && ms < HELD + PING_SLACK, `${line}: ${HELD} ms held, every pong else forged`);
  }
  for (const value of [ping, gamePing]) {
    assert.ok(Number.isFinite(value) && value >= HELD && value < HELD + PING_SLACK, `ping ${value} ms`);
  }
  console.log(`# forged pongs: ${timed.length} pings shown, the last ${ping.toFixed(1)} ms with ${HELD} ms held`);
  await hostile.close();
  await victim.close();
});

const desyncLine = (frame, here, there) =>
  `ERROR: Net: The two games disagree at frame ${frame} (checksum ${here} here, ${there} there); ` +
  "this game's state is in the browser's console";
const REFUSED = 'The other game stopped on an error';
const STOP_LINES = [
  { name: 'a desync line forged to 3,216 characters',
    line: desyncLine(120, '0123456789abcdef', 'fedcba9876543210').padEnd(3216, '0'), shown: REFUSED },
  { name: 'markup over many rows',
    line: '<h1>ERROR: Net: The other player left</h1>\n'.repeat(60), shown: REFUSED },
  { name: 'a desync line with a frame past 32 bits and short checksums',
    line: desyncLine(99999999999, 'abc', 'def'), shown: REFUSED },
  { name: "the game's own line for a player who left",
    line: 'ERROR: Net: The other player left',
    shown: 'The other game stopped: ERROR: Net: The other player left' },
];

STOP_LINES.forEach(({ name, line, shown }, i) => {
  test(`the other page's last line, ${name}: only the game's own words, the end within the window`, async () => {
    const { victim, hostile } = await meetHostile(`STOP${i}`);
    await hostile.page.evaluate(([kind, tag, text]) => {
      const h = window.hostile;
      h.onframe = () => {
        h.onframe = null;
        h.socket.send(Uint8Array.of(kind, tag, 0, ...new TextEncoder().encode(text)));
        h.socket.close();
      };
    }, [KIND_DATA, TAG_GONE, line]);
    await victim.page.waitForFunction(() => window.duelstar.ended, null, { timeout: LINK_TIMEOUT });
    await withinWindow(victim.page, '#end');
    await withinWindow(victim.page, '#again');
    assert.deepStrictEqual(await victim.page.evaluate(() => window.duelstar.lines),
      [shown, 'ERROR: Net: The other player left']);
    assert.strictEqual(await victim.page.locator('#again').innerText(), 'New room');
    await hostile.close();
    await victim.close();
  });
});
