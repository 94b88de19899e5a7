# SPDX-License-Identifier: MIT
# The room service: pairs two pages under a short code and passes their WebRTC
# offers, answers and candidates between them, or, when no direct channel
# opens, their input messages. It never reads what the pages say to each other;
# what it allows each member and each address is bounded (guard.py).
import asyncio
import re
import struct
import time
from dataclasses import dataclass, field

from aiohttp import WSMsgType, web

from guard import (LOCAL_ADDRESSES, Buckets, Bucket, OddJson, configured_origins, origin_allowed,
                   player_address, strict_json)
from metrics import Tally

# Codes people type or read out are 4 to 8 letters and digits; Play online
# makes 12 (60 bits), too many to find a live room by guessing.
CODE_PATTERN = re.compile(r"^(?:[A-Z0-9]{4,8}|[A-Z0-9]{12})$")
MAX_MESSAGE_BYTES = 4096  # a signal or a relayed input fits many times over; more is refused
SIDES = ("red", "blue")  # who made the room flies RED, who joined BLUE
CLOSE_POLICY = 1008  # WebSocket close code: the member broke a limit
CLOSE_NORMAL = 1000  # WebSocket close code: the room is over

SEATS_PER_ADDRESS = 16  # seats one address may hold at once; two friends behind one router take two
MAX_ROOMS = 10000  # rooms at once, whoever holds them
MEMBERS_SHARE = 0.75  # of the connections the server may hold, what members may take: pages still load
HEARTBEAT = 20.0  # s of silence before a protocol ping; no pong within half of it ends the member
WAIT_LIMIT = 30 * 60.0  # s a member may wait alone in a room for the other player
JOIN_RATE = 0.5  # join attempts a second per address, once its burst is spent
JOIN_BURST = 20  # join attempts one address may make at once (reloads, new rooms)
# The relay carries a match's inputs: a packet of at most 131 bytes 60 times a
# second and a ping and a pong a second each way, plus the signals once. Each
# member gets about twice that; an address four members' worth, so two
# matches behind one router play on.
RATE_PER_SECOND = 240  # messages a member may send a second
RATE_BURST = 480  # messages allowed at once before the rate applies
BYTES_PER_SECOND = 16 * 1024  # bytes a member may send a second
BYTES_BURST = 64 * 1024  # bytes allowed at once: the signals, a stall caught up
MEMBERS_PER_ADDRESS_BUDGET = 4  # members' budgets an address shares
# A relayed input is written straight to the other member's connection, as a
# whole WebSocket frame, without waiting on it: a member whose connection
# holds this much unsent loses inputs instead, as over UDP; the game's
# packets repeat what the last ones carried.
RELAY_BACKLOG = 64 * 1024  # bytes
BINARY_FRAME = 0x82  # first byte of an unfragmented binary frame from the server
LENGTH_IN_16_BITS = 126  # second byte when a 16-bit length follows; below it, the length itself


@dataclass
class Limits:
    """What a room service allows; tests shorten the times and bring a clock."""
    clock: object = time.monotonic  # for the buckets, in seconds
    heartbeat: float = HEARTBEAT
    wait_limit: float = field(default_factory=lambda: WAIT_LIMIT)  # read when made, for the tests
    local: tuple = LOCAL_ADDRESSES
    origins: frozenset = field(default_factory=frozenset)
    max_members: int = 2 * MAX_ROOMS  # seats taken at once, in all rooms


def default_limits(connections=None):
    """The host's origins, and members held to a share of the connections
    the server may hold, when that is known."""
    limits = Limits(origins=frozenset(configured_origins()))
    if connections is not None:
        limits.max_members = max(2, min(limits.max_members, int(connections * MEMBERS_SHARE)))
    return limits


class Relay:
    """A member's share of the relay, and its address's, spent per message."""

    __slots__ = ("messages", "bytes", "rooms", "address")

    def __init__(self, rooms, address):
        clock = rooms.limits.clock
        self.messages = Bucket(RATE_PER_SECOND, RATE_BURST, clock)
        self.bytes = Bucket(BYTES_PER_SECOND, BYTES_BURST, clock)
        self.rooms = rooms
        self.address = address

    def allow(self, size):
        return (self.messages.take() and self.bytes.take(size)
                and self.rooms.address_messages.take(self.address)
                and self.rooms.address_bytes.take(self.address, size))


