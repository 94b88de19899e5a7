// SPDX-License-Identifier: MIT
// The computer pilot in whole headless matches: it finishes them, the levels
// rank as named, it dodges, it is blind to the other side's commands of the
// moment, one seed gives one match, and the usual tricks do not beat it.
#include "bot/Pilot.h"
#include "FakeClock.h"
#include "HeadlessMatch.h"

#include "game/Rules.h"

#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace {

MatchResult Duel(PilotLevel redLevel, PilotLevel blueLevel, std::uint32_t seed) {
    Pilot red(RED, redLevel, seed);
    Pilot blue(BLUE, blueLevel, seed * 7919u + 1u);
    return PlayHeadless(Flown(red), Flown(blue));
}

// Wins of the first level over the second, each seen from both sides.
int Wins(PilotLevel a, PilotLevel b, int matches) {
    int wins = 0;
    for (int i = 0; i < matches; ++i) {
        const std::uint32_t seed = 1000u + std::uint32_t(i);
        if (i % 2 == 0) {
            wins += Duel(a, b, seed).Winner() == RED ? 1 : 0;
        } else {
            wins += Duel(b, a, seed).Winner() == BLUE ? 1 : 0;
        }
    }
    return wins;
}

TEST(PilotMatch, TwoPilotsAlwaysFinish) {
    const PilotLevel levels[] = {PilotLevel::EASY, PilotLevel::NORMAL, PilotLevel::HARD};
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const PilotLevel red = levels[seed % 3];
        const PilotLevel blue = levels[(seed / 3) % 3];
        const MatchResult result = Duel(red, blue, seed);
        EXPECT_TRUE(result.finished) << "seed " << seed;
    }
}

TEST(PilotMatch, HardBeatsEasyAndNormalBeatsEasy) {
    EXPECT_GE(Wins(PilotLevel::HARD, PilotLevel::EASY, 100), 80);
    EXPECT_GT(Wins(PilotLevel::NORMAL, PilotLevel::EASY, 40), 20);
}

TEST(PilotMatch, TheSameSeedGivesTheSameMatch) {
    std::vector<int> first;
    std::vector<int> second;
    const auto record = [](std::vector<int>& into) {
        return [&into](int, const Controls& c) {
            into.push_back(c.redUp | c.redDown << 1 | c.redLeft << 2 | c.redRight << 3 |
                           c.redFire << 4 | c.blueUp << 5 | c.blueDown << 6 | c.blueLeft << 7 |
                           c.blueRight << 8 | c.blueFire << 9);
        };
    };
    for (std::vector<int>* into : {&first, &second}) {
        Pilot red(RED, PilotLevel::NORMAL, 42);
        Pilot blue(BLUE, PilotLevel::HARD, 43);
        PlayHeadless(Flown(red), Flown(blue), HEADLESS_LIMIT_MS, record(*into));
    }
    EXPECT_EQ(first, second);
    ASSERT_GT(first.size(), 100u);

    // And another seed flies otherwise.
    std::vector<int> other;
    Pilot red(RED, PilotLevel::NORMAL, 44);
    Pilot blue(BLUE, PilotLevel::HARD, 43);
    PlayHeadless(Flown(red), Flown(blue), HEADLESS_LIMIT_MS, record(other));
    EXPECT_NE(first, other);
}

// The opponent's commands change from frame `from` on; for as long as the
// reaction time, the pilot's commands must not change with them, and in
// particular not in the very frame they change.
TEST(PilotMatch, ItNeverSeesTheOtherSidesCommandsOfTheMoment) {
    constexpr int FROM = 300;             // frames
    constexpr Uint32 HARD_REACTION = 150; // ms
    std::vector<int> calm;
    std::vector<int> swerving;
    for (std::vector<int>* into : {&calm, &swerving}) {
        const bool swerve = into == &swerving;
        int frame = 0;
        Pilot blue(BLUE, PilotLevel::HARD, 5);
        const Flyer red = [&frame, swerve](Uint32, const Player&, const Player&, Controls& controls,
                                           const ShipCommands& c) {
            controls.*c.fire = true;
            controls.*(swerve && frame >= FROM ? c.down : c.up) = frame % 40 < 20;
            ++frame;
        };
        PlayHeadless(red, Flown(blue), 6000, [into](int, const Controls& c) {
            into->push_back(c.blueUp | c.blueDown << 1 | c.blueLeft << 2 | c.blueRight << 3 |
                            c.blueFire << 4);
        });
    }
    const int unchanged = FROM + int(HARD_REACTION / HEADLESS_FRAME_MS);
    ASSERT_GT(int(calm.size()), unchanged);
    for (int i = 0; i < unchanged; ++i) {
        ASSERT_EQ(calm[i], swerving[i]) << "frame " << i;
    }
    EXPECT_NE(calm, swerving) << "the pilot never reacted to the swerve at all";
}

