// SPDX-License-Identifier: MIT
// Font: the cells of the font picture - which character each holds, and their
// size - and the cell a character of a notice is drawn from.
#pragma once

// The characters of the font picture, one cell each from its left edge. After
// them come the box drawn for any other character and the mark of a cut line.
inline constexpr char FONT_CHARS[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "abcdefghijklmnopqrstuvwxyz"
                                     "0123456789"
                                     ":/?=.-_'(),%!+*&#;~";
constexpr int FONT_CHAR_COUNT = int(sizeof FONT_CHARS) - 1; // the ending zero is no cell
constexpr int FONT_UNKNOWN_CELL = FONT_CHAR_COUNT;
constexpr int FONT_CUT_CELL = FONT_CHAR_COUNT + 1;
constexpr int FONT_CELL_COUNT = FONT_CHAR_COUNT + 2;

// Every character takes a cell's width, so that a line's width is known from
// its length alone.
constexpr int FONT_CELL_WIDTH = 8;   // px
constexpr int FONT_CELL_HEIGHT = 18; // px, the tails of g, j, p, q and y included

// The cell of c; FONT_UNKNOWN_CELL for a character the font lacks, a byte of
// a longer UTF-8 character among them.
constexpr int FontCell(char c) {
    for (int i = 0; i < FONT_CHAR_COUNT; ++i) {
        if (FONT_CHARS[i] == c) {
            return i;
        }
    }
    return FONT_UNKNOWN_CELL;
}
