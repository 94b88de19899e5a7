// SPDX-License-Identifier: MIT
// The SDL set-up of the display: the mode, the loading screen and its wait,
// the preparation of the pictures, a second set-up, and the fatal ends when
// the mode or a picture cannot be had.
#include "ChildProcess.h"
#include "FakeClock.h"
#include "GFXFixture.h"

#include "gfx/Fliers.h"
#include "gfx/Font.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace Fixture;

// How long the loading picture must stay up, as FakeClock counts it.
constexpr Uint32 LOADING_WAIT = 2500; // ms

// A name for OnScreen, so these tests share its once-per-suite set-up and the loading screen it
// copied.
class Setup : public OnScreen {};

TEST_F(Setup, OpensAnEightHundredBySixHundredModeOfSixteenBits) {
    ASSERT_NE(screen, nullptr);
    // The game's screen must be the surface SDL itself owns, which is why ReleasePictures forgets
    // it without freeing it.
    EXPECT_EQ(screen, SDL_GetVideoSurface());
    EXPECT_EQ(screen->w, 800);
    EXPECT_EQ(screen->h, 600);
    EXPECT_EQ(screen->format->BitsPerPixel, 16);
    EXPECT_TRUE(ready.IsInitialized());
    EXPECT_EQ(ready.GetSubsystem(), SUBSYSTEM_SDL);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(Setup, ShowsTheLoadingPictureInTheBottomRightCornerForTwoAndAHalfSeconds) {
    // loadingDelay and loadingScreen were both taken in SetUpTestSuite, before any test drew over
    // the screen.
    EXPECT_EQ(loadingDelay, LOADING_WAIT);
    // The stand-in loading picture is 200 by 120 with a black top-left patch.
    const auto at = [](int x, int y) { return Describe(PixelOf(loadingScreen, x, y)); };
    // The 200 by 120 picture sits in the bottom-right corner, covering x 600..799 and y 480..599;
    // these two points lie inside it.
    EXPECT_EQ(at(799, 599), Describe(Mapped(LOADING)));
    EXPECT_EQ(at(610, 490), Describe(Mapped(LOADING)));
    // Its 10 by 10 corner patch covers x 600..609 and y 480..489 and shows black, since the
    // loading picture has no colour key.
    EXPECT_EQ(at(600, 480), Describe(Mapped(BLACK))) << "its black is drawn";
    EXPECT_EQ(at(609, 489), Describe(Mapped(BLACK)));
    // One pixel left of the picture and one above it, the stars show.
    EXPECT_EQ(at(599, 599), Describe(Mapped(STARS)));
    EXPECT_EQ(at(799, 479), Describe(Mapped(STARS)));
    EXPECT_EQ(at(0, 0), Describe(Mapped(STARS)));
    // The stars' own black patch stays at 600..609 by 100..109, since the star picture fills the
    // screen unmoved.
    EXPECT_EQ(at(STARS_HOLE_X, STARS_HOLE_Y), Describe(Mapped(BLACK)));
    int loading = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            loading += PixelOf(loadingScreen, x, y) == Mapped(LOADING) ? 1 : 0;
        }
    }
    // 200 times 120 less the 10 by 10 patch is 23900 pixels: the picture is drawn once, whole, and
    // nowhere else.
    EXPECT_EQ(loading, 200 * 120 - LOADING_HOLE_SIZE * LOADING_HOLE_SIZE);
}

TEST_F(Setup, ConvertsEveryPictureToTheScreensFormat) {
    SDL_Surface* pictures[] = {loadingImage, starsImage,    digitsImage,   textImage,
                               shipRedImage, shipBlueImage, laserRedImage, laserBlueImage,
                               boomImage,    redBoomImage,  blueBoomImage, fontImage};
    for (SDL_Surface* picture : pictures) {
        ASSERT_NE(picture, nullptr);
        // Depth and all three masks must match the screen's, so each picture has been converted
        // and not only loaded.
        EXPECT_EQ(picture->format->BitsPerPixel, screen->format->BitsPerPixel);
        EXPECT_EQ(picture->format->Rmask, screen->format->Rmask);
        EXPECT_EQ(picture->format->Gmask, screen->format->Gmask);
        EXPECT_EQ(picture->format->Bmask, screen->format->Bmask);
    }
    EXPECT_EQ(starsImage->w, 800);
    EXPECT_EQ(loadingImage->w, 200);
    // The widths include the OUTSIDE margin MakeFolder adds, so loading keeps each file whole.
    EXPECT_EQ(shipRedImage->w, 80) << "pictures are loaded whole; the drawing cuts them";
}

