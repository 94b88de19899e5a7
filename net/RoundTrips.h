// SPDX-License-Identifier: MIT
// RoundTrips: the ping a player sees, as the median of the last few round
// trips, so that one late answer does not make the figure jump.
#pragma once

#include <SDL_types.h>

class RoundTrips {
  public:
    // The round trips the figure is the median of: with a ping every
    // PING_PERIOD, the last two seconds. The page counts the same (netlink.js).
    static constexpr int KEPT = 8;
    static constexpr Uint32 PING_PERIOD = 250; // ms

    // Counts one more round trip, forgetting the oldest of a full set.
    void Add(Uint32 ms);
    // The median of those kept (for an even count, the mean of the two
    // middle ones, rounded half up), ms; 0 before the first.
    Uint32 GetMedian() const;
    int GetCount() const { return count; }

  private:
    Uint32 kept[KEPT] = {}; // ms, a ring
    int next = 0;           // where the next goes
    int count = 0;
};
