// SPDX-License-Identifier: MIT
#include "OnlineGame.h"

#include "../game/Fingers.h"
#include "../game/Gamepads.h"
#include "../game/KeyState.h"
#include "../game/Keyboard.h"
#include "../game/Match.h"
#include "../game/Report.h"
#include "../game/Touch.h"
#include "../gfx/GFX.h"
#include "../gfx/Notice.h"
#include "../net/Packet.h"
#include "../net/PeerWatch.h"
#include "../net/Session.h"
#include "../sfx/Cue.h"
#include "../sfx/SFX.h"

// The same match over either link: ENet on the desktop, the page's data
// channel or relay in the browser.
#ifdef __EMSCRIPTEN__
#include "web/WebLink.h"
using ThisLink = WebLink;
#else
#include "../game/ReplaceFile.h"
#include "../net/EnetLink.h"
using ThisLink = EnetLink;
#endif
// Rooms of a site: the page's own link, on the desktop.
#ifdef DUELSTAR_ROOMS
#include "../net/RoomLink.h"
#include <random>
#endif

#include "NoticeMoment.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int WIN_EXIT_STATUS = 0;
constexpr Uint32 WAIT_POLL = 10;        // ms between looks at the network while waiting
constexpr Uint32 IDLE_POLL = 1;         // ms slept when no frame is due
constexpr Uint32 CAPTION_PERIOD = 1000; // ms between two ping readings in the caption
// A machine more frames ahead of the other than this slows a little, so that
// neither side does all the rolling back.
constexpr double TIME_SYNC_SLACK = 0.1; // frames
constexpr Uint32 TIME_SYNC_BRAKE = 1;   // ms added to each frame while ahead
constexpr int CAPTION_SIZE = 320;       // bytes: room for the longest host name
constexpr int WHY_SIZE = 384;           // bytes
constexpr double MS_PER_FRAME = double(MS_PER_SECOND) / double(STEPS_PER_SECOND);
// Online every key set flies the player's one ship: the banner names only it.
constexpr const char* OWN_BANNER_RED = "DUELSTAR  *  YOU FLY RED: t g f h or cursor keys, fire s "
                                       "or RETURN  *  p screenshot  *  ESC leaves";
constexpr const char* OWN_BANNER_BLUE = "DUELSTAR  *  YOU FLY BLUE: t g f h or cursor keys, fire s "
                                        "or RETURN  *  p screenshot  *  ESC leaves";

const char* OwnBanner(int side) { return side == RED ? OWN_BANNER_RED : OWN_BANNER_BLUE; }

// What the exit handler needs: the link to say goodbye on, and the figures
// the test aid writes.
Link* openLink = nullptr;
const Session* playedSession = nullptr;
Uint32 bytesSent = 0;
Uint32 bytesReceived = 0;
// The ping as shown, once a caption period, for the figures: a quarter of an
// hour of play, the rest uncounted.
constexpr int PINGS_KEPT = 900; // readings, one a caption period
Uint32 pings[PINGS_KEPT];
int pingsTaken = 0;

#ifdef DUELSTAR_ROOMS
// A room's other side is told why this game stopped, as the pages tell each other.
RoomLink* openRoom = nullptr;
// The room's path, in the page's words, by RoomPath.
constexpr const char* ROOM_PATHS[] = {"", "direct", "TURN", "relayed"};
// The path the match last played over, for the figures: the link forgets it
// once the other game has gone.
RoomPath playedPath = RoomPath::NONE;
#endif

// What the screen says over the match, which a full screen's hidden title bar
// cannot, and the frame an error's reason is shown over before the game ends.
Notice notice;
GFX* display = nullptr;
const MatchState* shownState = nullptr;

