// SPDX-License-Identifier: MIT
// OggHeader: the look at a sound file the page is given (Ogg Opus) that keeps
// broken or foreign files from the browser's decoder, so that they are named
// on the page as a broken WAV is on the desktop.
#pragma once

#include <SDL_types.h>

struct SDL_RWops;

// The largest sound file and the longest sound accepted: far beyond any cue,
// small enough that no file can make the browser decode minutes of sound.
constexpr long MAX_OGG_BYTES = 1024 * 1024;        // bytes of file
constexpr Uint32 OPUS_RATE = 48000;                // Hz: Opus always counts its samples so
constexpr Uint32 MAX_OGG_SAMPLES = 30 * OPUS_RATE; // samples per channel: 30 s

// What the check read of an accepted file.
struct OggOpusFormat {
    Uint8 channels = 0;
    Uint32 samples = 0; // per channel, at OPUS_RATE, once the encoder's lead-in is skipped
};

// Reads the Ogg pages from the stream's current position to the end of the
// sound and tells whether the browser may be given the stream: one Ogg stream
// of Opus sound in 1 or 2 channels, every page whole, ending on its last
// page, up to MAX_OGG_BYTES and MAX_OGG_SAMPLES. Leaves the stream where it
// found it. A refused file gets a short reason as SDL's error text; a null
// stream (a file that could not be opened) is refused with SDL's text left as
// it is.
bool CheckOggOpus(SDL_RWops* file, OggOpusFormat* format = nullptr);
