// SPDX-License-Identifier: MIT
#include "NoticeMoment.h"

#include "../game/MatchState.h"
#include "../gfx/GFX.h"

#include <SDL.h>

namespace {
constexpr Uint32 HOLD_POLL = 10; // ms between two frames of the moment

// Whether the player asked to go on at once since the last look.
bool CutShort() {
    SDL_Event event;
    bool cut = false;
    while (SDL_PollEvent(&event)) {
        cut = cut || event.type == SDL_QUIT ||
              (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE);
    }
    return cut;
}
} // namespace

void HoldNotice(GFX& gfx, const MatchState& state, Uint32 ms) {
    const Uint32 start = SDL_GetTicks();
    while (!CutShort()) {
        gfx.Draw(state.red, state.blue, state.scroller, false);
        if (Uint32(SDL_GetTicks() - start) >= ms) {
            return;
        }
        SDL_Delay(HOLD_POLL);
    }
}
