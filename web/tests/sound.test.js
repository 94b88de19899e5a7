// SPDX-License-Identifier: MIT
// The browser game's sound, measured in the page's own audio graph: a meter
// (a ScriptProcessor) placed before the destination sums what reaches each
// channel. A shot of each side is heard, louder on its own side; the page's
// sound button silences the game and brings the sound back; its label agrees
// with what is heard when m is pressed during a slow download, and a muted
// game stays muted at Play again. The sounds reach the page as Ogg Opus,
// each decoded by the browser to its WAV's length and loudness; a shot given
// before its sound is decoded is still heard on its side, and a whole match
// starts every sound as often as its cue is given. Real time.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require('./harness.js');

const TAP = 100; // ms: shorter than the 500 ms between shots
const AFTER_HIT = 1600; // ms: a shot's flight to the other ship (1.09 s) and its hit's sound
const WINDOW = 6; // meter blocks of 1,024 frames (some 130 ms): the loud part of a shot
const QUIET = 1e-3; // summed level of a block that is silence

const shared = h.serveAndLaunch();

// Installed before the page's scripts: every context's destination is a
// meter that passes the sound on and keeps, for each block, the summed level
// of the left and the right channel.
function placeMeter() {
  window.soundBlocks = [];
  const real = Object.getOwnPropertyDescriptor(BaseAudioContext.prototype, 'destination').get;
  Object.defineProperty(BaseAudioContext.prototype, 'destination', {
    get() {
      if (!this.meter) {
        const meter = this.meter = this.createScriptProcessor(1024, 2, 2);
        meter.channelCount = 2;
        meter.channelCountMode = 'explicit';
        meter.onaudioprocess = (event) => {
          const levels = [0, 1].map((c) => {
            const input = event.inputBuffer.getChannelData(c);
            event.outputBuffer.getChannelData(c).set(input);
            return input.reduce((sum, v) => sum + Math.abs(v), 0);
          });
          window.soundBlocks.push(levels);
        };
        meter.connect(real.call(this));
      }
      return this.meter;
    },
  });
  // The meter runs from the context's start, heard or not.
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...options) {
      super(...options);
      this.destination; // eslint-disable-line no-unused-expressions
    }
  };
}

// Past the loading picture: the match's frames run.
const running = (page) =>
  h.waitUntil(page, () => window.Module && Module.duelstarFrames && Module.duelstarFrames.shown >= 3);

async function started(url = shared.server.url) {
  const context = await shared.chromium.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(placeMeter);
  await page.goto(url);
  await running(page);
  return { page, context };
}

const blocks = (page) => page.evaluate(() => window.soundBlocks.length);

// Waits for the first heard block from mark on and sums the shot's window
// from there; null when nothing is heard in time.
async function heardFrom(page, mark, timeout = h.STATE_TIMEOUT) {
  const onset = await h.waitUntil(page, ([from, quiet]) => {
    for (let i = from; i < window.soundBlocks.length; i += 1) {
      if (window.soundBlocks[i][0] + window.soundBlocks[i][1] > quiet) return i + 1;
    }
    return 0;
  }, [mark, QUIET], timeout).catch(() => 0);
  if (!onset) return null;
  await h.waitUntil(page, (n) => window.soundBlocks.length >= n, onset - 1 + WINDOW);
  return page.evaluate(([from, count]) => window.soundBlocks.slice(from, from + count)
    .reduce((sum, b) => ({ left: sum.left + b[0], right: sum.right + b[1] }),
      { left: 0, right: 0 }), [onset - 1, WINDOW]);
}

