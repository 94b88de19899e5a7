// SPDX-License-Identifier: MIT
#include "Options.h"

#include "../net/NetPort.h"
#include "../net/RoomAddress.h"
#include "../net/Session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <strings.h>

namespace {

constexpr int HELP_EXIT_STATUS = 0;

constexpr const char* USAGE =
    "Usage: duelstar [OPTION]...\n"
    "A space duel for two: RED on the right steers with t g f h and fires with s,\n"
    "BLUE on the left steers with the cursor keys and fires with RETURN.\n"
    "p saves screenshot.bmp, m switches the sound off and on, ESCAPE quits.\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Online, one ship a machine (each player steers with either key set):\n"
    "      --host [PORT]     wait for the other player on UDP PORT (default 7117);\n"
    "                        the host flies RED\n"
    "      --join HOST[:PORT]\n"
    "                        play against the game waiting at HOST (a name or an\n"
    "                        IPv4 address); you fly BLUE\n"
    "      --room LINK       play in the room of a room's link as the page shows it\n"
    "                        (https://SITE/FOLDER/?room=CODE); LINK without ?room=\n"
    "                        makes a new room on that site. The first in flies RED\n"
    "      --delay N         frames (0 to 8, default 2) between a key and its ship\n"
    "                        moving; the host's or room maker's choice holds\n"
    "  --cpu red|blue        the computer flies that ship; --cpu red --cpu blue\n"
    "                        for a demo match. Alone, the player may use either keys\n"
    "  --level easy|normal|hard\n"
    "                        how well the computer flies (normal), with --cpu\n"
    "  --seed N              the computer's dice (0 to 4294967295), for a\n"
    "                        repeatable flight; otherwise from the clock\n"
    "\n"
    "An option's value may also follow it after '=' (--cpu=blue); ships and\n"
    "levels are read in any case (--cpu BLUE).\n"
    "With no option, two players share one keyboard (and any gamepads).\n";

bool Is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

// A ship's or a level's name as players type it, in any case.
bool IsWord(const char* value, const char* word) { return strcasecmp(value, word) == 0; }

// One argument as typed: an option's name, and the value written after its
// '=' ("--cpu=blue") when there is one, so that both forms read alike.
struct Typed {
    const char* text;     // the whole argument, as refusals name it
    size_t nameLength;    // chars of its name: all of text but any "=value"
    const char* attached; // what follows the '=', or nullptr
};

Typed Type(const char* arg) {
    const char* equals = arg[0] == '-' && arg[1] == '-' ? std::strchr(arg, '=') : nullptr;
    return {arg, equals == nullptr ? std::strlen(arg) : size_t(equals - arg),
            equals == nullptr ? nullptr : equals + 1};
}

bool Is(const Typed& arg, const char* name) {
    return std::strlen(name) == arg.nameLength && std::strncmp(arg.text, name, arg.nameLength) == 0;
}

// The option's value: what follows its '=', else the next argument, which i
// then moves past; nullptr when there is neither.
const char* TakeValue(const Typed& arg, int argc, const char* const argv[], int& i) {
    if (arg.attached != nullptr) {
        return arg.attached;
    }
    if (i + 1 >= argc) {
        return nullptr;
    }
    i += 1;
    return argv[i];
}

// One line naming what was wrong, then the usage, so the player sees both
// the mistake and the right form.
bool Refuse(std::ostream& err, const char* why, const char* arg, int& status) {
    err << "duelstar: " << why << " '" << arg << "'\n" << USAGE;
    err.flush();
    status = USAGE_EXIT_STATUS;
    return false;
}

// A whole number from min to max in plain digits, and nothing else: strtol
// alone would take leading blanks and signs ("localhost: 7" as port 7).
bool ReadNumber(const char* text, int min, int max, int& value) {
    constexpr size_t MOST_DIGITS = 9; // beyond any number asked for, within a long
    const size_t digits = std::strspn(text, "0123456789");
    if (digits == 0 || digits > MOST_DIGITS || text[digits] != '\0') {
        return false;
    }
    const long v = std::strtol(text, nullptr, 10);
    if (v < min || v > max) {
        return false;
    }
    value = int(v);
    return true;
}

// An IPv6 address as players write it, bare ("::1") or with a port
// ("[::1]:7117"): more than one colon, or a bracket. ENet speaks IPv4 only.
bool IsIpv6Address(const char* text) {
    const char* colon = std::strchr(text, ':');
    return text[0] == '[' || (colon != nullptr && std::strchr(colon + 1, ':') != nullptr);
}

constexpr int PORT_MIN = 1;
constexpr int PORT_MAX = 65535;

// --room LINK: a room's link or a site, read now so that a mistyped one
// never opens a window; the code of a new room is made when the game starts.
bool ReadRoomOption(const char* link, Options& options, std::ostream& err, int& status) {
    if (link == nullptr) {
        Refuse(err, "--room needs a room's link or a site after", "--room", status);
        return false;
    }
#ifndef DUELSTAR_ROOMS
    static_cast<void>(options);
    Refuse(err,
           "this game was built without rooms (GStreamer's WebRTC and libsoup 3); "
           "use --host and --join, not --room",
           link, status);
    return false;
#else
    const Uint8 dice[NEW_ROOM_CODE_LENGTH] = {};
    RoomAddress address;
    constexpr int WHY_SIZE = 128;  // bytes
    constexpr int LINE_SIZE = 256; // bytes
    char why[WHY_SIZE];
    if (!ReadRoomLink(link, dice, address, why, sizeof why)) {
        char line[LINE_SIZE];
        std::snprintf(line, sizeof line, "--room needs a room's link: %s, not", why);
        Refuse(err, line, link, status);
        return false;
    }
    std::snprintf(options.roomLink, sizeof options.roomLink, "%s", link);
    options.role = NetRole::ROOM;
    return true;
#endif
}

// The online options; 1 when arg was one of them (at i, with any value it took
// from argv), 0 when it was not, -1 when it was refused.
int ReadOnlineOption(int argc, const char* const argv[], int& i, const Typed& arg, Options& options,
                     std::ostream& err, int& status) {
    constexpr int TAKEN = 1;
    constexpr int NOT_MINE = 0;
    constexpr int REFUSED = -1;
    const bool hostOrJoin = Is(arg, "--host") || Is(arg, "--join") || Is(arg, "--room");
    if (!hostOrJoin && !Is(arg, "--delay")) {
        return NOT_MINE;
    }
    if (hostOrJoin && options.role != NetRole::OFFLINE) {
        Refuse(err, "only one of --host, --join and --room, once:", arg.text, status);
        return REFUSED;
    }
    if (Is(arg, "--room")) {
        return ReadRoomOption(TakeValue(arg, argc, argv, i), options, err, status) ? TAKEN
                                                                                   : REFUSED;
    }
    if (Is(arg, "--host")) {
        options.role = NetRole::HOST;
        // The port is optional: a next argument that is an option is not one.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        const bool portGiven = arg.attached != nullptr || (next != nullptr && next[0] != '-');
        if (portGiven) {
            const char* port = TakeValue(arg, argc, argv, i);
            if (!ReadNumber(port, PORT_MIN, PORT_MAX, options.port)) {
                Refuse(err, "--host needs a port from 1 to 65535, not", port, status);
                return REFUSED;
            }
        }
        return TAKEN;
    }
    if (Is(arg, "--join")) {
        const char* peer = TakeValue(arg, argc, argv, i);
        if (peer == nullptr) {
            Refuse(err, "--join needs HOST or HOST:PORT after", arg.text, status);
            return REFUSED;
        }
        if (IsIpv6Address(peer)) {
            Refuse(err, "--join takes an IPv4 address or a name; IPv6 is not supported:", peer,
                   status);
            return REFUSED;
        }
        const char* colon = std::strrchr(peer, ':');
        const size_t nameLength = colon == nullptr ? std::strlen(peer) : size_t(colon - peer);
        if (nameLength == 0 || nameLength >= sizeof options.peerName ||
            (colon != nullptr && !ReadNumber(colon + 1, PORT_MIN, PORT_MAX, options.port))) {
            Refuse(err, "--join needs HOST or HOST:PORT (port 1 to 65535), not", peer, status);
            return REFUSED;
        }
        std::memcpy(options.peerName, peer, nameLength);
        options.peerName[nameLength] = '\0';
        options.role = NetRole::JOIN;
        return TAKEN;
    }
    const char* frames = TakeValue(arg, argc, argv, i);
    if (frames == nullptr || !ReadNumber(frames, 0, MAX_INPUT_DELAY, options.delay)) {
        Refuse(err, "--delay needs a number of frames from 0 to 8, not",
               frames == nullptr ? "" : frames, status);
        return REFUSED;
    }
    return TAKEN;
}

// What one of the computer pilot's options made of the arguments.
enum class PilotOption { NOT_MINE, TAKEN, REFUSED };

bool ParseSeed(const char* text, std::uint32_t& seed) {
    if (text[0] < '0' || text[0] > '9') {
        return false; // strtoul would take a sign or blanks
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) {
        return false;
    }
    seed = std::uint32_t(v);
    return true;
}

// --cpu, --level and --seed, each with its value after '=' or as the next
// argument; i moves past what is taken.
PilotOption ReadPilotOption(int argc, const char* const argv[], int& i, const Typed& arg,
                            Options& options, std::ostream& err, int& status) {
    if (!Is(arg, "--cpu") && !Is(arg, "--level") && !Is(arg, "--seed")) {
        return PilotOption::NOT_MINE;
    }
    const char* value = TakeValue(arg, argc, argv, i);
    if (value == nullptr) {
        Refuse(err, "missing value for", arg.text, status);
        return PilotOption::REFUSED;
    }
    bool ok = true;
    if (Is(arg, "--cpu")) {
        const bool red = IsWord(value, "red");
        const bool blue = IsWord(value, "blue");
        ok = red || blue;
        // Twice the same ship is a slip for the other one or for a demo match:
        // which was meant is the player's to say.
        if ((red && options.cpuRed) || (blue && options.cpuBlue)) {
            Refuse(err, "--cpu names each ship once; this one came twice:", value, status);
            return PilotOption::REFUSED;
        }
        options.cpuRed = options.cpuRed || red;
        options.cpuBlue = options.cpuBlue || blue;
    } else if (Is(arg, "--level")) {
        ok = IsWord(value, "easy") || IsWord(value, "normal") || IsWord(value, "hard");
        options.level = IsWord(value, "easy")   ? PilotLevel::EASY
                        : IsWord(value, "hard") ? PilotLevel::HARD
                                                : PilotLevel::NORMAL;
        options.levelGiven = true;
    } else {
        ok = ParseSeed(value, options.seed);
        options.seedGiven = ok;
    }
    if (!ok) {
        const char* why = Is(arg, "--cpu")     ? "--cpu takes red or blue, not"
                          : Is(arg, "--level") ? "--level takes easy, normal or hard, not"
                                               : "--seed takes a number up to 4294967295, not";
        Refuse(err, why, value, status);
        return PilotOption::REFUSED;
    }
    return PilotOption::TAKEN;
}

// The options that take no value, given one after '=' anyway.
bool TakesNoValue(const Typed& arg) {
    return arg.attached != nullptr && (Is(arg, "--help") || Is(arg, "--version"));
}

} // namespace

