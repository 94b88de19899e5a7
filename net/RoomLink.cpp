// SPDX-License-Identifier: MIT
#include "RoomLink.h"

#include "../game/Player.h"
#include "Packet.h"

#define GST_USE_UNSTABLE_API // webrtcbin's library calls itself unstable
#include <SDL_timer.h>
#include <cstdio>
#include <cstring>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/ice.h>
#include <gst/webrtc/icestream.h>
#include <gst/webrtc/icetransport.h>
#include <gst/webrtc/webrtc.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>

namespace {

// The page's framing (netlink.js): a kind byte, then the body.
constexpr Uint8 KIND_DATA = 0;
constexpr Uint8 KIND_PING = 1;
constexpr Uint8 KIND_PONG = 2;
// A ping carries only its number, which the pong echoes: the round trip is
// timed on this game's clock, whatever the other game sends.
constexpr int PING_BYTES = 4;
// Inside a data frame, the page's tags (online.js): a tag, the match's number, a body.
constexpr Uint8 TAG_PACKET = 0;
constexpr Uint8 TAG_GONE = 2;
// "DS", the protocol (4 bytes, high first), the delay, and whether the
// sender has heard the other's hello: a hello that has not is answered.
constexpr Uint8 TAG_HELLO = 3;
constexpr Uint8 HELLO_MARK[] = {'D', 'S'};
constexpr int HELLO_SIZE = 2 + 4 + 1 + 1; // bytes
constexpr Uint8 ROUND = 0;                // the desktop plays one match a run
constexpr int TAG_HEADER = 2;             // tag and match number

constexpr Uint32 RELAY_AFTER = 4000; // ms the channel has to open before the relay carries play
constexpr Uint32 PING_EVERY = RoundTrips::PING_PERIOD; // ms
constexpr Uint32 HELLO_EVERY = 200;  // ms between hellos until the other's arrives
constexpr Uint32 GOODBYE_WAIT = 250; // ms the last words and the close have to leave
constexpr int CHANNEL_ID = 0;        // both ends open the same negotiated channel
constexpr int LOOKS_PER_POLL = 16;   // main-context dispatches at most per look
constexpr int SCHEME_SIZE = 16;      // bytes
// A candidate of this type is an address on a TURN server (ICE's own word).
constexpr const char* RELAY_CANDIDATE = "relay";

// What GStreamer must have for a direct channel.
constexpr const char* WEBRTC_ELEMENTS[] = {"webrtcbin", "nicesrc", "nicesink", "dtlsenc",
                                           "sctpenc"};

// The page's numbers are 32 bits, high byte first (a DataView's default).
void PutHighFirst(Uint32 value, Uint8* at) {
    at[0] = Uint8(value >> 24);
    at[1] = Uint8(value >> 16);
    at[2] = Uint8(value >> 8);
    at[3] = Uint8(value);
}

Uint32 HighFirst(const Uint8* at) {
    return (Uint32(at[0]) << 24) | (Uint32(at[1]) << 16) | (Uint32(at[2]) << 8) | Uint32(at[3]);
}

char* ToJson(JsonNode* node) {
    JsonGenerator* generator = json_generator_new();
    json_generator_set_root(generator, node);
    char* text = json_generator_to_data(generator, nullptr);
    g_object_unref(generator);
    json_node_unref(node);
    return text;
}

// {"type": "signal", "data": {name: value}}
char* SignalText(const char* name, JsonNode* value) {
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "type");
    json_builder_add_string_value(builder, "signal");
    json_builder_set_member_name(builder, "data");
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, name);
    json_builder_add_value(builder, value);
    json_builder_end_object(builder);
    json_builder_end_object(builder);
    JsonNode* root = json_builder_get_root(builder);
    g_object_unref(builder);
    return ToJson(root);
}

const char* MemberString(JsonObject* object, const char* name) {
    if (object == nullptr || !json_object_has_member(object, name)) {
        return nullptr;
    }
    JsonNode* node = json_object_get_member(object, name);
    return JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == G_TYPE_STRING
               ? json_node_get_string(node)
               : nullptr;
}