async function tap(page, key) {
  await page.keyboard.down(key);
  await new Promise((resolve) => setTimeout(resolve, TAP));
  await page.keyboard.up(key);
}

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The sounds in the order the game loads them (sfx/Sounds.h), and the WAVs
// the page's files are made from.
const SOUND_NAMES = ['shot_red', 'shot_blue', 'hit', 'explosion', 'victory'];
const WAVS = path.join(__dirname, '..', '..', 'sounds');
const LENGTH_SLACK = 0.005; // s: the decoder trims the lead-in and the last packet to the sample
const MATCH_TIMEOUT = 120000; // ms: a match takes about ten seconds
const ROUNDS_TO_WIN = 3;
const HITS_TO_WIN = 5 * ROUNDS_TO_WIN; // five hits destroy a ship
const LOUDNESS_SLACK = 0.1; // of the WAV's root mean square level (48 kbit/s keeps it within 6%)

// A WAV's length in seconds and its root mean square level (1 is full scale).
function wavFigures(name) {
  const bytes = fs.readFileSync(path.join(WAVS, `${name}.wav`));
  let at = 12;
  let rate = 0;
  let channels = 0;
  while (at + 8 <= bytes.length) {
    const tag = bytes.toString('latin1', at, at + 4);
    const length = bytes.readUInt32LE(at + 4);
    if (tag === 'fmt ') {
      channels = bytes.readUInt16LE(at + 10);
      rate = bytes.readUInt32LE(at + 12);
    } else if (tag === 'data') {
      let sum = 0;
      const samples = length / 2;
      for (let i = 0; i < samples; i += 1) sum += (bytes.readInt16LE(at + 8 + 2 * i) / 32768) ** 2;
      return { seconds: samples / channels / rate, rms: Math.sqrt(sum / samples) };
    }
    at += 8 + length + (length & 1);
  }
  throw new Error(`${name}.wav holds no sound data`);
}

// Installed before the page's scripts: every sound given to Web Audio is
// kept, with its first bytes and, once decoded, its length and level; every
// decoded sound started is counted, by its place in the order of decoding.
function recordDecoding() {
  window.decodedSounds = [];
  const buffers = [];
  const decode = BaseAudioContext.prototype.decodeAudioData;
  BaseAudioContext.prototype.decodeAudioData = function (bytes, done, failed) {
    const entry = {
      magic: String.fromCharCode(...new Uint8Array(bytes.slice(0, 4))), state: 'decoding', started: 0,
    };
    window.decodedSounds.push(entry);
    return decode.call(this, bytes, (buffer) => {
      buffers.push({ buffer, entry });
      let sum = 0;
      for (let c = 0; c < buffer.numberOfChannels; c += 1) {
        for (const v of buffer.getChannelData(c)) sum += v * v;
      }
      Object.assign(entry, {
        state: 'decoded', seconds: buffer.duration,
        rms: Math.sqrt(sum / (buffer.length * buffer.numberOfChannels)),
      });
      if (done) done(buffer);
    }, (error) => {
      entry.state = `failed: ${error}`;
      if (failed) failed(error);
    });
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...when) {
    const played = buffers.find((b) => b.buffer === this.buffer);
    if (played) played.entry.started += 1;
    return start.apply(this, when);
  };
}

