// SPDX-License-Identifier: MIT
#include "EnetLink.h"

#include "Packet.h"
#include "Session.h"

#include <SDL_timer.h>
#include <cstdio>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>

namespace {

// The host plays against one player only, but ENet gives every caller a slot
// from its first datagram until the call completes or times out. A stranger
// holds at most HOST_PEERS_PER_ADDRESS of them, so half-made calls from a few
// addresses leave room for the player who completes one.
constexpr size_t HOST_PEERS = 256;
constexpr size_t HOST_PEERS_PER_ADDRESS = 4;
constexpr size_t JOIN_PEERS = 1;
constexpr size_t CHANNELS = 2;
constexpr enet_uint8 RELIABLE_CHANNEL = 0;
constexpr enet_uint8 FRAME_CHANNEL = 1;
constexpr enet_uint32 TIMEOUT_ROUND_TRIPS = 32;

// Why a connection ended, sent with the disconnection beside the protocol.
constexpr enet_uint32 REASON_QUIT = 1;
constexpr enet_uint32 REASON_VERSION = 2;
constexpr enet_uint32 REASON_FULL = 3;
constexpr int REASON_SHIFT = 16;
constexpr enet_uint32 PROTOCOL_MASK = 0xffff;

constexpr Uint8 HELLO[] = {'D', 'S', 2}; // then the delay, one byte
constexpr int HELLO_SIZE = int(sizeof HELLO) + 1;

enet_uint32 Farewell(enet_uint32 reason) { return (reason << REASON_SHIFT) | NET_PROTOCOL; }

bool StartEnet(char* why, int whySize) {
    static bool started = false;
    if (!started && enet_initialize() != 0) {
        std::snprintf(why, size_t(whySize), "ENet could not start");
        return false;
    }
    started = true;
    return true;
}

// ENet keeps a packet it accepted and leaves a refused one to the caller.
void SendPacket(ENetPeer* to, enet_uint8 channel, const void* bytes, size_t size,
                enet_uint32 flags) {
    ENetPacket* packet = enet_packet_create(bytes, size, flags);
    if (packet != nullptr && enet_peer_send(to, channel, packet) != 0) {
        enet_packet_destroy(packet);
    }
}

} // namespace

bool EnetLink::Host(Uint16 port, int hostDelay, char* why, int whySize) {
    if (!StartEnet(why, whySize)) {
        return false;
    }
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    host = enet_host_create(&address, HOST_PEERS, CHANNELS, 0, 0);
    if (host == nullptr) {
        std::snprintf(why, size_t(whySize), "Cannot listen on UDP port %u (is it in use?)",
                      unsigned(port));
        return false;
    }
    // A checksum on every datagram: a damaged or cut one is dropped whole.
    host->checksum = enet_crc32;
    host->duplicatePeers = HOST_PEERS_PER_ADDRESS;
    hosting = true;
    delay = hostDelay;
    return true;
}

bool EnetLink::Join(const char* hostName, Uint16 hostPort, char* why, int whySize) {
    if (!StartEnet(why, whySize)) {
        return false;
    }
    host = enet_host_create(nullptr, JOIN_PEERS, CHANNELS, 0, 0);
    if (host == nullptr) {
        std::snprintf(why, size_t(whySize), "Cannot open a UDP socket");
        return false;
    }
    host->checksum = enet_crc32;
    std::snprintf(name, sizeof name, "%s", hostName);
    port = hostPort;
    // A name server may take many seconds to answer or give up: the lookup
    // runs on the C library's own thread, and Poll looks at it each frame, so
    // the window keeps answering. ENet here speaks IPv4 only.
    hints = addrinfo{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    lookup = gaicb{};
    lookup.ar_name = name;
    lookup.ar_request = &hints;
    gaicb* requests[] = {&lookup};
    const int started = getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr);
    if (started != 0) {
        std::snprintf(why, size_t(whySize), "Cannot look up '%s': %s", name, gai_strerror(started));
        return false;
    }
    lookingUp = true;
    return true;
}

// The name found: the call goes out. Anything but the lookup's own answer
// stops here with the event that ends the call.
LinkEvent EnetLink::Call() {
    const int result = gai_error(&lookup);
    if (result == EAI_INPROGRESS) {
        return LinkEvent::NONE;
    }
    lookingUp = false;
    if (result == EAI_AGAIN) {
        return LinkEvent::NO_NAME_SERVER;
    }
    if (result != 0 || lookup.ar_result == nullptr) {
        return LinkEvent::UNKNOWN_HOST;
    }
    ENetAddress address;
    address.host = reinterpret_cast<const sockaddr_in*>(lookup.ar_result->ai_addr)->sin_addr.s_addr;
    address.port = port;
    freeaddrinfo(lookup.ar_result);
    lookup.ar_result = nullptr;
    peer = enet_host_connect(host, &address, CHANNELS, NET_PROTOCOL);
    if (peer == nullptr) {
        return LinkEvent::SILENT; // a fresh host always has its one slot free
    }
    enet_peer_timeout(peer, TIMEOUT_ROUND_TRIPS, SILENCE_LIMIT, SILENCE_LIMIT);
    return LinkEvent::NONE;
}

