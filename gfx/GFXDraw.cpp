// SPDX-License-Identifier: MIT
// The SDL frame of GFX: everything drawn over the stars in a fixed order, the
// explosion banner's timing, the screenshot and the flip.
#include "Blit.h"
#include "GFX.h"
#include "Layout.h"
#include "Notice.h"
#include "Screenshot.h"

#include "../game/Player.h"
#include "../game/Screen.h"
#include "../game/Scroller.h"

#include <SDL.h>
#include <cstring>

namespace {
constexpr Uint32 BOOM_TIME = 1000; // ms an explosion shows

// A bar of the given red and blue levels; no bar has any green.
void Bar(int x, int y, int width, Uint8 r, Uint8 b) {
    SDL_Rect area = {Sint16(x), Sint16(y), Uint16(width), Uint16(BAR_HEIGHT)};
    SDL_FillRect(screen, &area, SDL_MapRGB(screen->format, r, 0, b));
}

// RED's bars are red and BLUE's blue; the bright one is left out while the
// player's explosion shows.
void HealthBars(const Player& player, int identity, bool showBright) {
    const int x = int(player.ship.GetX()) - BAR_LEFT;
    const int y = int(player.ship.GetY()) - BAR_ABOVE;
    const bool red = identity == RED;
    Bar(x, y, BAR_WIDTH, red ? BAR_DARK : 0, red ? 0 : BAR_DARK);
    if (showBright) {
        Bar(x, y, BAR_PER_HEALTH * player.health, red ? BAR_BRIGHT : 0, red ? 0 : BAR_BRIGHT);
    }
}

// A whole keyed picture with its top-left corner at (x, y).
void Whole(Picture picture, int x, int y) {
    SpriteOf(picture).Draw(0, FileOf(picture).width, screen, x, y);
}

void Shot(const Laser& laser, Picture picture) {
    if (laser.IsEnabled()) {
        Whole(picture, int(laser.GetX()) - LASER_LEFT, int(laser.GetY()) - LASER_ABOVE);
    }
}

void ShipOf(const Player& player, Picture picture) {
    Whole(picture, int(player.ship.GetX()) - SHIP_HALF, int(player.ship.GetY()) - SHIP_HALF);
}

void Score(int score, int x) {
    SpriteOf(Picture::DIGITS).Draw(DIGIT_WIDTH * score, DIGIT_WIDTH, screen, x, SCORE_Y);
}

// A line of the notice with its top-left corner at (x, y), most cells at
// most; a longer line shows the cut mark in its last cell.
void NoticeLine(const char* line, int shown, bool cut, int x, int y) {
    const Sprite& font = SpriteOf(Picture::FONT);
    for (int i = 0; i < shown; ++i) {
        const int cell = cut && i == shown - 1 ? FONT_CUT_CELL : FontCell(line[i]);
        font.Draw(cell * FONT_CELL_WIDTH, FONT_CELL_WIDTH, screen, x + i * FONT_CELL_WIDTH, y);
    }
}

// The word by a ship's health bar that says who flies it, if its flier has
// one: over the bar, or under the ship when the ship is too near the top.
void Label(const Player& player, Flier flier) {
    const char* word = LabelOf(flier);
    const int length = int(std::strlen(word));
    if (length == 0) {
        return;
    }
    const int width = length * FONT_CELL_WIDTH + 2 * LABEL_PAD_X;
    const int x = int(player.ship.GetX()) - width / 2;
    const int shipY = int(player.ship.GetY());
    const int over = shipY - BAR_ABOVE - LABEL_GAP - FONT_CELL_HEIGHT;
    const int y = over >= 0 ? over : shipY - SHIP_HALF + SHIP_SIZE + LABEL_GAP;
    BlitAt(noticePanel, 0, width, FONT_CELL_HEIGHT, screen, x, y);
    NoticeLine(word, length, false, x + LABEL_PAD_X, y);
}

// Puts the stars back over a part of the screen, wiping what was drawn there.
void StarsOver(int x, int y, int w, int h) {
    SDL_Rect source = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
    SDL_Rect place = source;
    SDL_BlitSurface(starsImage, &source, screen, &place);
}

// The notice's lines, each centred, over its panel.
void NoticeOver(const Notice& notice) {
    const int count = notice.GetLineCount();
    if (count == 0) {
        return;
    }
    const bool top = notice.GetPlace() == NoticePlace::TOP;
    const int most = top ? NOTICE_TOP_CHARS : NOTICE_MIDDLE_CHARS;
    int lengths[NOTICE_LINES];
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        lengths[i] = int(std::strlen(notice.GetLine(i)));
        const int shown = lengths[i] < most ? lengths[i] : most;
        widest = shown > widest ? shown : widest;
    }
    const int width = widest * FONT_CELL_WIDTH + 2 * (top ? NOTICE_TOP_PAD_X : NOTICE_PAD_X);
    const int height = NoticePanelHeight(count, top);
    const int panelY = top ? 0 : (SCREEN_HEIGHT - height) / 2;
    BlitAt(noticePanel, 0, width, height, screen, (SCREEN_WIDTH - width) / 2, panelY);
    const int firstY = panelY + (top ? NOTICE_TOP_PAD_Y : NOTICE_PAD_Y);
    for (int i = 0; i < count; ++i) {
        const int shown = lengths[i] < most ? lengths[i] : most;
        NoticeLine(notice.GetLine(i), shown, lengths[i] > most,
                   (SCREEN_WIDTH - shown * FONT_CELL_WIDTH) / 2, firstY + i * NOTICE_LINE_STEP);
    }
}