bool ReadOptions(int argc, const char* const argv[], Options& options, std::ostream& out,
                 std::ostream& err, int& status) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const Typed typed = Type(arg);
        if (TakesNoValue(typed)) {
            return Refuse(err, "this option takes no value:", arg, status);
        }
        if (Is(arg, "--help") || Is(arg, "-h")) {
            options.help = true;
            out << USAGE;
            out.flush();
            status = HELP_EXIT_STATUS;
            return false;
        }
        if (Is(arg, "--version")) {
            out << "duelstar " << DUELSTAR_VERSION << '\n';
            out.flush();
            status = HELP_EXIT_STATUS;
            return false;
        }
        const int online = ReadOnlineOption(argc, argv, i, typed, options, err, status);
        if (online < 0) {
            return false;
        }
        if (online > 0) {
            continue;
        }
        const PilotOption pilot = ReadPilotOption(argc, argv, i, typed, options, err, status);
        if (pilot == PilotOption::REFUSED) {
            return false;
        }
        if (pilot == PilotOption::TAKEN) {
            continue;
        }
        if (arg[0] == '-') {
            return Refuse(err, "unknown option", arg, status);
        }
        return Refuse(err, "unexpected argument", arg, status);
    }
    // Online, each machine has its own player; the computer flies only at one.
    if ((options.cpuRed || options.cpuBlue) && options.role != NetRole::OFFLINE) {
        return Refuse(err, "--cpu is for a match on one machine, not with",
                      options.role == NetRole::HOST   ? "--host"
                      : options.role == NetRole::JOIN ? "--join"
                                                      : "--room",
                      status);
    }
    // A level with nobody to fly at it is a slip: the player meant a match
    // against the computer and would get the duel for two.
    if (options.levelGiven && !options.cpuRed && !options.cpuBlue) {
        return Refuse(err, "--level is for the computer pilot, with --cpu:", "--level", status);
    }
    if (options.delay >= 0 && options.role == NetRole::OFFLINE) {
        return Refuse(err, "--delay is for online play, with --host, --join or --room:", "--delay",
                      status);
    }
    if (options.port == 0) {
        options.port = DEFAULT_NET_PORT;
    }
    if (options.delay < 0) {
        options.delay = DEFAULT_INPUT_DELAY;
    }
    return true;
}
