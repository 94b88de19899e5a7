// SPDX-License-Identifier: MIT
// Notices: the lines a notice keeps and how it breaks a long text, and their
// drawing over the frame on stand-in pictures - where the panel and each
// cell land, the cut of a line too long for the screen, characters the font
// lacks, and a frame without a notice left exactly as it was; and the word by
// each health bar and the window's title that say who flies which ship.
#include "FakeClock.h"
#include "GFXFixture.h"

#include "app/NoticeMoment.h"
#include "game/MatchState.h"
#include "gfx/Fliers.h"
#include "gfx/Font.h"
#include "gfx/Notice.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace Fixture;

// ------------------------------------------------------------ the lines

TEST(NoticeLines, StartEmptyInTheMiddle) {
    const Notice notice;
    EXPECT_EQ(notice.GetLineCount(), 0);
    EXPECT_EQ(notice.GetPlace(), NoticePlace::MIDDLE);
    for (int i = 0; i < NOTICE_LINES; ++i) {
        EXPECT_STREQ(notice.GetLine(i), "");
    }
}

TEST(NoticeLines, CountUpToTheLastLineWithText) {
    Notice notice;
    notice.SetLine(2, "third");
    EXPECT_EQ(notice.GetLineCount(), 3);
    notice.SetLine(0, "first");
    EXPECT_EQ(notice.GetLineCount(), 3);
    notice.SetLine(2, "");
    EXPECT_EQ(notice.GetLineCount(), 1);
    notice.Clear();
    EXPECT_EQ(notice.GetLineCount(), 0);
    EXPECT_STREQ(notice.GetLine(0), "");
}

TEST(NoticeLines, RefuseIndicesOutsideTheLinesAndNoText) {
    Notice notice;
    for (int i = 0; i < NOTICE_LINES; ++i) {
        notice.SetLine(i, "kept");
    }
    for (int index : {-1, NOTICE_LINES, NOTICE_LINES + 1, -1000000, 1000000}) {
        notice.SetLine(index, "written");
        notice.FormatLine(index, "written %d", index);
        EXPECT_EQ(notice.SetText(index, "written"), 0);
        EXPECT_STREQ(notice.GetLine(index), "");
    }
    notice.SetLine(1, nullptr);
    EXPECT_EQ(notice.SetText(1, nullptr), 0);
    for (int i = 0; i < NOTICE_LINES; ++i) {
        EXPECT_STREQ(notice.GetLine(i), "kept") << "line " << i;
    }
    notice.SetPlace(NoticePlace::TOP);
    notice.SetPlace(static_cast<NoticePlace>(7));
    EXPECT_EQ(notice.GetPlace(), NoticePlace::TOP);
}

TEST(NoticeLines, KeepWhatALineHoldsOfALongerText) {
    Notice notice;
    const std::string longer(NOTICE_LINE_SIZE * 3, 'x');
    notice.SetLine(0, longer.c_str());
    EXPECT_EQ(std::string(notice.GetLine(0)), longer.substr(0, NOTICE_LINE_SIZE - 1));
    notice.FormatLine(1, "%s", longer.c_str());
    EXPECT_EQ(std::string(notice.GetLine(1)), longer.substr(0, NOTICE_LINE_SIZE - 1));
    notice.FormatLine(2, "calling %s:%d", "127.0.0.1", 7777);
    EXPECT_STREQ(notice.GetLine(2), "calling 127.0.0.1:7777");
}

// A word of n letters.
std::string Word(int n, char letter = 'w') { return std::string(size_t(n), letter); }

struct WrapCase {
    const char* name;
    std::string text;
    int first;
    std::vector<std::string> lines; // from first on, the rest of the notice empty
};

class NoticeWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(NoticeWrap, BreaksAtSpacesIntoLinesTheMiddleShowsWhole) {
    const WrapCase& c = GetParam();
    Notice notice;
    for (int i = 0; i < NOTICE_LINES; ++i) {
        notice.SetLine(i, "old");
    }
    EXPECT_EQ(notice.SetText(c.first, c.text.c_str()), int(c.lines.size()));
    for (int i = 0; i < c.first; ++i) {
        EXPECT_STREQ(notice.GetLine(i), "old") << "line " << i << " comes before the text";
    }
    for (int i = c.first; i < NOTICE_LINES; ++i) {
        const size_t k = size_t(i - c.first);
        EXPECT_EQ(notice.GetLine(i), k < c.lines.size() ? c.lines[k] : "") << "line " << i;
    }
}

const int WIDE = NOTICE_MIDDLE_CHARS; // characters the middle shows of a line

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeWrap,
    ::testing::Values(
        WrapCase{"Short", "No answer", 0, {"No answer"}}, WrapCase{"Empty", "", 1, {""}},
        WrapCase{"ExactlyALine", Word(WIDE), 0, {Word(WIDE)}},
        WrapCase{"BreaksAtTheLastSpaceThatFits",
                 Word(50) + " " + Word(40, 'a') + " " + Word(10, 'b'),
                 0,
                 {Word(50) + " " + Word(40, 'a'), Word(10, 'b')}},
        WrapCase{"SpacesAtTheBreakGo",
                 Word(WIDE - 2) + "    " + Word(5, 'b'),
                 2,
                 {Word(WIDE - 2), Word(5, 'b')}},
        WrapCase{"AWordLongerThanALineIsBroken", Word(WIDE + 10), 0, {Word(WIDE), Word(10)}},
        WrapCase{"TheLastLineTakesTheRest",
                 Word(WIDE) + " " + Word(WIDE, 'a') + " " + Word(20, 'b'),
                 2,
                 {Word(WIDE), Word(WIDE, 'a') + " " + Word(20, 'b')}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ the drawing

constexpr Rgb PANEL = {8, 12, 40};
constexpr int MIDDLE_MARGIN = 8; // px between the widest panel and the screen's sides
constexpr int TOP_MARGIN = 24;   // px between the top strip and the screen's sides
constexpr int CELL_W = 8;        // px
constexpr int CELL_H = 18;       // px
constexpr int LINE_STEP = 22;    // px
constexpr int PAD_X = 16, PAD_Y = 12;
constexpr int TOP_PAD_Y = 2;
constexpr int MIDDLE_MOST = (800 - 2 * (MIDDLE_MARGIN + PAD_X)) / CELL_W; // 94 cells
constexpr int TOP_MOST = (800 - 2 * (TOP_MARGIN + 6)) / CELL_W;           // 92 cells

// The cell the font keeps for c, found in its list of characters.
int CellOf(char c) {
    const char* at = c == '\0' ? nullptr : std::strchr(FONT_CHARS, c);
    return at == nullptr ? FONT_CHAR_COUNT : int(at - FONT_CHARS);
}

class NoticeFrame : public OnScreen {
  protected:
    // The ships and their bars low on the screen, clear of every panel.
    void SetUp() override {
        OnScreen::SetUp();
        red.ship.SetY(SHIPS_Y);
        blue.ship.SetY(SHIPS_Y);
    }
    // The frame as drawn by a copy of the display as it is before any notice
    // was set, for comparison.
    std::vector<Uint16> Plain() {
        GFX plain = gfx;
        plain.Draw(red, blue, scroller, false);
        return Pixels();
    }
    static constexpr float SHIPS_Y = 500.0f; // px
    static std::vector<Uint16> Pixels() {
        std::vector<Uint16> pixels;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                pixels.push_back(ScreenPixel(x, y));
            }
        }
        return pixels;
    }
    // The box of the pixels that differ from before; x1 <= x0 if none does.
    struct Changed {
        int x0 = 800, y0 = 600, x1 = 0, y1 = 0;
    };
    static Changed ChangedSince(const std::vector<Uint16>& before) {
        Changed box;
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                if (ScreenPixel(x, y) != before[size_t(y) * 800 + size_t(x)]) {
                    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1),
                           std::max(box.y1, y + 1)};
                }
            }
        }
        return box;
    }
    // The first cell of a line whose cells start at x and y that does not show
    // the stand-in colour of the given font cell, or "" if all do; the space's
    // cell shows the panel over the stars.
    static std::string Cells(const std::vector<int>& cells, int x, int y) {
        for (size_t i = 0; i < cells.size(); ++i) {
            const int cx = x + int(i) * CELL_W;
            for (const int dy : {0, CELL_H / 2, CELL_H - 1}) {
                const Uint16 inside = ScreenPixel(cx + FONT_HOLE_X / 2, y + dy);
                const Uint16 gap = ScreenPixel(cx + FONT_HOLE_X, y + dy);
                const bool ok = cells[i] == 0 ? IsHalfMix(inside, STARS, PANEL)
                                              : inside == Mapped(FontColour(cells[i]));
                if (!ok || !IsHalfMix(gap, STARS, PANEL)) {
                    return "cell " + std::to_string(i) + " at (" + std::to_string(cx) + ", " +
                           std::to_string(y + dy) + ") shows " + Describe(inside) + ", its gap " +
                           Describe(gap) + ", for font cell " + std::to_string(cells[i]);
                }
            }
        }
        return "";
    }
    static std::vector<int> CellsOf(const std::string& text) {
        std::vector<int> cells;
        for (char c : text) {
            cells.push_back(CellOf(c));
        }
        return cells;
    }
};

