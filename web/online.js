// SPDX-License-Identifier: MIT
// The page's online match (?room=CODE): joins the room through netlink.js,
// shows the link to send while the other player comes, starts the game on its
// side, and keeps what the game asks of the link (WebLink.cpp through
// platform.js): the packets, the ping and path line, the rematch, the leaver.
'use strict';

(function () {
  const TAG_PACKET = 0; // then the match's number, then the game's packet
  const TAG_AGAIN = 1; // then the number of the match just played
  const TAG_GONE = 2; // then the line the game stopped on, as text
  // Then "DS", the game's protocol (4 bytes, high first), its input delay and
  // whether the sender has heard the other's hello; the desktop game's link
  // (net/RoomLink.cpp) says the same. No match starts before both agree.
  const TAG_HELLO = 3;
  const HELLO_MARK = [68, 83]; // "DS"
  const HELLO_SIZE = 8; // bytes
  const HELLO_EVERY = 200; // ms between hellos until the other's arrives
  const INBOX = 64; // packets held at most; every packet repeats what the last lost
  const ROUNDS = 256; // a match's number fits a byte
  // A room's code for people to read out: no 0/O or 1/I to mix up.
  const CODE_LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
  // Twelve of them: too many to find someone's room by guessing.
  const CODE_LENGTH = 12;
  const GONE_GRACE = 250; // ms the last word has to leave before the link closes
  // The other game's last line is shown only when it is one the game stops on,
  // rebuilt here from its checked parts: never the other page's own words.
  const STOPPED = 'The other game stopped: ';
  const STOPPED_UNSAID = 'The other game stopped on an error';
  const STOP_MOST = 384; // bytes: more than any line the game stops on
  const NET = 'ERROR: Net: ';
  const STOPS = [
    'The other player left',
    'Nothing heard from the other player for 5 s',
    'The other player stopped playing',
  ];
  // The frame as the game prints a 32-bit count, the checksums as 16 hex digits.
  const DESYNC = new RegExp('^The two games disagree at frame (0|[1-9][0-9]{0,9}) ' +
    '\\(checksum ([0-9a-f]{16}) here, ([0-9a-f]{16}) there\\); ' +
    "this game's state is in the browser's console$");
  const FRAME_MOST = 0xffffffff; // a frame's number is 32 bits
  // What shows over the game until the match starts; the link to send only
  // while the room waits for its second player.
  const BEFORE = {
    joining: (code) => `Joining room ${code}…`,
    waiting: () => 'Waiting for the other player. Send them this link:',
    connecting: () => 'Linking with the other player…',
  };
  const REFUSED = {
    full: (code) => `Room ${code} is full: it already has its two players.`,
    'bad room': (code) => `There is no room "${code}": a room's code is 4 to 8 or 12 letters and digits.`,
    'too many rooms': () => 'This address holds too many rooms at once: close some first.',
    busy: () => 'The room service is busy: try again in a while.',
    closed: () => 'The room service cannot be reached.',
  };
  const EXPIRED = (code) => `Nobody came to room ${code} in time: the room is closed.`;
  const REMATCH_ASKED = 'The other player wants a rematch';
  // Online, every key set, pad and finger steers this player's one ship.
  const OWN_KEYS = (side) => `You fly ${side.toUpperCase()}: t g f h or the cursor keys, ` +
    'fire s or RETURN · p screenshot · m sound · ESC leaves';
  const OWN_FINGER = (side) => `Hold a finger anywhere on the game: your ship, ${side.toUpperCase()}, ` +
    'flies to it and fires while you hold.';

  // The line shown for the other game's last words (TAG_GONE's text): the
  // game's own line rebuilt from what was checked, or a plain one.
  function stopLine(bytes) {
    if (bytes.length > STOP_MOST) return STOPPED_UNSAID;
    let text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
      return STOPPED_UNSAID;
    }
    if (!text.startsWith(NET)) return STOPPED_UNSAID;
    const why = text.slice(NET.length);
    const stop = STOPS.find((known) => known === why);
    if (stop) return STOPPED + NET + stop;
    const desync = DESYNC.exec(why);
    if (!desync || Number(desync[1]) > FRAME_MOST) return STOPPED_UNSAID;
    return `${STOPPED}${NET}The two games disagree at frame ${Number(desync[1])} ` +
      `(checksum ${desync[2]} here, ${desync[3]} there); this game's state is in the browser's console`;
  }

  function newCode() {
    const dice = crypto.getRandomValues(new Uint8Array(CODE_LENGTH));
    return Array.from(dice, (d) => CODE_LETTERS[d % CODE_LETTERS.length]).join('');
  }

  // This page's address for room code, keeping the other settings.
  function roomAddress(code) {
    const url = new URL(location.href);
    url.searchParams.set('room', code);
    return url.href;
  }

  // Joins room code. page: { showLine, finish(status), resume(), again (the
  // end's button), waysBack() (offers a new room and the local games) }. Its
  // ready resolves with the game's arguments and set-up once the side is known.
  function start(code, page) {
    // The tests' aids, set only by a test's own browser before the page's
    // scripts run, never by the address: the seed the ship flies itself from,
    // and the ms every arriving frame is held back, as a longer trip would.
    const aids = window.duelstarTestAids || {};
    const link = window.DuelstarNetlink.join(code, { lag: Number(aids.lag) || 0 });
    // What the player's line shows, and the figures for whoever measures.
    const net = window.duelstarNet = {
      room: code, side: null, state: link.state, path: null, ping: null, round: 0,
      frames: 0, rollbacks: 0, framesRolledBack: 0, deepest: 0, stalls: 0,
      results: [], linkedAt: null, firstFrameAt: null, gone: false, peerLine: null,
      delay: null, otherRelease: null,
    };
    const inbox = [];
    let running = false; // the game runs, and says itself if the other goes
    let leaving = false; // this page closes the link itself
    let waking = null; // the game waits on the rematch with this
    let mine = false; // this player pressed Play again
    let theirs = -1; // the match after which the other player did
    let hello = null; // this game's { protocol, delay }, once it has started
    let heard = null; // the other game's, once it came
    let agreed = false; // both games play the same protocol, with the maker's delay
    const status = document.getElementById('online');
    const waiting = document.getElementById('waiting');
    const address = document.getElementById('room-link');
    const copy = document.getElementById('copy-link');
    const asked = document.getElementById('rematch');
    const keysHint = document.getElementById('keys-hint');
    const touchHint = document.getElementById('touch-hint');
    address.value = roomAddress(code);
    // No ship is this visitor's before the room gives one.
    keysHint.textContent = touchHint.textContent = '';

    // Said at the end while this player has not pressed Play again yet.
    function showAsked() {
      asked.textContent = REMATCH_ASKED;
      asked.hidden = !(waking && theirs === net.round && !mine && !net.gone);
    }

    function show() {
      const side = net.side ? ` · you fly ${net.side.toUpperCase()}` : '';
      let how = net.state;
      if (net.state === 'linked') {
        how = net.path + (net.ping === null ? '' : ` · ${Math.round(net.ping)} ms`);
      }
      status.textContent = `Room ${code}${side} · ${how}`;
      status.hidden = false;
      waiting.hidden = !BEFORE[net.state] || net.gone;
      if (!waiting.hidden) document.getElementById('waiting-text').textContent = BEFORE[net.state](code);
      address.hidden = copy.hidden = net.state !== 'waiting';
    }

    function sendTagged(tag, body) {
      const frame = new Uint8Array(2 + body.length);
      frame[0] = tag;
      frame[1] = net.round;
      frame.set(body, 2);
      link.send(frame);
    }

    function startNextMatch() {
      net.round = (net.round + 1) % ROUNDS;
      inbox.length = 0;
      mine = false;
      page.again.disabled = false;
      showAsked();
      page.resume();
      const wake = waking;
      waking = null;
      wake(true);
    }

    // The other page went, or the link broke: said at once where the game
    // would not say it itself.
    function lose() {
      if (net.gone || leaving) return;
      net.gone = true;
      inbox.length = 0;
      if (net.peerLine) page.showLine(net.peerLine);
      if (running && !waking) return; // the game ends on it with its own line
      if (!net.peerLine) page.showLine('The other player left');
      page.finish(null);
      if (waking) {
        // The end already shows: it now offers a new room and the local games.
        const wake = waking;
        waking = null;
        showAsked();
        page.again.disabled = false;
        page.waysBack();
        wake(false);
      }
    }

    function sendHello() {
      if (!hello || link.state !== 'linked') return;
      const p = hello.protocol;
      sendTagged(TAG_HELLO, new Uint8Array([...HELLO_MARK, (p >>> 24) & 255, (p >>> 16) & 255,
        (p >>> 8) & 255, p & 255, hello.delay, agreed ? 1 : 0]));
    }

    // Agreement needs both hellos; the room's maker (RED) sets the delay.
    function agree() {
      if (agreed || !hello || !heard || link.state !== 'linked') return;
      if (heard.protocol !== hello.protocol) {
        net.otherRelease = heard.protocol;
        return;
      }
      net.delay = net.side === 'blue' ? heard.delay : hello.delay;
      agreed = true;
      sendHello();
    }

    function takeHello(body) {
      if (body.length !== HELLO_SIZE || body[0] !== HELLO_MARK[0] || body[1] !== HELLO_MARK[1]) return;
      const protocol = ((body[2] << 24) | (body[3] << 16) | (body[4] << 8) | body[5]) >>> 0;
      heard = { protocol, delay: body[6] };
      agree();
      if (body[7] === 0) sendHello(); // the other game has not heard this one yet
    }

    const sideKnown = new Promise((resolve) => {
      link.onchange = () => {
        const was = net.state;
        Object.assign(net, { state: link.state, side: link.side, path: link.path, ping: link.ping });
        if (link.state === 'linked' && net.linkedAt === null) net.linkedAt = performance.now();
        agree();
        show();
        if (link.state === 'waiting' && link.side && was === 'joining') {
          keysHint.textContent = OWN_KEYS(link.side);
          touchHint.textContent = OWN_FINGER(link.side);
          // The one who made the room flies RED and waits for the other.
          resolve(link.side === 'red' ? ['--host'] : ['--join', code]);
        } else if (REFUSED[link.state] && was === 'joining') {
          page.showLine(REFUSED[link.state](code));
          page.finish(null);
        } else if (link.state === 'expired') {
          page.showLine(EXPIRED(code));
          lose();
        } else if (['left', 'closed'].includes(link.state)) {
          lose();
        }
      };
    });

    show();

    link.onbytes = (frame) => {
      const body = frame.subarray(2);
      if (frame[0] === TAG_PACKET && frame[1] === net.round) {
        if (inbox.length >= INBOX) inbox.shift();
        inbox.push(body.slice());
      } else if (frame[0] === TAG_AGAIN) {
        theirs = frame[1];
        if (mine && waking && theirs === net.round) startNextMatch();
        else showAsked();
      } else if (frame[0] === TAG_HELLO && frame[1] === 0) {
        takeHello(body);
      } else if (frame[0] === TAG_GONE) {
        net.peerLine = stopLine(body);
      }
    };

    // What the game calls (platform.js).
    window.duelstarOnline = {
      take: () => (inbox.length ? inbox.shift() : null),
      gone: () => net.gone,
      linked: () => link.state === 'linked' && agreed,
      // The game says hello as it starts: its protocol and its delay.
      hello: (protocol, delay) => {
        hello = { protocol, delay };
        net.delay = delay;
        setInterval(() => { if (!agreed) sendHello(); }, HELLO_EVERY);
        sendHello();
        agree();
      },
      delay: () => net.delay,
      otherRelease: () => net.otherRelease,
      ping: () => link.ping,
      send: (bytes) => {
        if (net.firstFrameAt === null) net.firstFrameAt = performance.now();
        sendTagged(TAG_PACKET, bytes);
      },
      figures: (figures) => {
        Object.assign(net, figures);
        show();
      },
      // The game's last line goes to the other page when it stopped on an
      // error (a desync), so that both say why.
      leave: () => {
        running = false;
        leaving = true;
        const lines = window.duelstar.lines;
        const last = lines[lines.length - 1] || '';
        if (last.startsWith('ERROR: ') && link.state === 'linked') {
          sendTagged(TAG_GONE, new TextEncoder().encode(last));
          setTimeout(() => link.close(), GONE_GRACE);
        } else {
          link.close();
        }
      },
      rematch: (wake) => {
        const lines = window.duelstar.lines;
        net.results.push(lines[lines.length - 1]);
        if (net.gone) {
          // Gone as the match ended (a desktop game plays one a run): said
          // under the result, and the end's button offers a new room.
          if (!net.peerLine) page.showLine('The other player left');
          wake(false);
          return;
        }
        waking = wake;
        page.finish(0);
        showAsked();
      },
    };

    copy.addEventListener('click', () => {
      address.select();
      if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(address.value).catch(() => {});
      } else {
        document.execCommand('copy');
      }
    });

    const script = aids.script === undefined ? null : String(aids.script);
    return {
      ready: sideKnown.then((args) => {
        running = true;
        return {
          args,
          // A test aid, as the desktop's: the ship flies itself from this seed.
          preRun: script === null ? [] : [() => { window.Module.ENV.DUELSTAR_NET_SCRIPT = script; }],
        };
      }),
      // Whether online play cannot go on after an end with this status: the
      // end then offers a new room and the local games.
      stuck: (status) => status !== 0 || net.gone,
      // Play again waits for the other player; after a leaver, a new room.
      again: () => {
        if (!waking) {
          location.href = roomAddress(newCode());
          return;
        }
        mine = true;
        sendTagged(TAG_AGAIN, new Uint8Array(0));
        if (theirs === net.round) {
          startNextMatch();
        } else {
          page.again.textContent = 'Waiting for the other player…';
          page.again.disabled = true;
          showAsked();
        }
      },
    };
  }

  window.DuelstarOnline = { start, newCode, roomAddress, stopLine };
})();
