// SPDX-License-Identifier: MIT
// Releases: the service worker keeps the game's files for offline play. A
// release found while a page is open waits (see sw.js.in), so that no match
// changes under the players. It takes over at Play again, or at the start of
// the next visit, before the game's files are used.
'use strict';

(function () {
  const TAKE_OVER_MS = 5000; // ms a waiting release has to take over

  // page: { playing() }.
  function start(page) {
    let registration = null;
    let gameLoading = false;

    // Calls taken() once a release that waited has taken over; kept() at once
    // when none waits, or when it has not taken over in TAKE_OVER_MS.
    function take(taken, kept) {
      const waiting = registration && registration.waiting;
      if (!waiting || !navigator.serviceWorker.controller) {
        kept();
        return;
      }
      let done = false;
      const once = (then) => () => {
        if (!done) then();
        done = true;
      };
      navigator.serviceWorker.addEventListener('controllerchange', once(taken));
      setTimeout(once(kept), TAKE_OVER_MS);
      waiting.postMessage('take over');
    }

    // At the end of a match, a page left open asks the host for a new release.
    function lookFor() {
      if (registration) registration.update().catch(() => {});
    }

    // Resolves once the page may start the game with the release it has. A
    // release that takes over while this page still loads (the last page of
    // the one before just closed) serves the game's files from then on: the
    // page is then reloaded, never mixed with them.
    let checked = Promise.resolve();
    const served = 'serviceWorker' in navigator && window.isSecureContext &&
      location.protocol !== 'file:';
    if (served) {
      // (A first visit's worker taking over changes no release.)
      const servedByRelease = navigator.serviceWorker.controller !== null;
      navigator.serviceWorker.addEventListener('controllerchange', () => {
        if (servedByRelease && !gameLoading && page.playing()) location.reload();
      });
      checked = navigator.serviceWorker.getRegistration().then((found) => {
        registration = found || null;
        return new Promise((resolve) => {
          take(() => { location.reload(); }, resolve);
        });
      }, () => {});
    }

    // Installs this release's worker, once the page knows it can play here.
    function register() {
      if (!served) return;
      navigator.serviceWorker.register('sw.js').then((made) => {
        registration = made;
      }, (error) => {
        console.warn(`No offline play: ${error}`);
      });
    }

    return {
      take, lookFor, checked, register,
      // From here on the game's files are in use.
      loading: () => { gameLoading = true; },
    };
  }

  window.DuelstarReleases = { start };
})();