TEST_F(NoticeFrame, NoNoticeLeavesTheFrameAsItWas) {
    BannerAt(120.0f);
    gfx.DrawBoom(BLUE);
    const std::vector<Uint16> plain = Plain();
    Notice empty;
    Notice shown;
    shown.SetLine(0, "Waiting for a player on port 7777");
    const Notice* cases[] = {nullptr, &empty, &shown};
    for (const Notice* notice : cases) {
        gfx.SetNotice(notice);
        DrawFrame();
        if (notice == &shown) {
            ASSERT_NE(Pixels(), plain) << "the notice showed";
            shown.Clear();
            DrawFrame();
        }
        EXPECT_TRUE(Pixels() == plain) << "with notice " << (notice == nullptr ? "none" : "empty");
    }
}

TEST_F(NoticeFrame, CentresEachLineOnAHalfDarkPanelInTheMiddle) {
    const std::vector<Uint16> plain = Plain();
    Notice notice;
    notice.SetLine(0, "Duelstar");
    notice.SetLine(1, "calling 10.0.0.2:7777");
    gfx.SetNotice(&notice);
    DrawFrame();

    const int longest = 21; // characters of the second line
    const int width = longest * CELL_W + 2 * PAD_X;
    const int height = 2 * LINE_STEP - (LINE_STEP - CELL_H) + 2 * PAD_Y;
    const int x0 = (800 - width) / 2, y0 = (600 - height) / 2;
    const Changed box = ChangedSince(plain);
    EXPECT_EQ(box.x0, x0);
    EXPECT_EQ(box.x1, x0 + width);
    EXPECT_EQ(box.y0, y0);
    EXPECT_EQ(box.y1, y0 + height);
    EXPECT_TRUE(IsHalfMix(ScreenPixel(x0, y0), STARS, PANEL)) << Describe(ScreenPixel(x0, y0));
    EXPECT_TRUE(IsHalfMix(ScreenPixel(x0 + width - 1, y0 + height - 1), STARS, PANEL));

    const int top = y0 + PAD_Y;
    EXPECT_EQ(Cells(CellsOf("Duelstar"), 400 - 4 * CELL_W, top), "");
    EXPECT_EQ(
        Cells(CellsOf("calling 10.0.0.2:7777"), (800 - longest * CELL_W) / 2, top + LINE_STEP), "");

    // Read afresh at every frame: a change shows without a new call.
    notice.SetLine(0, "Duelstar");
    notice.SetLine(1, "");
    DrawFrame();
    EXPECT_EQ(ChangedSince(plain).y1, (600 - (CELL_H + 2 * PAD_Y)) / 2 + CELL_H + 2 * PAD_Y);
}

