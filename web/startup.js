// SPDX-License-Identifier: MIT
// The page's start-up: wires the keys, the sound, the releases, the players'
// choice and the online room together, loads the game, and shows its end.
'use strict';

(function () {
  const game = document.getElementById('game');
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const end = document.getElementById('end');
  const ended = document.getElementById('ended');
  const lines = document.getElementById('lines');
  const again = document.getElementById('again');
  const ways = document.getElementById('ways');
  let playing = true;

  // What the game printed and how it ended (exitStatus stays null when it
  // could not run to an exit), also for anyone scripting the page.
  const state = window.duelstar = { lines: [], exitStatus: null, ended: false };

  // The keys go back to the game, not to a button just pressed.
  function backToGame() {
    canvas.focus({ preventScroll: true });
  }

  // ---- The end of a game ----

  function showLine(text) {
    const line = document.createElement('div');
    line.textContent = text;
    if (text.startsWith('ERROR: ')) line.className = 'error';
    else if (/^Red wins/.test(text)) line.className = 'red';
    else if (/^Blue wins/.test(text)) line.className = 'blue';
    lines.appendChild(line);
    state.lines.push(text);
    console.log(text);
  }

  // Where online play cannot go on: a new room, or a match here.
  function waysBack() {
    again.textContent = 'New room';
    again.hidden = false;
    ways.hidden = false;
  }

  // The end shows over the last frame, with whatever the game printed, or
  // "Game ended" when it printed nothing (ESCAPE). Nothing takes the focus:
  // a key still held or tapped must not land on Play again. Where no game
  // ran to its end, the button offers to try again.
  function finish(status, canPlayAgain) {
    if (!playing) return;
    playing = false;
    state.exitStatus = status;
    state.ended = true;
    canvas.style.cursor = 'auto';
    loading.hidden = true;
    ended.hidden = state.lines.length > 0;
    again.textContent = status === 0 ? 'Play again' : 'Try again';
    again.hidden = canPlayAgain === false && !online;
    end.hidden = false;
    if (online && online.stuck(status)) waysBack();
    sound.show();
    releases.lookFor();
  }

  function fail(text) {
    showLine(text);
    finish(null);
  }

  // Thrown where loading stops for a reason already shown.
  function Stopped() {}

  // A click, a tap, or Enter or Space on the button once the player has
  // moved to it (see keys.js); a new release takes over first.
  function playAgain() {
    if (online) {
      online.again();
      return;
    }
    const reload = () => { location.reload(); };
    releases.take(reload, reload);
  }
  again.addEventListener('click', playAgain);
  document.getElementById('local-two').addEventListener('click', () => {
    DuelstarChoice.leaveFor(DuelstarChoice.TWO_PLAYERS);
  });
  document.getElementById('local-computer').addEventListener('click', () => {
    DuelstarChoice.leaveFor(DuelstarChoice.AGAINST_COMPUTER);
  });

  // ---- Online: ?room=CODE meets the other player's page there (online.js) ----

  const room = new URLSearchParams(location.search).get('room');
  let online = null;
  let onlineReady = Promise.resolve(null);
  const onlinePlay = document.getElementById('online-play');
  onlinePlay.hidden = room !== null;
  onlinePlay.addEventListener('click', () => {
    location.href = DuelstarOnline.roomAddress(DuelstarOnline.newCode());
  });

  // The next match with the same two players, on the same page.
  function resume() {
    playing = true;
    state.ended = false;
    state.exitStatus = null;
    end.hidden = true;
    lines.textContent = '';
    canvas.style.cursor = '';
    sound.show();
    backToGame();
  }

  // ---- Keys, sound, releases ----

  const playersButton = document.getElementById('players');
  const choiceDialog = document.getElementById('choice');
  function onChoice(event) {
    return event.target === playersButton || choiceDialog.contains(event.target);
  }
  const gameKeys = DuelstarKeys.route({
    playing: () => playing,
    onChoice,
    pressesAgain: (event) => !playing && event.target === again && !event.repeat &&
      (event.key === 'Enter' || event.key === ' '),
  });

  // The game's exit ends its run of code with an exception the page expects.
  window.addEventListener('error', (event) => {
    if (event.error && (event.error.name === 'ExitStatus' || event.error instanceof Stopped)) {
      event.preventDefault();
    }
  });

  const sound = DuelstarSound.start({ state, playing: () => playing, onChoice, backToGame });

  // ---- Full screen: offered only where the page may have it ----

  const fullscreen = document.getElementById('fullscreen');
  function showFullscreen() {
    fullscreen.hidden = !document.fullscreenEnabled;
    fullscreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  }
  document.addEventListener('fullscreenchange', showFullscreen);
  fullscreen.addEventListener('click', () => {
    const asked = document.fullscreenElement ? document.exitFullscreen() : game.requestFullscreen();
    // Refused after all (e.g. by a frame's rules): not offered again.
    if (asked) asked.catch(() => { fullscreen.hidden = true; });
    backToGame();
  });
  showFullscreen();

  // The game's screen swallows the mouse press that would give a page in a
  // frame the keyboard, so a press on the game takes the keyboard itself.
  // The room's link and the end's buttons take a press for themselves.
  const waiting = document.getElementById('waiting');
  document.getElementById('stage').addEventListener('pointerdown', (event) => {
    if (!waiting.contains(event.target)) backToGame();
  }, true);

  const releases = DuelstarReleases.start({ playing: () => playing });

  // ---- Loading the game ----

  if (room !== null && location.protocol !== 'file:') {
    online = DuelstarOnline.start(room.toUpperCase(),
      { showLine, finish, resume, again, waysBack });
    onlineReady = online.ready;
  }

  if (location.protocol === 'file:') {
    showLine('ERROR: Duelstar must be served, not opened as a file: run ./web.sh, ' +
             'or put this folder on any static web server');
    finish(null, false);
    return;
  }

  if (!window.WebAssembly || !window.DecompressionStream) {
    showLine('ERROR: this browser cannot run Duelstar: it needs WebAssembly and ' +
             'DecompressionStream (Chrome or Edge 105, Firefox 113, Safari 16.4 or newer)');
    finish(null, false);
    return;
  }

  releases.register();

  // The game's pictures are read back often as they are loaded; a canvas
  // told so beforehand keeps them where reading is cheap (platform.js asks
  // the same of every other canvas the game draws into).
  canvas.getContext('2d', { willReadFrequently: true });

  // A file of the game, as bytes; a missing or unreachable one is named.
  function fetchFile(name) {
    return fetch(name).then((response) => {
      if (!response.ok) {
        fail(`ERROR: ${name}: could not be loaded (${response.status} ${response.statusText})`);
        throw new Stopped();
      }
      return response.arrayBuffer();
    }, () => {
      fail(`ERROR: ${name}: could not be loaded (no connection to the server)`);
      throw new Stopped();
    });
  }

  const DATA = 'duelstar.data';
  const WASM = 'duelstar.wasm';
  const wasm = fetchFile(WASM);
  // The pictures come packed with gzip (see Pack.cmake).
  const data = fetchFile(DATA).then((packed) => {
    const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(unpacked).arrayBuffer().catch(() => {
      fail(`ERROR: ${DATA}: unreadable (not the gzip-packed pictures and sounds of this game)`);
      throw new Stopped();
    });
  });
  wasm.catch(() => {});

  // ---- Players: two at one keyboard, or one against the computer ----

  DuelstarChoice.start({ room, state, playAgain, backToGame });

  window.Module = {
    arguments: state.arguments.slice(),
    canvas: canvas,
    // Sounds are read and decoded by the game when it starts, not at preload.
    noAudioDecoding: true,
    keyboardListeningElement: gameKeys,
    print: showLine,
    printErr: function (text) { console.warn(text); },
    // Empty once the game runs.
    setStatus: function (text) { if (!text) loading.hidden = true; },
    // The file package's loader asks for the pictures here, and checks them.
    getPreloadedPackage: function (name, size) {
      if (data.bytes.byteLength !== size) {
        fail('ERROR: ' + DATA + ': unreadable (' + data.bytes.byteLength + ' bytes where ' +
             'duelstar.js expects ' + size + '; are both from the same build?)');
        throw new Stopped();
      }
      return data.bytes;
    },
    instantiateWasm: function (imports, receive) {
      wasm.then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports).catch(function (error) {
          fail('ERROR: ' + WASM + ': unreadable (' + error.message + ')');
          throw new Stopped();
        });
      }).then(function (made) { receive(made.instance, made.module); }, function () {});
      return {};
    },
    onExit: function (status) { finish(status); },
    onAbort: function (what) { fail('The game stopped: ' + what); },
  };

  // The loader runs once the pictures are in, since it takes them at once,
  // and once the release the page was served from is the one to play.
  Promise.all([data, releases.checked, onlineReady]).then((ready) => {
    if (!playing) return;
    data.bytes = ready[0];
    if (ready[2]) {
      Module.arguments = ready[2].args;
      Module.preRun = ready[2].preRun;
    }
    releases.loading();
    const script = document.createElement('script');
    script.src = 'duelstar.js';
    script.onerror = () => { fail('ERROR: duelstar.js: could not be loaded'); };
    document.body.appendChild(script);
  }, () => {});
})();