// One shot fired from RED's start at the pilot, which sits in its way with room
// above and below: the hard pilot lets it pass in most trials.
TEST(PilotMatch, TheHardPilotDodgesAShotAimedAtIt) {
    int dodged = 0;
    constexpr int TRIALS = 50;
    for (int trial = 0; trial < TRIALS; ++trial) {
        Pilot blue(BLUE, PilotLevel::HARD, 100u + std::uint32_t(trial));
        int frame = 0;
        int hitsTaken = 0;
        const Flyer red = [&frame](Uint32, const Player&, const Player&, Controls& controls,
                                   const ShipCommands& c) {
            controls.*c.fire = frame++ == 30; // once, after the pilot is awake
        };
        const Flyer watched = [&blue, &hitsTaken](Uint32 now, const Player& self,
                                                  const Player& opponent, Controls& controls,
                                                  const ShipCommands&) {
            hitsTaken = FULL_HEALTH - self.health;
            // It may fly but not fire back: only the dodge is judged.
            Controls own;
            blue.Fly(now, self, opponent, own);
            own.blueFire = false;
            controls.blueUp |= own.blueUp;
            controls.blueDown |= own.blueDown;
        };
        PlayHeadless(red, watched, 3000);
        dodged += hitsTaken == 0 ? 1 : 0;
    }
    EXPECT_GE(dodged, TRIALS * 8 / 10);
}

struct Scripted {
    const char* name;
    Flyer (*make)();
};

// Tricks that beat a fixed pattern: none may win a single match of 20 against
// the hard pilot, on either side.
TEST(PilotMatch, ScriptedOpponentsNeverBeatTheHardPilot) {
    const Scripted opponents[] = {{"still, holding fire", StillFiring},
                                  {"sweeping while firing", SweepingFiring},
                                  {"copying its height", CopyingHeight}};
    for (const Scripted& opponent : opponents) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            Pilot pilot(seed % 2 ? BLUE : RED, PilotLevel::HARD, seed);
            const MatchResult result = seed % 2 ? PlayHeadless(opponent.make(), Flown(pilot))
                                                : PlayHeadless(Flown(pilot), opponent.make());
            EXPECT_EQ(result.Winner(), pilot.GetSide())
                << opponent.name << ", seed " << seed << ": " << result.redPoints << "-"
                << result.bluePoints << " in " << result.durationMs << " ms";
        }
    }
}

// Whatever its dice, the pilot never settles just short of where it could
// fire on a target that does not move.
TEST(PilotMatch, AnIdlePlayerLosesNilThree) {
    constexpr std::uint32_t SEEDS = 40;
    for (PilotLevel level : {PilotLevel::EASY, PilotLevel::NORMAL, PilotLevel::HARD}) {
        for (std::uint32_t seed = 1; seed <= SEEDS; ++seed) {
            const int side = seed % 2 ? BLUE : RED;
            Pilot pilot(side, level, seed);
            const MatchResult result = side == BLUE ? PlayHeadless(Idle(), Flown(pilot))
                                                    : PlayHeadless(Flown(pilot), Idle());
            EXPECT_EQ(side == BLUE ? result.bluePoints : result.redPoints, 3)
                << "level " << int(level) << ", seed " << seed;
            EXPECT_EQ(side == BLUE ? result.redPoints : result.bluePoints, 0);
        }
    }
}

// The levels against players who play as people do. What each level is for,
// in figures: of TABLE_MATCHES against the casual player, how many the player
// wins; whether a player sitting still and firing can win; and how often the
// pilot turns up or down when no shot is bearing down on it.

constexpr int TABLE_MATCHES = 60; // per level and player, sides swapped every other match
constexpr int NO_BOUND = -1;
// A shot of the other side bears down on the pilot while it is less than a
// second away and within reach of its height, give or take a dodge.
constexpr float THREAT_REACH = SHOT_SPEED * 1.0f;        // px
constexpr float THREAT_HEIGHT = HIT_HALF_HEIGHT + 60.0f; // px
constexpr Uint32 HASTY_TURN = 900;      // ms: a calm turn sooner than this after the last is hasty
constexpr float CALM_TURNS_MOST = 1.0f; // per second of match time
constexpr float ALL_TURNS_MOST = 1.5f;  // per second of match time, dodges included
constexpr int HASTY_SHARE_MOST = 50;    // calm turns per hasty one, at least
constexpr float MS_PER_S = 1000.0f;

// How a pilot flew over its matches: its turns up and down, those made with
// no shot bearing down on it, and of those the ones hard on the heels of the
// turn before.
struct Flight {
    int turns = 0;
    int calmTurns = 0;
    int hastyTurns = 0;
    int frames = 0;
    float Seconds() const { return float(frames) * float(HEADLESS_FRAME_MS) / MS_PER_S; }
    float TurnsPerSecond() const { return float(turns) / Seconds(); }
    float CalmTurnsPerSecond() const { return float(calmTurns) / Seconds(); }
};

