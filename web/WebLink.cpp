// SPDX-License-Identifier: MIT
#include "WebLink.h"

#include "WebPlatform.h"
#include "net/Packet.h"
#include "net/Session.h"

// Port and error text go unused; only the delay reaches the page, sent along with this build's
// NET_PROTOCOL.
bool WebLink::Host(Uint16 /*port*/, int hostDelay, char* /*why*/, int /*whySize*/) {
    OnlineHello(NET_PROTOCOL, hostDelay);
    return true;
}

// The page offers no delay of its own; the room maker's holds.
bool WebLink::Join(const char* /*name*/, Uint16 /*port*/, char* /*why*/, int /*whySize*/) {
    OnlineHello(NET_PROTOCOL, DEFAULT_INPUT_DELAY);
    return true;
}

int WebLink::GetDelay() const { return OnlineDelay(); }

LinkEvent WebLink::Poll(Uint8* bytes, int capacity, int& size) {
    // Cleared first so that every event other than PACKET leaves size at 0.
    size = 0;
    const int got = OnlineTake(bytes, capacity);
    // The two named negatives must be tested before the general negative check below, which would
    // otherwise swallow them: -3 gives VERSION, -1 (ONLINE_NOTHING) gives NONE, and 12 gives
    // PACKET with size 12.
    if (got == ONLINE_GONE) {
        return LinkEvent::LEFT;
    }
    if (got == ONLINE_OTHER_RELEASE) {
        return LinkEvent::VERSION;
    }
    if (got < 0) {
        return LinkEvent::NONE;
    }
    size = got;
    return LinkEvent::PACKET;
}

void WebLink::Send(const Uint8* bytes, int size) { OnlineSend(bytes, size); }

void WebLink::Leave() { OnlineLeave(); }

// OnlineLinked reports 1 or 0, so any nonzero value counts as linked.
bool WebLink::IsConnected() const { return OnlineLinked() != 0; }

Uint32 WebLink::GetRemoteProtocol() const { return OnlineRemoteProtocol(); }

Uint32 WebLink::GetRoundTrip() const { return Uint32(OnlinePing()); }

void WebLink::ShowFigures(const Session& session) const {
    // The frame count is converted to int to match OnlineFigures' parameter.
    OnlineFigures(int(session.GetFramesPlayed()), session.GetRollbacks(),
                  session.GetFramesRolledBack(), session.GetDeepestRollback(), session.GetStalls());
}

bool WebLink::AwaitRematch() { return OnlineRematch() != 0; }
