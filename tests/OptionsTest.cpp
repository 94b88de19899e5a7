// SPDX-License-Identifier: MIT
// The command line as the main routine reads it: what each argument asks for,
// and which are refused with status 2.
#include "app/Options.h"
#include "net/Session.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Holds everything one call to ReadOptions gives back: whether the game should start, the exit
// status it chose, the options it filled in, and all it wrote to standard output and standard
// error.
struct Reading {
    bool play;
    int status;
    Options options;
    std::string out;
    std::string err;
};

// Takes the arguments by value, so putting "duelstar" in front as the program's own name changes
// only this copy, not the case's list. The tests pass only what follows the program's name.
Reading Read(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "duelstar");
    // Value-initializing with {} sets play to false and options to its default state before
    // ReadOptions runs. A field ReadOptions does not touch then reads the same on every call.
    Reading r{};
    std::ostringstream out;
    std::ostringstream err;
    // -1 is neither 0 nor USAGE_EXIT_STATUS. A test that expects either of those fails if
    // ReadOptions returns without setting the status.
    r.status = -1;
    // The count and the array both come from the same vector, so argc always matches it. The
    // status is written through the reference, and the return value says whether to play.
    r.play = ReadOptions(int(arguments.size()), arguments.data(), r.options, out, err, r.status);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// An empty command line starts the local game with default options, and writes nothing to either
// stream.
TEST(Options, NoArgumentsPlaysTheDuelAndSaysNothing) {
    const Reading r = Read({});
    EXPECT_TRUE(r.play);
    EXPECT_FALSE(r.options.help);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// --help stops reading with status 0 before the unknown option after it is seen. That is why
// standard error stays empty even though a mistake follows.
TEST(Options, HelpStopsAtOnceEvenBeforeAMistake) {
    const Reading r = Read({"--help", "--no-such-option"});
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.options.help);
    EXPECT_EQ(r.err, "");
}

// In the reverse order, the first mistake ends reading. The --help after it never takes effect and
// nothing goes to standard output. Only the first line of standard error is compared, because the
// usage text follows it.
TEST(Options, TheFirstMistakeIsNamedAndNothingAfterItIsRead) {
    const Reading r = Read({"--nope", "--help"});
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, USAGE_EXIT_STATUS);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "duelstar: unknown option '--nope'");
}

// rfind with a start of 0 checks that the output begins with "duelstar ". The newline being at
// size minus one means the output is exactly one line, ending in a newline.
TEST(Options, VersionPrintsTheGamesVersion) {
    const Reading r = Read({"--version"});
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("duelstar ", 0), 0u);
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1);
}

// The result one accepted online line should give. Cases that leave something out expect port 7117
// and delay 2, and an empty peer name when nothing is joined.
struct OnlineCase {
    const char* name;
    std::vector<const char*> arguments;
    NetRole role;
    const char* peer;
    int port;
    int delay;
};

class OnlineOptions : public ::testing::TestWithParam<OnlineCase> {};

// Asserting play first stops the case with ReadOptions' own message when a line is refused,
// instead of comparing options that were never set. peerName is compared as a C string.
TEST_P(OnlineOptions, AreRead) {
    const OnlineCase& c = GetParam();
    const Reading r = Read(c.arguments);
    ASSERT_TRUE(r.play) << r.err;
    EXPECT_EQ(r.options.role, c.role);
    EXPECT_STREQ(r.options.peerName, c.peer);
    EXPECT_EQ(r.options.port, c.port);
    EXPECT_EQ(r.options.delay, c.delay);
}

