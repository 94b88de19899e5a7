// SPDX-License-Identifier: MIT
// A stranger on the network, for the online tests: calls a hosting game at
// 127.0.0.1:PORT, or hosts for a joining game on 127.0.0.1:PORT, and misbehaves
// in one way. Prints one line per step the test waits on, and runs until the
// game hangs up or the test ends it. Usage: hostile_peer PORT MODE [ARG...]
//
//   protocol N          calls with protocol N; prints how the host answered
//   half-open N M       from N addresses (127.0.0.2 on), M calls each that are
//                       never completed, made anew every 3 s
//   unreadable          a player whose every packet is unreadable
//   no-commands         a player whose packets read but carry no command
//   mute-host           hosts, takes the call and never says hello
//   bad-hello           hosts and says hello with a delay of 200 frames
//   next-release        hosts as a game of the next protocol, which refuses
//                       the caller's as a host game does
#include "net/Packet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <enet/enet.h>
#include <netinet/in.h>

namespace {

constexpr size_t CHANNELS = 2;
constexpr enet_uint8 RELIABLE_CHANNEL = 0;
constexpr enet_uint8 FRAME_CHANNEL = 1;
constexpr enet_uint32 SERVICE_WAIT = 16;   // ms: about a frame
constexpr enet_uint32 RENEW_PERIOD = 3000; // ms between two rounds of half-made calls
constexpr int MOST_CALLS = 1024;
constexpr enet_uint32 LOOPBACK_FIRST = 0x7f000002; // 127.0.0.2
// Why a host game turns a caller away, sent with the disconnection above its
// own protocol.
constexpr enet_uint32 REASON_VERSION = 2;
constexpr enet_uint32 REASON_FULL = 3;
constexpr int REASON_SHIFT = 16;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

ENetHost* NewHost(const ENetAddress* address, size_t peers) {
    ENetHost* host = enet_host_create(address, peers, CHANNELS, 0, 0);
    if (host == nullptr) {
        Say("no socket");
        std::exit(1);
    }
    host->checksum = enet_crc32; // as the game's link checks every datagram
    return host;
}

ENetPeer* Call(ENetHost* host, enet_uint16 port, enet_uint32 protocol) {
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    return enet_host_connect(host, &address, CHANNELS, protocol);
}

void Send(ENetPeer* peer, enet_uint8 channel, const void* bytes, size_t size, enet_uint32 flags) {
    ENetPacket* packet = enet_packet_create(bytes, size, flags);
    if (enet_peer_send(peer, channel, packet) != 0) {
        enet_packet_destroy(packet);
    }
}

// Runs until the other end hangs up, saying so; each frame calls act with the
// peer once it is there.
template <typename Act> int Serve(ENetHost* host, Act act) {
    ENetPeer* peer = nullptr;
    for (;;) {
        ENetEvent event;
        while (enet_host_service(host, &event, SERVICE_WAIT) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) {
                peer = event.peer;
                Say("connected");
            } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                Say(event.peer == peer ? "hung up" : "no answer");
                return 0;
            }
        }
        if (peer != nullptr) {
            act(peer);
            enet_host_flush(host);
        }
    }
}

int Protocol(enet_uint16 port, enet_uint32 protocol) {
    ENetHost* host = NewHost(nullptr, 1);
    Call(host, port, protocol);
    ENetEvent event;
    const enet_uint32 start = enet_time_get();
    constexpr enet_uint32 PATIENCE = 10000; // ms
    while (enet_time_get() - start < PATIENCE) {
        if (enet_host_service(host, &event, SERVICE_WAIT) <= 0) {
            continue;
        }
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            const enet_uint32 reason = event.data >> REASON_SHIFT;
            Say(reason == REASON_VERSION ? "refused: version"
                : reason == REASON_FULL  ? "refused: full"
                                         : "left");
            return 0;
        }
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
            enet_packet_destroy(event.packet);
            Say("accepted");
            return 0;
        }
    }
    Say("no answer");
    return 0;
}

// Each call sends its first datagram and is never looked at again, so the
// host's answer is never acknowledged; the next round's sockets are new.
int HalfOpen(enet_uint16 port, int addresses, int perAddress) {
    if (addresses * perAddress > MOST_CALLS) {
        return 2;
    }
    static ENetHost* calls[MOST_CALLS] = {};
    const int count = addresses * perAddress;
    for (int round = 0;; ++round) {
        for (int i = 0; i < count; ++i) {
            if (calls[i] != nullptr) {
                enet_host_destroy(calls[i]);
            }
            ENetAddress from;
            from.host = htonl(LOOPBACK_FIRST + enet_uint32(i / perAddress));
            from.port = 0;
            calls[i] = NewHost(&from, 1);
            Call(calls[i], port, NET_PROTOCOL);
            enet_host_flush(calls[i]);
        }
        if (round == 0) {
            std::printf("calling %d times\n", count);
            std::fflush(stdout);
        }
        const enet_uint32 start = enet_time_get();
        while (enet_time_get() - start < RENEW_PERIOD) {
            enet_socket_wait(calls[0]->socket, nullptr, SERVICE_WAIT);
        }
    }
}

int Player(enet_uint16 port, bool readable) {
    ENetHost* host = NewHost(nullptr, 1);
    Call(host, port, NET_PROTOCOL);
    return Serve(host, [readable](ENetPeer* peer) {
        Uint8 bytes[MAX_PACKET_SIZE] = {};
        int size = 0;
        if (readable) {
            const InputPacket nothing; // no commands, frame 0 played, over and over
            size = WritePacket(nothing, bytes);
        } else {
            constexpr Uint8 NOT_A_PACKET[] = {'D', 'S', 9, 0, 1, 2, 3};
            std::memcpy(bytes, NOT_A_PACKET, sizeof NOT_A_PACKET);
            size = int(sizeof NOT_A_PACKET);
        }
        Send(peer, FRAME_CHANNEL, bytes, size_t(size), ENET_PACKET_FLAG_UNSEQUENCED);
    });
}

int Hosting(enet_uint16 port, bool sayHello, bool refuse) {
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    ENetHost* host = NewHost(&address, 1);
    Say("listening");
    bool said = false;
    return Serve(host, [sayHello, refuse, &said](ENetPeer* peer) {
        if (refuse && !said) {
            enet_peer_disconnect(peer, (REASON_VERSION << REASON_SHIFT) | (NET_PROTOCOL + 1));
            said = true;
        }
        if (sayHello && !said) {
            constexpr Uint8 HELLO_WITH_A_DELAY_OF_200[] = {'D', 'S', 2, 200};
            Send(peer, RELIABLE_CHANNEL, HELLO_WITH_A_DELAY_OF_200,
                 sizeof HELLO_WITH_A_DELAY_OF_200, ENET_PACKET_FLAG_RELIABLE);
            said = true;
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || enet_initialize() != 0) {
        return 2;
    }
    const enet_uint16 port = enet_uint16(std::atoi(argv[1]));
    const char* mode = argv[2];
    const auto Is = [mode](const char* name) { return std::strcmp(mode, name) == 0; };
    if (Is("protocol") && argc == 4) {
        return Protocol(port, enet_uint32(std::strtoul(argv[3], nullptr, 10)));
    }
    if (Is("half-open") && argc == 5) {
        return HalfOpen(port, std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (Is("unreadable") || Is("no-commands")) {
        return Player(port, Is("no-commands"));
    }
    if (Is("mute-host") || Is("bad-hello") || Is("next-release")) {
        return Hosting(port, Is("bad-hello"), Is("next-release"));
    }
    return 2;
}
