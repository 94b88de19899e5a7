// SPDX-License-Identifier: MIT
#include "OggHeader.h"

#include "StreamCheck.h"

#include <SDL.h>
#include <cstring>

namespace {

// An Ogg page's header: "OggS", version, flags, granule position (8 bytes),
// stream serial, page number, checksum, segment count; then the segments'
// lengths, then its data.
constexpr int PAGE_HEADER_BYTES = 27;
// The 27-byte header's fields sit at these offsets: version at 4, flags at 5, the 8-byte granule
// position at 6 to 13, serial at 14, then page number and checksum, and the segment count at 26.
constexpr int CAPTURE_BYTES = 4;
constexpr int AT_VERSION = 4;
constexpr int AT_FLAGS = 5;
constexpr int AT_GRANULE = 6;
constexpr int AT_SERIAL = 14;
constexpr int AT_SEGMENTS = 26;
constexpr Uint8 FIRST_PAGE = 0x02; // flag: the stream's first page
constexpr Uint8 LAST_PAGE = 0x04;  // flag: its last
constexpr int MAX_SEGMENTS = 255;

// The Opus identification header, the first page's data: "OpusHead", version,
// channels, the encoder's lead-in (samples to skip), the input's rate, gain,
// channel mapping.
constexpr int OPUS_HEAD_BYTES = 19;
constexpr int MAGIC_BYTES = 8;
constexpr int AT_OPUS_VERSION = 8;
constexpr int AT_CHANNELS = 9;
constexpr int AT_PRE_SKIP = 10;
constexpr int AT_MAPPING = 18;
// Only the high four bits must be zero: a version byte of 0x01 passes, one of 0x10 is refused.
constexpr Uint8 OPUS_MAJOR_VERSION = 0xF0; // the version's bits a reader must know
constexpr Uint8 MAX_CHANNELS = 2;
constexpr Uint8 MONO_OR_STEREO = 0; // channel mapping family

// Leaves the reason as SDL's error text and returns false, so a check can return it directly.
bool Refuse(const char* reason) {
    SDL_SetError("%s", reason);
    return false;
}

// Reads four bytes low first: 01 02 00 00 gives 0x0201, that is 513.
Uint32 Le32(const Uint8* at) {
    return Uint32(at[0]) | Uint32(at[1]) << 8 | Uint32(at[2]) << 16 | Uint32(at[3]) << 24;
}

// Reads from the file's current position, which must be the start of the first page's data, so the
// header must fit within that page's data bytes.
bool ReadOpusHead(SDL_RWops* file, Uint32 dataBytes, OggOpusFormat& format, Uint32& preSkip) {
    Uint8 head[OPUS_HEAD_BYTES];
    if (dataBytes < OPUS_HEAD_BYTES || SDL_RWread(file, head, sizeof head, 1) != 1 ||
        std::memcmp(head, "OpusHead", MAGIC_BYTES) != 0) {
        return Refuse("Not Ogg Opus sound");
    }
    if ((head[AT_OPUS_VERSION] & OPUS_MAJOR_VERSION) != 0) {
        return Refuse("Unsupported Opus version");
    }
    format.channels = head[AT_CHANNELS];
    if (format.channels < 1 || format.channels > MAX_CHANNELS) {
        return Refuse("Unsupported Opus channel count");
    }
    if (head[AT_MAPPING] != MONO_OR_STEREO) {
        return Refuse("Unsupported Opus channel mapping");
    }
    // The lead-in is a 16-bit little-endian count at bytes 10 and 11.
    preSkip = Uint32(head[AT_PRE_SKIP]) | Uint32(head[AT_PRE_SKIP + 1]) << 8;
    return true;
}

// Walks the pages one by one between start and end, stopping at the page flagged last. Each pass
// moves at forward by at least 27 bytes, so a file under MAX_OGG_BYTES ends the loop.
bool Check(SDL_RWops* file, long start, long end, OggOpusFormat& format) {
    if (end - start > MAX_OGG_BYTES) {
        return Refuse("Ogg sound too long");
    }
    Uint32 serial = 0;
    Uint32 preSkip = 0;
    for (long at = start;;) {
        Uint8 header[PAGE_HEADER_BYTES];
        const bool first = at == start;
        if (end - at < PAGE_HEADER_BYTES || SDL_RWread(file, header, sizeof header, 1) != 1) {
            // Running out exactly at end means the pages stopped without one flagged last.
            return Refuse(first       ? "Not an Ogg file"
                          : at == end ? "Ogg sound not ended"
                                      : "Ogg page cut short");
        }
        if (std::memcmp(header, "OggS", CAPTURE_BYTES) != 0) {
            return Refuse(first ? "Not an Ogg file" : "Ogg page damaged");
        }
        if (header[AT_VERSION] != 0) {
            return Refuse("Unsupported Ogg version");
        }
        const Uint8 flags = header[AT_FLAGS];
        if (first) {
            serial = Le32(header + AT_SERIAL);
        }
        // Only the first page may carry the first-page flag, and every page must carry the first
        // page's serial.
        if ((flags & FIRST_PAGE) != (first ? FIRST_PAGE : 0) ||
            Le32(header + AT_SERIAL) != serial) {
            return Refuse("Not one Ogg stream");
        }
        const int segments = header[AT_SEGMENTS];
        Uint8 lengths[MAX_SEGMENTS];
        if (end - at - PAGE_HEADER_BYTES < segments ||
            (segments > 0 && SDL_RWread(file, lengths, size_t(segments), 1) != 1)) {
            return Refuse("Ogg page cut short");
        }
        // At most 255 lengths of 255 each, so 65025 bytes, well within Uint32.
        Uint32 dataBytes = 0;
        for (int i = 0; i < segments; ++i) {
            dataBytes += lengths[i];
        }
        const long data = at + PAGE_HEADER_BYTES + segments;
        if (end - data < long(dataBytes)) {
            return Refuse("Ogg page cut short");
        }
        if (first && !ReadOpusHead(file, dataBytes, format, preSkip)) {
            return false;
        }
        if (flags & LAST_PAGE) {
            // The last page's position counts every sample, the lead-in too;
            // the high half of a position this short is 0.
            const Uint32 granule = Le32(header + AT_GRANULE);
            // For example, a lead-in of 312 and a granule of 48312 leave 48000 samples, one
            // second. The bound's sum stays below 1,505,536, so it cannot overflow.
            if (Le32(header + AT_GRANULE + 4) != 0 || granule > preSkip + MAX_OGG_SAMPLES) {
                return Refuse("Ogg sound too long");
            }
            if (granule <= preSkip) {
                return Refuse("Ogg sound of no samples");
            }
            format.samples = granule - preSkip;
            return true;
        }
        // The data is skipped by seeking, since only the first page's data is ever read.
        at = data + long(dataBytes);
        if (SDL_RWseek(file, at, RW_SEEK_SET) != at) {
            return Refuse("Ogg page cut short");
        }
    }
}

} // namespace

// The stream is put back where it was and format is filled only on acceptance.
bool CheckOggOpus(SDL_RWops* file, OggOpusFormat* format) {
    return CheckWholeStream(file, format, Check);
}