INSTANTIATE_TEST_SUITE_P(
    Net, OnlineOptions,
    ::testing::Values(
        OnlineCase{"Nothing", {}, NetRole::OFFLINE, "", 7117, 2},
        OnlineCase{"HostOnTheDefaultPort", {"--host"}, NetRole::HOST, "", 7117, 2},
        OnlineCase{"HostOnAPort", {"--host", "9000"}, NetRole::HOST, "", 9000, 2},
        OnlineCase{"HostThenDelay", {"--host", "--delay", "0"}, NetRole::HOST, "", 7117, 0},
        OnlineCase{"Join", {"--join", "duel.example"}, NetRole::JOIN, "duel.example", 7117, 2},
        OnlineCase{"JoinAPort",
                   {"--delay", "8", "--join", "10.0.0.2:7200"},
                   NetRole::JOIN,
                   "10.0.0.2",
                   7200,
                   8},
        OnlineCase{"JoinTheHighestPort",
                   {"--join", "localhost:65535"},
                   NetRole::JOIN,
                   "localhost",
                   65535,
                   2},
        // A value after '=' reads as the next argument would.
        OnlineCase{"HostEqualsPort", {"--host=9000"}, NetRole::HOST, "", 9000, 2},
        OnlineCase{"HostThenDelayEquals", {"--host", "--delay=0"}, NetRole::HOST, "", 7117, 0},
        OnlineCase{"JoinEqualsThenDelay",
                   {"--join=10.0.0.2:7200", "--delay", "5"},
                   NetRole::JOIN,
                   "10.0.0.2",
                   7200,
                   5}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef DUELSTAR_ROOMS
// Only built with rooms. r is not const because it is reused for three separate command lines.
TEST(Options, ARoomsLinkOrSiteIsKeptWithTheDelay) {
    const char* link = "https://example.org/duelstar/?room=K7QX2M";
    Reading r = Read({"--room", link, "--delay", "4"});
    ASSERT_TRUE(r.play) << r.err;
    EXPECT_EQ(r.options.role, NetRole::ROOM);
    EXPECT_STREQ(r.options.roomLink, link);
    EXPECT_EQ(r.options.delay, 4);
    // A fresh Read without --delay gives DEFAULT_INPUT_DELAY again, so nothing carries over from
    // the previous line.
    r = Read({"--room", "http://127.0.0.1:8000/"});
    ASSERT_TRUE(r.play) << r.err;
    EXPECT_STREQ(r.options.roomLink, "http://127.0.0.1:8000/");
    EXPECT_EQ(r.options.delay, DEFAULT_INPUT_DELAY);
    // After '=', the link is all that follows the first '=', its own ones kept.
    r = Read({"--room=https://example.org/?room=K7QX2M", "--delay=3"});
    // Only the first '=' splits the option from its value. The "?room=" inside the link stays part
    // of the kept link.
    ASSERT_TRUE(r.play) << r.err;
    EXPECT_STREQ(r.options.roomLink, "https://example.org/?room=K7QX2M");
    EXPECT_EQ(r.options.delay, 3);
}
#endif

// One refused command line, with the exact first line it should write to standard error.
struct RefusedCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* line; // the first line on standard error
};

class RefusedOptions : public ::testing::TestWithParam<RefusedCase> {};

// Every refusal holds the same things: no play, status USAGE_EXIT_STATUS, nothing on standard
// output, the exact first line on standard error, and the usage text somewhere after it.
TEST_P(RefusedOptions, NameWhatWasWrongWithStatusTwo) {
    const RefusedCase& c = GetParam();
    const Reading r = Read(c.arguments);
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, USAGE_EXIT_STATUS);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.line);
    EXPECT_NE(r.err.find("Usage: duelstar"), std::string::npos);
}

