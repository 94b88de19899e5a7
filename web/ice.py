# SPDX-License-Identifier: MIT
# What each page is told, as it joins a room, about the STUN and TURN servers
# its WebRTC link may use. TURN credentials are made here for each member and
# expire within hours, in the form coturn checks with its use-auth-secret
# (username "EXPIRY:ROOM", password base64 of HMAC-SHA1 over the username
# with the secret both share), so no lasting TURN password ever reaches a page.
import base64
import hashlib
import hmac
import json
import os
import time

TURN_LIFETIME = 6 * 3600  # s a member's TURN credentials last: a long evening of rematches
TURN_SCHEMES = ("turn:", "turns:")
STUN_SCHEMES = ("stun:", "stuns:")
POLICIES = ("all", "relay")  # relay: TURN only, so neither page learns the other's address


def turn_credentials(secret, room, expiry):
    """The username and password coturn accepts for room until expiry (unix time)."""
    username = f"{int(expiry)}:{room}"
    digest = hmac.new(secret.encode(), username.encode(), hashlib.sha1).digest()
    return username, base64.b64encode(digest).decode()


def url_list(text, schemes, name):
    urls = [url.strip() for url in text.split(",") if url.strip()]
    for url in urls:
        if not url.startswith(schemes):
            raise ValueError(f"{name}: {url} is not a {' or '.join(schemes)} URL")
    return urls


class Ice:
    """The servers and policy a host set, and each member's share of them."""

    def __init__(self, servers=(), turn_urls=(), turn_secret="", policy="all", clock=time.time):
        if turn_urls and not turn_secret:
            raise ValueError("DUELSTAR_TURN_URLS is set without DUELSTAR_TURN_SECRET")
        if policy not in POLICIES:
            raise ValueError(f"DUELSTAR_ICE_POLICY: {policy} is neither {' nor '.join(POLICIES)}")
        self.servers = list(servers)
        self.turn_urls = list(turn_urls)
        self.turn_secret = turn_secret
        self.policy = policy
        self.clock = clock

    @classmethod
    def from_environment(cls, environment=os.environ):
        """DUELSTAR_ICE_SERVERS (a JSON list as RTCPeerConnection takes it),
        DUELSTAR_STUN_URLS and DUELSTAR_TURN_URLS (comma-separated),
        DUELSTAR_TURN_SECRET and DUELSTAR_ICE_POLICY; none set: no servers."""
        text = environment.get("DUELSTAR_ICE_SERVERS", "")
        try:
            servers = json.loads(text) if text.strip() else []
        except ValueError as error:
            raise ValueError(f"DUELSTAR_ICE_SERVERS is not JSON: {error}") from None
        if not isinstance(servers, list):
            raise ValueError("DUELSTAR_ICE_SERVERS is not a JSON list")
        stun = url_list(environment.get("DUELSTAR_STUN_URLS", ""), STUN_SCHEMES, "DUELSTAR_STUN_URLS")
        if stun:
            servers.append({"urls": stun})
        return cls(servers,
                   url_list(environment.get("DUELSTAR_TURN_URLS", ""), TURN_SCHEMES, "DUELSTAR_TURN_URLS"),
                   environment.get("DUELSTAR_TURN_SECRET", ""),
                   environment.get("DUELSTAR_ICE_POLICY", "all").strip() or "all")

    def for_member(self, room):
        """The fields of the "joined" message: the servers, the policy."""
        servers = list(self.servers)
        if self.turn_urls:
            username, credential = turn_credentials(
                self.turn_secret, room, self.clock() + TURN_LIFETIME)
            servers.append({"urls": self.turn_urls, "username": username, "credential": credential})
        return {"ice": servers, "policy": self.policy}
