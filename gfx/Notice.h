// SPDX-License-Identifier: MIT
// Notice: a few short lines of text that the display shows over the frame,
// where an online game says what it is waiting for or why it ends.
#pragma once

#include "Layout.h"

constexpr int NOTICE_LINES = 4;
// Room for more than a line shows, so that a line too long for the screen is
// drawn cut, never silently shortened.
constexpr int NOTICE_LINE_SIZE = 128; // bytes, the ending zero included
static_assert(NOTICE_LINE_SIZE - 1 > NOTICE_MIDDLE_CHARS, "a cut line is always marked");

// Where the display puts the lines.
enum class NoticePlace {
    MIDDLE, // on a panel in the middle of the screen
    TOP,    // on a narrow strip along the top edge, between the scores
};

class Notice {
  public:
    Notice() = default;

    // Sets line index (0 to NOTICE_LINES - 1) to text, kept up to what a line
    // holds; an index out of range or no text is refused, the line unchanged.
    void SetLine(int index, const char* text);
    // The same with printf's formatting.
    void FormatLine(int index, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Sets the lines from first on to text, broken at its spaces into lines
    // the middle panel shows whole; a word longer than a line is broken where
    // the line ends, and what the last line cannot hold is drawn cut. Returns
    // the lines used; a first line out of range or no text is refused (0).
    int SetText(int first, const char* text);
    // Any place but MIDDLE or TOP is refused.
    void SetPlace(NoticePlace where);
    // No lines: a notice without any draws nothing.
    void Clear();

    // "" for an index out of range.
    const char* GetLine(int index) const;
    // The lines up to the last that is not empty, which the display shows.
    int GetLineCount() const;
    NoticePlace GetPlace() const { return place; }

  private:
    char lines[NOTICE_LINES][NOTICE_LINE_SIZE] = {};
    NoticePlace place = NoticePlace::MIDDLE;
};