// Picture::COUNT when no explosion shows.
Picture BoomPicture(int mask) {
    switch (mask) {
    case RED:
        return Picture::RED_BOOM;
    case BLUE:
        return Picture::BLUE_BOOM;
    case RED | BLUE:
        return Picture::BOOM;
    default:
        return Picture::COUNT;
    }
}

// Measured as time since the start, in unsigned arithmetic, so that an
// explosion started just before the 32-bit tick count wraps still lasts its
// full second.
bool BoomOver(Uint32 start) { return Uint32(SDL_GetTicks() - start) >= BOOM_TIME; }
} // namespace

void GFX::sdlOpeningWords(int x, int y) const {
    const char* line = OpeningLineOf(fliers);
    const int centreX = x + OPENING_LINE_LEFT + OPENING_LINE_WIDTH / 2;
    if (line[0] != '\0') {
        const int most = OPENING_LINE_WIDTH / FONT_CELL_WIDTH;
        const int length = int(std::strlen(line));
        const int shown = length < most ? length : most;
        StarsOver(x + OPENING_LINE_LEFT, y + OPENING_LINE_Y, OPENING_LINE_WIDTH, FONT_CELL_HEIGHT);
        NoticeLine(line, shown, length > most, centreX - shown * FONT_CELL_WIDTH / 2,
                   y + OPENING_LINE_Y);
    }
    // A ship nobody at this keyboard flies gets, in place of its keys, who does.
    const int ships[] = {BLUE, RED};
    for (const int ship : ships) {
        const char* first = "";
        const char* second = "";
        OpeningKeysOf(ship == RED ? fliers.red : fliers.blue, ship, first, second);
        if (first[0] == '\0') {
            continue;
        }
        const int keysX = x + (ship == RED ? OPENING_RED_KEYS_X : OPENING_BLUE_KEYS_X);
        const int keysY = y + OPENING_KEYS_Y;
        StarsOver(keysX - OPENING_KEYS_WIDTH / 2, keysY - OPENING_KEYS_HEIGHT / 2,
                  OPENING_KEYS_WIDTH, OPENING_KEYS_HEIGHT);
        const int firstLength = int(std::strlen(first));
        const int secondLength = int(std::strlen(second));
        const int widest = firstLength > secondLength ? firstLength : secondLength;
        const int width = widest * FONT_CELL_WIDTH + 2 * NOTICE_PAD_X;
        const int height = NoticePanelHeight(2, false);
        const int top = keysY - height / 2;
        BlitAt(noticePanel, 0, width, height, screen, keysX - width / 2, top);
        NoticeLine(first, firstLength, false, keysX - firstLength * FONT_CELL_WIDTH / 2,
                   top + NOTICE_PAD_Y);
        NoticeLine(second, secondLength, false, keysX - secondLength * FONT_CELL_WIDTH / 2,
                   top + NOTICE_PAD_Y + NOTICE_LINE_STEP);
    }
}

void GFX::sdlDraw(const Player& red, const Player& blue, const Scroller& scroller,
                  bool screenshot) {
    CopyOver(starsImage, screen);

    Score(blue.score, BLUE_SCORE_X);
    Score(red.score, RED_SCORE_X);

    HealthBars(blue, BLUE, !(booming && (boomMask & BLUE)));
    HealthBars(red, RED, !(booming && (boomMask & RED)));
    Label(blue, fliers.blue);
    Label(red, fliers.red);

    // BLUE's shot of an index lies over RED's, and later indices over earlier ones.
    for (int i = 0; i < MAX_LASERS; ++i) {
        Shot(red.lasers[i], Picture::LASER_RED);
        Shot(blue.lasers[i], Picture::LASER_BLUE);
    }

    ShipOf(red, Picture::SHIP_RED);
    ShipOf(blue, Picture::SHIP_BLUE);

    if (bannerLine != nullptr) {
        const int length = int(std::strlen(bannerLine));
        NoticeLine(bannerLine, length < BANNER_CHARS ? length : BANNER_CHARS, false,
                   int(scroller.GetOffset()), BANNER_Y);
    } else {
        Whole(Picture::TEXT, int(scroller.GetOffset()), BANNER_Y);
    }

    if (booming) {
        // Chosen before the expiry, so the frame in which an explosion ends
        // still shows it.
        const Picture picture = BoomPicture(boomMask);
        if (picture != Picture::COUNT) {
            Whole(picture, BOOM_X, BOOM_Y);
        }
        if ((boomMask & RED) && BoomOver(redBoomStart)) {
            boomMask -= RED;
        }
        if ((boomMask & BLUE) && BoomOver(blueBoomStart)) {
            boomMask -= BLUE;
        }
        if (boomMask == 0) {
            booming = 0;
        }
    }

    // Over everything else, so that nothing of the match hides it.
    if (notice != nullptr) {
        NoticeOver(*notice);
    }

    // Saved before the flip: the file holds exactly the frame about to be shown.
    if (screenshot) {
        SaveScreenshot(screen);
    }
    SDL_Flip(screen);
}