bool Threatened(const Player& self, const Player& opponent) {
    const float x = self.ship.GetX();
    for (const Laser& shot : opponent.lasers) {
        if (!shot.IsEnabled()) {
            continue;
        }
        const float ahead = shot.GetDirection() == RIGHT ? x - shot.GetX() : shot.GetX() - x;
        if (ahead > -BOX_FAR && ahead < THREAT_REACH &&
            std::fabs(shot.GetY() - self.ship.GetY()) < THREAT_HEIGHT) {
            return true;
        }
    }
    return false;
}

// The pilot flying, watched from outside: a turn is a move up after a move
// down or the reverse, however long it held still between them.
Flyer Watched(Pilot& pilot, Flight& flight) {
    return [&pilot, &flight, heading = 0,
            turnedAt = Uint32(0)](Uint32 now, const Player& self, const Player& opponent,
                                  Controls& controls, const ShipCommands& c) mutable {
        pilot.Fly(now, self, opponent, controls);
        ++flight.frames;
        const int move = controls.*c.up ? -1 : (controls.*c.down ? 1 : 0);
        if (move != 0 && move == -heading) {
            ++flight.turns;
            if (!Threatened(self, opponent)) {
                ++flight.calmTurns;
                flight.hastyTurns += now - turnedAt < HASTY_TURN ? 1 : 0;
            }
            turnedAt = now;
        }
        heading = move != 0 ? move : heading;
    };
}

struct Tally {
    int playerWins = 0;
    int pilotWins = 0;
    Flight flight;
};

// The pilot at level against players make(seed) gives, sides swapped every
// other match, seeds fixed.
Tally Against(PilotLevel level, Flyer (*make)(std::uint32_t)) {
    Tally tally;
    for (int i = 0; i < TABLE_MATCHES; ++i) {
        const std::uint32_t seed = 3000u + std::uint32_t(i);
        const int pilotSide = i % 2 == 0 ? BLUE : RED;
        Pilot pilot(pilotSide, level, seed);
        const Flyer flown = Watched(pilot, tally.flight);
        const Flyer player = make(seed * 7919u + 1u);
        const MatchResult result =
            pilotSide == BLUE ? PlayHeadless(player, flown) : PlayHeadless(flown, player);
        tally.pilotWins += result.Winner() == pilotSide ? 1 : 0;
        tally.playerWins += result.finished && result.Winner() != pilotSide ? 1 : 0;
    }
    return tally;
}

Flyer CasualFiring(std::uint32_t seed) { return Casual(seed); }
Flyer CasualNeverFiring(std::uint32_t seed) { return Casual(seed, false); }
Flyer SittingStillFiring(std::uint32_t) { return StillFiring(); }

struct LevelBand {
    PilotLevel level;
    const char* name;
    int casualLeast; // wins of the casual player, of TABLE_MATCHES
    int casualMost;
    int stillMost; // wins of a player sitting still and firing, or NO_BOUND
};

TEST(PilotTuning, EachLevelPlaysAsItsNameSays) {
    // The casual player wins most matches against easy, some against normal
    // and next to none against hard; sitting still and firing loses to
    // normal and hard.
    const LevelBand bands[] = {
        {PilotLevel::EASY, "easy", 31, 58, NO_BOUND},
        {PilotLevel::NORMAL, "normal", 3, 24, 0},
        {PilotLevel::HARD, "hard", 0, 2, 0},
    };
    int easier = TABLE_MATCHES + 1;
    for (const LevelBand& band : bands) {
        const Tally casual = Against(band.level, CasualFiring);
        const Tally still = Against(band.level, SittingStillFiring);
        const Tally unarmed = Against(band.level, CasualNeverFiring);
        std::printf("%-6s: the casual player wins %2d, loses %2d; sitting still and firing wins "
                    "%2d, loses %2d; turns a second %.2f, calm %.2f (%d hasty of %d), against "
                    "a player never firing %.2f\n",
                    band.name, casual.playerWins, casual.pilotWins, still.playerWins,
                    still.pilotWins, double(casual.flight.TurnsPerSecond()),
                    double(casual.flight.CalmTurnsPerSecond()), casual.flight.hastyTurns,
                    casual.flight.calmTurns, double(unarmed.flight.CalmTurnsPerSecond()));

        EXPECT_GE(casual.playerWins, band.casualLeast) << band.name;
        EXPECT_LE(casual.playerWins, band.casualMost) << band.name;
        EXPECT_LT(casual.playerWins, easier) << band.name << " is no harder than the level below";
        easier = casual.playerWins;
        if (band.stillMost != NO_BOUND) {
            EXPECT_LE(still.playerWins, band.stillMost) << band.name;
            EXPECT_EQ(still.pilotWins, TABLE_MATCHES) << band.name << " stalls against it";
        }

        for (const Tally* tally : {&casual, &unarmed}) {
            const Flight& f = tally->flight;
            EXPECT_LE(f.CalmTurnsPerSecond(), CALM_TURNS_MOST) << band.name;
            EXPECT_LE(f.TurnsPerSecond(), ALL_TURNS_MOST) << band.name;
            EXPECT_LE(f.hastyTurns * HASTY_SHARE_MOST, f.calmTurns) << band.name;
        }
    }
}

} // namespace
