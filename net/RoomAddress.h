// SPDX-License-Identifier: MIT
// RoomAddress: a room's link as the page shows it (http://site/folder/?room=CODE),
// read into the room service's WebSocket address on that site and the code;
// or a site alone, given a fresh code. Pure text work: no network.
#pragma once

#include <SDL_types.h>

// A room's code, as the page makes them: letters and digits no one mixes up
// when reading them out (no 0/O, no 1/I).
constexpr const char* ROOM_CODE_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int ROOM_CODE_LETTER_COUNT = 32;
// Letters in a code this game makes, as Play online: too many to find
// someone's room by guessing.
constexpr int NEW_ROOM_CODE_LENGTH = 12;
// Codes the room service takes: the made ones, and short ones typed by hand.
constexpr int MIN_ROOM_CODE_LENGTH = 4;   // letters
constexpr int SHORT_ROOM_CODE_LENGTH = 8; // letters, the longest typed code
constexpr int MAX_ROOM_CODE_LENGTH = NEW_ROOM_CODE_LENGTH;
constexpr int ROOM_URL_SIZE = 1024; // bytes: a link, its end included

struct RoomAddress {
    char code[MAX_ROOM_CODE_LENGTH + 1] = {};
    char service[ROOM_URL_SIZE] = {}; // ws:// or wss://site/folder/rooms?room=CODE
    char page[ROOM_URL_SIZE] = {};    // the link to send the other player
};

// Reads link (http:// or https://, a host, an optional port, a path, and
// ?room=CODE among its query's fields when made is false). A link without a
// room is a site: the room's code comes from dice (NEW_ROOM_CODE_LENGTH
// bytes, any values). False, with why filled, for anything else.
bool ReadRoomLink(const char* link, const Uint8* dice, RoomAddress& address, char* why,
                  int whySize);

// The room's code for dice: NEW_ROOM_CODE_LENGTH letters and an end.
void MakeRoomCode(const Uint8* dice, char* code);
