// SPDX-License-Identifier: MIT
// The online link between the two pages of a room: a WebRTC data channel that
// drops late inputs as UDP would, or the room service's relay when it cannot open.
'use strict';

(function () {
  const RELAY_AFTER = 4000; // ms the direct channel has to open before the relay carries inputs
  // Pinged often, shown as the median of the last round trips: one late
  // answer (a busy page, a lost frame) moves the figure no more than the
  // desktop game's, which times its pings the same way (net/RoundTrips.h).
  const PING_EVERY = 250; // ms between pings once linked
  const PINGS_TIMED = 8; // round trips the figure is the median of: the last 2 s
  const KIND_DATA = 0; // first byte of every frame on either path
  const KIND_PING = 1;
  const KIND_PONG = 2;
  // A ping carries only its number, which the pong echoes: the round trip is
  // timed on this page's clock, whatever the other page sends.
  const PING_BYTES = 4; // a uint32
  const PINGS_KEPT = 8; // pings awaiting their pong; an older one's pong counts no more
  const CHANNEL_ID = 0; // both pages open the same negotiated channel
  const ENDED = ['closed', 'left', 'full', 'bad room', 'too many rooms', 'busy', 'expired'];

  // Joins room code; options.rtc replaces the RTCConfiguration (the room
  // service's STUN/TURN servers otherwise), options.url the service's address,
  // and options.lag (ms) holds back every frame that arrives, as a longer
  // trip would (for trying the rollbacks on a fast network).
  // The link's state: joining, waiting (alone in the room), connecting, linked,
  // full, bad room, left (the other player went), expired (nobody came in
  // time), closed. One who goes before the two pages linked leaves the room
  // waiting again.
  function join(code, options = {}) {
    const link = {
      state: 'joining',
      side: null, // 'red' made the room, 'blue' joined it
      path: null, // 'direct', 'TURN' (the channel through a TURN server) or 'relayed' once linked
      ping: null, // ms, the median of the last round trips measured
      onbytes: null, // (Uint8Array) => void: the other page's messages
      onchange: null, // (link) => void: state, path or ping changed
      send: (bytes) => sendFrame(KIND_DATA, bytes),
      close: () => finish('closed'),
    };
    const socket = new WebSocket(options.url || serviceUrl(code));
    socket.binaryType = 'arraybuffer';
    let peer = null;
    let channel = null;
    let relayTimer = null;
    let pingTimer = null;
    let pingNumber = 0;
    const pingsOut = []; // { number, at: ms on this page's clock }, oldest first
    const roundTrips = []; // ms, the last PINGS_TIMED, oldest first
    let described = false; // candidates wait for the other page's description
    const waitingCandidates = [];
    let iceServers = [];
    let iceTransportPolicy = 'all'; // 'relay': through TURN only, no address of this player shown

    function change(fields) {
      Object.assign(link, fields);
      if (link.onchange) link.onchange(link);
    }

    function finish(state) {
      if (ENDED.includes(link.state)) return;
      clearTimeout(relayTimer);
      clearInterval(pingTimer);
      if (peer) peer.close();
      socket.close();
      change({ state, path: null });
    }

    function signal(data) {
      socket.send(JSON.stringify({ type: 'signal', data }));
    }

    function sendFrame(kind, bytes) {
      const frame = new Uint8Array(1 + bytes.length);
      frame[0] = kind;
      frame.set(bytes, 1);
      // A channel the other page has just closed throws on send until the room
      // service's word of it arrives: the frame is lost, as on UDP, and the
      // game hears of the leaver a moment later.
      if (link.path === 'direct' || link.path === 'TURN') {
        if (channel.readyState === 'open') channel.send(frame);
      } else if (link.path === 'relayed' && socket.readyState === WebSocket.OPEN) {
        socket.send(frame);
      }
    }

    // Either path may deliver: the two pages switch paths at slightly different moments.
    function receive(buffer) {
      const frame = new Uint8Array(buffer);
      const body = frame.subarray(1);
      if (frame[0] === KIND_DATA && link.onbytes) link.onbytes(body);
      else if (frame[0] === KIND_PING && body.length === PING_BYTES) sendFrame(KIND_PONG, body);
      else if (frame[0] === KIND_PONG && body.length === PING_BYTES) pong(body);
    }

    // Only the first pong of a ping this page sent counts.
    function pong(body) {
      const number = new DataView(body.buffer, body.byteOffset).getUint32(0);
      const i = pingsOut.findIndex((ping) => ping.number === number);
      if (i < 0) return;
      const [ping] = pingsOut.splice(i, 1);
      roundTrips.push(performance.now() - ping.at);
      if (roundTrips.length > PINGS_TIMED) roundTrips.shift();
      change({ ping: median(roundTrips) });
    }

    function arrive(buffer) {
      if (options.lag > 0) setTimeout(() => receive(buffer), options.lag);
      else receive(buffer);
    }

    function linked(path) {
      if (ENDED.includes(link.state)) return; // closed while the path was looked up
      clearTimeout(relayTimer);
      const first = link.state !== 'linked';
      change({ state: 'linked', path });
      if (first) pingTimer = setInterval(sendPing, PING_EVERY);
      sendPing();
    }

    function sendPing() {
      pingNumber = (pingNumber + 1) >>> 0;
      pingsOut.push({ number: pingNumber, at: performance.now() });
      if (pingsOut.length > PINGS_KEPT) pingsOut.shift();
      const body = new Uint8Array(PING_BYTES);
      new DataView(body.buffer).setUint32(0, pingNumber);
      sendFrame(KIND_PING, body);
    }

    function open() {
      peer = new RTCPeerConnection(options.rtc || { iceServers, iceTransportPolicy });
      channel = peer.createDataChannel('inputs', {
        negotiated: true, id: CHANNEL_ID, ordered: false, maxRetransmits: 0,
      });
      channel.binaryType = 'arraybuffer';
      channel.onopen = () => {
        const opened = peer; // a room waiting again makes a new one meanwhile
        channelPath(opened).catch(() => 'direct').then((path) => {
          if (peer === opened) linked(path);
        });
      };
      channel.onmessage = (event) => arrive(event.data);
      peer.onicecandidate = (event) => {
        if (event.candidate) signal({ candidate: event.candidate.toJSON() });
      };
    }

    // The channel goes through a TURN server when either end of the candidate
    // pair ICE chose is one of its relay addresses.
    async function channelPath(connection) {
      const stats = await connection.getStats();
      const relay = (id) => (stats.get(id) || {}).candidateType === 'relay';
      for (const report of stats.values()) {
        const pair = report.type === 'transport' && stats.get(report.selectedCandidatePairId);
        if (pair && (relay(pair.localCandidateId) || relay(pair.remoteCandidateId))) return 'TURN';
      }
      return 'direct';
    }

    async function offer() {
      await peer.setLocalDescription(await peer.createOffer());
      signal({ description: peer.localDescription.toJSON() });
    }

    async function onSignal(data) {
      if (data.description) {
        await peer.setRemoteDescription(data.description);
        described = true;
        for (const candidate of waitingCandidates.splice(0)) await peer.addIceCandidate(candidate);
        if (data.description.type === 'offer') {
          await peer.setLocalDescription(await peer.createAnswer());
          signal({ description: peer.localDescription.toJSON() });
        }
      } else if (data.candidate) {
        if (described) await peer.addIceCandidate(data.candidate);
        else waitingCandidates.push(data.candidate);
      }
    }

    // The other went before the two pages linked: the room waits for the
    // next player, with a fresh connection for them.
    function waitAgain() {
      clearTimeout(relayTimer);
      peer.close();
      described = false;
      waitingCandidates.length = 0;
      open();
      change({ state: 'waiting' });
    }

    function onMessage(message) {
      switch (message.type) {
        case 'joined':
          iceServers = message.ice || [];
          iceTransportPolicy = message.policy || 'all';
          change({ state: 'waiting', side: message.side });
          open();
          break;
        case 'peer':
          change({ state: 'connecting' });
          relayTimer = setTimeout(() => linked('relayed'), RELAY_AFTER);
          if (link.side === 'red') offer().catch(() => {});
          break;
        case 'signal':
          // A failed negotiation leaves the relay to carry the match.
          onSignal(message.data || {}).catch(() => {});
          break;
        case 'left':
          if (link.state === 'connecting') waitAgain();
          else finish('left');
          break;
        case 'expired':
          finish('expired');
          break;
        case 'room full':
        case 'bad room':
        case 'too many rooms':
        case 'busy':
          finish(message.type === 'room full' ? 'full' : message.type);
          break;
        default:
          break;
      }
    }

    socket.onmessage = (event) => {
      if (typeof event.data !== 'string') arrive(event.data);
      else onMessage(JSON.parse(event.data));
    };
    socket.onclose = () => finish('closed');
    return link;
  }

  // The middle value; for an even count, the mean of the two middle ones.
  function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    const half = sorted.length >> 1;
    return sorted.length % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
  }

  // Beside the page, in its folder: where the desktop game looks for it from
  // the room's link (https://site/duelstar/?room=CODE: wss://site/duelstar/rooms).
  function serviceUrl(code) {
    const url = new URL('rooms', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    url.search = `?room=${encodeURIComponent(code)}`;
    url.hash = '';
    return url.href;
  }

  window.DuelstarNetlink = { join, median };
})();
