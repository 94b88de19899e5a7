// SPDX-License-Identifier: MIT
// The page's keys: which go to the game, and which the browser and the
// page's own controls keep.
'use strict';

(function () {
  // Keys the browser keeps: its own shortcuts (function keys, Tab, anything
  // with Ctrl, Alt or Meta), and those on the players' choice (its button and
  // its dialog), which the player moved to or opened. Every other key goes to
  // the game while it runs, and never scrolls the page (or a page holding this
  // one) or presses a button, before the game starts or after it ends; only
  // Play again, once the player has moved to it, answers a fresh press of
  // Enter or Space. page: { playing(), onChoice(event), pressesAgain(event) }.
  // Gives the element the game listens to for its keys.
  function route(page) {
    const gameKeys = {
      listeners: {},
      addEventListener(type, listener) {
        this.listeners[type] = listener;
      },
    };
    // Keys last pressed down in the game, by code, so that letting one go
    // anywhere lets go of it in the game too.
    const heldKeys = {};
    ['keydown', 'keyup', 'keypress'].forEach((type) => {
      document.addEventListener(type, (event) => {
        if (event.ctrlKey || event.altKey || event.metaKey || /^F\d+$/.test(event.key) ||
            event.key === 'Tab' || page.pressesAgain(event)) return;
        const listener = gameKeys.listeners[type];
        const heldInGame = type === 'keyup' && heldKeys[event.code];
        if (type === 'keydown' && !event.repeat) heldKeys[event.code] = !page.onChoice(event);
        if (page.onChoice(event) && !heldInGame) return;
        // The game's listener stops the browser's own action too.
        if (page.playing() && listener) listener(event);
        else event.preventDefault();
      });
    });
    return gameKeys;
  }

  window.DuelstarKeys = { route };
})();
