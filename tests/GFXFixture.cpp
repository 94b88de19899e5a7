// SPDX-License-Identifier: MIT
#include "GFXFixture.h"

#include "FakeClock.h"
#include "gfx/Font.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <unistd.h>

namespace {

struct Patch {
    int x, y, w, h;
    Rgb colour;
};

void Fill(SDL_Surface* picture, int x, int y, int w, int h, Rgb c) {
    // SDL_Rect takes 16-bit fields here, so x, y, w and h must fit them; the colour is mapped
    // through the surface's own format, which on the 24-bit surfaces below stores it exactly.
    SDL_Rect area = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_FillRect(picture, &area, SDL_MapRGB(picture->format, c.r, c.g, c.b));
}

// A picture of w by h, OUTSIDE beyond the used part of usedW by usedH, which
// is one colour with patches over it.
void WritePicture(const std::string& path, int w, int h, int usedW, int usedH, Rgb colour,
                  std::initializer_list<Patch> patches) {
    // Twenty-four bits with explicit masks keep every 8-bit channel unchanged, so the saved BMP
    // holds the fixture's colours exactly; only the game's loading converts them to the 16-bit
    // screen.
    SDL_Surface* picture =
        SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    // Order matters: OUTSIDE over the whole picture, then the used part from the top-left corner,
    // then the patches on top, so only the columns right of usedW and the rows below usedH stay
    // OUTSIDE.
    Fill(picture, 0, 0, w, h, Fixture::OUTSIDE);
    Fill(picture, 0, 0, usedW, usedH, colour);
    for (const Patch& p : patches) {
        Fill(picture, p.x, p.y, p.w, p.h, p.colour);
    }
    SDL_SaveBMP(picture, path.c_str());
    SDL_FreeSurface(picture);
}

constexpr Rgb B = Fixture::BLACK;
// The stand-in sprites are this much larger than the parts the drawing uses.
constexpr int MARGIN_X = 5; // px
constexpr int MARGIN_Y = 5; // px

} // namespace

// Green climbs by 24 per glyph: glyph 0 is (248, 32, 8) and glyph 9 is (248, 248, 8), so n must
// stay in 0..9 to fit a byte; red and blue are multiples of 8 and green of 4, so RGB565 keeps them
// exact.
Rgb Fixture::Digit(int n) { return Rgb{248, Uint8(32 + 24 * n), 8}; }

Rgb Fixture::FontColour(int n) {
    constexpr int PER_ROW = 30; // red levels before blue takes the next step
    // Red takes 30 steps of 8 and blue steps up once per 30 cells: cell 1 is (16, 252, 8), cell 29
    // is (240, 252, 8), cell 30 is (8, 252, 16). Each nonzero n has its own remainder and
    // quotient, so the colours differ, and green 252 keeps them apart from the digits, whose green
    // stops at 248.
    return n == 0 ? BLACK : Rgb{Uint8(8 * (1 + n % PER_ROW)), 252, Uint8(8 * (1 + n / PER_ROW))};
}