TEST_F(NoticeFrame, DrawsEveryCharacterOfARoomLinkFromItsOwnCell) {
    const std::string link = "Room: https://duelstar.example.org/?room=AB12CD (waiting, 0%) ok_~";
    Notice notice;
    notice.SetLine(0, link.c_str());
    gfx.SetNotice(&notice);
    DrawFrame();
    const int y = (600 - (CELL_H + 2 * PAD_Y)) / 2 + PAD_Y;
    const std::vector<int> cells = CellsOf(link);
    for (int cell : cells) {
        ASSERT_LT(cell, FONT_CHAR_COUNT) << "the font lacks a character of the link";
    }
    EXPECT_EQ(Cells(cells, (800 - int(link.size()) * CELL_W) / 2, y), "");
}

struct CutCase {
    const char* name;
    NoticePlace place;
    int length; // characters
};

class NoticeCut : public NoticeFrame, public ::testing::WithParamInterface<CutCase> {};

TEST_P(NoticeCut, ALineTooLongShowsWhatFitsAndEndsWithTheCutMark) {
    const CutCase& c = GetParam();
    const bool top = c.place == NoticePlace::TOP;
    const int most = top ? TOP_MOST : MIDDLE_MOST;
    const int margin = top ? TOP_MARGIN : MIDDLE_MARGIN;
    const std::vector<Uint16> plain = Plain();
    // "0123456789" over and over: any cell out of place shows.
    std::string line;
    for (int i = 0; i < c.length; ++i) {
        line += char('0' + i % 10);
    }
    Notice notice;
    notice.SetPlace(c.place);
    notice.SetLine(0, line.c_str());
    gfx.SetNotice(&notice);
    DrawFrame();

    const Changed box = ChangedSince(plain);
    // Centred, as wide as the room within the margins allows, and no wider.
    EXPECT_GE(box.x0, margin);
    EXPECT_LT(box.x0, margin + CELL_W);
    EXPECT_EQ(box.x0 + box.x1, 800);
    EXPECT_EQ(box.y0, top ? 0 : (600 - (CELL_H + 2 * PAD_Y)) / 2);
    EXPECT_EQ(box.y1 - box.y0, CELL_H + 2 * (top ? TOP_PAD_Y : PAD_Y));
    std::vector<int> cells = CellsOf(line.substr(0, size_t(most)));
    cells.back() = FONT_CUT_CELL;
    EXPECT_EQ(Cells(cells, (800 - most * CELL_W) / 2, box.y0 + (top ? TOP_PAD_Y : PAD_Y)), "");
    // The scores beside the top strip keep their places.
    EXPECT_EQ(Describe(ScreenPixel(5, 5)), Describe(Mapped(Digit(0))));
    EXPECT_EQ(Describe(ScreenPixel(794, 20)), Describe(Mapped(Digit(0))));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoticeCut,
                         ::testing::Values(CutCase{"MiddleOneOver", NoticePlace::MIDDLE, 95},
                                           CutCase{"MiddleAsLongAsALineHolds", NoticePlace::MIDDLE,
                                                   NOTICE_LINE_SIZE - 1},
                                           CutCase{"TopOneOver", NoticePlace::TOP, 93},
                                           CutCase{"TopAsLongAsALineHolds", NoticePlace::TOP,
                                                   NOTICE_LINE_SIZE - 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoticeFrame, ALineThatFitsExactlyIsNotCut) {
    std::string line(size_t(MIDDLE_MOST), 'W');
    Notice notice;
    notice.SetLine(0, line.c_str());
    gfx.SetNotice(&notice);
    DrawFrame();
    EXPECT_EQ(Cells(CellsOf(line), MIDDLE_MARGIN + PAD_X, (600 - (CELL_H + 2 * PAD_Y)) / 2 + PAD_Y),
              "");
}

TEST_F(NoticeFrame, CharactersTheFontLacksShowItsUnknownCell) {
    // Control characters, DEL, a UTF-8 letter's bytes and signs the font leaves out.
    const std::string odd = "\x01\t\x7f\xc3\xa9\x80\xff@$\\{";
    Notice notice;
    notice.SetLine(0, odd.c_str());
    // Every byte there is, across the lines, none of them out of the font's row.
    std::string all;
    for (int b = 1; b < 256; ++b) {
        all += char(b);
    }
    notice.SetLine(1, all.substr(0, MIDDLE_MOST).c_str());
    notice.SetLine(2, all.substr(MIDDLE_MOST, MIDDLE_MOST).c_str());
    notice.SetLine(3, all.substr(2 * MIDDLE_MOST).c_str());
    gfx.SetNotice(&notice);
    DrawFrame();
    const int height = 4 * LINE_STEP - (LINE_STEP - CELL_H) + 2 * PAD_Y;
    const int top = (600 - height) / 2 + PAD_Y;
    const std::vector<int> unknown(odd.size(), FONT_UNKNOWN_CELL);
    EXPECT_EQ(Cells(unknown, (800 - int(odd.size()) * CELL_W) / 2, top), "");
    for (int line = 1; line < 4; ++line) {
        const std::string text = notice.GetLine(line);
        EXPECT_EQ(
            Cells(CellsOf(text), (800 - int(text.size()) * CELL_W) / 2, top + line * LINE_STEP), "")
            << "line " << line;
    }
}

// ------------------------------------------------------------ who flies which ship

// The word by each health bar: its cells on a notice's panel, centred over the
// bar, or under the ship when it is too near the top; nothing else of the
// frame changes, and a ship of two players at one keyboard or of the other
// machine gets none.
TEST_F(NoticeFrame, AWordByEachBarSaysWhoFliesTheShip) {
    struct Case {
        Fliers fliers;
        const char* red;
        const char* blue;
    };
    const Case cases[] = {
        {{Flier::PLAYER, Flier::PLAYER}, "", ""},
        {{Flier::YOU, Flier::COMPUTER}, "YOU", "CPU"},
        {{Flier::COMPUTER, Flier::YOU}, "CPU", "YOU"},
        {{Flier::COMPUTER, Flier::COMPUTER}, "CPU", "CPU"},
        {{Flier::YOU, Flier::RIVAL}, "YOU", ""},
        {{Flier::RIVAL, Flier::YOU}, "", "YOU"},
    };
    const std::vector<Uint16> plain = Plain();
    constexpr int WORD_PAD = 3;       // px each side of the word on its panel
    constexpr int BAR_TOP_ABOVE = 50; // px from the ship's centre to its bar
    for (const Case& c : cases) {
        gfx.SetFliers(c.fliers);
        DrawFrame();
        const Changed box = ChangedSince(plain);
        Changed expected = {800, 600, 0, 0};
        const std::pair<const Player*, const char*> ships[] = {{&red, c.red}, {&blue, c.blue}};
        for (const auto& [player, word] : ships) {
            const int length = int(std::strlen(word));
            if (length == 0) {
                continue;
            }
            const int width = length * CELL_W + 2 * WORD_PAD;
            const int x0 = int(player->ship.GetX()) - width / 2;
            const int y0 = int(player->ship.GetY()) - BAR_TOP_ABOVE - 2 - CELL_H;
            EXPECT_EQ(Cells(CellsOf(word), x0 + WORD_PAD, y0), "") << word;
            EXPECT_TRUE(IsHalfMix(ScreenPixel(x0, y0), STARS, PANEL)) << word;
            expected = {std::min(expected.x0, x0), std::min(expected.y0, y0),
                        std::max(expected.x1, x0 + width), std::max(expected.y1, y0 + CELL_H)};
        }
        EXPECT_EQ(box.x0, expected.x0) << c.red << "/" << c.blue;
        EXPECT_EQ(box.y0, expected.y0) << c.red << "/" << c.blue;
        EXPECT_EQ(box.x1, expected.x1) << c.red << "/" << c.blue;
        EXPECT_EQ(box.y1, expected.y1) << c.red << "/" << c.blue;
    }
}

TEST_F(NoticeFrame, AShipNearTheTopHasItsWordUnderIt) {
    // Ship's centre: where the word's top lands.
    const std::pair<float, int> places[] = {{70.0f, 0}, {69.0f, 69 + 38 + 2}, {0.0f, 38 + 2}};
    gfx.SetFliers({Flier::RIVAL, Flier::YOU});
    for (const auto& [shipY, wordY] : places) {
        blue.ship.SetY(shipY);
        GFX plain = gfx;
        plain.SetFliers({});
        plain.Draw(red, blue, scroller, false);
        const std::vector<Uint16> before = Pixels();
        DrawFrame();
        const Changed box = ChangedSince(before);
        EXPECT_EQ(box.y0, wordY) << "ship at " << shipY;
        EXPECT_EQ(box.y1, wordY + CELL_H) << "ship at " << shipY;
        EXPECT_EQ(Cells(CellsOf("YOU"), int(blue.ship.GetX()) - 12, wordY), "") << shipY;
    }
}

// At the corners of the screen the words are cut by its edges, never drawn
// past them: BLUE's under the ship at the top-left corner, RED's over its bar
// at the bottom-right one.
TEST_F(NoticeFrame, WordsAtTheScreensCornersAreCutByItsEdges) {
    gfx.SetFliers({Flier::COMPUTER, Flier::YOU});
    blue.ship.SetX(0.0f);
    blue.ship.SetY(0.0f);
    red.ship.SetX(800.0f);
    red.ship.SetY(600.0f);
    GFX plain = gfx;
    plain.SetFliers({});
    plain.Draw(red, blue, scroller, false);
    const std::vector<Uint16> before = Pixels();
    DrawFrame();
    const Changed box = ChangedSince(before);
    EXPECT_EQ(box.x0, 0);
    EXPECT_EQ(box.x1, 800);
    EXPECT_EQ(box.y0, 0 + 38 + 2) << "BLUE's word under its ship";
    EXPECT_EQ(box.y1, 600 - 50 - 2) << "RED's word over its bar";
    // "YOU" from x = -12 on its panel from -15: its last cell, 'U', is whole from x = 4.
    EXPECT_EQ(Cells(CellsOf("U"), -15 + 3 + 2 * CELL_W, 40), "");
    // "CPU" to x = 815: its first cell, 'C', is whole from x = 788.
    EXPECT_EQ(Cells(CellsOf("C"), 800 - 15 + 3, 600 - 50 - 2 - CELL_H), "");
}

TEST(WindowTitle, SaysWhoFliesWhichShip) {
    const std::pair<Fliers, const char*> cases[] = {
        {{Flier::PLAYER, Flier::PLAYER}, "Duelstar"},
        {{Flier::YOU, Flier::COMPUTER}, "Duelstar - you (RED) against the computer (BLUE)"},
        {{Flier::COMPUTER, Flier::YOU}, "Duelstar - you (BLUE) against the computer (RED)"},
        {{Flier::COMPUTER, Flier::COMPUTER}, "Duelstar - the computer against itself"},
        {{Flier::YOU, Flier::RIVAL}, "Duelstar - you (RED) against the other player (BLUE)"},
        {{Flier::RIVAL, Flier::YOU}, "Duelstar - you (BLUE) against the other player (RED)"},
    };
    for (const auto& [fliers, expected] : cases) {
        char title[TITLE_SIZE];
        TitleOf(fliers, title);
        EXPECT_STREQ(title, expected);
    }
}

// ------------------------------------------------------------ the moment

struct MomentCase {
    const char* name;
    std::vector<SDL_Event> events; // queued before the moment
    Uint32 held;                   // ms it lasts on the fake clock
};

SDL_Event Key(SDLKey symbol) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = symbol;
    return event;
}

SDL_Event Quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

constexpr Uint32 MOMENT = 2000; // ms
constexpr Uint32 POLL = 10;     // ms between two frames of the moment

class NoticeMomentCase : public NoticeFrame, public ::testing::WithParamInterface<MomentCase> {};

TEST_P(NoticeMomentCase, HoldsTheNoticeOnTheScreenUntilItsTimeOrEscape) {
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
    for (SDL_Event event : GetParam().events) {
        ASSERT_EQ(SDL_PushEvent(&event), 0) << SDL_GetError();
    }
    MatchState state;
    StartMatchState(state);
    Notice notice;
    notice.SetLine(0, "W");
    gfx.SetNotice(&notice);
    HoldNotice(gfx, state, MOMENT);
    const Uint32 held = FakeClock::Now() - START;
    EXPECT_GE(held, GetParam().held);
    EXPECT_LT(held, GetParam().held + POLL + 1);
    EXPECT_EQ(SDL_PollEvent(&stale), 0) << "the moment leaves no event behind";
    if (GetParam().held > 0) {
        const int top = (600 - (CELL_H + 2 * PAD_Y)) / 2 + PAD_Y;
        EXPECT_EQ(Cells({CellOf('W')}, 400 - CELL_W / 2, top), "") << "the notice showed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeMomentCase,
    ::testing::Values(MomentCase{"Untouched", {}, MOMENT},
                      MomentCase{"OtherKeys", {Key(SDLK_a), Key(SDLK_RETURN), Key(SDLK_p)}, MOMENT},
                      MomentCase{"Escape", {Key(SDLK_ESCAPE)}, 0},
                      MomentCase{"EscapeAfterOtherKeys", {Key(SDLK_s), Key(SDLK_ESCAPE)}, 0},
                      MomentCase{"QuitRequest", {Quit()}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- the real font

// The committed font picture: a glyph in every cell but the space's, none
// the same as another, so that no character the font lists is drawn as a
// blank or as another one (the letter O and the zero among them).
TEST(RealFont, HasADistinctGlyphInEveryCellButTheSpace) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string path = std::string(cwd) + "/images/" + FileOf(Picture::FONT).name;
    if (access(path.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "no " << path;
    }
    SDL_Surface* font = SDL_LoadBMP(path.c_str());
    ASSERT_NE(font, nullptr) << SDL_GetError();
    ASSERT_EQ(font->w, FONT_CELL_COUNT * CELL_W);
    ASSERT_EQ(font->h, CELL_H);
    ASSERT_EQ(font->format->BytesPerPixel, 3);
    const auto drawn = [font](int x, int y) {
        const Uint8* p = static_cast<const Uint8*>(font->pixels) + y * font->pitch + x * 3;
        return p[0] != 0 || p[1] != 0 || p[2] != 0;
    };
    std::vector<std::string> shapes;
    for (int cell = 0; cell < FONT_CELL_COUNT; ++cell) {
        std::string shape;
        for (int y = 0; y < CELL_H; ++y) {
            for (int x = 0; x < CELL_W; ++x) {
                shape += drawn(cell * CELL_W + x, y) ? '#' : '.';
            }
        }
        const bool blank = shape.find('#') == std::string::npos;
        EXPECT_EQ(blank, cell == 0)
            << "cell " << cell << " '" << (cell < FONT_CHAR_COUNT ? FONT_CHARS[cell] : '?') << "'";
        for (size_t other = 0; other < shapes.size(); ++other) {
            EXPECT_NE(shape, shapes[other])
                << "cells " << other << " and " << cell << " look alike";
        }
        shapes.push_back(shape);
    }
    SDL_FreeSurface(font);
}

} // namespace
