// SPDX-License-Identifier: MIT
// Layout: where every picture and bar of a frame sits on the screen, and how
// big each is; the frame drawing and the frame benchmark both read it.
#pragma once

#include "../game/Screen.h"
#include "Font.h"
#include "Pictures.h"

#include <SDL_types.h>

// Score digits: one row of glyphs, digit n starting at n glyph widths.
constexpr int DIGIT_COUNT = 10;
constexpr int DIGIT_WIDTH = FileOf(Picture::DIGITS).width / DIGIT_COUNT; // px
constexpr int DIGIT_HEIGHT = FileOf(Picture::DIGITS).height;             // px
constexpr int BLUE_SCORE_X = 5;                                          // px
constexpr int RED_SCORE_X = 785;                                         // px
constexpr int SCORE_Y = 5;                                               // px

// Health bars: a dark bar of full length under a bright one that shrinks.
constexpr int BAR_LEFT = 25;       // px from the ship's centre to the bar's left end
constexpr int BAR_ABOVE = 50;      // px from the ship's centre up to the bar's top
constexpr int BAR_WIDTH = 50;      // px
constexpr int BAR_HEIGHT = 5;      // px
constexpr int BAR_PER_HEALTH = 10; // px per hit the ship can still take
constexpr Uint8 BAR_DARK = 128;    // colour level of the dark bar, of 255
constexpr Uint8 BAR_BRIGHT = 255;  // colour level of the bright bar, of 255

// Shots and ships, placed by their centres.
constexpr int LASER_WIDTH = FileOf(Picture::LASER_RED).width;   // px
constexpr int LASER_HEIGHT = FileOf(Picture::LASER_RED).height; // px
constexpr int LASER_LEFT = 20;  // px from the shot's centre to the picture's left edge
constexpr int LASER_ABOVE = 37; // px from the shot's centre to the picture's top
constexpr int SHIP_SIZE = FileOf(Picture::SHIP_RED).width; // px, square
constexpr int SHIP_HALF = 37; // px from the ship's centre to the picture's left and top

constexpr int BANNER_WIDTH = FileOf(Picture::TEXT).width;   // px: the banner spans the screen
constexpr int BANNER_HEIGHT = FileOf(Picture::TEXT).height; // px
constexpr int BANNER_Y = 580;                               // px
// A banner line in the notice's font shows this many characters at most.
constexpr int BANNER_CHARS = BANNER_WIDTH / FONT_CELL_WIDTH;

// The explosion banner, in the middle of the screen.
constexpr int BOOM_X = 250;                               // px
constexpr int BOOM_Y = 264;                               // px
constexpr int BOOM_WIDTH = FileOf(Picture::BOOM).width;   // px
constexpr int BOOM_HEIGHT = FileOf(Picture::BOOM).height; // px

// The banner is blended at half opacity.
constexpr Uint8 BANNER_ALPHA = 128; // of 255

// Notices: lines of the font's cells, each centred, on a panel that darkens
// the frame beneath it by half.
static_assert(FileOf(Picture::FONT).width == FONT_CELL_COUNT * FONT_CELL_WIDTH,
              "the font picture holds every cell of Font.h");
static_assert(FileOf(Picture::FONT).height == FONT_CELL_HEIGHT, "one row of cells");
constexpr int NOTICE_LINE_STEP = 22; // px from one line's top to the next's
// In the middle of the screen: a panel with room around the lines.
constexpr int NOTICE_MARGIN = 8; // px kept between the panel and the screen's sides
constexpr int NOTICE_PAD_X = 16; // px between the panel's sides and the longest line
constexpr int NOTICE_PAD_Y = 12; // px above the first line and below the last
// Along the top edge: a narrow strip that leaves the match in view and the
// score digits at both sides clear.
constexpr int NOTICE_TOP_MARGIN = 24; // px, beyond the score digits
constexpr int NOTICE_TOP_PAD_X = 6;   // px
constexpr int NOTICE_TOP_PAD_Y = 2;   // px
// The characters a line shows; a longer line is cut, its last cell the cut mark.
constexpr int NOTICE_MIDDLE_CHARS =
    (SCREEN_WIDTH - 2 * (NOTICE_MARGIN + NOTICE_PAD_X)) / FONT_CELL_WIDTH;
constexpr int NOTICE_TOP_CHARS =
    (SCREEN_WIDTH - 2 * (NOTICE_TOP_MARGIN + NOTICE_TOP_PAD_X)) / FONT_CELL_WIDTH;
// The panel, dark blue at half opacity.
constexpr Uint8 NOTICE_PANEL_RED = 8;     // of 255
constexpr Uint8 NOTICE_PANEL_GREEN = 12;  // of 255
constexpr Uint8 NOTICE_PANEL_BLUE = 40;   // of 255
constexpr Uint8 NOTICE_PANEL_ALPHA = 128; // of 255

// The word by a ship's health bar that says who flies it: the font's cells on
// a panel like a notice's, centred over the bar, or under the ship when the
// ship is too near the top for it.
constexpr int LABEL_PAD_X = 3; // px between the panel's sides and the word
constexpr int LABEL_GAP = 2;   // px between the panel and the bar, or the ship

// The opening picture's parts that say who flies which ship, from its
// top-left corner, as tools/make_images draws them: the line under the title,
// and the panel of each ship's keys. Against the computer or online, the
// display draws its own words over them.
constexpr int OPENING_LINE_Y = 178;      // px, the line's top; it is one font cell tall
constexpr int OPENING_LINE_LEFT = 100;   // px, where the strip cleared for it starts
constexpr int OPENING_LINE_WIDTH = 600;  // px
constexpr int OPENING_KEYS_Y = 440;      // px, the centre of both panels of keys
constexpr int OPENING_BLUE_KEYS_X = 175; // px, the centre of BLUE's panel
constexpr int OPENING_RED_KEYS_X = 625;  // px, the centre of RED's panel
constexpr int OPENING_KEYS_WIDTH = 336;  // px, a panel with its outline's glow
constexpr int OPENING_KEYS_HEIGHT = 136; // px

// The height of a notice's panel of the given lines, in the middle or along the top.
constexpr int NoticePanelHeight(int lines, bool top) {
    return lines * NOTICE_LINE_STEP - (NOTICE_LINE_STEP - FONT_CELL_HEIGHT) +
           2 * (top ? NOTICE_TOP_PAD_Y : NOTICE_PAD_Y);
}
