// SPDX-License-Identifier: MIT
// Rules: the duel's numbers - how fast ships and shots fly, how near a shot
// must pass to hit, each side's half of the screen and the pause between shots.
#pragma once

#include "Screen.h"

#include <SDL_types.h>

constexpr float SHOT_SPEED = 500.0f; // px/s, both colours
constexpr float SHIP_SPEED = 500.0f; // px/s, each direction
// How far past a screen edge a shot still flies, so its picture leaves whole.
constexpr float SHOT_OFFSCREEN_MARGIN = 25.0f; // px

// The hit box around a ship: its nose side reaches BOX_NEAR, its tail side
// BOX_FAR, and a shot within HIT_HALF_HEIGHT of its height whose tip (SHOT_TIP
// ahead of the shot's centre) lies between them hits.
constexpr float HIT_HALF_HEIGHT = 75.0f; // px
constexpr float SHOT_TIP = 20.0f;        // px
constexpr float BOX_NEAR = 35.0f;        // px
constexpr float BOX_FAR = 75.0f;         // px

// The heights a ship may fly at: the whole screen, both edges included.
constexpr float SHIP_TOP = 0.0f;                    // px
constexpr float SHIP_BOTTOM = float(SCREEN_HEIGHT); // px
// Each side's half: BLUE flies from the left edge to BLUE_RIGHT_LIMIT, RED
// from RED_LEFT_LIMIT to the right edge; the strip between is no one's.
constexpr float BLUE_LEFT_LIMIT = 0.0f;                // px
constexpr float BLUE_RIGHT_LIMIT = 350.0f;             // px
constexpr float RED_LEFT_LIMIT = 450.0f;               // px
constexpr float RED_RIGHT_LIMIT = float(SCREEN_WIDTH); // px

constexpr Uint32 FIRE_PAUSE = 500; // ms between two shots of one ship
constexpr int WINNING_SCORE = 3;   // points