class Rooms:
    def __init__(self, ice, limits=None):
        self.rooms = {}  # code -> list of sockets, in side order (None once gone)
        self.per_address = {}  # address -> rooms it holds a seat in
        self.members = 0  # seats taken in all rooms
        self.waiting = {}  # code -> timer ending the lone member's wait
        self.ice = ice  # ice.Ice: the STUN/TURN servers each member is given
        self.tally = Tally()
        self.limits = limits or Limits()
        clock = self.limits.clock
        self.joins = Buckets(JOIN_RATE, JOIN_BURST, clock)
        share = MEMBERS_PER_ADDRESS_BUDGET
        self.address_messages = Buckets(RATE_PER_SECOND * share, RATE_BURST * share, clock)
        self.address_bytes = Buckets(BYTES_PER_SECOND * share, BYTES_BURST * share, clock)
        self.endings = set()  # expiries under way, held until done

    def count(self):
        return len(self.rooms)

    async def handle(self, request):
        if not origin_allowed(request, self.limits.origins, self.limits.local):
            self.tally.refusals["other site"] += 1
            raise web.HTTPForbidden(text="Pages from another site may not join rooms here\n")
        code = request.query.get("room", "").upper()
        address = player_address(request, self.limits.local)
        # One byte over the limit is refused by aiohttp itself: a message of
        # exactly MAX_MESSAGE_BYTES passes.
        # No compression: inputs are a few bytes each and zlib's windows
        # would cost each member about 100 KiB.
        socket = web.WebSocketResponse(max_msg_size=MAX_MESSAGE_BYTES + 1,
                                       heartbeat=self.limits.heartbeat, compress=False)
        await socket.prepare(request)
        socket.wire = request.transport  # where the relay writes this member's inputs
        refusal = self.refusal(code, address)
        if refusal:
            self.tally.refusals[refusal] += 1
            await socket.send_json({"type": refusal})
            await socket.close()
            return socket
        seats = self.rooms.setdefault(code, [None, None])
        side = 0 if seats[0] is None else 1
        seats[side] = socket
        self.per_address[address] = self.per_address.get(address, 0) + 1
        self.members += 1
        self.wait_or_play(code, seats)
        try:
            await socket.send_json({"type": "joined", "side": SIDES[side], **self.ice.for_member(code)})
            if full(seats):
                for seat in seats:
                    await seat.send_json({"type": "peer"})
            await self.pass_on(socket, seats, side, address)
        finally:
            await self.leave(code, seats, side, address)
        return socket

    def refusal(self, code, address):
        """Checked in this order so that a refused guess learns nothing of the
        room it named: every attempt spends one of its address's joins."""
        if not self.joins.take(address):
            return "busy"
        if not CODE_PATTERN.match(code):
            return "bad room"
        if self.per_address.get(address, 0) >= SEATS_PER_ADDRESS:
            return "too many rooms"
        seats = self.rooms.get(code)
        if seats is not None and full(seats):
            return "room full"
        if (seats is None and len(self.rooms) >= MAX_ROOMS) or self.members >= self.limits.max_members:
            return "busy"
        return None

    def wait_or_play(self, code, seats):
        """A lone member waits for WAIT_LIMIT at most; a full room plays on."""
        timer = self.waiting.pop(code, None)
        if timer is not None:
            timer.cancel()
        alone = [seat for seat in seats if seat is not None]
        if len(alone) == 1:
            loop = asyncio.get_running_loop()
            self.waiting[code] = loop.call_later(self.limits.wait_limit, self.expire, alone[0])

    def expire(self, socket):
        async def end():
            await tell(socket.send_json, {"type": "expired"})
            await socket.close(code=CLOSE_NORMAL, message=b"nobody came")

        task = asyncio.get_running_loop().create_task(end())
        self.endings.add(task)
        task.add_done_callback(self.endings.discard)

    async def pass_on(self, socket, seats, side, address):
        """Signals (text, strict JSON) and relayed inputs (binary) go to the
        other seat as they came."""
        relay = Relay(self, address)
        tally = self.tally
        async for message in socket:
            kind, data = message.type, message.data
            if kind not in (WSMsgType.BINARY, WSMsgType.TEXT):
                break
            if not relay.allow(len(data)):
                tally.refusals["too fast"] += 1
                await socket.close(code=CLOSE_POLICY, message=b"too fast")
                break
            other = seats[1 - side]
            if kind == WSMsgType.BINARY:  # an input, 60 a second each way
                if other is not None and not other.closed:
                    tally.relayed(seats, len(data), forward(other.wire, data))
                continue
            try:
                signal = is_signal(data)
            except OddJson:
                tally.refusals["odd JSON"] += 1
                await socket.close(code=CLOSE_POLICY, message=b"not JSON a page can read")
                break
            if not signal:
                tally.refusals["not a signal"] += 1
                await socket.send_json({"type": "error", "reason": "not a signal"})
                continue
            if other is not None and not other.closed:
                await tell(other.send_str, data)

    async def leave(self, code, seats, side, address):
        seats[side] = None
        self.members -= 1
        left = self.per_address.get(address, 1) - 1
        if left:
            self.per_address[address] = left
        else:
            self.per_address.pop(address, None)
        other = seats[1 - side]
        if other is None:
            self.rooms.pop(code, None)  # both gone: nothing of the room is kept
            self.tally.closed(seats)
            timer = self.waiting.pop(code, None)
            if timer is not None:
                timer.cancel()
        else:
            # The one left waits again, for a while: a page whose match never
            # started takes the next player who comes.
            self.wait_or_play(code, seats)
            if not other.closed:
                await tell(other.send_json, {"type": "left"})


def forward(wire, data):
    """Writes data to the member's connection as one binary frame, unless the
    connection is going or already holds RELAY_BACKLOG unsent: False then."""
    if wire.is_closing() or wire.get_write_buffer_size() >= RELAY_BACKLOG:
        return False
    size = len(data)
    if size < LENGTH_IN_16_BITS:
        wire.write(bytes((BINARY_FRAME, size)) + data)
    else:
        wire.write(struct.pack("!BBH", BINARY_FRAME, LENGTH_IN_16_BITS, size) + data)
    return True


async def tell(send, message):
    """The other member may be going at that very moment: its leaving is told apart."""
    try:
        await send(message)
    except ConnectionResetError:
        pass


def full(seats):
    # A socket is a mapping, empty and so false: ask for None itself.
    return all(seat is not None for seat in seats)


def is_signal(text):
    """Only the kinds of text the pages trade: a signal, and nothing else.
    JSON the pages could not read raises OddJson."""
    try:
        message = strict_json(text)
    except OddJson:
        raise
    except ValueError:
        return False
    return isinstance(message, dict) and message.get("type") == "signal"
