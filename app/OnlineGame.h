// SPDX-License-Identifier: MIT
// OnlineGame: a match between two machines - each flies its own ship, the
// rollback session keeps both games the same, and ENet carries the frames.
#pragma once

#include "Options.h"

class GFX;
class SFX;
class Gamepads;
class Session;
struct KeyState;
struct Controls;

// Connects as options say, plays the match to its end and exits: status 0
// after the result line, 1 after an "ERROR: Net: ..." line.
[[noreturn]] void PlayOnline(const Options& options, GFX& gfx, SFX& sfx, KeyState& keys,
                             Gamepads& pads, Controls& controls);

// Writes the state a desync was found in to "duelstar-desync-FRAME.txt" in the
// current folder as a screenshot is written (see ReplaceFile): whole, never
// through a link. path (pathSize bytes) gets the name. False when it could
// not be written.
bool SaveDesyncState(const Session& session, char* path, int pathSize);
