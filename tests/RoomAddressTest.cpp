// SPDX-License-Identifier: MIT
// A room's link as the page shows it, read into the room service's address:
// the service sits in the link's folder, on wss:// for https://, the code is
// kept; a site alone gets a fresh code and the page's form of the link; and
// anything that is not such a link is refused. The ring that hands packets
// from the network's threads to the game keeps the newest when full.
#include "net/RoomAddress.h"
#include "net/PacketRing.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The dice that make "ABCDEFGHJKLM": each letter's place in the code
// alphabet, plus a whole turn of it for the first, which must wrap.
constexpr Uint8 DICE[NEW_ROOM_CODE_LENGTH] = {32, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

struct Good {
    const char* link;
    const char* service;
    const char* page;
    const char* code;
};

constexpr Good GOOD[] = {
    {"https://example.org/duelstar/?room=K7QX2M", "wss://example.org/duelstar/rooms?room=K7QX2M",
     "https://example.org/duelstar/?room=K7QX2M", "K7QX2M"},
    {"http://127.0.0.1:8000/?room=K7QX2M", "ws://127.0.0.1:8000/rooms?room=K7QX2M",
     "http://127.0.0.1:8000/?room=K7QX2M", "K7QX2M"},
    // The page keeps its other settings beside the room, and its own name.
    {"https://example.org/duelstar/index.html?cpu=&room=abcd#top",
     "wss://example.org/duelstar/rooms?room=ABCD",
     "https://example.org/duelstar/index.html?cpu=&room=abcd", "ABCD"},
    {"http://[::1]:8000/play/?room=ABCDEFGH", "ws://[::1]:8000/play/rooms?room=ABCDEFGH",
     "http://[::1]:8000/play/?room=ABCDEFGH", "ABCDEFGH"},
    {"https://example.org/?room=K7QX2MK7QX2M", "wss://example.org/rooms?room=K7QX2MK7QX2M",
     "https://example.org/?room=K7QX2MK7QX2M", "K7QX2MK7QX2M"},
    // A site alone: a new room there.
    {"https://example.org/duelstar/", "wss://example.org/duelstar/rooms?room=ABCDEFGHJKLM",
     "https://example.org/duelstar/?room=ABCDEFGHJKLM", "ABCDEFGHJKLM"},
    {"http://example.org", "ws://example.org/rooms?room=ABCDEFGHJKLM",
     "http://example.org/?room=ABCDEFGHJKLM", "ABCDEFGHJKLM"},
};

constexpr const char* BAD[] = {
    "",
    "example.org/?room=K7QX2M",
    "ftp://example.org/?room=K7QX2M",
    "https://",
    "https:///duelstar/?room=K7QX2M",
    "https://example.org:0/?room=K7QX2M",
    "https://example.org:65536/?room=K7QX2M",
    "https://example.org:80a/?room=K7QX2M",
    "https://user@example.org/?room=K7QX2M",
    "https://exa mple.org/?room=K7QX2M",
    "https://example.org/a b/?room=K7QX2M",
    "https://example.org/?room=K7Q",
    "https://example.org/?room=K7QX2M2M2",
    "https://example.org/?room=K7QX2M2M2M2",
    "https://example.org/?room=K7QX2M2M2M2M2",
    "https://example.org/?room=K7QX-M",
    "https://example.org/?room=",
    "https://example.org/?room=K7QX2M&room=ABCD",
    "https://[::1/?room=K7QX2M",
};

TEST(RoomAddress, ReadsThePagesLinksAndSites) {
    for (const Good& good : GOOD) {
        SCOPED_TRACE(good.link);
        RoomAddress address;
        char why[128] = {};
        ASSERT_TRUE(ReadRoomLink(good.link, DICE, address, why, sizeof why)) << why;
        EXPECT_STREQ(address.service, good.service);
        EXPECT_STREQ(address.page, good.page);
        EXPECT_STREQ(address.code, good.code);
    }
}

TEST(RoomAddress, RefusesWhatIsNoRoomsLink) {
    for (const char* bad : BAD) {
        SCOPED_TRACE(bad);
        RoomAddress address;
        char why[128] = {};
        EXPECT_FALSE(ReadRoomLink(bad, DICE, address, why, sizeof why));
        EXPECT_NE(why[0], '\0');
    }
    // Longer than any link the page makes.
    char longLink[ROOM_URL_SIZE];
    std::snprintf(longLink, sizeof longLink, "https://example.org/%0*d/?room=ABCD", 600, 0);
    RoomAddress address;
    char why[128] = {};
    EXPECT_FALSE(ReadRoomLink(longLink, DICE, address, why, sizeof why));
}

TEST(RoomAddress, MakesCodesOfThePagesLetters) {
    char code[NEW_ROOM_CODE_LENGTH + 1];
    for (int value = 0; value < 256; ++value) {
        Uint8 dice[NEW_ROOM_CODE_LENGTH];
        std::memset(dice, value, sizeof dice);
        MakeRoomCode(dice, code);
        ASSERT_EQ(std::strlen(code), size_t(NEW_ROOM_CODE_LENGTH));
        EXPECT_NE(std::strchr(ROOM_CODE_LETTERS, code[0]), nullptr);
        EXPECT_EQ(std::strchr("01IO", code[0]), nullptr);
    }
}

TEST(PacketRing, HandsOverInOrderAndKeepsTheNewestWhenFull) {
    PacketRing<4, 3> ring;
    Uint8 out[4];
    EXPECT_EQ(ring.Pop(out, sizeof out), -1);
    for (Uint8 i = 1; i <= 5; ++i) {
        const Uint8 bytes[2] = {i, i};
        EXPECT_TRUE(ring.Push(bytes, sizeof bytes));
    }
    EXPECT_FALSE(ring.Push(out, 5)); // longer than an entry
    for (Uint8 i = 3; i <= 5; ++i) {
        ASSERT_EQ(ring.Pop(out, sizeof out), 2);
        EXPECT_EQ(out[0], i);
    }
    EXPECT_EQ(ring.Pop(out, sizeof out), -1);
    EXPECT_EQ(ring.GetDropped(), 2);
    // One too long for the taker is dropped, not cut.
    const Uint8 four[4] = {9, 9, 9, 9};
    ring.Push(four, sizeof four);
    EXPECT_EQ(ring.Pop(out, 3), -1);
    EXPECT_EQ(ring.GetDropped(), 3);
}

} // namespace
