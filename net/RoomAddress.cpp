// SPDX-License-Identifier: MIT
#include "RoomAddress.h"

#include <cstdio>
#include <cstring>

namespace {

// The query field whose value is the room's code.
constexpr const char* ROOM_FIELD = "room=";
// The file name put after the page's folder to make the service's address.
constexpr const char* SERVICE_NAME = "rooms";
// Capping the length at five digits keeps the value at most 99999 before the range check.
constexpr int PORT_DIGITS = 5;
constexpr long PORT_MAX = 65535;

bool IsLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A host name or an IPv4 address; an IPv6 address in brackets.
bool IsHost(const char* host, size_t length) {
    if (length == 0) {
        return false;
    }
    // Between the brackets only hex digits, colons and dots, at least one of them; the address's
    // shape is not checked further.
    if (host[0] == '[') {
        if (length < 3 || host[length - 1] != ']') {
            return false;
        }
        for (size_t i = 1; i + 1 < length; ++i) {
            const char c = host[i];
            if (!(c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                  (c >= 'A' && c <= 'F'))) {
                return false;
            }
        }
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!IsLetterOrDigit(host[i]) && host[i] != '-' && host[i] != '.') {
            return false;
        }
    }
    return true;
}

bool IsPort(const char* port, size_t length) {
    // "00080" reads as 80; "0" and "65536" are refused.
    if (length == 0 || length > size_t(PORT_DIGITS)) {
        return false;
    }
    long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (port[i] < '0' || port[i] > '9') {
            return false;
        }
        value = value * 10 + (port[i] - '0');
    }
    return value >= 1 && value <= PORT_MAX;
}

// The room's code in query (the text after '?'): false when a room field is
// there but is no code; found says whether there was one.
bool FindCode(const char* query, size_t length, char* code, bool& found) {
    // start <= length also visits an empty last field, as after a trailing '&'.
    found = false;
    size_t start = 0;
    const size_t fieldLength = std::strlen(ROOM_FIELD);
    while (start <= length) {
        size_t end = start;
        while (end < length && query[end] != '&') {
            ++end;
        }
        if (end - start >= fieldLength &&
            std::strncmp(query + start, ROOM_FIELD, fieldLength) == 0) {
            const char* value = query + start + fieldLength;
            const size_t valueLength = end - start - fieldLength;
            // A code is either typed (MIN_ROOM_CODE_LENGTH to SHORT_ROOM_CODE_LENGTH) or exactly
            // NEW_ROOM_CODE_LENGTH; a second room field is refused too.
            const bool typed = valueLength >= size_t(MIN_ROOM_CODE_LENGTH) &&
                               valueLength <= size_t(SHORT_ROOM_CODE_LENGTH);
            if (found || (!typed && valueLength != size_t(NEW_ROOM_CODE_LENGTH))) {
                return false;
            }
            // A refused code may already be partly written into code.
            for (size_t i = 0; i < valueLength; ++i) {
                if (!IsLetterOrDigit(value[i])) {
                    return false;
                }
                // The service reads codes in capitals, as the page shows them.
                code[i] =
                    value[i] >= 'a' && value[i] <= 'z' ? char(value[i] - 'a' + 'A') : value[i];
            }
            code[valueLength] = '\0';
            found = true;
        }
        // Past the '&'; after the last field start becomes length + 1 and the loop ends.
        start = end + 1;
    }
    return true;
}

// Fills why and returns false, so each refusal is one return statement.
bool Refuse(char* why, int whySize, const char* what) {
    std::snprintf(why, size_t(whySize), "%s", what);
    return false;
}

} // namespace

// dice must hold NEW_ROOM_CODE_LENGTH bytes and code one more for its end; each byte picks a
// letter by its remainder.
void MakeRoomCode(const Uint8* dice, char* code) {
    for (int i = 0; i < NEW_ROOM_CODE_LENGTH; ++i) {
        code[i] = ROOM_CODE_LETTERS[dice[i] % ROOM_CODE_LETTER_COUNT];
    }
    code[NEW_ROOM_CODE_LENGTH] = '\0';
}

