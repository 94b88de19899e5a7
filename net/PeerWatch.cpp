// SPDX-License-Identifier: MIT
#include "PeerWatch.h"

#include "LinkEvent.h"

void PeerWatch::Start(Uint32 now) {
    lastHeard = now;
    lastCommand = now;
}

void PeerWatch::Heard(Uint32 now, bool newCommands) {
    lastHeard = now;
    if (newCommands) {
        lastCommand = now;
    }
}

PeerState PeerWatch::Judge(Uint32 now, bool waiting) const {
    // Differences of the tick count, so that its wrap after 49 days is no end.
    if (now - lastHeard > SILENCE_LIMIT) {
        return PeerState::SILENT;
    }
    if (waiting && now - lastCommand > SILENCE_LIMIT) {
        return PeerState::STOPPED;
    }
    return PeerState::PLAYING;
}
