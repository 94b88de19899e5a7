// SPDX-License-Identifier: MIT
// What the online match makes of the other player's packets over time: a
// player who sends nothing readable is silent, one who sends readable packets
// without new commands while the match waits on them has stopped playing, and
// one merely behind, or heard in time, plays on. Times are given, never
// waited for.
#include "net/PeerWatch.h"
#include "net/LinkEvent.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr Uint32 START = 4000000000u; // ms: near the tick count's wrap, which must not matter

// One packet as the match reads it: at ms after the start, with or without
// commands for new frames.
struct Heard {
    Uint32 at;
    bool newCommands;
};

struct WatchCase {
    const char* name;
    std::vector<Heard> heard;
    Uint32 judgedAt; // ms after the start
    bool waiting;
    PeerState expected;
};

class Watch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(Watch, JudgesTheOtherPlayer) {
    const WatchCase& c = GetParam();
    PeerWatch watch;
    watch.Start(START);
    for (const Heard& h : c.heard) {
        watch.Heard(START + h.at, h.newCommands);
    }
    EXPECT_EQ(watch.Judge(START + c.judgedAt, c.waiting), c.expected);
}

constexpr Uint32 LIMIT = SILENCE_LIMIT;

INSTANTIATE_TEST_SUITE_P(
    OnlineMatch, Watch,
    ::testing::Values(
        WatchCase{"NothingYetWithinTheLimit", {}, LIMIT, true, PeerState::PLAYING},
        WatchCase{"NothingReadableAtAll", {}, LIMIT + 1, true, PeerState::SILENT},
        WatchCase{"NothingReadableWhileNotWaiting", {}, LIMIT + 1, false, PeerState::SILENT},
        WatchCase{"CommandsKeepComing",
                  {{1000, true}, {3000, true}, {5500, true}},
                  5500 + LIMIT,
                  true,
                  PeerState::PLAYING},
        WatchCase{"ReadablePacketsWithNoNewCommandWhileWaiting",
                  {{1000, true}, {2000, false}, {4000, false}, {6000, false}},
                  1000 + LIMIT + 1,
                  true,
                  PeerState::STOPPED},
        WatchCase{"NoNewCommandButThisMachineHasFramesToPlay",
                  {{1000, true}, {2000, false}, {4000, false}, {6000, false}},
                  1000 + LIMIT + 1,
                  false,
                  PeerState::PLAYING},
        WatchCase{"NeverANewCommand",
                  {{1000, false}, {3000, false}, {5000, false}},
                  LIMIT + 1,
                  true,
                  PeerState::STOPPED},
        WatchCase{
            "SilenceOutranksStopping", {{1000, false}}, 1000 + LIMIT + 1, true, PeerState::SILENT},
        WatchCase{"ANewCommandJustInTime",
                  {{1000, false}, {LIMIT, true}},
                  2 * LIMIT,
                  true,
                  PeerState::PLAYING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WatchRestart, StartForgetsTheLastMatch) {
    PeerWatch watch;
    watch.Start(0);
    EXPECT_EQ(watch.Judge(3 * LIMIT, true), PeerState::SILENT);
    watch.Start(3 * LIMIT);
    EXPECT_EQ(watch.Judge(3 * LIMIT + 1, true), PeerState::PLAYING);
}

} // namespace