test('the sounds reach the page as Ogg Opus, each decoded to its WAV\'s length and loudness', async () => {
  // What the page downloads: the file package holds the sounds as Ogg Opus
  // and no WAV at all.
  const script = fs.readFileSync(path.join(h.BUILD, 'duelstar.js'), 'latin1');
  const list = /loadPackage\((\{"files":.*?"package_uuid":"[^"]*"\})\)/.exec(script);
  assert.ok(list, 'the file list in duelstar.js');
  const data = zlib.gunzipSync(fs.readFileSync(path.join(h.BUILD, 'duelstar.data')));
  const sounds = JSON.parse(list[1]).files.filter((f) => f.filename.startsWith('/sounds/'));
  assert.deepStrictEqual(sounds.map((f) => f.filename).sort(),
    SOUND_NAMES.map((name) => `/sounds/${name}.opus`).sort());
  for (const file of sounds) {
    const bytes = data.subarray(file.start, file.end);
    assert.strictEqual(bytes.toString('latin1', 0, 4), 'OggS', file.filename);
    assert.strictEqual(bytes.toString('latin1', 28, 36), 'OpusHead', file.filename);
  }
  assert.strictEqual(data.indexOf('WAVEfmt '), -1, 'a WAV in the package');

  const context = await shared.chromium.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(recordDecoding);
  await page.goto(shared.server.url);
  await running(page);
  const decoded = await h.waitUntil(page, (count) => window.decodedSounds.length === count &&
    window.decodedSounds.every((s) => s.state !== 'decoding') && window.decodedSounds, SOUND_NAMES.length);
  SOUND_NAMES.forEach((name, i) => {
    const seen = decoded[i];
    const wav = wavFigures(name);
    assert.strictEqual(seen.magic, 'OggS', name);
    assert.strictEqual(seen.state, 'decoded', name);
    assert.ok(Math.abs(seen.seconds - wav.seconds) <= LENGTH_SLACK,
      `${name}: ${seen.seconds} s decoded, ${wav.seconds} s in the WAV`);
    assert.ok(Math.abs(seen.rms - wav.rms) <= LOUDNESS_SLACK * wav.rms,
      `${name}: level ${seen.rms} decoded, ${wav.rms} in the WAV`);
  });
  await context.close();
});

// Installed before the page's scripts: decoded sounds are held back from the
// game until the test lets them through with releaseDecoded().
function holdDecoding() {
  const decode = BaseAudioContext.prototype.decodeAudioData;
  let held = [];
  window.heldSounds = () => held.length;
  window.releaseDecoded = () => {
    const waiting = held;
    held = null;
    waiting.forEach((deliver) => deliver());
  };
  BaseAudioContext.prototype.decodeAudioData = function (bytes, done, failed) {
    return decode.call(this, bytes, (buffer) => {
      if (held) held.push(() => done(buffer));
      else done(buffer);
    }, failed);
  };
}

test('a shot fired while its sound is still being decoded is heard on its own side', async () => {
  const context = await shared.chromium.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(placeMeter);
  await page.addInitScript(holdDecoding);
  await page.goto(shared.server.url);
  await running(page);
  await h.waitUntil(page, (count) => window.heldSounds() === count, SOUND_NAMES.length);
  const mark = await blocks(page);
  await tap(page, 's');
  await page.evaluate(() => window.releaseDecoded());
  const red = await heardFrom(page, mark);
  assert.ok(red, "RED's shot is heard");
  assert.ok(red.right > 2 * red.left, `RED's shot: ${JSON.stringify(red)}`);
  await context.close();
});

test('a whole match plays every decoded sound', async () => {
  const context = await shared.chromium.browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(recordDecoding);
  await page.goto(shared.server.url);
  await running(page);
  // RED holds fire: shots, hits, three explosions and the win.
  await page.keyboard.down('s');
  const end = await h.waitForExit(page, MATCH_TIMEOUT);
  await page.keyboard.up('s');
  assert.match(end.lines[0] || '', /^Red wins 3-0/);
  const started = await page.evaluate(() => window.decodedSounds.map((s) => s.started));
  const played = Object.fromEntries(SOUND_NAMES.map((name, i) => [name, started[i]]));
  // BLUE never fires; RED's 15 hits take at least 15 shots.
  assert.strictEqual(played.shot_blue, 0, JSON.stringify(played));
  assert.ok(played.shot_red >= HITS_TO_WIN, JSON.stringify(played));
  assert.strictEqual(played.hit, HITS_TO_WIN, JSON.stringify(played));
  assert.strictEqual(played.explosion, ROUNDS_TO_WIN, JSON.stringify(played));
  assert.strictEqual(played.victory, 1, JSON.stringify(played));
  await context.close();
});

test("each side's shot is heard, louder on its own side", async () => {
  const { page, context } = await started();
  let mark = await blocks(page);
  await tap(page, 's');
  const red = await heardFrom(page, mark);
  assert.ok(red, "RED's shot is heard");
  assert.ok(red.right > 2 * red.left, `RED's shot: ${JSON.stringify(red)}`);
  await wait(AFTER_HIT);
  mark = await blocks(page);
  await tap(page, 'Enter');
  const blue = await heardFrom(page, mark);
  assert.ok(blue, "BLUE's shot is heard");
  assert.ok(blue.left > 2 * blue.right, `BLUE's shot: ${JSON.stringify(blue)}`);
  await context.close();
});

test('the sound button silences the game, shows it, and brings the sound back', async () => {
  const { page, context } = await started();
  const button = page.locator('#sound');
  assert.strictEqual(await button.innerText(), 'Sound: on');
  await button.click();
  assert.strictEqual(await button.innerText(), 'Sound: off');
  assert.strictEqual(await button.getAttribute('aria-pressed'), 'true');
  // RED fires and hits; nothing of it is heard.
  let mark = await blocks(page);
  await tap(page, 's');
  await wait(AFTER_HIT);
  assert.strictEqual(await heardFrom(page, mark, 1), null, 'a sound while muted');
  assert.ok(await blocks(page) > mark, 'the meter ran meanwhile');
  // The m key switches it back on, and the button shows it.
  await tap(page, 'm');
  assert.strictEqual(await button.innerText(), 'Sound: on');
  mark = await blocks(page);
  await tap(page, 'Enter');
  const blue = await heardFrom(page, mark);
  assert.ok(blue && blue.left > 2 * blue.right, `BLUE's shot: ${JSON.stringify(blue)}`);
  await context.close();
});

// Silent while muted (RED fires and hits, and the meter runs meanwhile), or
// heard (BLUE's shot) while not: what the label says must be what is heard.
async function assertHeard(page, label) {
  assert.strictEqual(await page.locator('#sound').innerText(), label);
  const mark = await blocks(page);
  if (label === 'Sound: off') {
    await tap(page, 's');
    await wait(AFTER_HIT);
    assert.strictEqual(await heardFrom(page, mark, 1), null, `a sound under "${label}"`);
    assert.ok(await blocks(page) > mark, 'the meter ran meanwhile');
  } else {
    await tap(page, 'Enter');
    const blue = await heardFrom(page, mark);
    assert.ok(blue, `nothing heard under "${label}"`);
    await wait(AFTER_HIT);
  }
}

test('m pressed while the game still downloads: the label agrees with what is heard', async () => {
  // A slow host: the game's data arrives only when the test lets it.
  let release;
  const arrived = new Promise((resolve) => { release = resolve; });
  const data = require('node:fs').readFileSync(require('node:path').join(h.BUILD, 'duelstar.data'));
  const server = await h.serve({ 'duelstar.data': () => arrived.then(() => data) });
  // Closed also when the test fails: a server left listening keeps the file's
  // run from ever ending.
  try {
    const context = await shared.chromium.browser.newContext();
    const page = await context.newPage();
    await page.addInitScript(placeMeter);
    await page.goto(server.url);
    await h.waitUntil(page, () => !document.getElementById('loading').hidden);
    await tap(page, 'm');
    assert.strictEqual(await page.locator('#sound').innerText(), 'Sound: off');
    release();
    await running(page);
    await assertHeard(page, 'Sound: off');
    await tap(page, 'm');
    await assertHeard(page, 'Sound: on');
    await context.close();
  } finally {
    release();
    server.close();
  }
});

test('a muted game stays muted at Play again, until m brings the sound back', async () => {
  const { page, context } = await started();
  await page.locator('#sound').click();
  await assertHeard(page, 'Sound: off');
  await page.keyboard.press('Escape');
  await h.waitForExit(page);
  // After the end there is nothing to switch, and the button says so.
  assert.strictEqual(await page.locator('#sound').isDisabled(), true);
  await page.evaluate(() => { window.stillThisPage = true; });
  await page.click('#again');
  await h.waitUntil(page, () => window.stillThisPage === undefined);
  await running(page);
  await assertHeard(page, 'Sound: off');
  await tap(page, 'm');
  await assertHeard(page, 'Sound: on');
  await context.close();
});