bool ReadRoomLink(const char* link, const Uint8* dice, RoomAddress& address, char* why,
                  int whySize) {
    const char* rest = nullptr;
    bool secure = false;
    // The scheme decides whether the service is reached over wss or ws.
    if (std::strncmp(link, "https://", 8) == 0) {
        rest = link + 8;
        secure = true;
    } else if (std::strncmp(link, "http://", 7) == 0) {
        rest = link + 7;
    } else {
        return Refuse(why, whySize, "a room's link starts with http:// or https://");
    }
    if (std::strlen(link) >= size_t(ROOM_URL_SIZE) / 2) {
        return Refuse(why, whySize, "a room's link is shorter than that");
    }
    // Host and port end at the path, the query or the fragment.
    const size_t authority = std::strcspn(rest, "/?#");
    const char* colon = nullptr;
    // Keeps the last colon outside brackets: in "[::1]:8080" the colons inside are dropped at ']',
    // and the one before 8080 stays.
    for (size_t i = 0; i < authority; ++i) {
        if (rest[i] == ']') {
            colon = nullptr;
        } else if (rest[i] == ':') {
            colon = rest + i;
        } else if (rest[i] == '@') {
            return Refuse(why, whySize, "a room's link names no user");
        }
    }
    const size_t hostLength = colon == nullptr ? authority : size_t(colon - rest);
    if (!IsHost(rest, hostLength)) {
        return Refuse(why, whySize, "a room's link needs a host name or address");
    }
    // The port is the text from the colon to the authority's end; "host:" gives none and is
    // refused.
    if (colon != nullptr && !IsPort(colon + 1, authority - hostLength - 1)) {
        return Refuse(why, whySize, "a room's link has a port from 1 to 65535");
    }
    const char* path = rest + authority;
    const size_t pathLength = std::strcspn(path, "?#");
    // Control characters, space, DEL and above, and backslash are refused anywhere in the path.
    for (size_t i = 0; i < pathLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c <= ' ' || c >= 0x7f || c == '\\') {
            return Refuse(why, whySize, "a room's link has no blanks or such characters in it");
        }
    }
    // The service sits beside the page: in the folder the link's path names.
    size_t folderLength = 0;
    // folderLength runs up to and including the last '/': "/game/index.html" gives 6, the folder
    // "/game/".
    for (size_t i = 0; i < pathLength; ++i) {
        if (path[i] == '/') {
            folderLength = i + 1;
        }
    }
    const char* query = path + pathLength;
    bool found = false;
    // The query ends at a fragment; with no room field, found stays false.
    if (*query == '?' && !FindCode(query + 1, std::strcspn(query + 1, "#"), address.code, found)) {
        return Refuse(why, whySize, "a room's code is 4 to 8 or 12 letters and digits");
    }
    if (!found) {
        MakeRoomCode(dice, address.code);
    }
    // A link with no path takes the site's root as its folder.
    const char* folder = folderLength == 0 ? "/" : path;
    const int folderShown = folderLength == 0 ? 1 : int(folderLength);
    std::snprintf(address.service, sizeof address.service, "%s://%.*s%.*s%s?room=%s",
                  secure ? "wss" : "ws", int(authority), rest, folderShown, folder, SERVICE_NAME,
                  address.code);
    // A site given alone gets the page's own form of a room's link.
    const int linkShown = int(std::strcspn(link, "#"));
    // A link that named its room is shown as given, without its fragment.
    if (found) {
        std::snprintf(address.page, sizeof address.page, "%.*s", linkShown, link);
    } else {
        std::snprintf(address.page, sizeof address.page, "%.*s%s?room=%s",
                      int(path - link) + int(pathLength), link, pathLength == 0 ? "/" : "",
                      address.code);
    }
    return true;
}
