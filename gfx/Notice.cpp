// SPDX-License-Identifier: MIT
#include "Notice.h"

#include "../game/Report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// Warns under the caller's name and returns true for an index outside 0 to NOTICE_LINES - 1, so
// each caller returns at once and leaves every line unchanged.
bool OutOfRange(int index, const char* where) {
    if (index < 0 || index >= NOTICE_LINES) {
        Report().Warning(where, "Line out of range");
        return true;
    }
    return false;
}

// Copies up to count characters of from into a line, ending it.
void Keep(char (&line)[NOTICE_LINE_SIZE], const char* from, size_t count) {
    // At most NOTICE_LINE_SIZE - 1 characters are kept so that the ending zero still fits: a count
    // of 200 keeps 127.
    const size_t kept = count < NOTICE_LINE_SIZE - 1 ? count : NOTICE_LINE_SIZE - 1;
    std::memcpy(line, from, kept);
    line[kept] = '\0';
}
} // namespace

void Notice::SetLine(int index, const char* text) {
    if (OutOfRange(index, "Notice::SetLine()")) {
        return;
    }
    if (text == nullptr) {
        Report().Warning("Notice::SetLine()", "No text");
        return;
    }
    Keep(lines[index], text, std::strlen(text));
}

void Notice::FormatLine(int index, const char* format, ...) {
    if (OutOfRange(index, "Notice::FormatLine()")) {
        return;
    }
    if (format == nullptr) {
        Report().Warning("Notice::FormatLine()", "No format");
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the result to what the line holds and always ends it; the other lines stay as
    // they were.
    std::vsnprintf(lines[index], sizeof lines[index], format, arguments);
    va_end(arguments);
}

int Notice::SetText(int first, const char* text) {
    if (OutOfRange(first, "Notice::SetText()")) {
        return 0;
    }
    if (text == nullptr) {
        Report().Warning("Notice::SetText()", "No text");
        return 0;
    }
    int index = first;
    const char* rest = text;
    for (;;) {
        // Each line starts past its spaces, including the space a break left at the front of rest.
        while (*rest == ' ') {
            ++rest;
        }
        const size_t left = std::strlen(rest);
        // The last line takes all that is left; the drawing marks the cut.
        if (left <= size_t(NOTICE_MIDDLE_CHARS) || index == NOTICE_LINES - 1) {
            Keep(lines[index], rest, left);
            // Lines below the text are emptied so that GetLineCount sees none left over from an
            // earlier, longer text.
            for (int after = index + 1; after < NOTICE_LINES; ++after) {
                lines[after][0] = '\0';
            }
            // The count of lines written: from first 1, a text of two lines returns 2.
            return index - first + 1;
        }
        // The last space that leaves a whole line before it, else a hard break.
        size_t end = NOTICE_MIDDLE_CHARS;
        // Looks back from NOTICE_MIDDLE_CHARS for a space; a space at exactly that index means the
        // words before it fill the line whole.
        while (end > 0 && rest[end] != ' ') {
            --end;
        }
        // Spaces before the break are left off the line, so no line ends in blanks.
        while (end > 0 && rest[end - 1] == ' ') {
            --end;
        }
        // No space found means one word longer than a line, broken at NOTICE_MIDDLE_CHARS.
        if (end == 0) {
            end = NOTICE_MIDDLE_CHARS;
        }
        Keep(lines[index], rest, end);
        // rest now points at the break's space or the next part of the word; the next round skips
        // any spaces.
        rest += end;
        ++index;
    }
}

void Notice::SetPlace(NoticePlace where) {
    // An enum class can still hold any value cast into it, so each place is checked by name.
    if (where != NoticePlace::MIDDLE && where != NoticePlace::TOP) {
        Report().Warning("Notice::SetPlace()", "Place out of range");
        return;
    }
    place = where;
}

void Notice::Clear() {
    for (char(&line)[NOTICE_LINE_SIZE] : lines) {
        line[0] = '\0';
    }
}

const char* Notice::GetLine(int index) const {
    if (index < 0 || index >= NOTICE_LINES) {
        return "";
    }
    return lines[index];
}

int Notice::GetLineCount() const {
    for (int count = NOTICE_LINES; count > 0; --count) {
        if (lines[count - 1][0] != '\0') {
            return count;
        }
    }
    return 0;
}
