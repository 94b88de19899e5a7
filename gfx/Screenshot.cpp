// SPDX-License-Identifier: MIT
#include "Screenshot.h"

#include "../game/ReplaceFile.h"

#include <SDL.h>

namespace {

constexpr char SCREENSHOT[] = "screenshot.bmp";

// SDL encodes the frame into the stream; ReplaceFile's flush and close then
// tell whether every byte reached the file.
bool WriteFrame(std::FILE* file, const void* frame) {
    SDL_RWops* stream = SDL_RWFromFP(file, 0);
    // With freedst set, SDL lets go of its stream but leaves the file open.
    return stream != nullptr &&
           SDL_SaveBMP_RW(static_cast<SDL_Surface*>(const_cast<void*>(frame)), stream, 1) == 0;
}

} // namespace

void SaveScreenshot(SDL_Surface* frame) { ReplaceFile(SCREENSHOT, WriteFrame, frame); }
