// SPDX-License-Identifier: MIT
// The players of a local match: two at one keyboard, one against the computer
// or a demo; read from the address or kept from an earlier visit, told under
// the game, and changed in the players' dialog.
'use strict';

(function () {
  // The choice reads as the address does, as the desktop's command line:
  // cpu=blue (or red, or red,blue for a demo match) and level=easy|normal|hard.
  // Anything else in it counts as two players.
  const CHOICE_KEY = 'duelstar.players';
  const LEVELS = ['easy', 'normal', 'hard'];
  const DEFAULT_LEVEL = 'normal';
  const TWO_PLAYERS = { cpu: '', level: DEFAULT_LEVEL };
  // Offered where online play ends: the player flies RED, on the right.
  const AGAINST_COMPUTER = { cpu: 'blue', level: DEFAULT_LEVEL };
  const SIDE_NAMES = { red: 'RED, on the right', blue: 'BLUE, on the left' };
  const LONE_KEYS = 'cursor keys or t g f h, fire RETURN or s';
  const PAGE_KEYS = 'p screenshot \u00b7 m sound \u00b7 ESC quits';
  const TITLE = 'Duelstar';

  function readChoice(text) {
    const query = new URLSearchParams(text);
    const sides = (query.get('cpu') || '').split(',');
    const cpu = ['red', 'blue'].filter((side) => sides.includes(side));
    const level = query.get('level');
    return { cpu: cpu.join(','), level: LEVELS.includes(level) ? level : DEFAULT_LEVEL };
  }

  function choiceText(choice) {
    return choice.cpu ? `cpu=${choice.cpu}&level=${choice.level}` : '';
  }

  // The address wins (for links and tests), then the choice made on the page
  // on an earlier visit, then two players, as the page always played.
  function choiceToPlay() {
    if (new URLSearchParams(location.search).has('cpu')) return readChoice(location.search);
    let kept = null;
    try {
      kept = localStorage.getItem(CHOICE_KEY);
    } catch {
      // Storage refused: nothing was kept.
    }
    return readChoice(typeof kept === 'string' ? kept : '');
  }

  function keep(choice) {
    try {
      localStorage.setItem(CHOICE_KEY, choiceText(choice));
    } catch {
      // Kept in the address only.
    }
  }

  function computerArguments(choice) {
    const args = [];
    choice.cpu.split(',').forEach((side) => {
      if (side) args.push('--cpu', side);
    });
    if (args.length) args.push('--level', choice.level);
    return args;
  }

  function lonePlayer(choice) {
    return choice.cpu === 'blue' ? 'red' : choice.cpu === 'red' ? 'blue' : null;
  }

  // A finger plays first on a touch screen, keys elsewhere.
  function touchFirst() {
    return window.matchMedia('(pointer: coarse)').matches;
  }

  // Leaves online play for a local match with this choice, kept for the visit
  // after too; the address keeps nothing of the room.
  function leaveFor(choice) {
    keep(choice);
    const text = choiceText(choice);
    location.href = location.pathname + (text ? `?${text}` : '');
  }

  // The game names itself in the title as it starts (its caption); the
  // page's title, which says who flies which ship, stays.
  function keepTitle(title) {
    document.title = title;
    new MutationObserver(() => {
      if (document.title !== title) document.title = title;
    }).observe(document.querySelector('title'), { childList: true, characterData: true, subtree: true });
  }

  // Against the computer the line under the game and the page's title say
  // which ship is the player's and which the computer's: either key set, any
  // pad and a finger anywhere fly the player's.
  function tellWhoPlays(chosen) {
    const keysHint = document.getElementById('keys-hint');
    const touchHint = document.getElementById('touch-hint');
    const mine = lonePlayer(chosen);
    if (mine) {
      const its = chosen.cpu.toUpperCase();
      keysHint.textContent = `You fly ${SIDE_NAMES[mine]}; the computer flies ${SIDE_NAMES[chosen.cpu]} ` +
        `\u00b7 ${LONE_KEYS} \u00b7 ${PAGE_KEYS}`;
      touchHint.textContent = `Hold a finger anywhere: your ship, ${mine.toUpperCase()}, flies to ` +
        `it and fires while you hold; the computer flies ${its}.`;
      keepTitle(`${TITLE}: you fly ${mine.toUpperCase()}, the computer ${its}`);
    } else if (chosen.cpu) {
      keysHint.textContent = `The computer flies both ships \u00b7 ${PAGE_KEYS}`;
      touchHint.textContent = 'The computer flies both ships.';
      keepTitle(`${TITLE}: the computer flies both ships`);
    }
  }

  // page: { room (the address's, or null), state (window.duelstar),
  // playAgain(), backToGame() }. In an online room each page flies its own
  // ship, whatever was chosen here. Gives the choice in play.
  function start(page) {
    const chosen = page.room !== null ? TWO_PLAYERS : choiceToPlay();
    page.state.arguments = computerArguments(chosen);
    const playersButton = document.getElementById('players');
    const dialog = document.getElementById('choice');
    const mine = lonePlayer(chosen);
    if (page.room === null) tellWhoPlays(chosen);
    playersButton.textContent = (mine ? `vs computer, ${chosen.level}`
      : chosen.cpu ? `Computer demo, ${chosen.level}` : 'Two players') + '\u2026';
    playersButton.title = 'Who plays the next match';
    playersButton.hidden = page.room !== null;

    // The dialog shows the match in play each time it opens; Start begins a
    // new match with what it shows, Cancel or Escape leaves the match be.
    const form = dialog.querySelector('form');
    const computerPart = dialog.querySelector('.computer');
    const levelSelect = document.getElementById('level');
    const cpuSelect = document.getElementById('cpu');
    const youFly = document.getElementById('you-fly');

    function shown() {
      const computer = form.elements.players.value === 'computer';
      return { cpu: computer ? cpuSelect.value : '', level: levelSelect.value };
    }

    function show() {
      const choice = shown();
      const lone = lonePlayer(choice);
      const finger = touchFirst();
      computerPart.classList.toggle('off', !choice.cpu);
      levelSelect.disabled = cpuSelect.disabled = !choice.cpu;
      if (lone) {
        youFly.textContent = `You fly ${SIDE_NAMES[lone]}: ` + (finger
          ? `a finger anywhere on the game, any gamepad, or ${LONE_KEYS}.`
          : `${LONE_KEYS}, any gamepad, or a finger anywhere on the game.`);
      } else if (choice.cpu) {
        youFly.textContent = 'The computer flies both ships: you watch.';
      } else {
        youFly.textContent = finger
          ? 'RED on the right, BLUE on the left, each with a finger in its half, a gamepad or keys.'
          : 'RED on the right, BLUE on the left, each with keys, a gamepad or a finger.';
      }
    }
    form.addEventListener('change', show);

    playersButton.addEventListener('click', () => {
      form.elements.players.value = chosen.cpu ? 'computer' : 'two';
      levelSelect.value = chosen.level;
      if (chosen.cpu) cpuSelect.value = chosen.cpu;
      show();
      dialog.returnValue = '';
      dialog.showModal();
    });

    // Kept for later visits and written into the address, so that this page's
    // reload and Play again take it even where storage is refused.
    function startWith(choice) {
      keep(choice);
      const others = new URLSearchParams(location.search);
      others.delete('cpu');
      others.delete('level');
      const search = [others.toString(), choiceText(choice)].filter(Boolean).join('&');
      history.replaceState(history.state, '', location.pathname + (search ? `?${search}` : '') +
        location.hash);
      page.playAgain();
    }

    dialog.addEventListener('close', () => {
      if (dialog.returnValue === 'start') startWith(shown());
      else page.backToGame();
    });
    return chosen;
  }

  window.DuelstarChoice = { start, leaveFor, TWO_PLAYERS, AGAINST_COMPUTER };
})();