// The host's first word on the reliable channel must be its hello, with a
// delay this game can play; anything else is some other program.
LinkEvent EnetLink::TakeHello(const Uint8* data, size_t length) {
    if (length != size_t(HELLO_SIZE) || std::memcmp(data, HELLO, sizeof HELLO) != 0 ||
        data[HELLO_SIZE - 1] > MAX_INPUT_DELAY) {
        enet_peer_disconnect_now(peer, 0);
        peer = nullptr;
        return LinkEvent::FOREIGN;
    }
    delay = data[HELLO_SIZE - 1];
    connected = true;
    return LinkEvent::CONNECTED;
}

LinkEvent EnetLink::Poll(Uint8* bytes, int capacity, int& size) {
    size = 0;
    if (host == nullptr) {
        return LinkEvent::NONE;
    }
    if (lookingUp) {
        return Call();
    }
    // A host that took the call but says no hello keeps the joiner no longer
    // than a host that never answers.
    if (answered && !connected && peer != nullptr && SDL_GetTicks() - answeredAt > SILENCE_LIMIT) {
        enet_peer_disconnect_now(peer, 0);
        peer = nullptr;
        return LinkEvent::FOREIGN;
    }
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0) {
        switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // Whoever is turned away is not waited on for long either.
            enet_peer_timeout(event.peer, TIMEOUT_ROUND_TRIPS, SILENCE_LIMIT, SILENCE_LIMIT);
            if (!hosting) {
                answered = true; // the joiner waits for the host's hello
                answeredAt = SDL_GetTicks();
                break;
            }
            if (peer != nullptr) {
                enet_peer_disconnect(event.peer, Farewell(REASON_FULL));
                break;
            }
            // A game of another release hears why; the host goes on waiting
            // for a player it can play.
            if (event.data != NET_PROTOCOL) {
                enet_peer_disconnect(event.peer, Farewell(REASON_VERSION));
                enet_host_flush(host);
                break;
            }
            peer = event.peer;
            {
                const Uint8 hello[HELLO_SIZE] = {HELLO[0], HELLO[1], HELLO[2], Uint8(delay)};
                SendPacket(peer, RELIABLE_CHANNEL, hello, sizeof hello, ENET_PACKET_FLAG_RELIABLE);
            }
            connected = true;
            return LinkEvent::CONNECTED;
        case ENET_EVENT_TYPE_RECEIVE: {
            const ENetPacket* packet = event.packet;
            const bool fromPeer = event.peer == peer;
            LinkEvent result = LinkEvent::NONE;
            if (fromPeer && !hosting && !connected && event.channelID == RELIABLE_CHANNEL) {
                result = TakeHello(packet->data, packet->dataLength);
            } else if (fromPeer && connected && int(packet->dataLength) <= capacity) {
                std::memcpy(bytes, packet->data, packet->dataLength);
                size = int(packet->dataLength);
                result = LinkEvent::PACKET;
            }
            enet_packet_destroy(event.packet);
            if (result != LinkEvent::NONE) {
                return result;
            }
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            if (event.peer != peer) {
                break; // a turned-away third player, gone
            }
            peer = nullptr;
            connected = false;
            const enet_uint32 reason = event.data >> REASON_SHIFT;
            remoteProtocol = event.data & PROTOCOL_MASK;
            if (reason == REASON_VERSION) {
                return LinkEvent::VERSION;
            }
            if (reason == REASON_FULL) {
                return LinkEvent::FULL;
            }
            return reason == REASON_QUIT ? LinkEvent::LEFT : LinkEvent::SILENT;
        }
        case ENET_EVENT_TYPE_NONE:
            break;
        }
    }
    return LinkEvent::NONE;
}

void EnetLink::Send(const Uint8* bytes, int size) {
    if (!IsConnected()) {
        return;
    }
    SendPacket(peer, FRAME_CHANNEL, bytes, size_t(size), ENET_PACKET_FLAG_UNSEQUENCED);
    enet_host_flush(host);
}

void EnetLink::Leave() {
    if (lookingUp) {
        gai_cancel(&lookup); // a lookup under way is left to the C library's thread
    }
    if (host == nullptr) {
        return;
    }
    if (peer != nullptr) {
        enet_peer_disconnect_now(peer, Farewell(REASON_QUIT));
        peer = nullptr;
    }
    enet_host_flush(host);
    connected = false;
}

Uint32 EnetLink::GetRoundTrip() const { return peer == nullptr ? 0 : peer->roundTripTime; }