// A test aid: with DUELSTAR_NET_STATS naming a file, the session's figures
// are written there at exit, one "name value" a line.
void WriteStats() {
    const char* path = std::getenv("DUELSTAR_NET_STATS");
    if (path == nullptr || playedSession == nullptr) {
        return;
    }
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return;
    }
    const Session& s = *playedSession;
    std::fprintf(file, "frames %u\nconfirmed %u\nrollbacks %d\nframes_rolled_back %d\n",
                 s.GetFramesPlayed(), s.GetConfirmed(), s.GetRollbacks(), s.GetFramesRolledBack());
    std::fprintf(file, "deepest %d\nstalls %d\nbytes_sent %u\nbytes_received %u\n",
                 s.GetDeepestRollback(), s.GetStalls(), bytesSent, bytesReceived);
    for (int depth = 1; depth <= MAX_PREDICTION; ++depth) {
        std::fprintf(file, "depth_%d %d\n", depth, s.GetRollbacksOfDepth(depth));
    }
    // The ping as the game showed it last, ms.
    std::fprintf(file, "ping %u\n", openLink == nullptr ? 0u : openLink->GetRoundTrip());
    if (pingsTaken > 0) {
        std::sort(pings, pings + pingsTaken);
        std::fprintf(file, "pings %d\nping_median %u\nping_max %u\n", pingsTaken,
                     pings[pingsTaken / 2], pings[pingsTaken - 1]);
    }
#ifdef DUELSTAR_ROOMS
    if (playedPath != RoomPath::NONE) {
        std::fprintf(file, "path %s\n", ROOM_PATHS[int(playedPath)]);
    }
#endif
    std::fclose(file);
}

// Whatever ends the game - ESC, the window closed, an error - the other
// player is told at once rather than left to time out.
void LeaveOnExit() {
    WriteStats();
    if (openLink != nullptr) {
        openLink->Leave();
    }
}

[[noreturn]] void Fail(const char* why) {
#ifdef DUELSTAR_ROOMS
    if (openRoom != nullptr) {
        char line[WHY_SIZE + 16];
        std::snprintf(line, sizeof line, "ERROR: Net: %s", why);
        openRoom->SetLastWords(line);
    }
#endif
#ifndef __EMSCRIPTEN__
    // The page shows the line itself.
    constexpr Uint32 FAILURE_SHOWN = 2000; // ms the reason stays on the screen
    if (display != nullptr && shownState != nullptr) {
        notice.Clear();
        notice.SetPlace(NoticePlace::MIDDLE);
        notice.SetLine(0, "ERROR: Net:");
        notice.SetText(1, why);
        display->SetNotice(&notice);
        HoldNotice(*display, *shownState, FAILURE_SHOWN);
    }
#endif
    Report().Error("Net", why);
}

// The other game is of another release: both players are told, and no match
// starts that could only drift apart.
[[noreturn]] void FailVersion(Uint32 remoteProtocol) {
    char why[WHY_SIZE];
    std::snprintf(why, sizeof why,
                  "The other game speaks protocol %u and this one %u: both players need the "
                  "same release",
                  remoteProtocol, NET_PROTOCOL);
    Fail(why);
}

// A test aid: with DUELSTAR_NET_SCRIPT set to a number, the ship flies
// itself from that seed - towards the other ship's height, firing, with
// random twitches that keep the other machine's guesses wrong now and then.
class ScriptedPilot {
  public:
    explicit ScriptedPilot(unsigned seed) : state(seed * 2654435761u + 1u) {}
    InputBits Next(const MatchState& match, int side) {
        const Ship& me = side == RED ? match.red.ship : match.blue.ship;
        const Ship& them = side == RED ? match.blue.ship : match.red.ship;
        InputBits input = INPUT_FIRE;
        if (me.GetY() + AIM_SLACK < them.GetY()) {
            input |= INPUT_DOWN;
        } else if (me.GetY() - AIM_SLACK > them.GetY()) {
            input |= INPUT_UP;
        }
        if (Random() % TWITCH_ODDS == 0) {
            twitch = InputBits(Random() % (INPUT_ALL + 1));
            twitchLeft = int(Random() % TWITCH_FRAMES);
        }
        if (twitchLeft > 0) {
            twitchLeft -= 1;
            input = twitch;
        }
        return input;
    }

