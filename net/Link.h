// SPDX-License-Identifier: MIT
// Link: what the online match needs of any link to the other player - the
// desktop's ENet link, the page's data channel, a room's WebRTC channel. How
// a link is opened is each link's own; once open, the match sees only this.
#pragma once

#include "LinkEvent.h"

#include <SDL_types.h>

class Session;

class Link {
  public:
    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Takes what the network has, without waiting; a PACKET's bytes land in
    // bytes (capacity bytes at most; longer ones are dropped).
    virtual LinkEvent Poll(Uint8* bytes, int capacity, int& size) = 0;
    // One frame's packet to the other player, if there is one.
    virtual void Send(const Uint8* bytes, int size) = 0;
    // Tells the other player this game is leaving, and sends it now.
    virtual void Leave() = 0;

    // The two games have found each other and agreed on how to play.
    virtual bool IsConnected() const = 0;
    // The input delay both games play with, frames.
    virtual int GetDelay() const = 0;
    // The other game's protocol, once VERSION has said it differs.
    virtual Uint32 GetRemoteProtocol() const = 0;
    // The last measured round trip, ms.
    virtual Uint32 GetRoundTrip() const = 0;

    // The session's figures, for whoever shows them between frames.
    virtual void ShowFigures(const Session& session) const = 0;
    // With the result shown: true once both players ask for another match,
    // false when there is none to wait for.
    virtual bool AwaitRematch() = 0;

  protected:
    ~Link() = default; // never owned through the interface
};
