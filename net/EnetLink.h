// SPDX-License-Identifier: MIT
// EnetLink: the desktop's link to the other player, over ENet on UDP. The
// connection and its refusals go reliable; the frames' packets go unreliable
// and unsequenced, since every one repeats what the last may have lost.
#pragma once

#include "Link.h"
#include "NetPort.h"

#include <SDL_types.h>
#include <netdb.h>

class Session;
struct _ENetHost;
struct _ENetPeer;

class EnetLink final : public Link {
  public:
    EnetLink() = default;

    // Waits for a player on port, telling them the input delay. False, with
    // why filled, when the port cannot be had. Callers of another protocol
    // are told so and turned away; the host keeps waiting.
    bool Host(Uint16 port, int delay, char* why, int whySize);
    // Calls the host at name:port: the name is looked up in the background
    // (Poll says UNKNOWN_HOST or NO_NAME_SERVER when that fails), then the
    // host must answer and say hello within SILENCE_LIMIT (FOREIGN when it
    // answers otherwise). False, with why filled, when no socket can be had.
    bool Join(const char* name, Uint16 port, char* why, int whySize);

    // Takes what the network has, without waiting; a PACKET's bytes land in
    // bytes (capacity bytes at most; longer ones are dropped).
    LinkEvent Poll(Uint8* bytes, int capacity, int& size) override;
    // One frame's packet to the other player, if there is one.
    void Send(const Uint8* bytes, int size) override;
    // Tells the other player this game is leaving, and sends it now.
    void Leave() override;

    bool IsConnected() const override { return peer != nullptr && connected; }
    // The host's delay, as the joiner learns it.
    int GetDelay() const override { return delay; }
    Uint32 GetRemoteProtocol() const override { return remoteProtocol; }
    // ENet's smoothed round trip, ms.
    Uint32 GetRoundTrip() const override;

    // The desktop plays one match a run, and writes its figures at exit
    // (DUELSTAR_NET_STATS): nothing to show or wait for between matches.
    void ShowFigures(const Session& /*session*/) const override {}
    bool AwaitRematch() override { return false; }

  private:
    LinkEvent Call();
    LinkEvent TakeHello(const Uint8* data, size_t length);

    // A name's room, as DNS allows it, and its end.
    static constexpr int NAME_SIZE = 256; // bytes

    _ENetHost* host = nullptr;
    _ENetPeer* peer = nullptr;
    bool hosting = false;
    bool connected = false;
    int delay = 0;
    Uint32 remoteProtocol = 0;
    // The joiner's call: the name being looked up, then the wait for hello.
    char name[NAME_SIZE] = {};
    Uint16 port = 0;
    addrinfo hints = {};
    gaicb lookup = {};
    bool lookingUp = false;
    bool answered = false;
    Uint32 answeredAt = 0; // ms
};
