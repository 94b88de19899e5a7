// SPDX-License-Identifier: MIT
// The page's one switch of the sound: the page keeps it (across Play again and
// visits, where the browser lets it), m and the button change it, and the
// game follows it at its next frame (platform.js), loading or not.
'use strict';

(function () {
  const MUTED_KEY = 'duelstar.muted';

  // page: { state (window.duelstar), playing(), onChoice(event), backToGame() }.
  // The button says what is heard: the browser holds the sound back until the
  // player first acts on the page, and the button then offers to start it.
  function start(page) {
    const sound = { button: document.getElementById('sound'), muted: false, audio: null };
    try {
      sound.muted = localStorage.getItem(MUTED_KEY) === 'true';
    } catch {
      // Storage refused (e.g. in a frame whose site blocks it): this visit only.
    }
    page.state.muted = sound.muted;

    function held() {
      return sound.audio !== null && sound.audio.state !== 'running';
    }

    function show() {
      const button = sound.button;
      button.textContent = sound.muted ? 'Sound: off' : held() ? 'Start sound' : 'Sound: on';
      button.setAttribute('aria-pressed', String(sound.muted));
      // No game, no sound to switch.
      button.disabled = !page.playing();
    }

    function setMuted(muted) {
      sound.muted = page.state.muted = muted;
      try {
        localStorage.setItem(MUTED_KEY, String(muted));
      } catch {
        // Kept for this visit only.
      }
      show();
    }

    // The first moment the browser counts as the player's act: a key, a
    // mouse press, a finger lifted (a finger held down does not count).
    function startAudio() {
      if (held() && sound.audio.state !== 'closed') sound.audio.resume().catch(() => {});
    }
    ['keydown', 'mousedown', 'pointerup', 'touchend'].forEach((type) => {
      document.addEventListener(type, startAudio, true);
    });

    // Asked by the game at every frame with its audio, once it has one.
    window.duelstarSound = (audio) => {
      if (audio && sound.audio !== audio) {
        sound.audio = audio;
        audio.addEventListener('statechange', show);
        show();
      }
      return sound.muted;
    };

    // A held key's repeats switch nothing.
    document.addEventListener('keydown', (event) => {
      if (!page.playing() || event.key.toLowerCase() !== 'm' || event.ctrlKey || event.altKey ||
          event.metaKey || page.onChoice(event)) return;
      event.stopImmediatePropagation();
      event.preventDefault();
      if (!event.repeat) setMuted(!sound.muted);
    }, true);

    sound.button.addEventListener('click', () => {
      if (!page.playing()) return;
      // Held back by the browser, the sound only starts (the click did that).
      if (sound.muted || !held()) setMuted(!sound.muted);
      page.backToGame();
    });
    show();
    return { show };
  }

  window.DuelstarSound = { start };
})();