JsonObject* MemberObject(JsonObject* object, const char* name) {
    if (object == nullptr || !json_object_has_member(object, name)) {
        return nullptr;
    }
    JsonNode* node = json_object_get_member(object, name);
    return JSON_NODE_HOLDS_OBJECT(node) ? json_node_get_object(node) : nullptr;
}

// One STUN or TURN url of an RTCIceServer-like entry, as webrtcbin takes it:
// stun://host:port, or turn://user:password@host:port with both escaped.
void AddIceServer(GstElement* webrtc, const char* url, const char* user, const char* password,
                  bool& stunSet) {
    const char* colon = std::strchr(url, ':');
    if (colon == nullptr || size_t(colon - url) >= size_t(SCHEME_SIZE)) {
        return;
    }
    char scheme[SCHEME_SIZE];
    std::snprintf(scheme, sizeof scheme, "%.*s", int(colon - url), url);
    const char* where = colon + 1;
    while (*where == '/') {
        ++where;
    }
    if (std::strcmp(scheme, "stun") == 0 || std::strcmp(scheme, "stuns") == 0) {
        if (!stunSet) {
            char* uri = g_strdup_printf("stun://%s", where);
            g_object_set(webrtc, "stun-server", uri, nullptr);
            g_free(uri);
            stunSet = true;
        }
        return;
    }
    if (std::strcmp(scheme, "turn") != 0 && std::strcmp(scheme, "turns") != 0) {
        return;
    }
    char* escapedUser = g_uri_escape_string(user == nullptr ? "" : user, nullptr, FALSE);
    char* escapedPassword =
        g_uri_escape_string(password == nullptr ? "" : password, nullptr, FALSE);
    char* uri = g_strdup_printf("%s://%s:%s@%s", scheme, escapedUser, escapedPassword, where);
    gboolean added = FALSE;
    g_signal_emit_by_name(webrtc, "add-turn-server", uri, &added);
    g_free(uri);
    g_free(escapedUser);
    g_free(escapedPassword);
}

void AddIceServers(GstElement* webrtc, JsonArray* servers) {
    bool stunSet = false;
    const unsigned count = servers == nullptr ? 0 : json_array_get_length(servers);
    for (unsigned i = 0; i < count; ++i) {
        JsonNode* node = json_array_get_element(servers, i);
        if (!JSON_NODE_HOLDS_OBJECT(node)) {
            continue;
        }
        JsonObject* server = json_node_get_object(node);
        const char* user = MemberString(server, "username");
        const char* password = MemberString(server, "credential");
        if (const char* url = MemberString(server, "urls")) {
            AddIceServer(webrtc, url, user, password, stunSet);
        } else if (json_object_has_member(server, "urls") &&
                   JSON_NODE_HOLDS_ARRAY(json_object_get_member(server, "urls"))) {
            JsonArray* urls = json_object_get_array_member(server, "urls");
            for (unsigned u = 0; u < json_array_get_length(urls); ++u) {
                JsonNode* url = json_array_get_element(urls, u);
                if (JSON_NODE_HOLDS_VALUE(url) && json_node_get_value_type(url) == G_TYPE_STRING) {
                    AddIceServer(webrtc, json_node_get_string(url), user, password, stunSet);
                }
            }
        }
    }
}

// GStreamer 1.22 lets its ICE agent go without closing it, and the agent
// warns of its TURN allocation's refreshes as the game leaves: no news for
// the player, as the TURN server frees the allocation when its lifetime ends.
// Every other word of the ICE library passes on.
constexpr const char* TURN_REFRESH_WARNING = "alive TURN refreshes";

void IceLog(const char* domain, GLogLevelFlags level, const char* message, void* data) {
    if (message != nullptr && std::strstr(message, TURN_REFRESH_WARNING) != nullptr) {
        return;
    }
    g_log_default_handler(domain, level, message, data);
}

} // namespace

