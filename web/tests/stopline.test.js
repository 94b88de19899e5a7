// SPDX-License-Identifier: MIT
// The line a page shows for the other game's last words (online.js's
// stopLine), without a browser: the game's own lines word for word, anything
// else from the other page, however long or near to one of them, refused.
'use strict';

const fs = require('node:fs');
const vm = require('node:vm');
const path = require('node:path');
const assert = require('node:assert');
const { test } = require('node:test');

const page = { window: {}, TextDecoder, TextEncoder };
vm.runInNewContext(fs.readFileSync(path.join(__dirname, '..', 'online.js'), 'utf8'), page);
const { stopLine } = page.window.DuelstarOnline;

const REFUSED = 'The other game stopped on an error';
const LONGEST = 200; // characters: a line that fits the end box at a phone's width in a few rows
const encode = (text) => new TextEncoder().encode(text);
const desync = (frame, here, there, where = "the browser's console") =>
  `ERROR: Net: The two games disagree at frame ${frame} (checksum ${here} here, ${there} there); ` +
  `this game's state is in ${where}`;
const SUM = '0123456789abcdef';
const SUM2 = 'fedcba9876543210';

test("the game's own lines are shown word for word", () => {
  for (const line of [
    'ERROR: Net: The other player left',
    'ERROR: Net: Nothing heard from the other player for 5 s',
    'ERROR: Net: The other player stopped playing',
    desync(120, SUM, SUM2),
    desync(0, SUM, SUM2),
    desync(4294967295, 'ffffffffffffffff', '0000000000000000'),
  ]) {
    assert.strictEqual(stopLine(encode(line)), `The other game stopped: ${line}`);
  }
});

const FORGED = [
  ['a desync line padded to 3,216 characters', encode(desync(120, SUM, SUM2).padEnd(3216, 'x'))],
  ['a frame beyond 32 bits', encode(desync(4294967296, SUM, SUM2))],
  ['a frame of 3,000 digits', encode(desync('9'.repeat(3000), SUM, SUM2))],
  ['a negative frame', encode(desync(-5, SUM, SUM2))],
  ['a frame not a number', encode(desync('NaN', SUM, SUM2))],
  ['a frame in exponent form', encode(desync('1e+300', SUM, SUM2))],
  ['a frame with a leading zero', encode(desync('0120', SUM, SUM2))],
  ['a frame with other digits', encode(desync('١٢٠', SUM, SUM2))],
  ['a short checksum', encode(desync(120, SUM.slice(1), SUM2))],
  ['a long checksum', encode(desync(120, SUM, `${SUM2}0`))],
  ['a checksum in capitals', encode(desync(120, SUM.toUpperCase(), SUM2))],
  ['a checksum not hex', encode(desync(120, SUM, 'ghijklmnopqrstuv'))],
  ["another place for the game's state", encode(desync(120, SUM, SUM2, 'https://example.org/'))],
  ['a known line with more after it', encode('ERROR: Net: The other player left\n<b>click here</b>')],
  ['a known line with more before it', encode('Hello ERROR: Net: The other player left')],
  ['a known line after a newline', encode('x\nERROR: Net: The other player left')],
  ['a reason the game never gives', encode('ERROR: Net: Your account is locked: call us')],
  ['a line of another part of the game', encode('ERROR: main(): The display went away')],
  ['a result line', encode('Red wins 3-0 ( 60 fps )')],
  ['nothing', new Uint8Array(0)],
  ['bytes that are no UTF-8', Uint8Array.of(...encode('ERROR: Net: The other player left'), 0xff)],
  ['a known line in UTF-16', new Uint8Array(new Uint16Array(Array.from(
    'ERROR: Net: The other player left', (c) => c.charCodeAt(0))).buffer)],
  ['64 KB of text', encode('ERROR: Net: '.padEnd(65536, 'A'))],
];

for (const [name, bytes] of FORGED) {
  test(`refused: ${name}`, () => {
    assert.strictEqual(stopLine(bytes), REFUSED);
  });
}

test('no line shown is longer than a few rows of the end box', () => {
  const sent = [encode(desync(4294967295, 'ffffffffffffffff', 'ffffffffffffffff')),
    ...FORGED.map(([, bytes]) => bytes)];
  const shown = sent.map((bytes) => stopLine(bytes));
  for (const line of shown) assert.ok(line.length <= LONGEST, `${line.length} characters: ${line}`);
});
