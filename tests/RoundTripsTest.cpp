// SPDX-License-Identifier: MIT
// The ping a player sees: the median of the last round trips, so that a
// single late or early answer leaves it be, while a lasting change of the
// trip shows once it makes up most of the last two seconds.
#include "net/RoundTrips.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct TripsCase {
    const char* name;
    std::vector<Uint32> trips; // ms, oldest first
    Uint32 shown;              // ms
};

class Trips : public ::testing::TestWithParam<TripsCase> {};

TEST_P(Trips, ShowsTheMedianOfTheLastOnes) {
    const TripsCase& c = GetParam();
    RoundTrips trips;
    for (Uint32 ms : c.trips) {
        trips.Add(ms);
    }
    EXPECT_EQ(trips.GetMedian(), c.shown);
    EXPECT_EQ(trips.GetCount(), std::min(int(c.trips.size()), RoundTrips::KEPT));
}

INSTANTIATE_TEST_SUITE_P(
    RoundTrips, Trips,
    ::testing::Values(
        TripsCase{"NoneYet", {}, 0}, TripsCase{"One", {42}, 42},
        TripsCase{"OddCountTakesTheMiddle", {90, 10, 50}, 50},
        TripsCase{"EvenCountRoundsTheMeanHalfUp", {10, 40, 11, 30}, 21},
        // A busy moment on either side: one answer very late, one very early.
        TripsCase{"SpikesAmongSteadyTrips", {201, 199, 384, 200, 1, 202, 200, 198}, 200},
        TripsCase{"OnlyTheLastEightCount",
                  {900, 900, 900, 900, 100, 100, 100, 100, 100, 100, 100, 100},
                  100},
        // Half the window at the new trip: the mean of the two middle ones.
        TripsCase{"ALastingChangeShowsOnceItHoldsTheWindow",
                  {100, 100, 100, 100, 100, 300, 300, 300, 300, 300, 300},
                  300},
        TripsCase{"ALastingChangeHalfwayIn", {100, 100, 100, 100, 300, 300, 300, 300}, 200},
        TripsCase{"TheLongestTrips", {0xffffffffu, 0xffffffffu}, 0xffffffffu}),
    [](const ::testing::TestParamInfo<TripsCase>& info) { return info.param.name; });

} // namespace