  private:
    static constexpr float AIM_SLACK = 10.0f; // px
    static constexpr unsigned TWITCH_ODDS = 20;
    static constexpr unsigned TWITCH_FRAMES = 12;
    unsigned Random() {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
    unsigned state;
    InputBits twitch = 0;
    int twitchLeft = 0;
};

void SetCaption(const char* text) { SDL_WM_SetCaption(text, text); }

// Writes the state a desync was found in, for the bug report.
void WriteDesyncState(std::FILE* file, const MatchState& state, Uint64 checksum) {
    std::fprintf(file, "step %u winner %d checksum %016llx banner %a\n", state.step, state.winner,
                 static_cast<unsigned long long>(checksum), double(state.scroller.GetOffset()));
    const Player* players[] = {&state.red, &state.blue};
    const char* names[] = {"red", "blue"};
    for (int p = 0; p < 2; ++p) {
        const Player& player = *players[p];
        std::fprintf(file, "%s score %d health %d ship %a %a last_shot %u\n", names[p],
                     player.score, player.health, double(player.ship.GetX()),
                     double(player.ship.GetY()), player.ship.GetLastFire());
        for (int i = 0; i < MAX_LASERS; ++i) {
            const Laser& laser = player.lasers[i];
            std::fprintf(file, "%s shot %d direction %d at %a %a %s\n", names[p], i,
                         laser.GetDirection(), double(laser.GetX()), double(laser.GetY()),
                         laser.IsEnabled() ? "flying" : "free");
        }
    }
}

} // namespace

#ifndef __EMSCRIPTEN__
bool SaveDesyncState(const Session& session, char* path, int pathSize) {
    std::snprintf(path, size_t(pathSize), "duelstar-desync-%u.txt", session.GetFaultFrame());
    const auto write = [](std::FILE* file, const void* what) {
        const Session& s = *static_cast<const Session*>(what);
        WriteDesyncState(file, s.GetCheckedState(), s.GetFaultLocalChecksum());
        return true;
    };
    return ReplaceFile(path, write, &session);
}
#endif

namespace {

[[noreturn]] void Desync(const Session& session) {
#ifdef __EMSCRIPTEN__
    // A page's files are gone with it: the state goes to the browser's console.
    const char* path = "the browser's console";
    WriteDesyncState(stderr, session.GetCheckedState(), session.GetFaultLocalChecksum());
    std::fflush(stderr);
#else
    char path[REPLACED_NAME_SIZE];
    SaveDesyncState(session, path, sizeof path);
#endif
    char why[WHY_SIZE];
    std::snprintf(why, sizeof why,
                  "The two games disagree at frame %u (checksum %016llx here, %016llx there); "
                  "this game's state is in %s",
                  session.GetFaultFrame(),
                  static_cast<unsigned long long>(session.GetFaultLocalChecksum()),
                  static_cast<unsigned long long>(session.GetFaultRemoteChecksum()), path);
    Fail(why);
}

// This machine's commands: one ship, from either key set and any pad.
InputBits LocalInput(const Controls& controls) {
    return InputBits(PackCommands(controls, RED_COMMANDS) | PackCommands(controls, BLUE_COMMANDS));
}

class OnlineMatch {
  public:
    OnlineMatch(const Options& options, GFX& gfx, SFX& sfx, KeyState& keys, Gamepads& pads,
                Controls& controls)
        : options(options), gfx(gfx), sfx(sfx), keys(keys), pads(pads), controls(controls),
          link(ChosenLink()) {}

    [[noreturn]] void Play();

  private:
    Link& ChosenLink() {
#ifdef DUELSTAR_ROOMS
        if (options.role == NetRole::ROOM) {
            return room;
        }
#endif
        return ownLink;
    }
    void Connect();
#ifdef DUELSTAR_ROOMS
    void ConnectRoom();
    void ShowRoom(const RoomAddress& address);
#endif
    void Poll(bool ending);
    void SendFrame();
    // Frames this machine has played beyond the other's as last heard,
    // within what a packet carries.
    int Advantage() const {
        constexpr int MOST = 127; // frames
        const int lead = int(session.GetFramesPlayed()) - int(remoteFramesPlayed);
        return lead > MOST ? MOST : lead < -MOST ? -MOST : lead;
    }
    void PlayConfirmedEvents();
    void TakeLocalKeys();
    void PlayMatch();
    void End();

