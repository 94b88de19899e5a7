# SPDX-License-Identifier: MIT
# What keeps the room service standing when members misbehave: token buckets
# for join attempts and the relay, a bound on connections (per address and in
# all, below the process's file limit) and on the time a request head may
# take, the origin check, strict JSON for signals, and log lines said once a
# minute instead of once per refused attempt.
import asyncio
import ipaddress
import json
import logging
import os
import re
import resource
import time
from itertools import accumulate
from urllib.parse import urlsplit

LOCAL_ADDRESSES = ("127.0.0.1", "::1")  # where the host's reverse proxy connects from
HEAD_TIMEOUT = 10.0  # s a connection has to send its first request head
KEEPALIVE_TIMEOUT = 15.0  # s an idle kept-alive connection has to send the next one
CONNECTIONS_PER_ADDRESS = 48  # open at once from one player: 16 seats and a few page loads
CONNECTION_CEILING = 20000  # open at once in all, however many files the process may hold
RESERVED_FILES = 64  # kept for the listening socket, the log, imports and the like
FILES_PER_CONNECTION = 2  # a connection serving a published file holds the file too
NOTICE_EVERY = 60.0  # s between two log lines about the same kind of refusal
MAX_JSON_DEPTH = 16  # nesting a signal may have; the pages' go 3 deep
ORIGINS_VARIABLE = "DUELSTAR_ORIGINS"  # more origins whose pages may join rooms, comma-separated
IPV6_PREFIX = 64  # bits: one subscriber's IPv6 addresses count as one address
DEFAULT_PORTS = {"http": "80", "https": "443", "ws": "80", "wss": "443"}

log = logging.getLogger("duelstar.rooms")


class Bucket:
    """Token bucket: up to burst at once, then rate a second."""

    __slots__ = ("rate", "burst", "clock", "tokens", "last")  # two per member: kept small

    def __init__(self, rate, burst, clock):
        self.rate = rate
        self.burst = burst
        self.clock = clock
        self.tokens = burst
        self.last = clock()

    def refill(self):
        now = self.clock()
        self.tokens = min(self.burst, self.tokens + (now - self.last) * self.rate)
        self.last = now

    def take(self, amount=1):
        self.refill()
        if self.tokens < amount:
            return False
        self.tokens -= amount
        return True

    def full(self):
        self.refill()
        return self.tokens >= self.burst


class Buckets:
    """One bucket per key (an address), kept across that address's reconnects:
    a full bucket is forgotten when the table has grown, since a new one is the same."""

    PRUNE_FROM = 1024  # keys held before full buckets are swept out

    def __init__(self, rate, burst, clock):
        self.rate = rate
        self.burst = burst
        self.clock = clock
        self.buckets = {}
        self.prune_at = self.PRUNE_FROM

    def bucket(self, key):
        bucket = self.buckets.get(key)
        if bucket is None:
            if len(self.buckets) >= self.prune_at:
                self.buckets = {k: b for k, b in self.buckets.items() if not b.full()}
                self.prune_at = max(self.PRUNE_FROM, 2 * len(self.buckets))
            bucket = self.buckets[key] = Bucket(self.rate, self.burst, self.clock)
        return bucket

    def take(self, key, amount=1):
        return self.bucket(key).take(amount)


class Notice:
    """A log line said at most once every NOTICE_EVERY seconds per kind, with
    how many like it were held back: a flood of refusals must not fill the disk."""

    def __init__(self, every=NOTICE_EVERY, clock=time.monotonic, logger=log):
        self.every = every
        self.clock = clock
        self.logger = logger
        self.said = {}  # kind -> when last said
        self.held = {}  # kind -> lines held back since

    def say(self, kind, text):
        now = self.clock()
        last = self.said.get(kind)
        if last is not None and now - last < self.every:
            self.held[kind] = self.held.get(kind, 0) + 1
            return
        held = self.held.pop(kind, 0)
        more = f" ({held} more like it in the last {now - last:.0f} s)" if held else ""
        self.said[kind] = now
        self.logger.warning("%s%s", text, more)


