// SPDX-License-Identifier: MIT
// NoticeMoment: a still frame held on the screen with the display's notice
// over it, so that a player at a full screen reads why the game ends before
// it does.
#pragma once

#include <SDL_types.h>

class GFX;
struct MatchState;

// Draws state's frame, with whatever notice gfx shows, until ms have passed
// on SDL's ticks; ESCAPE or a quit request ends the moment at once. Every
// other event meanwhile is dropped.
void HoldNotice(GFX& gfx, const MatchState& state, Uint32 ms);
