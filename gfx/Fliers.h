// SPDX-License-Identifier: MIT
// Fliers: who flies each ship, as the display tells the players - a word by a
// ship's health bar, the opening picture's wording and the window's title.
#pragma once

// Who flies one ship.
enum class Flier {
    PLAYER,   // one of two players at one keyboard: the ship's colour says whose keys
    YOU,      // the one player at this machine, against the computer or online
    COMPUTER, // the computer pilot
    RIVAL,    // the player at the other machine, online
    COUNT
};

// Both ships; the duel for two at one keyboard unless told otherwise.
struct Fliers {
    Flier red = Flier::PLAYER;
    Flier blue = Flier::PLAYER;
};

// Whether a value is one of the fliers above.
constexpr bool IsFlier(Flier flier) { return flier >= Flier::PLAYER && flier < Flier::COUNT; }

// The word drawn by a ship's health bar: "YOU" or "CPU"; "" for none (the
// ship of either of two players at one keyboard, and the other machine's).
const char* LabelOf(Flier flier);

constexpr int TITLE_SIZE = 64; // bytes, the ending zero included
// The window's title, e.g. "Duelstar - you (RED) against the computer
// (BLUE)"; plain "Duelstar" for two players at one keyboard.
void TitleOf(const Fliers& fliers, char (&title)[TITLE_SIZE]);

// The line the opening picture shows under its title in place of its own
// wording, e.g. "YOU FLY RED AGAINST THE COMPUTER"; "" keeps the picture's.
const char* OpeningLineOf(const Fliers& fliers);

// The two lines the opening picture shows over a ship's keys in place of
// them, e.g. "THE COMPUTER" and "FLIES BLUE"; both "" keep the keys. ship is
// RED or BLUE.
void OpeningKeysOf(Flier flier, int ship, const char*& first, const char*& second);
