// SPDX-License-Identifier: MIT
#include "RoundTrips.h"

#include <algorithm>

void RoundTrips::Add(Uint32 ms) {
    kept[next] = ms;
    next = (next + 1) % KEPT;
    count = std::min(count + 1, KEPT);
}

Uint32 RoundTrips::GetMedian() const {
    if (count == 0) {
        return 0;
    }
    // Only the middle matters, so the trips are put in order up to it.
    Uint32 sorted[KEPT];
    std::copy(kept, kept + count, sorted);
    const int half = count / 2;
    std::nth_element(sorted, sorted + half, sorted + count);
    if (count % 2 != 0) {
        return sorted[half];
    }
    // The mean of the two middle ones, rounded half up, as the page rounds it.
    const Uint32 below = *std::max_element(sorted, sorted + half);
    return Uint32((Uint64(below) + sorted[half] + 1) / 2);
}
