// SPDX-License-Identifier: MIT
// The look at the page's Ogg Opus sound files: a small stream of three pages
// (the Opus header, its tags, one page of sound) is accepted and read, and
// each way of breaking it is refused with its own reason.
#include "sfx/OggHeader.h"

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr Uint8 FIRST_PAGE = 0x02; // Ogg's page flags
constexpr Uint8 LAST_PAGE = 0x04;
constexpr Uint32 SERIAL = 1;
constexpr Uint16 PRE_SKIP = 312;    // samples, as opusenc writes
constexpr Uint32 SAMPLES = 960 * 5; // five 20 ms packets at 48 kHz
constexpr size_t SOUND_BYTES = 300; // bytes of the (made up) packets: two segments' worth
constexpr size_t PAGE_HEADER_BYTES = 27;
constexpr size_t SEGMENT_MAX = 255;

// What the stream is made of; each case changes one thing.
struct Stream {
    std::string magic = "OpusHead";
    Uint8 opusVersion = 1;
    Uint8 channels = 1;
    Uint8 mapping = 0;
    Uint8 oggVersion = 0;
    Uint8 firstFlags = FIRST_PAGE;
    Uint8 tagsFlags = 0;
    Uint32 tagsSerial = SERIAL;
    char tagsCapture = 'O'; // the first letter of the tags page's "OggS"
    uint64_t lastGranule = PRE_SKIP + SAMPLES;
    size_t cutTo = SIZE_MAX; // bytes kept
    size_t junkAfter = 0;    // bytes after the last page
};

void PutLe(std::vector<Uint8>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(Uint8(value >> (8 * i)));
    }
}

void Page(std::vector<Uint8>& out, const Stream& s, Uint8 flags, uint64_t granule, Uint32 serial,
          Uint32 number, const std::vector<Uint8>& data) {
    out.insert(out.end(), {'O', 'g', 'g', 'S', s.oggVersion, flags});
    PutLe(out, granule, 8);
    PutLe(out, serial, 4);
    PutLe(out, number, 4);
    PutLe(out, 0, 4); // the checksum, which the look leaves to the decoder
    std::vector<Uint8> lengths(data.size() / SEGMENT_MAX, Uint8(SEGMENT_MAX));
    lengths.push_back(Uint8(data.size() % SEGMENT_MAX));
    out.push_back(Uint8(lengths.size()));
    out.insert(out.end(), lengths.begin(), lengths.end());
    out.insert(out.end(), data.begin(), data.end());
}

std::vector<Uint8> Bytes(const Stream& s) {
    std::vector<Uint8> head(s.magic.begin(), s.magic.end());
    head.insert(head.end(), {s.opusVersion, s.channels});
    PutLe(head, PRE_SKIP, 2);
    PutLe(head, 22050, 4); // the input's rate, Hz
    PutLe(head, 0, 2);     // gain
    head.push_back(s.mapping);
    // The tags: the vendor's length and name, then no comments.
    const std::string tags("OpusTags\x04\x00\x00\x00test\x00\x00\x00\x00", 20);
    std::vector<Uint8> out;
    Page(out, s, s.firstFlags, 0, SERIAL, 0, head);
    Page(out, s, s.tagsFlags, 0, s.tagsSerial, 1, std::vector<Uint8>(tags.begin(), tags.end()));
    out[out.size() - tags.size() - 1 - PAGE_HEADER_BYTES] = Uint8(s.tagsCapture);
    Page(out, s, LAST_PAGE, s.lastGranule, SERIAL, 2, std::vector<Uint8>(SOUND_BYTES, 0x55));
    out.resize(out.size() + s.junkAfter, 0xAA);
    if (s.cutTo < out.size()) {
        out.resize(s.cutTo);
    }
    return out;
}

// Where the pages begin in the stream as made above.
constexpr size_t TAGS_PAGE = PAGE_HEADER_BYTES + 1 + 19;
constexpr size_t SOUND_PAGE = TAGS_PAGE + PAGE_HEADER_BYTES + 1 + 20;

struct OggCase {
    const char* name;
    std::function<void(Stream&)> change;
    const char* reason; // nullptr: accepted
};

void PrintTo(const OggCase& c, std::ostream* os) { *os << c.name; }