    const Options& options;
    GFX& gfx;
    SFX& sfx;
    KeyState& keys;
    Gamepads& pads;
    Controls& controls;
    ThisLink ownLink;
#ifdef DUELSTAR_ROOMS
    RoomLink room;
#endif
    Link& link;
    Session session;
    int side = RED;
    Uint32 peerHas = 0;            // frames of our commands the other machine holds
    bool peerGone = false;         // the other machine went during the end's pause
    Uint32 remoteFramesPlayed = 0; // as its last packet said
    int remoteAdvantage = 0;       // frames, as its last packet said
    Uint32 drawn = 0;
    Uint32 playStart = 0; // ms
    PeerWatch watch;
};

void OnlineMatch::TakeLocalKeys() {
    PollInput(keys, pads, controls);
    // A finger anywhere on the screen steers this machine's one ship.
    Fingers fingers;
    ReadFingers(fingers);
    Finger& mine = side == RED ? fingers.red : fingers.blue;
    const Finger& other = side == RED ? fingers.blue : fingers.red;
    if (!mine.down) {
        mine = other;
    }
    (side == RED ? fingers.blue : fingers.red).down = false;
    const MatchState& state = session.GetState();
    SteerToFingers(fingers, state.red, state.blue, controls);
    if (controls.mute) {
        sfx.ToggleMute();
        controls.mute = false;
    }
}

void OnlineMatch::Connect() {
    static MatchState waiting;
    StartMatchState(waiting);
    display = &gfx;
    shownState = &waiting;
#ifdef DUELSTAR_ROOMS
    if (options.role == NetRole::ROOM) {
        ConnectRoom();
        return;
    }
#endif
    char why[WHY_SIZE];
    const bool hosting = options.role == NetRole::HOST;
    const bool ok = hosting ? ownLink.Host(Uint16(options.port), options.delay, why, sizeof why)
                            : ownLink.Join(options.peerName, Uint16(options.port), why, sizeof why);
    if (!ok) {
        Fail(why);
    }
    openLink = &link;
    std::atexit(LeaveOnExit);
#ifndef __EMSCRIPTEN__
    // The page names its room itself.
    char caption[CAPTION_SIZE];
    if (hosting) {
        std::snprintf(caption, sizeof caption, "Duelstar - waiting for a player on port %d",
                      options.port);
        notice.FormatLine(0, "Waiting for a player on port %d", options.port);
    } else {
        std::snprintf(caption, sizeof caption, "Duelstar - calling %s:%d", options.peerName,
                      options.port);
        notice.FormatLine(0, "Calling %s:%d", options.peerName, options.port);
    }
    SetCaption(caption);
    notice.SetLine(1, "ESC quits");
    gfx.SetNotice(&notice);
#endif
    while (!link.IsConnected()) {
        TakeLocalKeys();
        Uint8 bytes[MAX_PACKET_SIZE];
        int size = 0;
        const LinkEvent event = link.Poll(bytes, sizeof bytes, size);
        if (event == LinkEvent::VERSION) {
            FailVersion(link.GetRemoteProtocol());
        }
        if (event == LinkEvent::FULL) {
            std::snprintf(why, sizeof why, "The game at %s:%d already has two players",
                          options.peerName, options.port);
            Fail(why);
        }
        if (event == LinkEvent::UNKNOWN_HOST) {
            std::snprintf(why, sizeof why, "Unknown host '%s'", options.peerName);
            Fail(why);
        }
        if (event == LinkEvent::NO_NAME_SERVER) {
            std::snprintf(why, sizeof why, "No answer from the name server about '%s'",
                          options.peerName);
            Fail(why);
        }
        if (event == LinkEvent::FOREIGN) {
            std::snprintf(why, sizeof why, "The program at %s:%d is not a Duelstar game",
                          options.peerName, options.port);
            Fail(why);
        }
        if (event == LinkEvent::LEFT || event == LinkEvent::SILENT) {
#ifdef __EMSCRIPTEN__
            Fail("The other player left");
#else
            std::snprintf(why, sizeof why, "No answer from %s:%d", options.peerName, options.port);
            Fail(why);
#endif
        }
        gfx.Draw(waiting.red, waiting.blue, waiting.scroller, controls.screenshot);
        controls.Clear();
        SDL_Delay(WAIT_POLL);
    }
}

#ifdef DUELSTAR_ROOMS
// The caption says where the room stands, in the page's words.
void OnlineMatch::ShowRoom(const RoomAddress& address) {
    char caption[CAPTION_SIZE + ROOM_URL_SIZE];
    switch (room.GetState()) {
    case RoomState::JOINING:
        std::snprintf(caption, sizeof caption, "Duelstar - Joining room %s…", address.code);
        break;
    case RoomState::WAITING:
        std::snprintf(caption, sizeof caption,
                      "Duelstar - room %s - Waiting for the other player. Send them this link: %s",
                      address.code, address.page);
        break;
    case RoomState::CONNECTING:
        std::snprintf(caption, sizeof caption,
                      "Duelstar - room %s - Linking with the other player…", address.code);
        break;
    default:
        std::snprintf(caption, sizeof caption, "Duelstar - room %s - %s", address.code,
                      ROOM_PATHS[int(room.GetPath())]);
        break;
    }
    if (room.GetNote()[0] != '\0') {
        const size_t used = std::strlen(caption);
        std::snprintf(caption + used, sizeof caption - used, " (%s)", room.GetNote());
    }
    SetCaption(caption);
    // The same on the screen, which full screen leaves as the only place to read it.
    notice.Clear();
    notice.SetPlace(NoticePlace::MIDDLE);
    switch (room.GetState()) {
    case RoomState::JOINING:
        notice.FormatLine(0, "Joining room %s...", address.code);
        break;
    case RoomState::WAITING:
        notice.FormatLine(0, "Room %s: waiting for the other player", address.code);
        notice.SetLine(1, "Send them this link:");
        notice.SetLine(2, address.page);
        break;
    case RoomState::CONNECTING:
        notice.FormatLine(0, "Room %s: linking with the other player...", address.code);
        break;
    default:
        notice.FormatLine(0, "Room %s: linked, %s", address.code, ROOM_PATHS[int(room.GetPath())]);
        break;
    }
    notice.SetLine(NOTICE_LINES - 1, room.GetNote()[0] != '\0' ? room.GetNote() : "ESC quits");
    gfx.SetNotice(&notice);
}

void OnlineMatch::ConnectRoom() {
    char why[WHY_SIZE];
    // A new room's code: the system's own randomness, as the page's.
    std::random_device random;
    Uint8 dice[NEW_ROOM_CODE_LENGTH];
    for (Uint8& die : dice) {
        die = Uint8(random());
    }
    static RoomAddress address;
    if (!ReadRoomLink(options.roomLink, dice, address, why, sizeof why) ||
        !room.Open(address.service, address.code, options.delay, why, sizeof why)) {
        Fail(why);
    }
    openLink = &room;
    openRoom = &room;
    std::atexit(LeaveOnExit);
    const MatchState& waiting = *shownState;
    RoomState shown = RoomState::ENDED;
    while (!room.IsConnected()) {
        TakeLocalKeys();
        Uint8 bytes[MAX_PACKET_SIZE];
        int size = 0;
        const LinkEvent event = room.Poll(bytes, sizeof bytes, size);
        if (event == LinkEvent::VERSION) {
            FailVersion(room.GetRemoteProtocol());
        }
        if (event != LinkEvent::NONE && event != LinkEvent::CONNECTED &&
            event != LinkEvent::PACKET) {
            Fail(room.GetTrouble());
        }
        if (room.GetState() != shown) {
            // The room gives this game its ship as it joins.
            shown = room.GetState();
            side = room.GetSide() == RED ? RED : BLUE;
            gfx.SetBannerLine(OwnBanner(side));
            ShowRoom(address);
        }
        gfx.Draw(waiting.red, waiting.blue, waiting.scroller, controls.screenshot);
        controls.Clear();
        SDL_Delay(WAIT_POLL);
    }
    ShowRoom(address);
    playedPath = room.GetPath();
}
#endif

void OnlineMatch::Poll(bool ending) {
    for (;;) {
        Uint8 bytes[MAX_PACKET_SIZE];
        int size = 0;
        const LinkEvent event = link.Poll(bytes, sizeof bytes, size);
        if (event == LinkEvent::NONE) {
            break;
        }
        if (event == LinkEvent::PACKET) {
            bytesReceived += Uint32(size);
            InputPacket packet;
            // What does not read is not the other game talking: unheard.
            if (!ReadPacket(bytes, size, packet)) {
                continue;
            }
            // An acknowledgement past what was ever sent is a lie: ignored.
            if (packet.ack > peerHas && packet.ack <= session.GetLocalKnown()) {
                peerHas = packet.ack;
            }
            const Uint32 known = session.GetRemoteKnown();
            for (int i = 0; i < packet.count; ++i) {
                session.ReceiveRemote(packet.first + Uint32(i), packet.inputs[i]);
            }
            if (packet.hasCheck) {
                session.ReceiveChecksum(packet.checkFrame, packet.checkSum);
            }
            remoteFramesPlayed = packet.framesPlayed;
            remoteAdvantage = packet.advantage;
            watch.Heard(SDL_GetTicks(), session.GetRemoteKnown() > known);
            continue;
        }
        if (ending) {
            // The other machine may finish first and go. A page's link says
            // so at every look, so the pause stops looking rather than spin.
            peerGone = true;
            break;
        }
        if (event == LinkEvent::SILENT) {
            Fail("Nothing heard from the other player for 5 s");
        }
        Fail("The other player left");
    }
    if (ending) {
        return;
    }
    // The match waits only when it may predict no further.
    const PeerState peer = watch.Judge(SDL_GetTicks(), !session.CanAdvance());
    if (peer == PeerState::SILENT) {
        Fail("Nothing heard from the other player for 5 s");
    }
    if (peer == PeerState::STOPPED) {
        Fail("The other player stopped playing");
    }
}

void OnlineMatch::SendFrame() {
    InputPacket packet;
    packet.ack = session.GetRemoteKnown();
    packet.first = peerHas;
    const Uint32 known = session.GetLocalKnown();
    const Uint32 unsent = known - peerHas;
    packet.count = int(unsent < Uint32(MAX_PACKET_INPUTS) ? unsent : Uint32(MAX_PACKET_INPUTS));
    for (int i = 0; i < packet.count; ++i) {
        packet.inputs[i] = session.GetLocalInput(peerHas + Uint32(i));
    }
    packet.framesPlayed = session.GetFramesPlayed();
    packet.advantage = Sint8(Advantage());
    packet.hasCheck = session.GetCheckToSend(packet.checkFrame, packet.checkSum);
    Uint8 bytes[MAX_PACKET_SIZE];
    const int size = WritePacket(packet, bytes);
    if (size > 0) {
        link.Send(bytes, size);
        bytesSent += Uint32(size);
    }
}

void OnlineMatch::PlayConfirmedEvents() {
    StepEvents events;
    while (session.TakeConfirmedEvents(events)) {
        for (int i = 0; i < events.GetCueCount(); ++i) {
            Cue(events.GetSound(i), events.GetCueX(i));
        }
        constexpr int SIDES[] = {RED, BLUE};
        for (const int player : SIDES) {
            if ((events.GetBoomMask() & player) != 0) {
                gfx.DrawBoom(player);
            }
        }
    }
}

void OnlineMatch::End() {
    const MatchState& state = session.GetState();
    const int winner = session.GetConfirmedWinner();
    const float seconds = float(SDL_GetTicks() - playStart) / float(MS_PER_SECOND);
    const float fps = seconds > 0.0f ? float(drawn) / seconds : 0.0f;
    Cue(Sound::VICTORY, winner == RED ? state.red.ship.GetX() : state.blue.ship.GetX());
    gfx.Draw(state.red, state.blue, state.scroller, false);
    // The pause keeps answering until the other machine holds this one's
    // commands for every confirmed frame, so that it confirms the winning
    // frame too before this one goes: a machine far behind (a busy browser)
    // gets up to the silence limit.
    const Uint32 start = SDL_GetTicks();
    for (;;) {
        const Uint32 spent = SDL_GetTicks() - start;
        const bool held = peerHas >= session.GetConfirmed();
        if (peerGone || (held && spent >= END_PAUSE) || spent >= SILENCE_LIMIT) {
            break;
        }
        Poll(true);
        SendFrame();
        SDL_Delay(Uint32(MS_PER_FRAME));
    }
    ReportResult(state.red, state.blue, winner, fps);
}

void OnlineMatch::PlayMatch() {
    session.Start(side, link.GetDelay());
    peerHas = 0;
    peerGone = false;
    remoteFramesPlayed = 0;
    remoteAdvantage = 0;
    drawn = 0;
    const char* script = std::getenv("DUELSTAR_NET_SCRIPT");
    ScriptedPilot pilot(script == nullptr ? 0u : unsigned(std::strtoul(script, nullptr, 10)));
    playStart = SDL_GetTicks();
    watch.Start(playStart);
    Uint32 nextCaption = playStart;
    // Your own ship is marked YOU; the title and the strip say which it is.
    gfx.SetFliers(side == RED ? Fliers{Flier::YOU, Flier::RIVAL}
                              : Fliers{Flier::RIVAL, Flier::YOU});
    // Nothing over the match but the ping, along the top edge.
    notice.Clear();
    notice.SetPlace(NoticePlace::TOP);
    shownState = &session.GetState();
    double nextFrame = double(playStart);
    char caption[CAPTION_SIZE];
    for (;;) {
        TakeLocalKeys();
        Poll(false);
        if (session.GetFault() != SessionFault::NONE) {
            Desync(session);
        }
        const Uint32 now = SDL_GetTicks();
        if (double(now) < nextFrame) {
            SDL_Delay(IDLE_POLL);
            continue;
        }
        nextFrame += MS_PER_FRAME;
        const InputBits mine =
            script != nullptr ? pilot.Next(session.GetState(), side) : LocalInput(controls);
        session.Advance(mine);
        SendFrame();
        // Both leads are measured the same way, just after a frame and with
        // the trip between the machines in each; half their difference is
        // how far this one runs ahead, and its next frame waits a little.
        const double ahead = double(Advantage() - remoteAdvantage) / 2.0;
        if (ahead > TIME_SYNC_SLACK) {
            nextFrame += TIME_SYNC_BRAKE;
        }
        PlayConfirmedEvents();
        if (session.GetFault() != SessionFault::NONE) {
            Desync(session);
        }
        if (session.GetConfirmedWinner() != 0) {
            End();
            return;
        }
        const MatchState& state = session.GetState();
        gfx.Draw(state.red, state.blue, state.scroller, controls.screenshot);
        drawn += 1;
        controls.Clear();
        if (now >= nextCaption) {
            // In a room the path can change during play (the relay first, the
            // channel later), so it is named beside the ping, as on the page.
            const char* path = "";
#ifdef DUELSTAR_ROOMS
            if (openRoom != nullptr && openRoom->GetPath() != RoomPath::NONE) {
                playedPath = openRoom->GetPath();
                path = ROOM_PATHS[int(playedPath)];
            }
#endif
            const char* comma = path[0] != '\0' ? ", " : "";
            const char* ship = side == RED ? "you fly RED" : "you fly BLUE";
            const Uint32 ping = link.GetRoundTrip(); // ms
            std::snprintf(caption, sizeof caption, "Duelstar - online, %s%s%s, ping %u ms", ship,
                          comma, path, ping);
            SetCaption(caption);
            notice.FormatLine(0, "%s%s%s, ping %u ms", ship, comma, path, ping);
            link.ShowFigures(session);
            if (ping > 0 && pingsTaken < PINGS_KEPT) {
                pings[pingsTaken++] = ping;
            }
            nextCaption = now + CAPTION_PERIOD;
        }
    }
}

void OnlineMatch::Play() {
    side = options.role == NetRole::JOIN ? BLUE : RED;
    gfx.SetBannerLine(OwnBanner(side));
    Connect();
    playedSession = &session;
    // The desktop plays one match; a page plays again once both players ask.
    do {
        PlayMatch();
        link.ShowFigures(session);
    } while (link.AwaitRematch());
    std::exit(WIN_EXIT_STATUS);
}

} // namespace

void PlayOnline(const Options& options, GFX& gfx, SFX& sfx, KeyState& keys, Gamepads& pads,
                Controls& controls) {
    // The session keeps a few dozen states: kept off the stack's busy top.
    static OnlineMatch match(options, gfx, sfx, keys, pads, controls);
    match.Play();
}