std::string Fixture::MakeFolder(int loadingWidth, int loadingHeight) {
    char name[] = "/tmp/duelstar-pictures-XXXXXX";
    // mkdtemp replaces the six X's in place and creates the folder; on failure the empty result
    // tells callers, and RemoveFolder, that nothing was made.
    if (mkdtemp(name) == nullptr) {
        return "";
    }
    const std::string folder = name;
    const std::string images = folder + "/images/";
    std::filesystem::create_directory(images);

    // images is captured by reference, so this lambda and write must not outlive this call.
    const auto path = [&images](Picture picture) { return images + FileOf(picture).name; };
    // Each used part is the list's size, with a margin of OUTSIDE beyond it.
    const auto write = [&path](Picture picture, Rgb colour, std::initializer_list<Patch> patches) {
        const PictureFile& f = FileOf(picture);
        // Each file is MARGIN_X and MARGIN_Y larger than the list's size, so a drawing that cut a
        // picture too large would show OUTSIDE.
        WritePicture(path(picture), f.width + MARGIN_X, f.height + MARGIN_Y, f.width, f.height,
                     colour, patches);
    };

    // No margin for these two: the stars fill the 800 by 600 screen exactly, and the loading
    // picture's used part is its whole given size.
    WritePicture(path(Picture::STARS), 800, 600, 800, 600, STARS,
                 {{STARS_HOLE_X, STARS_HOLE_Y, STARS_HOLE_SIZE, STARS_HOLE_SIZE, B}});
    WritePicture(path(Picture::LOADING), loadingWidth, loadingHeight, loadingWidth, loadingHeight,
                 LOADING, {{0, 0, LOADING_HOLE_SIZE, LOADING_HOLE_SIZE, B}});

    // Ten glyphs of 11 by 16, each with a black last column, over 20 rows.
    SDL_Surface* digits =
        SDL_CreateRGBSurface(SDL_SWSURFACE, 110, 20, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    // 110 is ten glyphs of 11 columns; the 4 rows under the 16 used rows stay OUTSIDE.
    Fill(digits, 0, 0, 110, 20, OUTSIDE);
    for (int n = 0; n < 10; ++n) {
        // Glyph n spans columns 11n to 11n+10: for n = 3, columns 33..42 carry Digit(3) and column
        // 43 is black.
        Fill(digits, 11 * n, 0, DIGIT_HOLE_X, 16, Digit(n));
        Fill(digits, 11 * n + DIGIT_HOLE_X, 0, 1, 16, B);
    }
    SDL_SaveBMP(digits, path(Picture::DIGITS).c_str());
    SDL_FreeSurface(digits);

    // Every cell of the font, over a margin of OUTSIDE.
    const PictureFile& font = FileOf(Picture::FONT);
    SDL_Surface* cells =
        SDL_CreateRGBSurface(SDL_SWSURFACE, font.width + MARGIN_X, font.height + MARGIN_Y, 24,
                             0xFF0000, 0x00FF00, 0x0000FF, 0);
    Fill(cells, 0, 0, cells->w, cells->h, OUTSIDE);
    for (int n = 0; n < FONT_CELL_COUNT; ++n) {
        // Cell n's first FONT_HOLE_X columns carry FontColour(n), the next is black; cell 0,
        // coloured BLACK, is black throughout.
        Fill(cells, FONT_CELL_WIDTH * n, 0, FONT_HOLE_X, font.height, FontColour(n));
        Fill(cells, FONT_CELL_WIDTH * n + FONT_HOLE_X, 0, 1, font.height, B);
    }
    SDL_SaveBMP(cells, path(Picture::FONT).c_str());
    SDL_FreeSurface(cells);

    write(Picture::TEXT, TEXT, {{TEXT_HOLE_X, 0, TEXT_HOLE_X_END - TEXT_HOLE_X, 17, B}});
    const int shipHole = SHIP_HOLE_TO - SHIP_HOLE_FROM;
    // One square serves both ships: columns and rows 30..44, 15 pixels each way.
    const Patch shipPatch = {SHIP_HOLE_FROM, SHIP_HOLE_FROM, shipHole, shipHole, B};
    write(Picture::SHIP_RED, SHIP_RED, {shipPatch});
    write(Picture::SHIP_BLUE, SHIP_BLUE, {shipPatch});
    const Patch laserHole = {LASER_HOLE_X, LASER_HOLE_Y, LASER_HOLE_X_END - LASER_HOLE_X,
                             LASER_HOLE_Y_END - LASER_HOLE_Y, B};
    write(Picture::LASER_RED, LASER_RED, {laserHole});
    write(Picture::LASER_BLUE, LASER_BLUE, {laserHole});
    // The same 20 by 15 patch, columns 140..159 and rows 30..44, goes on all three explosions.
    const Patch boomHole = {BOOM_HOLE_X, BOOM_HOLE_Y, BOOM_HOLE_X_END - BOOM_HOLE_X,
                            BOOM_HOLE_Y_END - BOOM_HOLE_Y, B};
    write(Picture::BOOM, BOOM, {boomHole});
    write(Picture::RED_BOOM, RED_BOOM, {boomHole});
    write(Picture::BLUE_BOOM, BLUE_BOOM, {boomHole});
    return folder;
}

void Fixture::RemoveFolder(const std::string& path) {
    // Skipping the empty path a failed MakeFolder returns deletes nothing; the error_code overload
    // keeps a failed removal from throwing.
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

// Reads screen's format, so the mode must be open; the 32-bit result fits 16 bits only on the
// 16-bit screen the suite opens.
Uint16 Mapped(Rgb c) { return Uint16(SDL_MapRGB(screen->format, c.r, c.g, c.b)); }

Uint16 PixelOf(SDL_Surface* surface, int x, int y) {
    SDL_LockSurface(surface);
    const Uint8* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    // Two bytes are read at column x, so the surface must be 16 bits per pixel and x, y inside it;
    // pitch, not width, steps the rows.
    const Uint16 value = reinterpret_cast<const Uint16*>(row)[x];
    SDL_UnlockSurface(surface);
    return value;
}

Uint16 ScreenPixel(int x, int y) { return PixelOf(screen, x, y); }

std::string Describe(Uint16 pixel) {
    Uint8 r, g, b;
    SDL_GetRGB(pixel, screen->format, &r, &g, &b);
    return "(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
}

bool IsHalfMix(Uint16 pixel, Rgb a, Rgb b) {
    Uint8 r, g, bl;
    SDL_GetRGB(pixel, screen->format, &r, &g, &bl);
    // Each channel must lie within one RGB565 step of the plain average: mixing STARS (24, 40, 72)
    // with (8, 12, 40) expects (16, 26, 56), so green may read 22..30 and red 8..24.
    const auto near = [](int got, int x, int y, int step) {
        return std::abs(got - (x + y) / 2) <= step;
    };
    constexpr int FIVE_BIT_STEP = 8; // red and blue resolution in RGB565
    constexpr int SIX_BIT_STEP = 4;  // green resolution in RGB565
    return near(r, a.r, b.r, FIVE_BIT_STEP) && near(g, a.g, b.g, SIX_BIT_STEP) &&
           near(bl, a.b, b.b, FIVE_BIT_STEP);
}

// Shared by every test of a suite: set once in SetUpTestSuite and read by each SetUp.
GFX OnScreen::ready;
std::string OnScreen::folder;
std::string OnScreen::home;
SDL_Surface* OnScreen::loadingScreen = nullptr;
Uint32 OnScreen::loadingDelay = 0;

void OnScreen::SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // A 200 by 120 loading picture leaves stars around it, which the loading-screen test relies
    // on.
    folder = Fixture::MakeFolder(200, 120);
    ASSERT_FALSE(folder.empty());
    char cwd[4096];
    // The runner's folder is kept so TearDownTestSuite can return to it.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    home = cwd;
    // From inside the folder, the game's relative images/ paths find the fixture's pictures.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // Resetting before Init makes TotalDelay afterwards exactly the wait Init took.
    FakeClock::Reset(START);
    ready = GFX();
    ready.Init(SUBSYSTEM_SDL);
    loadingDelay = FakeClock::TotalDelay();
    // A copy, because the first frame any test draws overwrites the loading picture on the shared
    // screen.
    loadingScreen = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
}

void OnScreen::TearDownTestSuite() {
    SDL_FreeSurface(loadingScreen);
    loadingScreen = nullptr;
    // Pictures are freed while SDL is still up; SDL_Quit then closes the screen itself.
    ReleasePictures();
    SDL_Quit();
    // Going back before the removal returns the rest of the run to its own folder; a failed return
    // is reported, and the folder is removed either way.
    if (!home.empty() && chdir(home.c_str()) != 0) {
        ADD_FAILURE() << "cannot go back to " << home;
    }
    Fixture::RemoveFolder(folder);
    folder.clear();
}

void OnScreen::SetUp() {
    FakeClock::Reset(START);
    // Each test starts from the same initialised GFX, fresh players and a fresh scroller, so one
    // test's moves do not carry into the next.
    gfx = ready;
    red = Player();
    blue = Player();
    scroller = Scroller();
    PlaceForDuel(red, blue);
}

void ReleasePictures() {
    for (const PictureFile& file : PICTURE_FILES) {
        SDL_FreeSurface(SurfaceOf(file.picture));
        SurfaceOf(file.picture) = nullptr;
        // Nulling each pointer and releasing each sprite leaves nothing pointing at a freed
        // surface.
        sprites[int(file.picture)].Release();
    }
    SDL_FreeSurface(noticePanel);
    noticePanel = nullptr;
    screen = nullptr; // SDL's own, closed by SDL_Quit
}
