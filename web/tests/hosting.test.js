// SPDX-License-Identifier: MIT
// The room service as a host runs it on the internet, in a network of the
// test's own (in-netns.sh): a whole match between two pages kept on TURN (a
// coturn of the test's own with the shipped configuration, the room service's
// credentials, DUELSTAR_ICE_POLICY=relay), the page naming the path TURN; and
// two room service processes behind nginx with the shipped configuration,
// rooms spread over both, each room's two members meeting in one of them,
// and, once one process goes, new rooms meeting in the other.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const { test, before, after } = require('node:test');
const { chromium } = require('playwright-core');
const { testAids } = require('./harness.js');

const CHROMIUM = process.env.DUELSTAR_CHROMIUM || '/usr/bin/chromium';
const SITE = process.env.DUELSTAR_WEB_BUILD || path.join(__dirname, '..', '..', 'build-web', 'site');
const WEB = path.join(__dirname, '..');
const HOSTING = path.join(__dirname, '..', '..', 'dist', 'hosting');
// Ports are free: the network is the test's own. The processes' ports are
// the shipped upstream's.
const TURN_HOST = '10.77.0.1';
const SERVE_PORT = 8000;
const PROXY_PORT = 8100;
const ROOM_PORTS = [8001, 8002];
const SECRET = 'the-tests-own-secret';
const START_TIMEOUT = 10000; // ms for a server to say it listens
const MEET_TIMEOUT = 3000; // ms for two members of one room to hear of each other
const LINK_TIMEOUT = 30000; // ms for both games to load and link
const MATCH_TIMEOUT = 180000; // ms: a scripted match takes well under a minute
const RESULT = /^(Red|Blue) wins (\d)-(\d) \( \d+ fps \)$/;
// Room codes that the shipped upstream's consistent hash spreads over both processes.
// Few: every member comes from 127.0.0.1, whose seats a process limits.
const CODES = ['SPREAD1', 'SPREAD2', 'SPREAD3', 'SPREAD4'];

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'duelstar-hosting-'));
const servers = [];
let browser;

