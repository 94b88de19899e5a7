// SPDX-License-Identifier: MIT
// RoomLink: the desktop's link to the other player through a room of a site's
// room service, as the page's own: signalling over the service's WebSocket, a
// negotiated WebRTC data channel (GStreamer's webrtcbin) that drops late
// packets as UDP would, and the service's relay when no channel opens in time.
#pragma once

#include "Link.h"
#include "PacketRing.h"
#include "RoomAddress.h"
#include "RoundTrips.h"

#include <SDL_types.h>
#include <atomic>

typedef struct _GstElement GstElement;
typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;
typedef struct _SoupSession SoupSession;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;
typedef struct _GBytes GBytes;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GstPromise GstPromise;
typedef struct _GstWebRTCICETransport GstWebRTCICETransport;
typedef struct _JsonObject JsonObject;

// Where the room's link stands, in the page's words.
enum class RoomState {
    JOINING,    // asking the service for the room
    WAITING,    // in the room alone: the link is for sending
    CONNECTING, // both in the room; the channel or the relay is being set up
    LINKED,     // both games talk, and have agreed on how to play
    REFUSED,    // the service turned this game away; GetTrouble says why
    ENDED,      // the other left, or the service went
};

enum class RoomPath { NONE, DIRECT, TURN, RELAYED };

// The longest frame either path carries: a kind, a tag, a match's number and
// a line of text (the other game's last words).
constexpr int ROOM_FRAME_SIZE = 512; // bytes
constexpr int ROOM_INBOX = 64;       // frames held between two looks
constexpr int SIGNAL_SIZE = 8192;    // bytes: a description and its candidates' text
constexpr int SIGNAL_OUTBOX = 32;    // signals held for the service between two looks

class RoomLink final : public Link {
  public:
    RoomLink() = default;

    // Whether this machine has GStreamer's WebRTC parts; without them the
    // link plays through the relay alone, and why says what is missing.
    static bool HasWebRtc(char* why, int whySize);

    // Joins room code at service (ws:// or wss://.../rooms?room=CODE); the
    // room's maker flies RED and sets the input delay. False, with why filled,
    // when nothing can be started.
    bool Open(const char* service, const char* code, int delay, char* why, int whySize);

    LinkEvent Poll(Uint8* bytes, int capacity, int& size) override;
    void Send(const Uint8* bytes, int size) override;
    void Leave() override;
    // The game's last words (an ERROR line), for the other side to show.
    void SetLastWords(const char* line);

    bool IsConnected() const override { return state == RoomState::LINKED && agreed; }
    int GetDelay() const override { return delay; }
    Uint32 GetRemoteProtocol() const override { return remoteProtocol; }
    Uint32 GetRoundTrip() const override { return roundTrips.GetMedian(); }
    void ShowFigures(const Session& /*session*/) const override {}
    bool AwaitRematch() override { return false; }

    RoomState GetState() const { return state; }
    RoomPath GetPath() const { return path; }
    // 1 for RED (the room's maker), 2 for BLUE, 0 before the service said.
    int GetSide() const { return side; }
    // The service's refusal or the end's reason, in the page's words.
    const char* GetTrouble() const { return trouble; }
    // What the player should know before the match, or an empty line: a
    // machine without GStreamer's WebRTC plays through the relay alone.
    const char* GetNote() const { return note; }
    // The other game's last words, when it sent any.
    const char* GetPeerLine() const { return peerLine; }

  private:
    static void OnConnected(GObject* source, GAsyncResult* result, void* self);
    static void OnMessage(SoupWebsocketConnection* socket, int type, GBytes* message, void* self);
    static void OnClosed(SoupWebsocketConnection* socket, void* self);
    static void OnIceCandidate(GstElement* webrtc, unsigned line, char* candidate, void* self);
    static void OnChannelOpen(GstWebRTCDataChannel* channel, void* self);
    static void OnChannelData(GstWebRTCDataChannel* channel, GBytes* data, void* self);
    static void OnOfferMade(GstPromise* promise, void* self);
    static void OnAnswerMade(GstPromise* promise, void* self);
    static void OnRemoteSet(GstPromise* promise, void* self);
    static void OnPairChanged(GstWebRTCICETransport* transport, void* self);

    void TakeServiceMessage(const char* text);
    void StartWebRtc();
    void StopWebRtc();
    void WaitAgain();
    void TakeSignal(JsonObject* data);
    void TakeDescription(GstPromise* promise, const char* kind);
    void QueueSignal(const char* json);
    void SendFrame(Uint8 kind, const Uint8* body, int size);
    void SendTagged(Uint8 tag, const Uint8* body, int size);
    void SendHello();
    void SendPing();
    void LinkBy(RoomPath how);
    RoomPath ChannelPath();
    LinkEvent TakeFrame(const Uint8* frame, int size, Uint8* bytes, int capacity, int& out);
    void End(RoomState how, const char* why);

    SoupSession* session = nullptr;
    SoupWebsocketConnection* socket = nullptr;
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    GstWebRTCDataChannel* channel = nullptr;
    JsonObject* joined = nullptr; // the service's welcome: its ICE servers and policy
    std::atomic<bool> channelOpen{false};
    // ICE chose another pair of addresses: the channel's path is looked at again.
    std::atomic<bool> pairChanged{false};
    GstWebRTCICETransport* iceTransport = nullptr; // watched for pair changes
    PacketRing<ROOM_FRAME_SIZE, ROOM_INBOX> inbox;
    PacketRing<SIGNAL_SIZE, SIGNAL_OUTBOX> outbox;

    RoomState state = RoomState::JOINING;
    RoomPath path = RoomPath::NONE;
    LinkEvent pending = LinkEvent::NONE; // what the service said, for the next Poll
    int side = 0;
    int delay = 0;
    bool webRtc = false; // the plugins are there
    bool agreed = false; // the other game's hello came, of this protocol
    Uint32 remoteProtocol = 0;
    RoundTrips roundTrips;
    Uint32 peerAt = 0;    // ms, when the other player came into the room
    Uint32 nextHello = 0; // ms
    Uint32 nextPing = 0;  // ms
    // Pings awaiting their pong; an older one's pong counts no more.
    struct PingOut {
        Uint32 number = 0;
        Uint32 at = 0; // ms
        bool open = false;
    };
    static constexpr int PINGS_KEPT = 8;
    PingOut pingsOut[PINGS_KEPT];
    Uint32 pingNumber = 0;
    char code[MAX_ROOM_CODE_LENGTH + 1] = {};
    char trouble[192] = {}; // the page's words for the end
    char note[192] = {};
    char peerLine[384] = {}; // the other game's last words
    char lastWords[384] = {};
};