bool RoomLink::HasWebRtc(char* why, int whySize) {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        std::snprintf(why, size_t(whySize), "GStreamer could not start: %s",
                      error != nullptr ? error->message : "no reason given");
        g_clear_error(&error);
        return false;
    }
    for (const char* name : WEBRTC_ELEMENTS) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (factory == nullptr) {
            std::snprintf(why, size_t(whySize),
                          "No direct link: GStreamer's %s is missing (gstreamer1.0-plugins-bad, "
                          "gstreamer1.0-nice); playing through the room service",
                          name);
            return false;
        }
        gst_object_unref(factory);
    }
    return true;
}

bool RoomLink::Open(const char* service, const char* roomCode, int hostDelay, char* why,
                    int whySize) {
    delay = hostDelay;
    std::snprintf(code, sizeof code, "%s", roomCode);
    webRtc = HasWebRtc(note, sizeof note);
    g_log_set_handler("libnice", G_LOG_LEVEL_WARNING, IceLog, nullptr);
    session = soup_session_new();
    SoupMessage* request = soup_message_new("GET", service);
    if (request == nullptr) {
        std::snprintf(why, size_t(whySize), "Cannot read the room's address %s", service);
        return false;
    }
    // No Origin: this is no page, and the service admits callers without one.
    soup_session_websocket_connect_async(session, request, nullptr, nullptr, G_PRIORITY_DEFAULT,
                                         nullptr, OnConnected, this);
    g_object_unref(request);
    state = RoomState::JOINING;
    return true;
}

void RoomLink::OnConnected(GObject* source, GAsyncResult* result, void* self) {
    RoomLink& link = *static_cast<RoomLink*>(self);
    GError* error = nullptr;
    link.socket = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    if (link.socket == nullptr) {
        char why[sizeof link.trouble];
        std::snprintf(why, sizeof why, "The room service cannot be reached (%s).",
                      error != nullptr ? error->message : "no reason given");
        g_clear_error(&error);
        link.End(RoomState::REFUSED, why);
        link.pending = LinkEvent::SILENT;
        return;
    }
    g_signal_connect(link.socket, "message", G_CALLBACK(OnMessage), self);
    g_signal_connect(link.socket, "closed", G_CALLBACK(OnClosed), self);
}

void RoomLink::OnMessage(SoupWebsocketConnection* /*socket*/, int type, GBytes* message,
                         void* self) {
    RoomLink& link = *static_cast<RoomLink*>(self);
    gsize size = 0;
    const void* data = g_bytes_get_data(message, &size);
    if (type == SOUP_WEBSOCKET_DATA_BINARY) {
        // The other game plays through the relay already: so does this one.
        if (link.state == RoomState::CONNECTING && !link.channelOpen) {
            link.LinkBy(RoomPath::RELAYED);
        }
        link.inbox.Push(data, int(size));
        return;
    }
    char text[SIGNAL_SIZE];
    if (size >= sizeof text) {
        return;
    }
    std::memcpy(text, data, size);
    text[size] = '\0';
    link.TakeServiceMessage(text);
}

void RoomLink::OnClosed(SoupWebsocketConnection* /*socket*/, void* self) {
    RoomLink& link = *static_cast<RoomLink*>(self);
    if (link.state == RoomState::JOINING) {
        link.End(RoomState::REFUSED, "The room service cannot be reached.");
        link.pending = LinkEvent::SILENT;
    } else if (link.state != RoomState::REFUSED && link.state != RoomState::ENDED) {
        link.End(RoomState::ENDED, "The room service closed the room.");
        link.pending = LinkEvent::LEFT;
    }
}