// Starts command, resolved once a line of its output matches ready.
function start(command, args, ready, env = {}) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  servers.push(child);
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${command} did not start:\n${output}`)), START_TIMEOUT);
    const listen = (chunk) => {
      output += chunk;
      if (ready.test(output)) {
        clearTimeout(timer);
        resolve(child);
      }
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.once('exit', (status) => reject(new Error(`${command} ended with ${status}:\n${output}`)));
  });
}

function stop(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) resolve();
    child.once('exit', resolve);
    child.kill();
  });
}

before(async () => {
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-features=WebRtcHideLocalIpsWithMdns',
      // Both pages play at the display's pace though neither is in front.
      '--disable-renderer-backgrounding', '--disable-background-timer-throttling',
      '--disable-backgrounding-occluded-windows'],
  });
});

after(async () => {
  if (browser) await browser.close();
  await Promise.all(servers.map(stop));
  fs.rmSync(folder, { recursive: true, force: true });
});

async function openPage(url, aids = {}) {
  const context = await browser.newContext();
  await context.addInitScript(testAids(aids));
  const page = await context.newPage();
  await page.goto(url);
  return { page, close: () => context.close() };
}

async function linked(page) {
  await page.waitForFunction(() => window.duelstarNet && window.duelstarNet.state === 'linked',
    null, { timeout: LINK_TIMEOUT });
  return page.evaluate(() => ({ side: window.duelstarNet.side, path: window.duelstarNet.path }));
}

async function result(page) {
  await page.waitForFunction(() => window.duelstarNet.results.length >= 1, null, { timeout: MATCH_TIMEOUT });
  const line = await page.evaluate(() => window.duelstarNet.results[0]);
  const got = RESULT.exec(line);
  assert.ok(got && Math.max(Number(got[2]), Number(got[3])) === 3, `a whole match: ${line}`);
  return `${got[1]} ${got[2]}-${got[3]}`;
}

test('with the ICE policy relay, a whole match goes through TURN and the page says so', { timeout: MATCH_TIMEOUT + LINK_TIMEOUT }, async () => {
  await start('turnserver', ['-c', path.join(HOSTING, 'turnserver.conf'),
    '--listening-ip', TURN_HOST, '--relay-ip', TURN_HOST, '--static-auth-secret', SECRET,
    // The players' relay addresses are in the test's network, which the shipped file denies.
    '--allowed-peer-ip', '10.77.0.0-10.77.0.255',
    '--db', path.join(folder, 'turndb'), '--pidfile', path.join(folder, 'turnserver.pid'),
    '--log-file', 'stdout'], /Total General servers/);
  await start('python3', [path.join(WEB, 'serve.py'), SITE, String(SERVE_PORT)], /open http/, {
    DUELSTAR_TURN_URLS: `turn:${TURN_HOST}:3478`,
    DUELSTAR_TURN_SECRET: SECRET,
    DUELSTAR_ICE_POLICY: 'relay',
  });
  const url = `http://127.0.0.1:${SERVE_PORT}/?room=TURNED`;
  const red = await openPage(url, { script: 1 });
  await red.page.waitForFunction(() => window.duelstarNet && window.duelstarNet.state === 'waiting');
  const blue = await openPage(url, { script: 2 });
  assert.deepStrictEqual([await linked(red.page), await linked(blue.page)],
    [{ side: 'red', path: 'TURN' }, { side: 'blue', path: 'TURN' }]);
  const results = [await result(red.page), await result(blue.page)];
  assert.strictEqual(results[0], results[1], 'both pages show the same result');
  assert.match(await red.page.locator('#online').innerText(), /^Room TURNED · you fly RED · TURN · \d+ ms$/);
  const net = await red.page.evaluate(() => window.duelstarNet);
  console.log(`# TURN: ${results[0]}, ping ${net.ping.toFixed(1)} ms, ${net.rollbacks} rollbacks`);
  await red.close();
  await blue.close();
});

// Each process's figures, read on its own port as Prometheus would.
async function figures(port) {
  const text = await (await fetch(`http://127.0.0.1:${port}/rooms/metrics`)).text();
  const value = (name) => Number(new RegExp(`^${name} (\\S+)$`, 'm').exec(text)[1]);
  return { rooms: value('duelstar_rooms_open'), members: value('duelstar_room_members') };
}

// Two members for each code, joined through the proxy from the page: the
// service's answers each one heard, its sockets kept open in window.members.
async function pairUp(page, codes) {
  return page.evaluate(async ([wanted, timeout]) => {
    window.members = window.members || [];
    const join = (code) => new Promise((resolve) => {
      const socket = new WebSocket(`ws://${location.host}/rooms?room=${code}`);
      const heard = [];
      window.members.push(socket);
      socket.onmessage = (event) => {
        heard.push(JSON.parse(event.data).type);
        if (heard.includes('joined') && !socket.joined) {
          socket.joined = true;
          resolve(socket);
        }
      };
      socket.onclose = () => resolve(socket);
      socket.heard = heard;
    });
    // Members of a room split between two processes never hear of each other.
    const heardPeer = (socket) => new Promise((resolve) => {
      const until = performance.now() + timeout;
      const check = () => {
        const done = socket.heard.includes('peer') || socket.readyState > 1 || performance.now() > until;
        if (done) resolve();
        else setTimeout(check, 20);
      };
      check();
    });
    const outcome = {};
    for (const code of wanted) {
      const red = await join(code);
      const blue = await join(code);
      await Promise.all([heardPeer(red), heardPeer(blue)]);
      outcome[code] = [red.heard.join(' '), blue.heard.join(' ')];
    }
    return outcome;
  }, [codes, MEET_TIMEOUT]);
}

