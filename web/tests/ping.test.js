// SPDX-License-Identifier: MIT
// The ping a page shows (netlink.js), without a browser or a network: a link
// carried by a stand-in room service on a clock of the test's own, its pings
// answered after round trips the test chooses. The figure is the median of
// the last 8 round trips, pinged every 250 ms, as the desktop's (the same
// table is in tests/RoundTripsTest.cpp), so one late answer leaves it be.
'use strict';

const fs = require('node:fs');
const vm = require('node:vm');
const path = require('node:path');
const assert = require('node:assert');
const { test } = require('node:test');

const PING_EVERY = 250; // ms
const KIND_PING = 1; // netlink.js's frame kinds
const KIND_PONG = 2;

// A page holding netlink.js with its clock, timers, WebSocket and WebRTC
// stood in for; the link joined as BLUE, linked through the relay.
function linkedPage() {
  const clock = { now: 0 };
  const timers = [];
  const sent = [];
  const socket = {
    readyState: 1,
    send(frame) { if (typeof frame !== 'string') sent.push(new Uint8Array(frame)); },
    close() {},
  };
  function WebSocket() { return socket; }
  WebSocket.OPEN = 1;
  function RTCPeerConnection() {
    return { createDataChannel: () => ({}), close() {} };
  }
  const later = (callback, ms, every) => timers.push({ callback, ms, every }) - 1;
  const page = {
    window: {}, WebSocket, RTCPeerConnection, location: { href: 'http://127.0.0.1/' },
    performance: { now: () => clock.now },
    setTimeout: (callback, ms) => later(callback, ms, false),
    setInterval: (callback, ms) => later(callback, ms, true),
    clearTimeout() {}, clearInterval() {},
  };
  vm.runInNewContext(fs.readFileSync(path.join(__dirname, '..', 'netlink.js'), 'utf8'), page);
  const link = page.window.DuelstarNetlink.join('PINGS', { url: 'ws://127.0.0.1/rooms' });
  const hear = (message) => socket.onmessage({ data: message });
  hear(JSON.stringify({ type: 'joined', side: 'blue' }));
  hear(JSON.stringify({ type: 'peer' }));
  // No channel opens: the relay's timer links the pages.
  timers.find((timer) => !timer.every).callback();
  assert.strictEqual(link.path, 'relayed');
  const pinging = timers.filter((timer) => timer.every);
  return { link, clock, sent, pinging, hear };
}

// Answers the ping last sent after ms, on the test's clock.
function answer(page, ms) {
  const ping = page.sent.filter((frame) => frame[0] === KIND_PING).pop();
  page.clock.now += ms;
  page.hear(Uint8Array.of(KIND_PONG, ...ping.subarray(1)).buffer);
}

// Round trips as in tests/RoundTripsTest.cpp, and the figure each table shows
// (rounded as the page's line and the game's notice show it).
const TRIPS = [
  { name: 'one', trips: [42], shown: 42 },
  { name: 'an odd count takes the middle', trips: [90, 10, 50], shown: 50 },
  { name: 'an even count rounds the mean half up', trips: [10, 40, 11, 30], shown: 21 },
  { name: 'spikes among steady trips', trips: [201, 199, 384, 200, 1, 202, 200, 198], shown: 200 },
  { name: 'only the last eight count',
    trips: [900, 900, 900, 900, 100, 100, 100, 100, 100, 100, 100, 100], shown: 100 },
  { name: 'a lasting change shows once it holds the window',
    trips: [100, 100, 100, 100, 100, 300, 300, 300, 300, 300, 300], shown: 300 },
  { name: 'a lasting change halfway in', trips: [100, 100, 100, 100, 300, 300, 300, 300], shown: 200 },
];

test('the page pings every 250 ms once linked', () => {
  const page = linkedPage();
  assert.deepStrictEqual(page.pinging.map((timer) => timer.ms), [PING_EVERY]);
});

for (const c of TRIPS) {
  test(`the ping shown: ${c.name}`, () => {
    const page = linkedPage();
    const shown = [];
    for (const ms of c.trips) {
      page.pinging[0].callback();
      answer(page, ms);
      shown.push(Math.round(page.link.ping));
    }
    assert.strictEqual(shown[shown.length - 1], c.shown, `shown in turn: ${shown}`);
  });
}

test('a pong for no ping sent, or answered twice, counts nothing', () => {
  const page = linkedPage();
  page.pinging[0].callback();
  answer(page, 80);
  const ping = page.sent.filter((frame) => frame[0] === KIND_PING).pop();
  page.clock.now += 5000;
  page.hear(Uint8Array.of(KIND_PONG, ...ping.subarray(1)).buffer);
  page.hear(Uint8Array.of(KIND_PONG, 0, 0, 0x7f, 0xff).buffer);
  assert.strictEqual(page.link.ping, 80);
});