TEST_F(Setup, KeysBlackOnTheTenSpritesAndMakesTheBannerHalfTransparent) {
    SDL_Surface* sprites[] = {digitsImage,    textImage, shipRedImage, shipBlueImage, laserRedImage,
                              laserBlueImage, boomImage, redBoomImage, blueBoomImage, fontImage};
    for (SDL_Surface* sprite : sprites) {
        // Black, mapped through the screen's format, must be each sprite's colour key, with RLE
        // acceleration asked for too.
        EXPECT_TRUE(sprite->flags & SDL_SRCCOLORKEY);
        EXPECT_TRUE(sprite->flags & SDL_RLEACCELOK);
        EXPECT_EQ(sprite->format->colorkey, SDL_MapRGB(screen->format, 0, 0, 0));
    }
    // Only the banner's text picture is blended, at alpha 128.
    EXPECT_TRUE(textImage->flags & SDL_SRCALPHA);
    EXPECT_EQ(textImage->format->alpha, 128);
    // The stars and the loading picture are drawn opaque, which is why their black patches show
    // black.
    for (SDL_Surface* unkeyed : {starsImage, loadingImage}) {
        EXPECT_FALSE(unkeyed->flags & SDL_SRCCOLORKEY);
        EXPECT_FALSE(unkeyed->flags & SDL_SRCALPHA);
    }
    EXPECT_FALSE(shipRedImage->flags & SDL_SRCALPHA);
    EXPECT_FALSE(fontImage->flags & SDL_SRCALPHA);
}

