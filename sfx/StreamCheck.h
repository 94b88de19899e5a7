// SPDX-License-Identifier: MIT
// Runs a sound file's check over the whole of its stream and leaves the stream
// where it was, so that the mixer's own load reads it from the same place.
#pragma once

#include <SDL.h>

// check(file, start, end, read) reads the stream from start to end into read
// and says whether the sound is one the game plays; format gets read only
// then. A stream whose size cannot be learned is refused as SDL's own reads
// refuse it.
template <typename Format, typename Check>
bool CheckWholeStream(SDL_RWops* file, Format* format, Check check) {
    if (file == nullptr) {
        return false;
    }
    const long start = SDL_RWtell(file);
    const long end = SDL_RWseek(file, 0, RW_SEEK_END);
    if (start < 0 || end < start || SDL_RWseek(file, start, RW_SEEK_SET) != start) {
        SDL_SetError("Error reading from datastream");
        return false;
    }
    Format read;
    const bool accepted = check(file, start, end, read);
    SDL_RWseek(file, start, RW_SEEK_SET);
    if (accepted && format != nullptr) {
        *format = read;
    }
    return accepted;
}