def connection_limit(getrlimit=resource.getrlimit, setrlimit=resource.setrlimit):
    """Connections the process may hold at once: its soft file limit raised to
    the hard one where allowed, less what other files need."""
    soft, hard = getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and soft != hard:
        try:
            setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
            soft = hard
        except (ValueError, OSError):
            pass
    if soft == resource.RLIM_INFINITY:
        return CONNECTION_CEILING
    return max(1, min(CONNECTION_CEILING, (soft - RESERVED_FILES) // FILES_PER_CONNECTION))


class Connections:
    """Counts the server's connections and shuts out, as soon as they are
    accepted, those over the bounds; a connection whose first request head has
    not arrived within head_timeout is closed (later heads are bounded by
    aiohttp's keep-alive timeout)."""

    def __init__(self, total, per_address=CONNECTIONS_PER_ADDRESS, head_timeout=HEAD_TIMEOUT,
                 local=LOCAL_ADDRESSES, notice=None):
        self.total = total
        self.per_address = per_address
        self.head_timeout = head_timeout
        self.local = local
        self.notice = notice or Notice()
        self.held = {}  # request handler -> (address, timer until its first head or None)
        self.from_address = {}  # address -> connections open from it

    def count(self):
        return len(self.held)

    def watch(self, server):
        """Hooks into an aiohttp web.Server (a runner's server once set up)."""
        made, lost, make_request = server.connection_made, server.connection_lost, server.request_factory

        def connection_made(handler, transport):
            made(handler, transport)
            self.admit(handler, transport)

        def connection_lost(handler, exc=None):
            self.release(handler)
            lost(handler, exc)

        def request_factory(message, payload, protocol, writer, task):
            self.head_arrived(protocol)
            return make_request(message, payload, protocol, writer, task)

        server.connection_made = connection_made
        server.connection_lost = connection_lost
        server.request_factory = request_factory

    def admit(self, handler, transport):
        peer = transport.get_extra_info("peername")
        address = peer[0] if peer else "?"
        if address not in self.local:
            address = address_key(address)
        held = self.from_address.get(address, 0)
        if len(self.held) >= self.total:
            self.notice.say("total", f"Duelstar rooms: {len(self.held)} connections open, the most "
                            "this process's file limit allows: refusing more")
            transport.abort()
            return
        if address not in self.local and held >= self.per_address:
            self.notice.say("address", f"Duelstar rooms: {address} holds {held} connections: "
                            "refusing more from it")
            transport.abort()
            return
        loop = asyncio.get_running_loop()
        timer = loop.call_later(self.head_timeout, self.too_slow, handler)
        self.held[handler] = (address, timer)
        self.from_address[address] = held + 1

    def head_arrived(self, handler):
        address, timer = self.held.get(handler, (None, None))
        if timer is not None:
            timer.cancel()
            self.held[handler] = (address, None)

    def too_slow(self, handler):
        if handler in self.held:
            self.held[handler] = (self.held[handler][0], None)
            handler.force_close()

    def release(self, handler):
        address, timer = self.held.pop(handler, (None, None))
        if address is None:
            return  # refused at once, never counted
        if timer is not None:
            timer.cancel()
        left = self.from_address.get(address, 1) - 1
        if left:
            self.from_address[address] = left
        else:
            self.from_address.pop(address, None)


def quiet_loop_errors(loop, notice):
    """The event loop's own errors (an accept() out of files, say) said once a
    minute per kind, in one line, instead of a traceback per attempt."""

    def handle(loop, context):
        message = context.get("message", "event loop error")
        error = context.get("exception")
        notice.say(message, f"Duelstar: {message}" + (f": {error}" if error else ""))

    loop.set_exception_handler(handle)


def player_address(request, local=LOCAL_ADDRESSES):
    """Behind the host's reverse proxy every member comes from this machine:
    the proxy's X-Forwarded-For names the player then, and only then."""
    forwarded = request.headers.get("X-Forwarded-For", "").split(",")[-1].strip()
    if request.remote in local and forwarded:
        return address_key(forwarded)
    return address_key(request.remote or "?")


def address_key(text):
    """What the limits count as one address: an IPv4 address, or the IPv6
    prefix a single subscriber is given, since one host may hold all of it."""
    try:
        address = ipaddress.ip_address(text)
    except ValueError:
        return text
    if address.version == 4:
        return str(address)
    if address.ipv4_mapped is not None:
        return str(address.ipv4_mapped)
    return str(ipaddress.ip_network(f"{address}/{IPV6_PREFIX}", strict=False))


def configured_origins():
    text = os.environ.get(ORIGINS_VARIABLE, "")
    return {origin for origin in (normal_origin(part.strip()) for part in text.split(",")) if origin}


def normal_origin(text):
    """scheme://host[:port] in lower case, the scheme's default port left out;
    None for anything else."""
    try:
        parts = urlsplit(text.lower())
        port = parts.port
    except ValueError:
        return None
    if parts.scheme not in DEFAULT_PORTS or not parts.hostname:
        return None
    host = f"[{parts.hostname}]" if ":" in parts.hostname else parts.hostname
    if port is not None and str(port) != DEFAULT_PORTS[parts.scheme]:
        host += f":{port}"
    return f"{parts.scheme}://{host}"


def origin_allowed(request, allowed=frozenset(), local=LOCAL_ADDRESSES):
    """A page from another site may not take seats for its visitors. Clients
    that send no Origin (the desktop game, tools) are let in; a page's origin
    must be this site's own, as the player's browser named it in Host (or the
    local proxy in X-Forwarded-Host and -Proto), or one the host configured."""
    origin = request.headers.get("Origin")
    if origin is None:
        return True
    wanted = normal_origin(origin)
    if wanted is None:
        return False
    if wanted in allowed:
        return True
    host = request.headers.get("Host", "")
    scheme = urlsplit(wanted).scheme
    if request.remote in local:
        host = request.headers.get("X-Forwarded-Host", host).split(",")[0].strip()
        scheme = request.headers.get("X-Forwarded-Proto", scheme).split(",")[0].strip()
    return bool(host) and normal_origin(f"{scheme}://{host}") == wanted


STRING = re.compile(r'"(?:[^"\\]|\\.)*"')


class OddJson(ValueError):
    """JSON a page's JSON.parse would choke on or that nests too deep to read safely."""


def strict_json(text):
    """Parses text as the pages would: NaN and Infinity are not JSON, and
    nesting is bounded before parsing so no reader recurses far."""
    bare = STRING.sub("", text)
    steps = (1 if c in "[{" else -1 if c in "]}" else 0 for c in bare)
    if max(accumulate(steps, initial=0)) > MAX_JSON_DEPTH:
        raise OddJson("too deep")

    def no_constant(name):
        raise OddJson(name)

    try:
        return json.loads(text, parse_constant=no_constant)
    except RecursionError:
        raise OddJson("too deep") from None
