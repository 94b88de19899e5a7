// SPDX-License-Identifier: MIT
#include "HeadlessMatch.h"

#include "FakeClock.h"
#include "bot/PilotRandom.h"
#include "game/Match.h"
#include "game/Rules.h"
#include "gfx/GFX.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {
constexpr Uint32 START = 100000;   // ms: far from 0, which would arm the timer again
constexpr int SWEEP_FRAMES = 100;  // frames of one sweep, up or down
constexpr float COPY_SLACK = 5.0f; // px off the opponent's height it lets be

constexpr int CASUAL_VIEWS = int(CASUAL_REACTION / HEADLESS_FRAME_MS) + 1; // frames kept
constexpr float CASUAL_ALIGNED = 50.0f;      // px off the other's height it fires
constexpr float CASUAL_SLACK = 15.0f;        // px off its target it lets be
constexpr float CASUAL_OVERSHOOT = 100.0f;   // px past its target it may fly on, at most
constexpr float CASUAL_DODGE_SHARE = 0.5f;   // of the shots it sees coming, those it dodges
constexpr float CASUAL_DODGE_RANGE = 200.0f; // px: a shot seen nearer is dodged, often late
constexpr float CASUAL_CLEARANCE = 10.0f;    // px beyond the hit height it dodges to
constexpr float CASUAL_EDGE = 80.0f;         // px from an edge where it dodges the other way

// What the casual player keeps of one frame: the other ship's height and its shots.
struct Sight {
    float opponentY = 0.0f;
    Laser shots[MAX_LASERS];
};

enum class Dodge { UNSEEN, DODGE, IGNORE };

class CasualPlayer {
  public:
    CasualPlayer(std::uint32_t seed, bool fires) : dice(seed), fires(fires) {}

    void Fly(const Player& self, const Player& opponent, Controls& controls,
             const ShipCommands& c) {
        Sight& now = sights[frame % CASUAL_VIEWS];
        now.opponentY = opponent.ship.GetY();
        std::copy(std::begin(opponent.lasers), std::end(opponent.lasers), std::begin(now.shots));
        ++frame;
        if (frame < CASUAL_VIEWS) {
            return; // nothing seen yet
        }
        const Sight& seen = sights[frame % CASUAL_VIEWS]; // the oldest kept: a reaction ago
        const float x = self.ship.GetX();
        const float y = self.ship.GetY();

        int dodge = 0;
        for (int i = 0; i < MAX_LASERS; ++i) {
            const Laser& shot = seen.shots[i];
            if (!shot.IsEnabled()) {
                decided[i] = Dodge::UNSEEN;
                continue;
            }
            if (decided[i] == Dodge::UNSEEN) {
                decided[i] = dice.Chance(CASUAL_DODGE_SHARE) ? Dodge::DODGE : Dodge::IGNORE;
            }
            const float ahead = shot.GetDirection() == RIGHT ? x - shot.GetX() : shot.GetX() - x;
            if (decided[i] == Dodge::DODGE && ahead > -BOX_FAR && ahead < CASUAL_DODGE_RANGE &&
                std::fabs(shot.GetY() - y) < HIT_HALF_HEIGHT + CASUAL_CLEARANCE) {
                const bool up =
                    shot.GetY() >= y ? y > SHIP_TOP + CASUAL_EDGE : y > SHIP_BOTTOM - CASUAL_EDGE;
                dodge = up ? -1 : 1;
            }
        }

        if (dodge != 0) {
            heading = 0; // a fresh look at its height once out of the way
            controls.*(dodge < 0 ? c.up : c.down) = true;
        } else {
            const float off = seen.opponentY - y;
            if (heading == 0 && std::fabs(off) > CASUAL_SLACK) {
                heading = off < 0.0f ? -1 : 1;
                overshoot = dice.Uniform(0.0f, CASUAL_OVERSHOOT);
            } else if (heading != 0 && off * float(heading) < -overshoot) {
                heading = 0;
            }
            if (heading != 0) {
                controls.*(heading < 0 ? c.up : c.down) = true;
            }
        }
        if (fires && std::fabs(seen.opponentY - y) < CASUAL_ALIGNED) {
            controls.*c.fire = true;
        }
    }

  private:
    PilotRandom dice;
    bool fires;
    Sight sights[CASUAL_VIEWS];
    Dodge decided[MAX_LASERS] = {};
    int frame = 0;
    int heading = 0;        // -1 up, +1 down, 0 still
    float overshoot = 0.0f; // px past its target it flies on in this move
};

} // namespace

Flyer Casual(std::uint32_t seed, bool fires) {
    const auto player = std::make_shared<CasualPlayer>(seed, fires);
    return [player](Uint32, const Player& self, const Player& opponent, Controls& controls,
                    const ShipCommands& c) { player->Fly(self, opponent, controls, c); };
}

Flyer StillFiring() {
    return [](Uint32, const Player&, const Player&, Controls& controls, const ShipCommands& c) {
        controls.*c.fire = true;
    };
}

Flyer SweepingFiring() {
    return [frame = 0](Uint32, const Player&, const Player&, Controls& controls,
                       const ShipCommands& c) mutable {
        controls.*c.fire = true;
        controls.*((frame++ / SWEEP_FRAMES) % 2 == 0 ? c.up : c.down) = true;
    };
}

Flyer CopyingHeight() {
    return [](Uint32, const Player& self, const Player& opponent, Controls& controls,
              const ShipCommands& c) {
        controls.*c.fire = true;
        if (opponent.ship.GetY() < self.ship.GetY() - COPY_SLACK) {
            controls.*c.up = true;
        } else if (opponent.ship.GetY() > self.ship.GetY() + COPY_SLACK) {
            controls.*c.down = true;
        }
    };
}

Flyer Idle() {
    return [](Uint32, const Player&, const Player&, Controls&, const ShipCommands&) {};
}

MatchResult PlayHeadless(const Flyer& red, const Flyer& blue, Uint32 limitMs,
                         const std::function<void(int, const Controls&)>& observe) {
    FakeClock::Reset(START);
    FrameTimer timer;
    GFX gfx; // not initialised: draws nothing
    Controls controls;
    Player redPlayer;
    Player bluePlayer;
    Scroller scroller;
    PlaceForDuel(redPlayer, bluePlayer);
    UpdateMatch(timer, gfx, controls, redPlayer, bluePlayer, scroller); // arms the timer

    MatchResult result;
    while (result.durationMs < limitMs) {
        FakeClock::Advance(HEADLESS_FRAME_MS);
        result.durationMs += HEADLESS_FRAME_MS;
        const Uint32 now = FakeClock::Now();
        controls.Clear();
        red(now, redPlayer, bluePlayer, controls, RED_COMMANDS);
        blue(now, bluePlayer, redPlayer, controls, BLUE_COMMANDS);
        if (observe) {
            observe(result.frames, controls);
        }
        UpdateMatch(timer, gfx, controls, redPlayer, bluePlayer, scroller);
        ++result.frames;
        result.redPoints += redPlayer.score;
        result.bluePoints += bluePlayer.score;
        redPlayer.score = 0;
        bluePlayer.score = 0;
        if (result.redPoints == WINNING_SCORE || result.bluePoints == WINNING_SCORE) {
            result.finished = true;
            break;
        }
    }
    return result;
}