// Each value is refused as a whole string. "80x", " 7" and "localhost:7 " fail, as do a '+' sign
// and the 20-digit "00000000000000000007" even though it reads as 7. The options clash
// (HostEqualsTwice) quotes the whole argument '--host=7001', while DelayEqualsAlone names just
// '--delay'. The #ifdef swaps in the room cases a build has: link and code checks with rooms, and
// a single refusal of --room without them.
INSTANTIATE_TEST_SUITE_P(
    Net, RefusedOptions,
    ::testing::Values(
        RefusedCase{
            "PortZero", {"--host", "0"}, "duelstar: --host needs a port from 1 to 65535, not '0'"},
        RefusedCase{"PortTooBig",
                    {"--host", "65536"},
                    "duelstar: --host needs a port from 1 to 65535, not '65536'"},
        RefusedCase{"PortNotANumber",
                    {"--host", "80x"},
                    "duelstar: --host needs a port from 1 to 65535, not '80x'"},
        RefusedCase{
            "JoinNothing", {"--join"}, "duelstar: --join needs HOST or HOST:PORT after '--join'"},
        RefusedCase{"JoinEmptyName",
                    {"--join", ":7117"},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not ':7117'"},
        RefusedCase{"JoinBadPort",
                    {"--join", "a:b"},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not 'a:b'"},
        RefusedCase{"JoinPortWithABlank",
                    {"--join", "localhost: 7"},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not "
                    "'localhost: 7'"},
        RefusedCase{"JoinPortWithASign",
                    {"--join", "localhost:+7"},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not "
                    "'localhost:+7'"},
        RefusedCase{"JoinPortTooBig",
                    {"--join", "localhost:65536"},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not "
                    "'localhost:65536'"},
        RefusedCase{"JoinPortWithTrailingBlank",
                    {"--join", "localhost:7 "},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not "
                    "'localhost:7 '"},
        RefusedCase{"JoinPortFarTooLong",
                    {"--join", "localhost:00000000000000000007"},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not "
                    "'localhost:00000000000000000007'"},
        RefusedCase{"HostPortWithABlank",
                    {"--host", " 7"},
                    "duelstar: --host needs a port from 1 to 65535, not ' 7'"},
        RefusedCase{"JoinIpv6Bare",
                    {"--join", "::1"},
                    "duelstar: --join takes an IPv4 address or a name; IPv6 is not supported: "
                    "'::1'"},
        RefusedCase{"JoinIpv6WithAPort",
                    {"--join", "[::1]:17061"},
                    "duelstar: --join takes an IPv4 address or a name; IPv6 is not supported: "
                    "'[::1]:17061'"},
        RefusedCase{"JoinIpv6InBrackets",
                    {"--join", "[fe80::1]"},
                    "duelstar: --join takes an IPv4 address or a name; IPv6 is not supported: "
                    "'[fe80::1]'"},
        RefusedCase{"JoinIpv6Full",
                    {"--join", "2001:db8::7117"},
                    "duelstar: --join takes an IPv4 address or a name; IPv6 is not supported: "
                    "'2001:db8::7117'"},
        RefusedCase{"HostAndJoin",
                    {"--host", "--join", "a"},
                    "duelstar: only one of --host, --join and --room, once: '--join'"},
        RefusedCase{"DelayTooLong",
                    {"--host", "--delay", "9"},
                    "duelstar: --delay needs a number of frames from 0 to 8, not '9'"},
        RefusedCase{"DelayNegative",
                    {"--host", "--delay", "-1"},
                    "duelstar: --delay needs a number of frames from 0 to 8, not '-1'"},
        RefusedCase{"ComputerOnline",
                    {"--cpu", "blue", "--host"},
                    "duelstar: --cpu is for a match on one machine, not with '--host'"},
        RefusedCase{"DelayAlone",
                    {"--delay", "3"},
                    "duelstar: --delay is for online play, with --host, --join or --room: "
                    "'--delay'"},
        RefusedCase{"RoomNothing",
                    {"--room"},
                    "duelstar: --room needs a room's link or a site after '--room'"},
        // After '=', the value is checked as it would be as the next argument,
        // an empty one included; an option that takes none refuses one.
        RefusedCase{"HostEqualsNothing",
                    {"--host="},
                    "duelstar: --host needs a port from 1 to 65535, not ''"},
        RefusedCase{"HostEqualsANegativePort",
                    {"--host=-1"},
                    "duelstar: --host needs a port from 1 to 65535, not '-1'"},
        RefusedCase{"JoinEqualsNothing",
                    {"--join="},
                    "duelstar: --join needs HOST or HOST:PORT (port 1 to 65535), not ''"},
        RefusedCase{"JoinEqualsIpv6",
                    {"--join=[::1]:7117"},
                    "duelstar: --join takes an IPv4 address or a name; IPv6 is not supported: "
                    "'[::1]:7117'"},
        RefusedCase{"DelayEqualsTooLong",
                    {"--join", "a", "--delay=9"},
                    "duelstar: --delay needs a number of frames from 0 to 8, not '9'"},
        RefusedCase{"HostEqualsTwice",
                    {"--host=7000", "--host=7001"},
                    "duelstar: only one of --host, --join and --room, once: '--host=7001'"},
        RefusedCase{"DelayEqualsAlone",
                    {"--delay=3"},
                    "duelstar: --delay is for online play, with --host, --join or --room: "
                    "'--delay'"},
        RefusedCase{"HelpEqualsAValue",
                    {"--help=yes"},
                    "duelstar: this option takes no value: '--help=yes'"},
        RefusedCase{"VersionEqualsAValue",
                    {"--version=2"},
                    "duelstar: this option takes no value: '--version=2'"},
        RefusedCase{"UnknownEquals", {"--speed=9"}, "duelstar: unknown option '--speed=9'"},
        RefusedCase{"ANameThatOnlyStartsLikeAnOption",
                    {"--hostile=1"},
                    "duelstar: unknown option '--hostile=1'"},
        RefusedCase{"ComputerEqualsOnline",
                    {"--cpu=red", "--join=a"},
                    "duelstar: --cpu is for a match on one machine, not with '--join'"},
#ifdef DUELSTAR_ROOMS
        // A build without rooms refuses --room itself before what comes after it.
        RefusedCase{"RoomAndHost",
                    {"--room", "http://127.0.0.1:8000/?room=ABCD", "--host"},
                    "duelstar: only one of --host, --join and --room, once: '--host'"},
        RefusedCase{"ComputerInARoom",
                    {"--room", "http://127.0.0.1:8000/?room=ABCD", "--cpu", "red"},
                    "duelstar: --cpu is for a match on one machine, not with '--room'"},
        RefusedCase{"RoomNoLink",
                    {"--room", "example.org/?room=ABCD"},
                    "duelstar: --room needs a room's link: a room's link starts with http:// or "
                    "https://, not 'example.org/?room=ABCD'"},
        RefusedCase{"RoomBadCode",
                    {"--room", "https://example.org/duelstar/?room=AB"},
                    "duelstar: --room needs a room's link: a room's code is 4 to 8 or 12 letters "
                    "and digits, not 'https://example.org/duelstar/?room=AB'"}
#else
        RefusedCase{
            "RoomsLeftOut",
            {"--room", "https://example.org/duelstar/?room=ABCD"},
            "duelstar: this game was built without rooms (GStreamer's WebRTC and libsoup "
            "3); use --host and --join, not --room 'https://example.org/duelstar/?room=ABCD'"}
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The computer pilot's options: each well-formed line and what it sets.
TEST(Options, TheComputerPilotsOptions) {
    // What one line should set for the computer pilot. red and blue say which ships the computer
    // flies. seedGiven separates an explicit seed from the default seed of 0.
    struct Case {
        std::vector<const char*> arguments;
        bool red;
        bool blue;
        PilotLevel level;
        bool seedGiven;
        std::uint32_t seed;
    };
    // "--seed 0" expects seedGiven true with seed 0, which is the only thing that tells it apart
    // from no seed at all. 4294967295 is the largest value a std::uint32_t holds, and it is
    // accepted. "--cpu" given twice with different ships sets both red and blue, and letter case
    // in ship and level names does not matter.
    const Case cases[] = {
        {{}, false, false, PilotLevel::NORMAL, false, 0},
        {{"--cpu", "blue"}, false, true, PilotLevel::NORMAL, false, 0},
        {{"--cpu", "red", "--level", "easy"}, true, false, PilotLevel::EASY, false, 0},
        {{"--level", "hard", "--cpu", "red", "--cpu", "blue"},
         true,
         true,
         PilotLevel::HARD,
         false,
         0},
        {{"--cpu", "blue", "--seed", "4294967295"},
         false,
         true,
         PilotLevel::NORMAL,
         true,
         4294967295u},
        {{"--seed", "0"}, false, false, PilotLevel::NORMAL, true, 0},
        // As players type them: after '=', and ships and levels in any case.
        {{"--cpu=blue", "--level=hard", "--seed=42"}, false, true, PilotLevel::HARD, true, 42},
        {{"--cpu", "RED", "--level", "Easy"}, true, false, PilotLevel::EASY, false, 0},
        {{"--cpu=Blue", "--cpu=rEd", "--level=NORMAL"}, true, true, PilotLevel::NORMAL, false, 0},
        {{"--level=HARD", "--cpu", "bLuE"}, false, true, PilotLevel::HARD, false, 0},
    };
    // Each case is its own Read, so nothing carries between cases. ASSERT_TRUE leaves the whole
    // test at the first refused line and skips the cases after it.
    for (const Case& c : cases) {
        const Reading r = Read(c.arguments);
        ASSERT_TRUE(r.play) << r.err;
        EXPECT_EQ(r.options.cpuRed, c.red);
        EXPECT_EQ(r.options.cpuBlue, c.blue);
        EXPECT_EQ(r.options.level, c.level);
        EXPECT_EQ(r.options.seedGiven, c.seedGiven);
        EXPECT_EQ(r.options.seed, c.seed);
        EXPECT_EQ(r.err, "");
    }
}

// A malformed pilot option is refused like any unknown one: its first line
// names what was wrong, the usage follows, status 2.
TEST(Options, MalformedComputerPilotOptionsAreRefused) {
    // Each pair is a command line and the exact first line it should write to standard error.
    // Where two mistakes could apply, the pair fixes which one is named.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"--cpu"}, "duelstar: missing value for '--cpu'"},
        {{"--cpu", "green"}, "duelstar: --cpu takes red or blue, not 'green'"},
        {{"--cpu", "RED!"}, "duelstar: --cpu takes red or blue, not 'RED!'"},
        {{"--cpu", "r"}, "duelstar: --cpu takes red or blue, not 'r'"},
        {{"--cpu", "redd"}, "duelstar: --cpu takes red or blue, not 'redd'"},
        {{"--cpu="}, "duelstar: --cpu takes red or blue, not ''"},
        {{"--cpu=green"}, "duelstar: --cpu takes red or blue, not 'green'"},
        {{"--cpu=red=blue"}, "duelstar: --cpu takes red or blue, not 'red=blue'"},
        // The same ship twice, in any form, is named at its second time.
        {{"--cpu", "blue", "--cpu", "blue"},
         "duelstar: --cpu names each ship once; this one came twice: 'blue'"},
        {{"--cpu=red", "--cpu", "blue", "--cpu", "RED"},
         "duelstar: --cpu names each ship once; this one came twice: 'RED'"},
        // A level with no computer to fly at it, wherever it stands.
        {{"--level", "hard"}, "duelstar: --level is for the computer pilot, with --cpu: '--level'"},
        {{"--level=easy", "--seed", "3"},
         "duelstar: --level is for the computer pilot, with --cpu: '--level'"},
        {{"--level", "HARD", "--seed=0"},
         "duelstar: --level is for the computer pilot, with --cpu: '--level'"},
        {{"--level=Insane", "--cpu=red"},
         "duelstar: --level takes easy, normal or hard, not 'Insane'"},
        {{"--seed="}, "duelstar: --seed takes a number up to 4294967295, not ''"},
        {{"--seed=+1"}, "duelstar: --seed takes a number up to 4294967295, not '+1'"},
        {{"--level", "insane"}, "duelstar: --level takes easy, normal or hard, not 'insane'"},
        {{"--level"}, "duelstar: missing value for '--level'"},
        {{"--seed", "-1"}, "duelstar: --seed takes a number up to 4294967295, not '-1'"},
        {{"--seed", "4294967296"},
         "duelstar: --seed takes a number up to 4294967295, not '4294967296'"},
        {{"--seed", "12x"}, "duelstar: --seed takes a number up to 4294967295, not '12x'"},
        {{"--cpu", "blue", "extra"}, "duelstar: unexpected argument 'extra'"},
    };
    // Each EXPECT streams the expected line, so a failure shows which case it came from. Unlike
    // the accepted cases above, these use EXPECT, so every case is checked even after one fails.
    for (const auto& [arguments, line] : cases) {
        const Reading r = Read(arguments);
        EXPECT_FALSE(r.play) << line;
        EXPECT_EQ(r.status, USAGE_EXIT_STATUS) << line;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), line);
        // The usage must include the pilot's "--cpu red|blue" form. This shows that the full usage
        // text, not just the error line, follows each pilot mistake.
        EXPECT_NE(r.err.find("--cpu red|blue"), std::string::npos) << "no usage after " << line;
    }
}

} // namespace
