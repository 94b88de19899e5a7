// SPDX-License-Identifier: MIT
// PeerWatch: whether the other player is still there and still playing, from
// what the online match reads of them. Only a packet that reads whole counts
// as heard; only commands for frames not known before count as play.
#pragma once

#include <SDL_types.h>

enum class PeerState {
    PLAYING, // heard from, or not yet waited on for long
    SILENT,  // nothing readable for SILENCE_LIMIT
    STOPPED, // readable packets, but no new command for SILENCE_LIMIT while the match waits
};

class PeerWatch {
  public:
    // The match starts at now (ms): the other player counts as just heard.
    void Start(Uint32 now);
    // A packet that read whole came at now; newCommands when it carried
    // commands for frames not known before.
    void Heard(Uint32 now, bool newCommands);
    // What the other player's silence means at now; waiting when the match
    // cannot go on without their next commands. A player who is merely
    // behind is never STOPPED while this machine still has frames to play.
    PeerState Judge(Uint32 now, bool waiting) const;

  private:
    Uint32 lastHeard = 0;   // ms
    Uint32 lastCommand = 0; // ms
};
