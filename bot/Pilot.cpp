// SPDX-License-Identifier: MIT
#include "Pilot.h"

#include "../game/Rules.h"

#include <cmath>

namespace {

// What a player learns of the rules by playing comes from the rules
// themselves: shot speed, hit height and the halves.
constexpr float SHOT_PASSED = BOX_FAR - SHOT_TIP; // px behind the ship's centre a shot is gone
constexpr float SHOT_REACH = BOX_NEAR + SHOT_TIP; // px ahead of the ship's centre a shot's tip hits
constexpr float DODGE_SLACK = 0.04f;     // s a dodge is begun earlier than it strictly must
constexpr float MS_TO_SECONDS = 0.001f;  // s per ms
constexpr float EDGE_MARGIN = 40.0f;     // px kept from the top and bottom
constexpr float BACK_MARGIN = 60.0f;     // px kept from the back edge
constexpr float STREAM_HEIGHT = 20.0f;   // px: shots this near in height fly down one line
constexpr float CLEARANCE = 20.0f;       // px beyond the hit height it dodges to
constexpr float DEADBAND = 6.0f;         // px off target where a move ends, so it does not jitter
constexpr Uint32 DODGE_TURN_PAUSE = 150; // ms it keeps one vertical direction when dodging
constexpr float FIRE_INSIDE = 16.0f;     // px inside its fire window it lines up to
constexpr float SETTLE_BAND = 10.0f;     // px off target it lets be before it starts a move
constexpr float GLIDE_DISTANCE = 25.0f;  // px from its target where it starts easing off
constexpr float GLIDE_LEAST = 0.5f;      // share of its pace it keeps to the end of a glide
constexpr float STAND_OFF_LEAST = 90.0f; // px off the line it stands between volleys, at least
constexpr float STAND_OFF_MOST = 180.0f; // px, at most
constexpr Uint32 LANE_MIN = 1200;        // ms it keeps one lane, at least
constexpr Uint32 LANE_MAX = 3000;        // ms it keeps one lane, at most
constexpr float LANE_NEAR = 0.2f;        // share of its half nearest the centre it may fly to
constexpr float EITHER_SIDE = 0.5f;      // chance it stands off above rather than below
constexpr Uint32 HALF_RANGE = 1u << 31;  // ms: a time less than this ahead of now is still to come

// A pilot that stopped anywhere short of where it could fire would start
// another move, and one that ends a move there can fire.
static_assert(FIRE_INSIDE > SETTLE_BAND && FIRE_INSIDE > DEADBAND, "lining up never stops short");

struct Skill {
    Uint32 reaction;      // ms between seeing and doing
    float aimError;       // px it may fly on into the line past where it could fire
    float fireWindow;     // px off the other ship's height it still fires
    float notice;         // chance it sees a shot coming in time
    Uint32 turnPause;     // ms it keeps one vertical direction at least, unless dodging
    float pace;           // share of full speed it steers at, unless dodging
    int volley;           // most shots it fires before standing off the line
    Uint32 standOffLeast; // ms it stands off the line between volleys, at least
    Uint32 standOffMost;  // ms, at most
    bool canny;           // whether it watches a line of shots and times its way in between them
    bool opportune;       // whether it fires whenever it finds itself lined up, between volleys too
};

// Easy is slow, sloppy and misses most shots coming at it; hard is quick,
// precise and rarely surprised. Tuned with the headless matches in the tests.
constexpr Skill SKILLS[] = {
    {400, 50.0f, 65.0f, 0.15f, 1200, 0.6f, 3, 600, 1200, false, false}, // EASY
    {250, 40.0f, 60.0f, 0.55f, 1000, 1.0f, 2, 700, 1400, true, false},  // NORMAL
    {150, 20.0f, 60.0f, 0.9f, 1000, 1.0f, 3, 600, 1200, true, true},    // HARD
};

const Skill& SkillOf(PilotLevel level) { return SKILLS[int(level)]; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// True once now has come to at, on a clock that wraps.
bool Reached(Uint32 now, Uint32 at) { return Uint32(now - at) < HALF_RANGE; }

} // namespace

Pilot::Pilot(int side, PilotLevel level, std::uint32_t seed)
    : side(side), level(level), dice(seed), commands(side == RED ? RED_COMMANDS : BLUE_COMMANDS) {}

void Pilot::Look(Uint32 now, const Player& self, const Player& opponent) {
    if (newest >= 0 && Uint32(now - views[newest].time) < PILOT_VIEW_INTERVAL) {
        return;
    }
    newest = (newest + 1) % PILOT_VIEWS;
    kept = kept < PILOT_VIEWS ? kept + 1 : kept;
    View& view = views[newest];
    view = View();
    view.time = now;
    view.opponentX = opponent.ship.GetX();
    view.opponentY = opponent.ship.GetY();
    // Keeps the nearest shots still coming, nearest first.
    const float x = self.ship.GetX();
    float distance[PILOT_THREATS] = {};
    for (int slot = 0; slot < MAX_LASERS; ++slot) {
        const Laser& shot = opponent.lasers[slot];
        if (!shot.IsEnabled()) {
            continue;
        }
        const float d = side == BLUE ? shot.GetX() - x : x - shot.GetX();
        if (d < -SHOT_PASSED) {
            continue;
        }
        int at = view.threats;
        while (at > 0 && distance[at - 1] > d) {
            --at;
        }
        if (at >= PILOT_THREATS) {
            continue;
        }
        const int last = view.threats < PILOT_THREATS ? view.threats : PILOT_THREATS - 1;
        for (int i = last; i > at; --i) {
            distance[i] = distance[i - 1];
            view.threatX[i] = view.threatX[i - 1];
            view.threatY[i] = view.threatY[i - 1];
            view.threatShot[i] = view.threatShot[i - 1];
        }
        distance[at] = d;
        view.threatX[at] = shot.GetX();
        view.threatY[at] = shot.GetY();
        view.threatShot[at] = slot;
        view.threats = last + 1;
    }
}

const Pilot::View* Pilot::Recall(Uint32 now) const {
    const Uint32 reaction = SkillOf(level).reaction;
    for (int back = 0; back < kept; ++back) {
        const View& view = views[(newest - back + PILOT_VIEWS) % PILOT_VIEWS];
        if (Uint32(now - view.time) >= reaction) {
            return &view;
        }
    }
    return nullptr; // the match is younger than the reaction time
}

// Pushes y out of the height of every shot in view that would reach the ship
// before it could get there from `from` and clear again; a shot further off is
// no danger yet, which lets it slip in between two shots to fire. Shots are
// tried nearest first, towards the side of them the ship is on at from - it
// cannot fly through a shot - or the other where the screen ends.
float Pilot::Clear(const View& view, float y, float x, float from) const {
    for (int i = 0; i < view.threats; ++i) {
        const float ty = view.threatY[i];
        const float overlap = HIT_HALF_HEIGHT + CLEARANCE - std::fabs(ty - y);
        if (overlap <= 0.0f) {
            continue;
        }
        // Time to get there at its pace and back out of the shot's height at
        // full speed.
        const float pace = SkillOf(level).pace * SHIP_SPEED; // px/s
        const float needs =
            std::fabs(y - from) / pace + (overlap - CLEARANCE) / SHIP_SPEED + DODGE_SLACK; // s
        const float d = side == BLUE ? view.threatX[i] - x : x - view.threatX[i];
        const float arrives = (d - SHOT_REACH) / SHOT_SPEED; // s
        if (arrives > needs) {
            continue;
        }
        const float above = ty - HIT_HALF_HEIGHT - CLEARANCE - DEADBAND;
        const float below = ty + HIT_HALF_HEIGHT + CLEARANCE + DEADBAND;
        const bool aboveFits = above >= SHIP_TOP + EDGE_MARGIN;
        const bool belowFits = below <= SHIP_BOTTOM - EDGE_MARGIN;
        y = (aboveFits && (!belowFits || from <= ty)) ? above : below;
    }
    return y;
}

// Where it wants to be: lined up with the other ship for a volley of a few
// shots, then off its height for a while. Sets lineUp to the nearest height
// it could fire from and returns where it steers for, which a sloppy pilot
// puts further into the line. fired says it has just fired.
float Pilot::Aim(Uint32 now, const View& view, float y, bool fired, float& lineUp) {
    const Skill& skill = SkillOf(level);
    const float top = SHIP_TOP + EDGE_MARGIN;
    const float bottom = SHIP_BOTTOM - EDGE_MARGIN;
    if (fired) {
        aimError = dice.Uniform(0.0f, skill.aimError);
        if (shotsLeft > 0 && --shotsLeft == 0) {
            // Off to the side with room for it, so it truly leaves the line.
            const float away = dice.Uniform(STAND_OFF_LEAST, STAND_OFF_MOST);
            const bool up = dice.Chance(EITHER_SIDE);
            standOff = (up && view.opponentY - away >= top) || view.opponentY + away > bottom
                           ? -away
                           : away;
            volleyAt =
                now + Uint32(dice.Uniform(float(skill.standOffLeast), float(skill.standOffMost)));
        }
    }
    if (shotsLeft == 0 && Reached(now, volleyAt)) {
        const int drawn = 1 + int(dice.Uniform(0.0f, float(skill.volley)));
        shotsLeft = drawn < skill.volley ? drawn : skill.volley;
    }
    if (shotsLeft == 0) {
        lineUp = Clamp(view.opponentY + standOff, top, bottom);
        return lineUp;
    }
    // Lined up is near enough to fire, on the side it comes from.
    const float depth = skill.fireWindow - FIRE_INSIDE;
    const float reach = depth - aimError;
    const float o = view.opponentY;
    const bool above = y < o;
    lineUp = Clamp(Clamp(y, o - depth, o + depth), top, bottom);
    return Clamp(above ? Clamp(y, o - reach, o + depth) : Clamp(y, o - depth, o + reach), top,
                 bottom);
}

// Moves up or down as a player does: a move once begun is kept up for at
// least the level's turn pause before it reverses - unless a shot is coming -
// and eases off onto its height rather than stabbing at it.
void Pilot::Steer(Uint32 now, float y, float targetY, bool dodging, Controls& controls) {
    const Skill& skill = SkillOf(level);
    const float band = moving ? DEADBAND : SETTLE_BAND;
    int want = 0;
    if (targetY < y - band) {
        want = -1;
    } else if (targetY > y + band) {
        want = 1;
    }
    const Uint32 pause = dodging ? DODGE_TURN_PAUSE : skill.turnPause;
    if (want != 0 && want == -heading && Uint32(now - turnedAt) < pause) {
        want = 0; // it holds its height until it may turn
    }
    moving = want != 0;
    if (!moving) {
        stride = 0.0f;
        return;
    }
    const float glide = Clamp(std::fabs(targetY - y) / GLIDE_DISTANCE, GLIDE_LEAST, 1.0f);
    stride += dodging ? 1.0f : skill.pace * glide;
    if (stride < 1.0f) {
        return;
    }
    stride -= 1.0f;
    // Only a move made counts: a turn thought of and dropped is none.
    if (want == -heading) {
        turnedAt = now;
    }
    heading = want;
    controls.*(want < 0 ? commands.up : commands.down) = true;
}

void Pilot::Fly(Uint32 now, const Player& self, const Player& opponent, Controls& controls) {
    Look(now, self, opponent);
    const View* seen = Recall(now);
    if (seen == nullptr) {
        return;
    }
    const View& view = *seen;
    const Skill& skill = SkillOf(level);
    const float x = self.ship.GetX();
    const float y = self.ship.GetY();

    // Shots fly straight at a known speed, so it carries on those it saw and
    // drops those gone by; still, it knows of no shot younger than its
    // reaction time. Each shot is seen in time when it first comes into view,
    // or not at all: a pilot that misses a shot misses it.
    View coming = view;
    coming.threats = 0;
    const float flown = SHOT_SPEED * float(Uint32(now - view.time)) * MS_TO_SECONDS;
    bool inView[MAX_LASERS] = {};
    for (int i = 0; i < view.threats; ++i) {
        const float tx = side == BLUE ? view.threatX[i] - flown : view.threatX[i] + flown;
        const float d = side == BLUE ? tx - x : x - tx;
        const int shot = view.threatShot[i];
        if (d < -SHOT_PASSED) {
            continue;
        }
        inView[shot] = true;
        if (sightings[shot] == Sighting::NONE) {
            // A shot that follows one it is watching down the same line is
            // watched too; any other may slip by unseen.
            bool following = false;
            for (int j = 0; j < coming.threats; ++j) {
                following =
                    following || std::fabs(coming.threatY[j] - view.threatY[i]) < STREAM_HEIGHT;
            }
            sightings[shot] =
                following || dice.Chance(skill.notice) ? Sighting::NOTICED : Sighting::MISSED;
        }
        if (sightings[shot] == Sighting::NOTICED) {
            coming.threatX[coming.threats] = tx;
            coming.threatY[coming.threats] = view.threatY[i];
            coming.threatShot[coming.threats] = shot;
            ++coming.threats;
        }
    }
    // A shot gone from view is forgotten, and its slot free for the next.
    for (int shot = 0; shot < MAX_LASERS; ++shot) {
        sightings[shot] = inView[shot] ? sightings[shot] : Sighting::NONE;
    }

    const bool canFire = Uint32(now - self.ship.GetLastFire()) >= FIRE_PAUSE;
    // It fires on what it sees: the other ship near enough its own height,
    // in a volley or, if quick to seize a chance, whenever it is lined up.
    const bool fire = canFire && (shotsLeft > 0 || skill.opportune) &&
                      std::fabs(y - view.opponentY) < skill.fireWindow;
    if (fire) {
        controls.*commands.fire = true;
    }
    float lineUp = 0.0f;
    float targetY = Aim(now, view, y, fire, lineUp);
    // Out of the way first; then only where it can line up and get away
    // before the next shot - though, sloppy, it may fly on further in.
    const float escape = Clear(coming, y, x, y);
    const bool dodging = escape != y;
    const float gate = skill.canny ? Clear(coming, lineUp, x, y) : lineUp;
    targetY = dodging ? escape : (gate != lineUp ? gate : targetY);
    Steer(now, y, targetY, dodging, controls);

    // A lane across its half, changed now and then, so that it is never
    // a fixed target in depth either.
    if (Reached(now, nextLane)) {
        nextLane = now + Uint32(dice.Uniform(float(LANE_MIN), float(LANE_MAX)));
        laneX = dice.Uniform(0.0f, 1.0f - LANE_NEAR);
    }
    const float back = side == BLUE ? BLUE_LEFT_LIMIT + BACK_MARGIN : RED_RIGHT_LIMIT - BACK_MARGIN;
    const float front = side == BLUE ? BLUE_RIGHT_LIMIT : RED_LEFT_LIMIT;
    const float targetX = back + (front - back) * laneX;
    if (targetX < x - DEADBAND) {
        controls.*commands.left = true;
    } else if (targetX > x + DEADBAND) {
        controls.*commands.right = true;
    }
}