void RoomLink::TakeServiceMessage(const char* text) {
    JsonParser* parser = json_parser_new();
    if (!json_parser_load_from_data(parser, text, -1, nullptr) ||
        !JSON_NODE_HOLDS_OBJECT(json_parser_get_root(parser))) {
        g_object_unref(parser);
        return;
    }
    JsonObject* message = json_node_get_object(json_parser_get_root(parser));
    const char* type = MemberString(message, "type");
    type = type == nullptr ? "" : type;
    if (std::strcmp(type, "joined") == 0 && state == RoomState::JOINING) {
        const char* sideName = MemberString(message, "side");
        side = sideName != nullptr && std::strcmp(sideName, "red") == 0 ? RED : BLUE;
        state = RoomState::WAITING;
        if (webRtc) {
            joined = json_object_ref(message);
            StartWebRtc();
        }
    } else if (std::strcmp(type, "peer") == 0 && state == RoomState::WAITING) {
        state = RoomState::CONNECTING;
        peerAt = SDL_GetTicks();
        if (webrtc != nullptr && side == RED) {
            GstPromise* promise = gst_promise_new_with_change_func(
                reinterpret_cast<GstPromiseChangeFunc>(OnOfferMade), this, nullptr);
            g_signal_emit_by_name(webrtc, "create-offer", nullptr, promise);
        }
    } else if (std::strcmp(type, "signal") == 0) {
        TakeSignal(MemberObject(message, "data"));
    } else if (std::strcmp(type, "left") == 0 && state == RoomState::CONNECTING) {
        WaitAgain(); // gone before the two games linked: the room waits for the next
    } else if (std::strcmp(type, "left") == 0) {
        End(RoomState::ENDED, "The other player left");
        pending = LinkEvent::LEFT;
    } else if (std::strcmp(type, "expired") == 0) {
        char why[sizeof trouble];
        std::snprintf(why, sizeof why, "Nobody came to room %s in time: the room is closed.", code);
        End(RoomState::REFUSED, why);
        pending = LinkEvent::SILENT;
    } else if (std::strcmp(type, "room full") == 0) {
        char why[sizeof trouble];
        std::snprintf(why, sizeof why, "Room %s is full: it already has its two players.", code);
        End(RoomState::REFUSED, why);
        pending = LinkEvent::FULL;
    } else if (std::strcmp(type, "bad room") == 0) {
        char why[sizeof trouble];
        std::snprintf(why, sizeof why,
                      "There is no room \"%s\": a room's code is 4 to 8 or 12 letters and digits.",
                      code);
        End(RoomState::REFUSED, why);
        pending = LinkEvent::SILENT;
    } else if (std::strcmp(type, "too many rooms") == 0) {
        End(RoomState::REFUSED, "This address holds too many rooms at once: close some first.");
        pending = LinkEvent::SILENT;
    } else if (std::strcmp(type, "busy") == 0) {
        End(RoomState::REFUSED, "The room service is busy: try again in a while.");
        pending = LinkEvent::SILENT;
    }
    g_object_unref(parser);
}