TEST_F(Setup, MakesTheNoticePanelHalfTransparentInTheScreensFormat) {
    ASSERT_NE(noticePanel, nullptr);
    EXPECT_TRUE(noticePanel->flags & SDL_SRCALPHA);
    EXPECT_EQ(noticePanel->format->alpha, 128);
    EXPECT_FALSE(noticePanel->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(noticePanel->format->BitsPerPixel, screen->format->BitsPerPixel);
    EXPECT_EQ(noticePanel->w, 800 - 2 * 8) << "as wide as a notice gets";
    EXPECT_EQ(noticePanel->h, 4 * 22 - 4 + 2 * 12) << "as tall as four lines";
}

TEST_F(Setup, ASecondInitChangesNothingAndPrintsNothing) {
    // Drawing first puts stars in the bottom-right corner, so a second showing of the loading
    // picture would be seen there.
    DrawFrame(); // the stars replace the loading picture
    // In a child, so nothing the extra Init calls do can reach the suite's shared state, and their
    // output is captured.
    const ChildResult r = RunInChild([this] {
        SDL_Surface* const before[] = {screen,         loadingImage, starsImage,    digitsImage,
                                       textImage,      shipRedImage, shipBlueImage, laserRedImage,
                                       laserBlueImage, boomImage,    redBoomImage,  blueBoomImage,
                                       fontImage,      noticePanel};
        const Uint32 delay = FakeClock::TotalDelay();
        // The two named subsystems and two other values; every call must leave everything as it
        // was.
        for (int subsystem : {SUBSYSTEM_SDL, SUBSYSTEM_DUMMY, 0, 3}) {
            gfx.Init(subsystem);
        }
        SDL_Surface* const after[] = {screen,         loadingImage, starsImage,    digitsImage,
                                      textImage,      shipRedImage, shipBlueImage, laserRedImage,
                                      laserBlueImage, boomImage,    redBoomImage,  blueBoomImage,
                                      fontImage,      noticePanel};
        std::ostringstream problems;
        // 14 is the count of surfaces in before and after; pointers are compared, so loading the
        // same file into a new surface counts as replaced.
        for (int i = 0; i < 14; ++i) {
            if (before[i] != after[i]) {
                problems << "surface " << i << " replaced\n";
            }
        }
        if (FakeClock::TotalDelay() != delay) {
            problems << "waited again\n";
        }
        if (gfx.GetSubsystem() != SUBSYSTEM_SDL || !gfx.IsInitialized()) {
            problems << "state changed\n";
        }
        if (ScreenPixel(799, 599) != Mapped(STARS)) {
            problems << "the loading picture was shown again\n";
        }
        // Reported through the exit status: the child's output must stay empty.
        std::_Exit(problems.str().empty() ? 0 : 2);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// Fatal ends, each in a child of its own that starts SDL afresh.

// What the child leaves behind at its exit, in the folder it runs in: the
// time it waited and whether the loading picture was on the screen.
void RecordAtExit() {
    // screen is still null when no mode was opened; (799, 599) is the loading picture's
    // bottom-right pixel, so it shows LOADING only while that picture is up.
    const bool shown = screen != nullptr && ScreenPixel(799, 599) == Mapped(LOADING);
    // A relative name, so the file lands in the folder the child moved to.
    std::FILE* f = std::fopen("record.txt", "w");
    if (f != nullptr) {
        std::fprintf(f, "waited %u, loading picture %s", unsigned(FakeClock::TotalDelay()),
                     shown ? "shown" : "not shown");
        std::fclose(f);
    }
}

std::string ReadFile(const std::string& path) {
    // A missing file reads as the empty string, so a child that never wrote its record fails the
    // comparison.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs body in a child, in folder, with SDL's video started on the dummy
// driver if asked; an exit leaves the record in that folder.
ChildResult RunSetUpInChild(const std::string& folder, bool startVideo,
                            const std::function<void()>& body) {
    return RunInChild([&] {
        SDL_Quit(); // whatever the test runner had open
        // Set before SDL_Init, which reads it to choose the driver.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // Status 3 keeps a failed preparation apart from the status 1 of the fatal ends the tests
        // expect.
        if (chdir(folder.c_str()) != 0 || (startVideo && SDL_Init(SDL_INIT_VIDEO) != 0)) {
            std::_Exit(3);
        }
        // The same start as OnScreen::START, so TotalDelay counts only what the body waits.
        FakeClock::Reset(100000);
        // Registered after chdir, so the record lands in folder; the tests that read record.txt
        // rely on the fatal end leaving through exit, which runs this handler.
        std::atexit(RecordAtExit);
        body();
    });
}

// How the picture's file is spoiled: left out, replaced by text, cut to zero bytes, or replaced by
// a folder of the same name.
enum Damage { MISSING, NOT_A_BMP, EMPTY, FOLDER };

struct BrokenCase {
    const char* name;
    Picture picture;
    Damage damage;
    // After "ERROR: GFX::loadbmp(): <path>: "; nullptr: SDL's "Couldn't open <path>" alone.
    const char* reason;
    // What record.txt must hold once the child ends: BEFORE or AFTER.
    const char* record;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenPicture : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPicture, EndsTheProgramWithTheLoadersMessage) {
    const BrokenCase& c = GetParam();
    const std::string folder = MakeFolder(200, 120);
    ASSERT_FALSE(folder.empty());
    const std::string relative = std::string("images/") + FileOf(c.picture).name;
    const std::string path = folder + "/" + relative;
    // The good file goes first, so MISSING leaves nothing and FOLDER can take its name.
    std::remove(path.c_str());
    if (c.damage == FOLDER) {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else if (c.damage != MISSING) {
        // The temporary ofstream opens, writes and closes at once; EMPTY writes nothing, leaving
        // zero bytes.
        std::ofstream(path) << (c.damage == NOT_A_BMP ? "a picture, honestly\n" : "");
    }
    const ChildResult r = RunSetUpInChild(folder, true, [] { GFX().Init(SUBSYSTEM_SDL); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    // ShipBlueNotABmp expects images/ and the file name, then ": File is not a Windows BMP file";
    // FontMissing expects "Couldn't open images/font.bmp".
    const std::string reason =
        c.reason != nullptr ? relative + ": " + c.reason : "Couldn't open " + relative;
    EXPECT_EQ(r.out, "ERROR: GFX::loadbmp(): " + reason + "\n");
    EXPECT_EQ(r.err, "");
    // BEFORE means the end came with no wait and no loading picture; AFTER means the picture was
    // shown and all 2500 ms passed first, which places each picture in the loading order.
    EXPECT_EQ(ReadFile(folder + "/record.txt"), c.record);
    RemoveFolder(folder);
}

// Spelled exactly as RecordAtExit's format prints them.
constexpr char BEFORE[] = "waited 0, loading picture not shown";
constexpr char AFTER[] = "waited 2500, loading picture shown";
constexpr char NOT_BMP[] = "File is not a Windows BMP file";
constexpr char NOT_A_FILE[] = "A folder, not a file";

// A missing or broken loading or star picture ends things before the wait, any other picture after
// it, and a folder before it whichever picture it replaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPicture,
    ::testing::Values(BrokenCase{"LoadingMissing", Picture::LOADING, MISSING, nullptr, BEFORE},
                      BrokenCase{"StarsMissing", Picture::STARS, MISSING, nullptr, BEFORE},
                      BrokenCase{"DigitsMissing", Picture::DIGITS, MISSING, nullptr, AFTER},
                      BrokenCase{"TextMissing", Picture::TEXT, MISSING, nullptr, AFTER},
                      BrokenCase{"ShipRedMissing", Picture::SHIP_RED, MISSING, nullptr, AFTER},
                      BrokenCase{"ShipBlueMissing", Picture::SHIP_BLUE, MISSING, nullptr, AFTER},
                      BrokenCase{"LaserRedMissing", Picture::LASER_RED, MISSING, nullptr, AFTER},
                      BrokenCase{"LaserBlueMissing", Picture::LASER_BLUE, MISSING, nullptr, AFTER},
                      BrokenCase{"BoomMissing", Picture::BOOM, MISSING, nullptr, AFTER},
                      BrokenCase{"RedBoomMissing", Picture::RED_BOOM, MISSING, nullptr, AFTER},
                      BrokenCase{"BlueBoomMissing", Picture::BLUE_BOOM, MISSING, nullptr, AFTER},
                      BrokenCase{"FontMissing", Picture::FONT, MISSING, nullptr, AFTER},
                      BrokenCase{"FontFolder", Picture::FONT, FOLDER, NOT_A_FILE, BEFORE},
                      BrokenCase{"LoadingNotABmp", Picture::LOADING, NOT_A_BMP, NOT_BMP, BEFORE},
                      BrokenCase{"ShipBlueNotABmp", Picture::SHIP_BLUE, NOT_A_BMP, NOT_BMP, AFTER},
                      BrokenCase{"StarsEmpty", Picture::STARS, EMPTY, NOT_BMP, BEFORE},
                      BrokenCase{"TextEmpty", Picture::TEXT, EMPTY, NOT_BMP, AFTER},
                      // No file is opened to find out: before the screen changes.
                      BrokenCase{"LoadingFolder", Picture::LOADING, FOLDER, NOT_A_FILE, BEFORE},
                      BrokenCase{"BlueBoomFolder", Picture::BLUE_BOOM, FOLDER, NOT_A_FILE, BEFORE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupFails, APictureThatCannotBeConvertedIsFatal) {
    // With video started but no mode open, SDL cannot convert to the screen's format.
    const std::string folder = MakeFolder(200, 120);
    // loadbmp is called with no Init, so video is up but no mode is set, and SDL's conversion
    // error follows the path.
    const ChildResult r = RunSetUpInChild(folder, true, [] { GFX().loadbmp("images/stars.bmp"); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: GFX::loadbmp(): images/stars.bmp: No video mode has been set\n");
    EXPECT_EQ(r.err, "");
    RemoveFolder(folder);
}

TEST(SetupFails, AVideoModeThatCannotBeOpenedIsFatal) {
    // SDL_SetVideoMode starts video itself when nobody has; on a driver that
    // does not exist that fails, and the mode with it.
    const std::string folder = MakeFolder(200, 120);
    const ChildResult r = RunSetUpInChild(folder, false, [] {
        // Replaces the dummy driver RunSetUpInChild chose, before anything starts video.
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        GFX().Init(SUBSYSTEM_SDL);
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: GFX::sdlInit(): No available video device\n");
    EXPECT_EQ(r.err, "");
    // Nothing waited and nothing shown: the end comes before the loading picture.
    EXPECT_EQ(ReadFile(folder + "/record.txt"), BEFORE);
    RemoveFolder(folder);
}

// The child writes what it finds wrong, one line each.
TEST(LoadingScreen, AFullScreenLoadingPictureCoversTheStarsCompletely) {
    // An 800 by 600 loading picture, placed like the small one, starts at (0, 0) and leaves no
    // stars.
    const std::string folder = MakeFolder(800, 600);
    const ChildResult r = RunSetUpInChild(folder, true, [] {
        GFX().Init(SUBSYSTEM_SDL);
        int loading = 0;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                loading += ScreenPixel(x, y) == Mapped(LOADING) ? 1 : 0;
            }
        }
        // 800 times 600 less the 10 by 10 black patch is 479900.
        if (loading != 800 * 600 - LOADING_HOLE_SIZE * LOADING_HOLE_SIZE) {
            std::printf("%d pixels of the loading picture\n", loading);
        }
        // The picture's black top-left patch is now at the screen's (0, 0).
        if (ScreenPixel(0, 0) != Mapped(BLACK)) {
            std::printf("its black corner is %s\n", Describe(ScreenPixel(0, 0)).c_str());
        }
        if (FakeClock::TotalDelay() != LOADING_WAIT) {
            std::printf("waited %u ms\n", unsigned(FakeClock::TotalDelay()));
        }
    });
    // CHILD_RETURNED means the body returned without exiting; any printed line fails the
    // empty-output check.
    EXPECT_EQ(r.status, CHILD_RETURNED);
    EXPECT_EQ(r.out, "");
    RemoveFolder(folder);
}

// Against the computer or online, the opening picture says who flies which
// ship: its line under the title and the panel of each ship nobody at this
// keyboard flies give way to the stars and the notice font's words; the rest
// of the picture and its wait stay. The stand-in fills the whole screen.
struct OpeningCase {
    const char* name;
    Fliers fliers;
    const char* line;     // the line under the title, centred
    const char* blueKeys; // the first of the two lines over BLUE's keys; "" keeps them
    const char* redKeys;  // the same over RED's
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class OpeningWords : public ::testing::TestWithParam<OpeningCase> {};

// The first cell of the centred text at y whose middle does not show its font
// cell (a space: the background) or whose black last column does not show the
// background - the stars, or a notice's panel over them - as one line; ""
// when all do.
std::string WrongCell(const char* text, int centreX, int y, bool onPanel) {
    // On a panel, the background is the half mix of the stars with the panel colour (8, 12, 40)
    // this check assumes; off it, the plain stars.
    const auto background = [onPanel](Uint16 pixel) {
        return onPanel ? IsHalfMix(pixel, STARS, {8, 12, 40}) : pixel == Mapped(STARS);
    };
    const int length = int(std::strlen(text));
    // Centres by whole cells: for the 32 characters of "YOU FLY RED AGAINST THE COMPUTER", left is
    // 400 less 16 cell widths.
    const int left = centreX - length * FONT_CELL_WIDTH / 2;
    for (int i = 0; i < length; ++i) {
        const int x = left + i * FONT_CELL_WIDTH;
        const int cell = FontCell(text[i]);
        // Samples the middle of the cell's coloured columns and its black last column, both at
        // half the cell's height.
        const Uint16 inside = ScreenPixel(x + FONT_HOLE_X / 2, y + FONT_CELL_HEIGHT / 2);
        const Uint16 gap = ScreenPixel(x + FONT_HOLE_X, y + FONT_CELL_HEIGHT / 2);
        // A space's cell is all black and keyed, so only the background may show through it; any
        // other cell must show its exact font colour, unblended by a panel.
        const bool inked = cell == 0 ? background(inside) : inside == Mapped(FontColour(cell));
        if (!inked || !background(gap)) {
            // Stops at the first wrong cell; the trailing newline keeps the child's output
            // non-empty.
            return std::string("'") + text + "' cell " + std::to_string(i) + " shows " +
                   Describe(inside) + ", its gap " + Describe(gap) + "\n";
        }
    }
    return "";
}

TEST_P(OpeningWords, ReplaceTheLineAndTheKeysOfShipsNobodyHereFlies) {
    const OpeningCase& c = GetParam();
    const std::string folder = MakeFolder(800, 600);
    const ChildResult r = RunSetUpInChild(folder, true, [&c] {
        GFX gfx;
        // Before Init, since Init draws the opening picture with its words.
        gfx.SetFliers(c.fliers);
        gfx.Init(SUBSYSTEM_SDL);
        // Prints only on a mismatch, so empty output means every check passed.
        const auto is = [](int x, int y, Rgb colour, const char* what) {
            if (ScreenPixel(x, y) != Mapped(colour)) {
                std::printf("(%d, %d) shows %s, not %s\n", x, y,
                            Describe(ScreenPixel(x, y)).c_str(), what);
            }
        };
        // The line: a strip of stars one cell tall, the words centred in it.
        is(100, 178, STARS, "the stars at the strip's left end");
        // These points bound the strip to x 100..699 and y 178..195, with the picture still
        // showing one pixel beyond it.
        is(699, 195, STARS, "the stars at the strip's right end");
        is(99, 178, LOADING, "the picture left of the strip");
        is(100, 177, LOADING, "the picture above the strip");
        is(400, 196, LOADING, "the picture under the strip");
        std::printf("%s", WrongCell(c.line, 400, 178, false).c_str());
        // Each panel of keys: kept, or stars with two centred lines on a
        // notice's panel.
        const struct {
            int x;
            const char* first;
            const char* second;
        } keys[] = {{175, c.blueKeys, "FLIES BLUE"}, {625, c.redKeys, "FLIES RED"}};
        for (const auto& k : keys) {
            // An empty first line means YOU fly that ship, and its keys stay on the picture.
            if (k.first[0] == '\0') {
                is(k.x - 167, 373, LOADING, "the kept keys");
                is(k.x, 440, LOADING, "the kept keys");
                continue;
            }
            // Stars fill k.x - 167 to k.x + 167 across and y 373 to 507 down, with the picture
            // still showing at k.x - 169.
            is(k.x - 167, 373, STARS, "the stars over the keys' panel");
            is(k.x + 167, 507, STARS, "the stars over the keys' panel");
            is(k.x - 169, 440, LOADING, "the picture beside the keys' panel");
            // The panel fits the longer line plus 16 on each side: "THE COMPUTER" over "FLIES
            // BLUE" gives 12 cells plus 32 pixels.
            const int widest = int(std::max(std::strlen(k.first), std::strlen(k.second)));
            const int width = widest * FONT_CELL_WIDTH + 2 * 16;
            // The panel is 64 tall, centred on y 440, so its top is 408.
            const int top = 440 - 64 / 2;
            const Uint16 corner = ScreenPixel(k.x - width / 2, top);
            if (!IsHalfMix(corner, STARS, {8, 12, 40})) {
                std::printf("the panel's corner shows %s\n", Describe(corner).c_str());
            }
            // One pixel left of the panel's corner, the plain stars show.
            is(k.x - width / 2 - 1, top, STARS, "the stars beside the panel");
            // Lines start 12 below the panel's top and 22 apart, at y 420 and 442, the same 12 and
            // 22 the panel-height test uses.
            std::printf("%s", WrongCell(k.first, k.x, top + 12, true).c_str());
            std::printf("%s", WrongCell(k.second, k.x, top + 12 + 22, true).c_str());
        }
        // The rest of the picture and the full wait stay, whoever flies.
        is(400, 300, LOADING, "the rest of the picture");
        if (FakeClock::TotalDelay() != LOADING_WAIT) {
            std::printf("waited %u ms\n", unsigned(FakeClock::TotalDelay()));
        }
    });
    EXPECT_EQ(r.status, CHILD_RETURNED);
    EXPECT_EQ(r.out, "");
    RemoveFolder(folder);
}

// Each keys field names the flier of a ship nobody here flies, and is "" for the ship that YOU
// fly.
INSTANTIATE_TEST_SUITE_P(Fliers, OpeningWords,
                         ::testing::Values(OpeningCase{"AgainstBlue",
                                                       {Flier::YOU, Flier::COMPUTER},
                                                       "YOU FLY RED AGAINST THE COMPUTER",
                                                       "THE COMPUTER",
                                                       ""},
                                           OpeningCase{"AgainstRed",
                                                       {Flier::COMPUTER, Flier::YOU},
                                                       "YOU FLY BLUE AGAINST THE COMPUTER",
                                                       "",
                                                       "THE COMPUTER"},
                                           OpeningCase{"Demo",
                                                       {Flier::COMPUTER, Flier::COMPUTER},
                                                       "A DEMO: THE COMPUTER FLIES BOTH SHIPS",
                                                       "THE COMPUTER",
                                                       "THE COMPUTER"},
                                           OpeningCase{"Hosting",
                                                       {Flier::YOU, Flier::RIVAL},
                                                       "ONLINE: YOU FLY RED, WITH EITHER KEY SET",
                                                       "THE OTHER PLAYER",
                                                       ""},
                                           OpeningCase{"Joining",
                                                       {Flier::RIVAL, Flier::YOU},
                                                       "ONLINE: YOU FLY BLUE, WITH EITHER KEY SET",
                                                       "",
                                                       "THE OTHER PLAYER"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The words need the font before the wait: against the computer a missing
// font ends the game before the picture shows, not after it.
TEST(OpeningWordsFail, AMissingFontIsFoundBeforeTheWait) {
    const std::string folder = MakeFolder(200, 120);
    // Only the font file goes; every other picture is there.
    std::remove((folder + "/images/font.bmp").c_str());
    const ChildResult r = RunSetUpInChild(folder, true, [] {
        GFX gfx;
        gfx.SetFliers({Flier::YOU, Flier::COMPUTER});
        gfx.Init(SUBSYSTEM_SDL);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR: GFX::loadbmp(): Couldn't open images/font.bmp\n");
    // The words need the font, so the end comes with no wait and no loading picture shown.
    EXPECT_EQ(ReadFile(folder + "/record.txt"), BEFORE);
    RemoveFolder(folder);
}

// A sprite with nothing drawn - all black - is legal: it shows nothing, and
// the pictures drawn around it are unaffected.
TEST(AllBlackSprite, LoadsAndShowsNothing) {
    const std::string folder = MakeFolder(200, 120);
    ASSERT_FALSE(folder.empty());
    const PictureFile& laser = FileOf(Picture::LASER_RED);
    // Exactly the list's size with no margin, and every pixel 0, which is black in this 24-bit
    // format.
    SDL_Surface* black = SDL_CreateRGBSurface(SDL_SWSURFACE, laser.width, laser.height, 24,
                                              0xFF0000, 0x00FF00, 0x0000FF, 0);
    SDL_FillRect(black, nullptr, 0);
    ASSERT_EQ(SDL_SaveBMP(black, (folder + "/images/" + laser.name).c_str()), 0);
    SDL_FreeSurface(black);
    const ChildResult r = RunSetUpInChild(folder, true, [] {
        GFX gfx;
        gfx.Init(SUBSYSTEM_SDL);
        Player red, blue;
        PlaceForDuel(red, blue);
        // Three shots at (400, 150): RED's first, BLUE's first and RED's second; RED's second then
        // moves down to y 450.
        for (Laser* shot : {&red.lasers[0], &blue.lasers[0], &red.lasers[1]}) {
            shot->SetX(400.0f);
            shot->SetY(150.0f);
            shot->SetEnabled(true);
        }
        red.lasers[1].SetY(450.0f);
        gfx.Draw(red, blue, Scroller(), false);
        // A keyed all-black sprite must keep no box.
        if (SpriteOf(Picture::LASER_RED).GetBox() != nullptr) {
            std::printf("a box was kept for an all-black picture\n");
        }
        // RED's lone shot at y 450 leaves the stars untouched.
        if (ScreenPixel(385, 450) != Mapped(STARS)) {
            std::printf("RED's shot shows %s\n", Describe(ScreenPixel(385, 450)).c_str());
        }
        // Where RED's and BLUE's shots overlap, BLUE's shows, not hidden by RED's invisible one.
        if (ScreenPixel(385, 150) != Mapped(LASER_BLUE)) {
            std::printf("BLUE's shot shows %s\n", Describe(ScreenPixel(385, 150)).c_str());
        }
        // A point of RED's ship at its starting place must still show the ship.
        if (ScreenPixel(670, 270) != Mapped(SHIP_RED)) {
            std::printf("RED's ship shows %s\n", Describe(ScreenPixel(670, 270)).c_str());
        }
    });
    EXPECT_EQ(r.status, CHILD_RETURNED);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    RemoveFolder(folder);
}

// The game's own pictures, when they have been made: the sizes the drawing
// relies on, and a frame drawn from them.
TEST(RealPictures, LoadWithTheSizesTheDrawingReliesOn) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Skips unless every picture of the list is readable under the working folder.
    for (const PictureFile& file : PICTURE_FILES) {
        if (access((std::string(cwd) + "/images/" + file.name).c_str(), R_OK) != 0) {
            GTEST_SKIP() << "no images/" << file.name << " below " << cwd;
        }
    }
    const std::string home = cwd;
    // No MakeFolder here: the child works in the runner's own folder, on the real files.
    const ChildResult r = RunInChild([&home] {
        SDL_Quit(); // whatever the test runner had open
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (chdir(home.c_str()) != 0 || SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::_Exit(3);
        }
        GFX gfx;
        gfx.Init(SUBSYSTEM_SDL);
        for (const PictureFile& file : PICTURE_FILES) {
            const SDL_Surface* p = SurfaceOf(file.picture);
            // The real files have no margin, so each must be exactly the list's size.
            if (p->w != file.width || p->h != file.height) {
                std::printf("%s is %dx%d instead of %dx%d\n", file.name, p->w, p->h, file.width,
                            file.height);
            }
        }
        if (loadingImage->w > 800 || loadingImage->h > 600) {
            std::printf("the loading picture is larger than the screen\n");
        }
        Player red, blue;
        red.ship.SetX(700.0f);
        red.ship.SetY(300.0f);
        blue.ship.SetX(100.0f);
        blue.ship.SetY(300.0f);
        Scroller scroller;
        gfx.Draw(red, blue, scroller, false);
        // Nothing but the stars is drawn at (400, 100), nor in the bottom-right corner.
        const struct { int x, y; } plain[] = {{400, 100}, {799, 599}};
        for (const auto& at : plain) {
            // The real stars' colours are not known here, so the screen is compared with the
            // converted star picture, which shares the screen's format.
            if (ScreenPixel(at.x, at.y) != PixelOf(starsImage, at.x, at.y)) {
                std::printf("the stars do not show at (%d, %d)\n", at.x, at.y);
            }
        }
        // Pure blue maps exactly to RGB565; this pixel lies near BLUE's ship at (100, 300).
        if (ScreenPixel(80, 252) != Mapped({0, 0, 255})) {
            std::printf("no bright bar over BLUE's ship\n");
        }
    });
    EXPECT_EQ(r.status, CHILD_RETURNED);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

} // namespace