const MET = ['joined peer', 'joined peer'];

async function until(condition) {
  const deadline = Date.now() + START_TIMEOUT;
  while (!(await condition())) {
    assert.ok(Date.now() < deadline, 'in time');
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('behind nginx, two processes share the rooms and each room meets in one', { timeout: 4 * LINK_TIMEOUT }, async () => {
  const rooms = [];
  for (const port of ROOM_PORTS) {
    rooms.push(await start('python3', [path.join(WEB, 'serve.py'), '--rooms', `127.0.0.1:${port}`],
      /listens on/));
  }
  const config = path.join(folder, 'nginx.conf');
  fs.writeFileSync(config, `
    daemon off;
    user root;
    pid ${folder}/nginx.pid;
    error_log stderr;
    events { worker_connections 256; }
    http {
      include /etc/nginx/mime.types;
      access_log off;
      client_body_temp_path ${folder}/body;
      proxy_temp_path ${folder}/proxy;
      include ${path.join(HOSTING, 'nginx-rooms-upstream.conf')};
      server {
        listen 127.0.0.1:${PROXY_PORT};
        root ${SITE};
        include ${path.join(HOSTING, 'nginx-rooms-locations.conf')};
      }
    }`);
  const proxy = spawn('nginx', ['-c', config, '-p', folder, '-e', 'stderr'], { stdio: 'inherit' });
  servers.push(proxy);
  const site = `http://127.0.0.1:${PROXY_PORT}/`;
  await until(async () => proxy.exitCode === null && (await fetch(site).catch(() => ({}))).status === 200);
  const pager = await openPage(site);
  await pager.page.waitForFunction(() => document.readyState === 'complete');

  // Every room meets, and the rooms spread over both processes.
  const spread = await pairUp(pager.page, CODES);
  for (const code of CODES) assert.deepStrictEqual(spread[code], MET, code);
  const counts = await Promise.all(ROOM_PORTS.map(figures));
  assert.deepStrictEqual(counts.map((c) => c.members), counts.map((c) => 2 * c.rooms));
  assert.strictEqual(counts[0].rooms + counts[1].rooms, CODES.length);
  assert.ok(counts.every((c) => c.rooms > 0), `rooms on each process: ${JSON.stringify(counts)}`);
  assert.strictEqual((await fetch(`${site}rooms/metrics`)).status, 404, 'no figures through the site');

  // Two game pages of one room link through whichever process holds it.
  const red = await openPage(`${site}?room=PROXIED`, { script: 1 });
  await red.page.waitForFunction(() => window.duelstarNet && window.duelstarNet.state === 'waiting');
  const blue = await openPage(`${site}?room=PROXIED`, { script: 2 });
  assert.deepStrictEqual([await linked(red.page), await linked(blue.page)],
    [{ side: 'red', path: 'direct' }, { side: 'blue', path: 'direct' }]);
  await blue.page.waitForFunction(() => window.duelstarNet.frames > 0, null, { timeout: LINK_TIMEOUT });
  const withGame = await Promise.all(ROOM_PORTS.map(figures));
  assert.deepStrictEqual(withGame.map((c, i) => c.members - counts[i].members).sort(), [0, 2]);
  await red.close();
  await blue.close();

  // One process goes: its rooms end, the other's play on, and new rooms
  // whose codes it held meet in the one left.
  const gone = counts[1].rooms > counts[0].rooms ? 1 : 0;
  await stop(rooms[gone]);
  await pager.page.waitForFunction((count) => window.members.filter((s) => s.readyState === 3).length === count,
    2 * counts[gone].rooms);
  const again = await pairUp(pager.page, CODES.map((code) => `${code}B`));
  for (const code of CODES) assert.deepStrictEqual(again[`${code}B`], MET, code);
  assert.strictEqual((await figures(ROOM_PORTS[1 - gone])).rooms, counts[1 - gone].rooms + CODES.length);
  await pager.close();
});
