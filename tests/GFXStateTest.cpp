// SPDX-License-Identifier: MIT
// GFX without a display: choosing the back end, and the explosion banner state
// that a destroyed ship starts.
#include "ChildProcess.h"
#include "FakeClock.h"
#include "game/Player.h"
#include "game/Scroller.h"
#include "gfx/GFX.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// Fixture that starts SDL's video once for the whole suite, so the cursor and video-surface
// queries below have a live SDL to ask, and shuts it down after the last test.
class GFXState : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(GFXState, StartsWithEveryFieldZero) {
    const GFX gfx;
    EXPECT_FALSE(gfx.IsInitialized());
    EXPECT_FALSE(gfx.IsBooming());
    EXPECT_EQ(gfx.GetSubsystem(), 0);
    EXPECT_EQ(gfx.GetRedBoomStart(), 0u);
    EXPECT_EQ(gfx.GetBlueBoomStart(), 0u);
    EXPECT_EQ(gfx.GetBoomMask(), 0);
    EXPECT_EQ(gfx.GetNotice(), nullptr);
    EXPECT_EQ(gfx.GetFliers().red, Flier::PLAYER);
    EXPECT_EQ(gfx.GetFliers().blue, Flier::PLAYER);
}

TEST_F(GFXState, SetFliersKeepsBothOrRefusesAValueThatIsNoFlier) {
    GFX gfx;
    gfx.SetFliers({Flier::COMPUTER, Flier::YOU});
    EXPECT_EQ(gfx.GetFliers().red, Flier::COMPUTER);
    EXPECT_EQ(gfx.GetFliers().blue, Flier::YOU);
    // Each pair carries at least one value outside the Flier set (COUNT, -1 or 40); the whole pair
    // is refused, so the valid half is not kept either and COMPUTER/YOU remains.
    for (const Fliers odd : {Fliers{Flier::COUNT, Flier::YOU}, Fliers{Flier::YOU, Flier(-1)},
                             Fliers{Flier::RIVAL, Flier(40)}}) {
        gfx.SetFliers(odd);
        EXPECT_EQ(gfx.GetFliers().red, Flier::COMPUTER);
        EXPECT_EQ(gfx.GetFliers().blue, Flier::YOU);
    }
}

class InvalidSubsystem : public GFXState, public ::testing::WithParamInterface<int> {};

TEST_P(InvalidSubsystem, IsFatal) {
    // Run in a child because Init ends the process on a bad subsystem: status 1, the message on
    // standard output, nothing on standard error.
    const ChildResult r = RunInChild([] { GFX().Init(GetParam()); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: GFX::Init: Invalid subsystem\n");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Values, InvalidSubsystem, ::testing::Values(0, 3, -1, 1000));

TEST_F(GFXState, TheDummySubsystemHidesThePointerAndOpensNothing) {
    // The cursor is enabled first, so finding it disabled afterwards shows that Init itself hid
    // it.
    SDL_ShowCursor(SDL_ENABLE);
    GFX gfx;
    gfx.Init(SUBSYSTEM_DUMMY);
    EXPECT_EQ(gfx.GetSubsystem(), SUBSYSTEM_DUMMY);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(SDL_GetVideoSurface(), nullptr);
    EXPECT_FALSE(gfx.IsInitialized()) << "so a further Init runs again";
    Player red, blue;
    Scroller scroller;
    // Even with the dummy subsystem chosen, Draw must still leave SDL with no video surface.
    gfx.Draw(red, blue, scroller, true);
    EXPECT_EQ(SDL_GetVideoSurface(), nullptr);
}

TEST_F(GFXState, DrawBeforeInitDrawsNothingAndTakesNoScreenshot) {
    const ChildResult r = RunInChild([] {
        // mkdtemp fills in the XXXXXX; changing into the fresh directory means any screenshot.bmp
        // found there was written by this Draw.
        char dir[] = "/tmp/duelstar-draw-XXXXXX";
        if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
            return;
        }
        GFX gfx;
        Player red, blue;
        Scroller scroller;
        gfx.Draw(red, blue, scroller, true);
        const bool wrote = SDL_RWFromFile("screenshot.bmp", "rb") != nullptr;
        // Exit status 2 reports that a screenshot exists, 0 that none was written.
        std::exit(wrote ? 2 : 0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(GFXState, DrawBoomForAnyoneButRedOrBlueIsFatal) {
    for (int who : {0, 3, -2}) {
        const ChildResult r = RunInChild([who] { GFX().DrawBoom(who); });
        EXPECT_EQ(r.status, 1) << who;
        EXPECT_EQ(r.out, "ERROR: GFX::DrawBoom(): Player must me RED or BLUE\n") << who;
    }
}

TEST_F(GFXState, DrawBoomAddsThePlayerToTheSetAndRenewsItsStart) {
    // The fake clock starts at 5000, so the recorded red start has a known value.
    FakeClock::Reset(5000);
    GFX gfx;
    gfx.DrawBoom(RED);
    EXPECT_TRUE(gfx.IsBooming());
    EXPECT_EQ(gfx.GetBoomMask(), RED);
    EXPECT_EQ(gfx.GetRedBoomStart(), 5000u);
    // BLUE at 5400 joins the mask; RED's start must stay at 5000.
    FakeClock::Set(5400);
    gfx.DrawBoom(BLUE);
    EXPECT_EQ(gfx.GetBoomMask(), RED | BLUE);
    EXPECT_EQ(gfx.GetBlueBoomStart(), 5400u);
    EXPECT_EQ(gfx.GetRedBoomStart(), 5000u);
    FakeClock::Set(5900);
    // A repeat boom for RED at 5900 renews only its start, and the mask is unchanged.
    gfx.DrawBoom(RED);
    EXPECT_EQ(gfx.GetBoomMask(), RED | BLUE) << "a player stays in the set once";
    EXPECT_EQ(gfx.GetRedBoomStart(), 5900u);
}

} // namespace