void RoomLink::StopWebRtc() {
    if (pipeline != nullptr) {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    if (channel != nullptr) {
        g_object_unref(channel);
    }
    if (iceTransport != nullptr) {
        g_signal_handlers_disconnect_by_data(iceTransport, this);
        gst_object_unref(iceTransport);
    }
    pipeline = nullptr;
    webrtc = nullptr;
    channel = nullptr;
    iceTransport = nullptr;
    channelOpen = false;
    pairChanged = false;
}

void RoomLink::WaitAgain() {
    StopWebRtc();
    char stale[SIGNAL_SIZE];
    while (outbox.Pop(stale, sizeof stale) >= 0) {
    }
    state = RoomState::WAITING;
    if (joined != nullptr) {
        StartWebRtc();
    }
}

void RoomLink::StartWebRtc() {
    pipeline = gst_pipeline_new("room");
    webrtc = gst_element_factory_make("webrtcbin", "link");
    if (pipeline == nullptr || webrtc == nullptr) {
        return;
    }
    gst_bin_add(GST_BIN(pipeline), webrtc);
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    const char* policy = MemberString(joined, "policy");
    if (policy != nullptr && std::strcmp(policy, "relay") == 0) {
        g_object_set(webrtc, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY,
                     nullptr);
    }
    if (json_object_has_member(joined, "ice") &&
        JSON_NODE_HOLDS_ARRAY(json_object_get_member(joined, "ice"))) {
        AddIceServers(webrtc, json_object_get_array_member(joined, "ice"));
    }
    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(OnIceCandidate), this);
    gst_element_set_state(pipeline, GST_STATE_READY);
    // The page's channel: negotiated on both sides as id 0, unordered, never resent.
    GstStructure* options = gst_structure_new(
        "data-channel", "ordered", G_TYPE_BOOLEAN, FALSE, "max-retransmits", G_TYPE_INT, 0,
        "negotiated", G_TYPE_BOOLEAN, TRUE, "id", G_TYPE_INT, CHANNEL_ID, nullptr);
    g_signal_emit_by_name(webrtc, "create-data-channel", "inputs", options, &channel);
    gst_structure_free(options);
    if (channel != nullptr) {
        g_signal_connect(channel, "on-open", G_CALLBACK(OnChannelOpen), this);
        g_signal_connect(channel, "on-message-data", G_CALLBACK(OnChannelData), this);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
}

void RoomLink::TakeSignal(JsonObject* data) {
    if (webrtc == nullptr || data == nullptr) {
        return;
    }
    if (JsonObject* description = MemberObject(data, "description")) {
        const char* type = MemberString(description, "type");
        const char* sdpText = MemberString(description, "sdp");
        if (type == nullptr || sdpText == nullptr) {
            return;
        }
        const bool offer = std::strcmp(type, "offer") == 0;
        if (!offer && std::strcmp(type, "answer") != 0) {
            return;
        }
        GstSDPMessage* sdp = nullptr;
        if (gst_sdp_message_new_from_text(sdpText, &sdp) != GST_SDP_OK) {
            return;
        }
        GstWebRTCSessionDescription* remote = gst_webrtc_session_description_new(
            offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
        GstPromise* promise =
            offer ? gst_promise_new_with_change_func(
                        reinterpret_cast<GstPromiseChangeFunc>(OnRemoteSet), this, nullptr)
                  : nullptr;
        g_signal_emit_by_name(webrtc, "set-remote-description", remote, promise);
        gst_webrtc_session_description_free(remote);
    } else if (JsonObject* candidate = MemberObject(data, "candidate")) {
        const char* text = MemberString(candidate, "candidate");
        if (text == nullptr || text[0] == '\0') {
            return; // the end of the other's candidates
        }
        const unsigned line = json_object_has_member(candidate, "sdpMLineIndex")
                                  ? unsigned(json_object_get_int_member(candidate, "sdpMLineIndex"))
                                  : 0;
        g_signal_emit_by_name(webrtc, "add-ice-candidate", line, text);
    }
}

// From here to TakeDescription: GStreamer's threads.
void RoomLink::OnRemoteSet(GstPromise* promise, void* self) {
    RoomLink& link = *static_cast<RoomLink*>(self);
    gst_promise_unref(promise);
    GstPromise* answer = gst_promise_new_with_change_func(
        reinterpret_cast<GstPromiseChangeFunc>(OnAnswerMade), self, nullptr);
    g_signal_emit_by_name(link.webrtc, "create-answer", nullptr, answer);
}

void RoomLink::OnOfferMade(GstPromise* promise, void* self) {
    static_cast<RoomLink*>(self)->TakeDescription(promise, "offer");
}

void RoomLink::OnAnswerMade(GstPromise* promise, void* self) {
    static_cast<RoomLink*>(self)->TakeDescription(promise, "answer");
}

void RoomLink::TakeDescription(GstPromise* promise, const char* kind) {
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* description = nullptr;
    if (reply != nullptr) {
        gst_structure_get(reply, kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    gst_promise_unref(promise);
    if (description == nullptr) {
        return; // the relay will carry the match
    }
    g_signal_emit_by_name(webrtc, "set-local-description", description, nullptr);
    char* sdp = gst_sdp_message_as_text(description->sdp);
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "type");
    json_builder_add_string_value(builder, kind);
    json_builder_set_member_name(builder, "sdp");
    json_builder_add_string_value(builder, sdp);
    json_builder_end_object(builder);
    char* text = SignalText("description", json_builder_get_root(builder));
    g_object_unref(builder);
    QueueSignal(text);
    g_free(text);
    g_free(sdp);
    gst_webrtc_session_description_free(description);
}

void RoomLink::OnIceCandidate(GstElement* /*webrtc*/, unsigned line, char* candidate, void* self) {
    if (candidate == nullptr || candidate[0] == '\0') {
        return;
    }
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "candidate");
    json_builder_add_string_value(builder, candidate);
    json_builder_set_member_name(builder, "sdpMLineIndex");
    json_builder_add_int_value(builder, line);
    json_builder_end_object(builder);
    char* text = SignalText("candidate", json_builder_get_root(builder));
    g_object_unref(builder);
    static_cast<RoomLink*>(self)->QueueSignal(text);
    g_free(text);
}

void RoomLink::OnChannelOpen(GstWebRTCDataChannel* /*channel*/, void* self) {
    static_cast<RoomLink*>(self)->channelOpen = true;
}

void RoomLink::OnChannelData(GstWebRTCDataChannel* /*channel*/, GBytes* data, void* self) {
    gsize size = 0;
    const void* bytes = g_bytes_get_data(data, &size);
    static_cast<RoomLink*>(self)->inbox.Push(bytes, int(size));
}

void RoomLink::OnPairChanged(GstWebRTCICETransport* /*transport*/, void* self) {
    static_cast<RoomLink*>(self)->pairChanged = true;
}

void RoomLink::QueueSignal(const char* json) { outbox.Push(json, int(std::strlen(json)) + 1); }
// Back on the game's thread.

void RoomLink::End(RoomState how, const char* why) {
    state = how;
    path = RoomPath::NONE;
    std::snprintf(trouble, sizeof trouble, "%s", why);
}

// Whether the open channel runs through a TURN server: either end of the
// pair of addresses ICE chose is a TURN relay's, as the page judges it. The
// pair is asked for once as the channel opens and again only when ICE says it
// chose another, so a frame pays nothing for it.
RoomPath RoomLink::ChannelPath() {
    pairChanged = false;
    if (iceTransport == nullptr) {
        // The channel's transports: SCTP over DTLS over ICE.
        GObject* sctp = nullptr;
        GObject* dtls = nullptr;
        g_object_get(webrtc, "sctp-transport", &sctp, nullptr);
        if (sctp != nullptr) {
            g_object_get(sctp, "transport", &dtls, nullptr);
            g_object_unref(sctp);
        }
        if (dtls != nullptr) {
            g_object_get(dtls, "transport", &iceTransport, nullptr);
            g_object_unref(dtls);
        }
        if (iceTransport == nullptr) {
            return RoomPath::DIRECT;
        }
        g_signal_connect(iceTransport, "on-selected-candidate-pair-change",
                         G_CALLBACK(OnPairChanged), this);
    }
    // libnice's transport names its stream; the agent knows the stream's pair.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(iceTransport), "stream") == nullptr) {
        return RoomPath::DIRECT;
    }
    GstWebRTCICEStream* stream = nullptr;
    GstWebRTCICE* agent = nullptr;
    g_object_get(iceTransport, "stream", &stream, nullptr);
    g_object_get(webrtc, "ice-agent", &agent, nullptr);
    GstWebRTCICECandidateStats* local = nullptr;
    GstWebRTCICECandidateStats* remote = nullptr;
    bool turn = false;
    if (stream != nullptr && agent != nullptr &&
        gst_webrtc_ice_get_selected_pair(agent, stream, &local, &remote)) {
        turn = (local != nullptr && local->type != nullptr &&
                std::strcmp(local->type, RELAY_CANDIDATE) == 0) ||
               (remote != nullptr && remote->type != nullptr &&
                std::strcmp(remote->type, RELAY_CANDIDATE) == 0);
    }
    if (local != nullptr) {
        gst_webrtc_ice_candidate_stats_free(local);
    }
    if (remote != nullptr) {
        gst_webrtc_ice_candidate_stats_free(remote);
    }
    if (stream != nullptr) {
        gst_object_unref(stream);
    }
    if (agent != nullptr) {
        gst_object_unref(agent);
    }
    return turn ? RoomPath::TURN : RoomPath::DIRECT;
}

void RoomLink::LinkBy(RoomPath how) {
    if (state != RoomState::CONNECTING && state != RoomState::LINKED) {
        return;
    }
    path = how;
    state = RoomState::LINKED;
    SendHello();
    SendPing();
}

void RoomLink::SendFrame(Uint8 kind, const Uint8* body, int size) {
    Uint8 frame[ROOM_FRAME_SIZE];
    if (size + 1 > ROOM_FRAME_SIZE) {
        return;
    }
    frame[0] = kind;
    std::memcpy(frame + 1, body, size_t(size));
    if ((path == RoomPath::DIRECT || path == RoomPath::TURN) && channel != nullptr) {
        GBytes* bytes = g_bytes_new(frame, gsize(size + 1));
        gst_webrtc_data_channel_send_data_full(channel, bytes, nullptr);
        g_bytes_unref(bytes);
    } else if (path == RoomPath::RELAYED && socket != nullptr &&
               soup_websocket_connection_get_state(socket) == SOUP_WEBSOCKET_STATE_OPEN) {
        soup_websocket_connection_send_binary(socket, frame, gsize(size + 1));
    }
}

void RoomLink::SendTagged(Uint8 tag, const Uint8* body, int size) {
    Uint8 frame[ROOM_FRAME_SIZE];
    if (size + TAG_HEADER > ROOM_FRAME_SIZE - 1) {
        return;
    }
    frame[0] = tag;
    frame[1] = ROUND;
    std::memcpy(frame + TAG_HEADER, body, size_t(size));
    SendFrame(KIND_DATA, frame, size + TAG_HEADER);
}

void RoomLink::SendHello() {
    Uint8 hello[HELLO_SIZE] = {HELLO_MARK[0], HELLO_MARK[1]};
    PutHighFirst(NET_PROTOCOL, hello + 2);
    hello[6] = Uint8(delay);
    hello[7] = Uint8(agreed ? 1 : 0);
    SendTagged(TAG_HELLO, hello, sizeof hello);
    nextHello = SDL_GetTicks() + HELLO_EVERY;
}

void RoomLink::SendPing() {
    const Uint32 now = SDL_GetTicks();
    pingNumber += 1;
    PingOut& ping = pingsOut[pingNumber % PINGS_KEPT];
    ping.number = pingNumber;
    ping.at = now;
    ping.open = true;
    Uint8 body[PING_BYTES];
    PutHighFirst(pingNumber, body);
    SendFrame(KIND_PING, body, sizeof body);
    nextPing = now + PING_EVERY;
}

LinkEvent RoomLink::TakeFrame(const Uint8* frame, int size, Uint8* bytes, int capacity, int& out) {
    if (size < 1) {
        return LinkEvent::NONE;
    }
    const Uint8* body = frame + 1;
    const int bodySize = size - 1;
    if (frame[0] == KIND_PING && bodySize == PING_BYTES) {
        SendFrame(KIND_PONG, body, bodySize);
        return LinkEvent::NONE;
    }
    if (frame[0] == KIND_PONG && bodySize == PING_BYTES) {
        // Only the first pong of a ping this game sent counts.
        const Uint32 number = HighFirst(body);
        PingOut& ping = pingsOut[number % PINGS_KEPT];
        if (ping.open && ping.number == number) {
            ping.open = false;
            roundTrips.Add(SDL_GetTicks() - ping.at);
        }
        return LinkEvent::NONE;
    }
    if (frame[0] != KIND_DATA || bodySize < TAG_HEADER || body[1] != ROUND) {
        return LinkEvent::NONE;
    }
    const Uint8* tagged = body + TAG_HEADER;
    const int taggedSize = bodySize - TAG_HEADER;
    if (body[0] == TAG_HELLO && taggedSize == HELLO_SIZE && tagged[0] == HELLO_MARK[0] &&
        tagged[1] == HELLO_MARK[1]) {
        const Uint32 protocol = HighFirst(tagged + 2);
        if (protocol != NET_PROTOCOL) {
            remoteProtocol = protocol;
            SendHello(); // so that the other game hears why too
            return LinkEvent::VERSION;
        }
        // The room's maker sets the delay for both.
        if (side == BLUE && tagged[6] <= 8) {
            delay = tagged[6];
        }
        const bool heardHere = tagged[7] != 0;
        const bool first = !agreed && state == RoomState::LINKED;
        agreed = agreed || first;
        if (!heardHere) {
            SendHello(); // the other game has not heard this one yet
        }
        return first ? LinkEvent::CONNECTED : LinkEvent::NONE;
    }
    if (body[0] == TAG_GONE) {
        std::snprintf(peerLine, sizeof peerLine, "%.*s", taggedSize,
                      reinterpret_cast<const char*>(tagged));
        return LinkEvent::NONE;
    }
    if (body[0] == TAG_PACKET && agreed && taggedSize <= capacity) {
        std::memcpy(bytes, tagged, size_t(taggedSize));
        out = taggedSize;
        return LinkEvent::PACKET;
    }
    return LinkEvent::NONE;
}

LinkEvent RoomLink::Poll(Uint8* bytes, int capacity, int& size) {
    size = 0;
    for (int i = 0; i < LOOKS_PER_POLL && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    char signal[SIGNAL_SIZE];
    while (outbox.Pop(signal, sizeof signal) > 0) {
        if (socket != nullptr &&
            soup_websocket_connection_get_state(socket) == SOUP_WEBSOCKET_STATE_OPEN) {
            soup_websocket_connection_send_text(socket, signal);
        }
    }
    if (pending != LinkEvent::NONE) {
        const LinkEvent event = pending;
        pending = LinkEvent::NONE;
        return event;
    }
    const Uint32 now = SDL_GetTicks();
    if (state == RoomState::CONNECTING && channelOpen) {
        LinkBy(ChannelPath());
    } else if (state == RoomState::CONNECTING && now - peerAt >= RELAY_AFTER) {
        LinkBy(RoomPath::RELAYED);
    } else if (state == RoomState::LINKED && path == RoomPath::RELAYED && channelOpen) {
        path = ChannelPath(); // late, but quicker than the relay
    } else if (state == RoomState::LINKED && path != RoomPath::RELAYED && pairChanged) {
        path = ChannelPath();
    }
    if (state == RoomState::LINKED) {
        if (!agreed && int(now - nextHello) >= 0) {
            SendHello();
        }
        if (int(now - nextPing) >= 0) {
            SendPing();
        }
    }
    Uint8 frame[ROOM_FRAME_SIZE];
    int got = 0;
    while ((got = inbox.Pop(frame, sizeof frame)) >= 0) {
        const LinkEvent event = TakeFrame(frame, got, bytes, capacity, size);
        if (event != LinkEvent::NONE) {
            return event;
        }
    }
    return LinkEvent::NONE;
}

void RoomLink::Send(const Uint8* bytes, int size) {
    if (IsConnected()) {
        SendTagged(TAG_PACKET, bytes, size);
    }
}

void RoomLink::SetLastWords(const char* line) {
    std::snprintf(lastWords, sizeof lastWords, "%s", line);
}

void RoomLink::Leave() {
    if (state == RoomState::LINKED && lastWords[0] != '\0') {
        SendTagged(TAG_GONE, reinterpret_cast<const Uint8*>(lastWords),
                   int(std::strlen(lastWords)));
    }
    if (socket != nullptr &&
        soup_websocket_connection_get_state(socket) == SOUP_WEBSOCKET_STATE_OPEN) {
        soup_websocket_connection_close(socket, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
        // The close has to leave before the game does, so that the other
        // player hears of it at once rather than by silence.
        const Uint32 start = SDL_GetTicks();
        while (soup_websocket_connection_get_state(socket) != SOUP_WEBSOCKET_STATE_CLOSED &&
               SDL_GetTicks() - start < GOODBYE_WAIT) {
            g_main_context_iteration(nullptr, FALSE);
            SDL_Delay(1);
        }
    }
    StopWebRtc();
    state = RoomState::ENDED;
}
