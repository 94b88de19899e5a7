// SPDX-License-Identifier: MIT
// A room's link on its own, without the game: joins the room at SERVICE with
// input delay DELAY, says on standard output what happens (its side, its path,
// the delay agreed), sends a numbered packet each frame once the two games
// agree, and leaves after COUNT packets from the other and a measured ping.
//
//   room_probe SERVICE DELAY COUNT
#include "net/RoomLink.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr Uint32 FRAME = 16;    // ms
constexpr Uint32 LIMIT = 60000; // ms for the whole run
constexpr int WHY_SIZE = 256;   // bytes
constexpr int PACKET_SIZE = 4;  // bytes: the frame's number

const char* PathName(RoomPath path) {
    switch (path) {
    case RoomPath::DIRECT:
        return "direct";
    case RoomPath::TURN:
        return "TURN";
    case RoomPath::RELAYED:
        return "relayed";
    case RoomPath::NONE:
        break;
    }
    return "none";
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: room_probe SERVICE DELAY COUNT\n");
        return 2;
    }
    SDL_Init(0);
    static RoomLink link;
    char why[WHY_SIZE];
    if (!link.Open(argv[1], "PROBE", std::atoi(argv[2]), why, sizeof why)) {
        std::printf("failed: %s\n", why);
        return 1;
    }
    if (link.GetNote()[0] != '\0') {
        std::printf("note: %s\n", link.GetNote());
    }
    const int wanted = std::atoi(argv[3]);
    int received = 0;
    Uint32 sent = 0;
    double pollTime = 0.0; // µs over the looks while the games agree
    double pollMost = 0.0; // µs
    int polls = 0;
    RoomState shownState = RoomState::JOINING;
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetTicks() - start < LIMIT) {
        Uint8 bytes[PACKET_SIZE * 2];
        int size = 0;
        // What a look at the link costs a frame, once the two games play.
        const auto before = std::chrono::steady_clock::now();
        const LinkEvent event = link.Poll(bytes, sizeof bytes, size);
        const double took =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before)
                .count();
        if (link.IsConnected()) {
            pollTime += took;
            pollMost = took > pollMost ? took : pollMost;
            polls += 1;
        }
        if (link.GetState() != shownState) {
            shownState = link.GetState();
            if (shownState == RoomState::WAITING) {
                std::printf("joined %s\n", link.GetSide() == 1 ? "red" : "blue");
            } else if (shownState == RoomState::LINKED) {
                std::printf("linked %s after %u ms\n", PathName(link.GetPath()),
                            SDL_GetTicks() - start);
            }
            std::fflush(stdout);
        }
        if (event == LinkEvent::CONNECTED) {
            std::printf("agreed delay %d\n", link.GetDelay());
            std::fflush(stdout);
        } else if (event == LinkEvent::VERSION) {
            std::printf("refused: protocol %u\n", link.GetRemoteProtocol());
            link.Leave();
            return 3;
        } else if (event == LinkEvent::PACKET && size == PACKET_SIZE) {
            received += 1;
        } else if (event != LinkEvent::NONE && event != LinkEvent::PACKET) {
            std::printf("ended: %s\n", link.GetTrouble());
            return 4;
        }
        if (link.IsConnected()) {
            const Uint8 packet[PACKET_SIZE] = {Uint8(sent >> 24), Uint8(sent >> 16),
                                               Uint8(sent >> 8), Uint8(sent)};
            link.Send(packet, sizeof packet);
            sent += 1;
        }
        if (received >= wanted && link.GetRoundTrip() > 0) {
            std::printf("received %d, ping %u ms, path %s\n", received, link.GetRoundTrip(),
                        PathName(link.GetPath()));
            std::printf("poll mean %.1f us, most %.1f us over %d frames\n",
                        polls > 0 ? pollTime / polls : 0.0, pollMost, polls);
            std::fflush(stdout);
            // Stays a moment, so that the other also gets all it waits for.
            const Uint32 end = SDL_GetTicks() + 1000;
            while (SDL_GetTicks() < end) {
                link.Poll(bytes, sizeof bytes, size);
                if (link.IsConnected()) {
                    const Uint8 packet[PACKET_SIZE] = {Uint8(sent >> 24), Uint8(sent >> 16),
                                                       Uint8(sent >> 8), Uint8(sent)};
                    link.Send(packet, sizeof packet);
                    sent += 1;
                }
                SDL_Delay(FRAME);
            }
            link.Leave();
            return 0;
        }
        SDL_Delay(FRAME);
    }
    std::printf("timed out: received %d\n", received);
    return 5;
}
