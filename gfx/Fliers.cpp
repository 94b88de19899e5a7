// SPDX-License-Identifier: MIT
#include "Fliers.h"

#include "../game/Player.h"

#include <cstdio>

const char* LabelOf(Flier flier) {
    switch (flier) {
    case Flier::YOU:
        return "YOU";
    case Flier::COMPUTER:
        return "CPU";
    default:
        return "";
    }
}

void TitleOf(const Fliers& fliers, char (&title)[TITLE_SIZE]) {
    const Flier red = fliers.red;
    const Flier blue = fliers.blue;
    if (red == Flier::COMPUTER && blue == Flier::COMPUTER) {
        std::snprintf(title, sizeof title, "Duelstar - the computer against itself");
        return;
    }
    // Whose ship is named first: yours, else RED.
    const bool youBlue = blue == Flier::YOU && red != Flier::YOU;
    // With red RIVAL and blue YOU, youBlue holds, so the title reads "Duelstar - you (BLUE)
    // against the other player (RED)"; any pair without YOU on BLUE keeps RED first.
    const Flier first = youBlue ? blue : red;
    const Flier second = youBlue ? red : blue;
    const char* const firstShip = youBlue ? "BLUE" : "RED";
    const char* const secondShip = youBlue ? "RED" : "BLUE";
    const auto who = [](Flier flier) {
        switch (flier) {
        case Flier::YOU:
            return "you";
        case Flier::COMPUTER:
            return "the computer";
        case Flier::RIVAL:
            return "the other player";
        default:
            return "a player";
        }
    };
    // Checked after the ordering, but only two PLAYER fliers reach it; a PLAYER paired with
    // another flier is named "a player".
    if (first == Flier::PLAYER && second == Flier::PLAYER) {
        std::snprintf(title, sizeof title, "Duelstar");
        return;
    }
    // snprintf cuts the text to TITLE_SIZE - 1 bytes and always ends it with a zero.
    std::snprintf(title, sizeof title, "Duelstar - %s (%s) against %s (%s)", who(first), firstShip,
                  who(second), secondShip);
}

const char* OpeningLineOf(const Fliers& fliers) {
    // Each pair the game plays, YOU on either ship; any other keeps the picture's.
    struct Line {
        Flier red;
        Flier blue;
        const char* text;
    };
    static constexpr Line LINES[] = {
        {Flier::YOU, Flier::COMPUTER, "YOU FLY RED AGAINST THE COMPUTER"},
        {Flier::COMPUTER, Flier::YOU, "YOU FLY BLUE AGAINST THE COMPUTER"},
        {Flier::COMPUTER, Flier::COMPUTER, "A DEMO: THE COMPUTER FLIES BOTH SHIPS"},
        {Flier::YOU, Flier::RIVAL, "ONLINE: YOU FLY RED, WITH EITHER KEY SET"},
        {Flier::RIVAL, Flier::YOU, "ONLINE: YOU FLY BLUE, WITH EITHER KEY SET"},
    };
    // The first matching pair wins, so a pair listed twice keeps its earlier text; both-PLAYER and
    // other unlisted pairs fall through to "".
    for (const Line& line : LINES) {
        if (line.red == fliers.red && line.blue == fliers.blue) {
            return line.text;
        }
    }
    return "";
}

void OpeningKeysOf(Flier flier, int ship, const char*& first, const char*& second) {
    first = flier == Flier::COMPUTER ? "THE COMPUTER"
            : flier == Flier::RIVAL  ? "THE OTHER PLAYER"
                                     : "";
    // second is empty exactly when first is, so callers test first alone; any ship value but RED
    // reads "FLIES BLUE", e.g. RIVAL on BLUE gives "THE OTHER PLAYER" and "FLIES BLUE".
    second = first[0] == '\0' ? "" : ship == RED ? "FLIES RED" : "FLIES BLUE";
}