const OggCase OGG_CASES[] = {
    {"Whole", [](Stream&) {}, nullptr},
    {"Stereo", [](Stream& s) { s.channels = 2; }, nullptr},
    {"AMinorOpusVersionLater", [](Stream& s) { s.opusVersion = 0x0F; }, nullptr},
    {"BytesAfterTheLastPage", [](Stream& s) { s.junkAfter = 100; }, nullptr},
    {"Empty", [](Stream& s) { s.cutTo = 0; }, "Not an Ogg file"},
    {"CutInTheFirstHeader", [](Stream& s) { s.cutTo = 20; }, "Not an Ogg file"},
    {"CutInTheOpusHeader", [](Stream& s) { s.cutTo = 40; }, "Ogg page cut short"},
    {"CutInTheSegmentTable", [](Stream& s) { s.cutTo = SOUND_PAGE + PAGE_HEADER_BYTES + 1; },
     "Ogg page cut short"},
    {"CutInTheSound", [](Stream& s) { s.cutTo = SOUND_PAGE + 100; }, "Ogg page cut short"},
    {"CutBetweenPages", [](Stream& s) { s.cutTo = SOUND_PAGE; }, "Ogg sound not ended"},
    {"Vorbis", [](Stream& s) { s.magic = "\x01vorbisX"; }, "Not Ogg Opus sound"},
    {"AMajorOpusVersionLater", [](Stream& s) { s.opusVersion = 0x10; }, "Unsupported Opus version"},
    {"NoChannels", [](Stream& s) { s.channels = 0; }, "Unsupported Opus channel count"},
    {"ThreeChannels", [](Stream& s) { s.channels = 3; }, "Unsupported Opus channel count"},
    {"SurroundMapping", [](Stream& s) { s.mapping = 1; }, "Unsupported Opus channel mapping"},
    {"OggVersion1", [](Stream& s) { s.oggVersion = 1; }, "Unsupported Ogg version"},
    {"FirstPageUnmarked", [](Stream& s) { s.firstFlags = 0; }, "Not one Ogg stream"},
    {"ASecondFirstPage", [](Stream& s) { s.tagsFlags = FIRST_PAGE; }, "Not one Ogg stream"},
    {"AnotherStreamsPage", [](Stream& s) { s.tagsSerial = SERIAL + 1; }, "Not one Ogg stream"},
    {"ADamagedPage", [](Stream& s) { s.tagsCapture = 'X'; }, "Ogg page damaged"},
    {"ThirtySecondsAndOneSample", [](Stream& s) { s.lastGranule = PRE_SKIP + MAX_OGG_SAMPLES + 1; },
     "Ogg sound too long"},
    {"AGranuleBeyond32Bits", [](Stream& s) { s.lastGranule = uint64_t(1) << 32; },
     "Ogg sound too long"},
    {"NothingPastTheLeadIn", [](Stream& s) { s.lastGranule = PRE_SKIP; },
     "Ogg sound of no samples"},
    {"AFileAboveTheLimit", [](Stream& s) { s.junkAfter = size_t(MAX_OGG_BYTES); },
     "Ogg sound too long"},
};

class OggCheck : public ::testing::TestWithParam<OggCase> {};

// Read from a stream that holds something before the sound, as the check
// starts where it is given the stream and leaves it there.
TEST_P(OggCheck, AcceptsOrRefusesWithItsReason) {
    const OggCase& c = GetParam();
    Stream stream;
    c.change(stream);
    constexpr size_t BEFORE = 5; // bytes
    std::vector<Uint8> bytes(BEFORE, 0);
    const std::vector<Uint8> sound = Bytes(stream);
    bytes.insert(bytes.end(), sound.begin(), sound.end());
    SDL_RWops* file = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(SDL_RWseek(file, BEFORE, RW_SEEK_SET), long(BEFORE));
    SDL_SetError("unset");
    OggOpusFormat format;
    const bool accepted = CheckOggOpus(file, &format);
    EXPECT_EQ(SDL_RWtell(file), long(BEFORE)) << "the check leaves the stream where it was";
    SDL_RWclose(file);
    if (c.reason == nullptr) {
        EXPECT_TRUE(accepted) << SDL_GetError();
        EXPECT_EQ(format.channels, stream.channels);
        EXPECT_EQ(format.samples, stream.lastGranule - PRE_SKIP);
    } else {
        EXPECT_FALSE(accepted);
        EXPECT_STREQ(SDL_GetError(), c.reason);
        EXPECT_EQ(format.channels, 0) << "a refused file's format is left alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OggCheck, ::testing::ValuesIn(OGG_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OggCheck, ANullStreamKeepsSdlsReason) {
    SDL_SetError("Couldn't open sounds/hit.opus");
    EXPECT_FALSE(CheckOggOpus(nullptr));
    EXPECT_STREQ(SDL_GetError(), "Couldn't open sounds/hit.opus");
}

} // namespace
