# SPDX-License-Identifier: MIT
# The room service on its own, through aiohttp's client: seats and refusals,
# signals and relayed inputs passed on unread, a room forgotten once empty, and
# malformed, oversized and flooding members shut out while other rooms play on;
# and what keeps it standing: slow and surplus connections, silent and lone
# members, the relay's budget per member and per address, join attempts,
# pages from other sites and odd requests; the TURN credentials each member is
# given; the figures on /rooms/metrics as rooms open and close, and who may
# read them; the rooms-only service.
#
#   python3 web/tests/rooms_test.py [--measure]
import asyncio
import base64
import hashlib
import hmac
import json
import logging
import os
import resource
import subprocess
import sys
import time
import unittest
from unittest import mock

import aiohttp
from aiohttp import web
from aiohttp.test_utils import make_mocked_request
from prometheus_client.parser import text_string_to_metric_families

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import guard  # noqa: E402
import ice  # noqa: E402
import metrics  # noqa: E402
import rooms  # noqa: E402
from serve import make_app, start  # noqa: E402

REPLY_TIMEOUT = 5  # s for any reply the service owes
HELD_HEAD = 30.0  # s of head timeout where a test wants connections held, not timed out
SHORT = 0.4  # s for the timeouts a test waits out for real
CLOSE_TOO_BIG = 1009  # WebSocket close code for an oversized message


class Clock:
    """The buckets' time, moved by the test."""

    def __init__(self):
        self.now = 1000.0

    def __call__(self):
        return self.now

    def advance(self, seconds):
        self.now += seconds


class Service(unittest.IsolatedAsyncioTestCase):
    """A room service of the test's own on a free port, and a client."""
    folder = os.path.dirname(__file__)  # None: the room service alone
    metrics_from = None  # the networks that may read its figures; None: the host's setting

    async def asyncSetUp(self):
        self.runner = None
        self.sockets = []
        self.client = aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0))
        await self.serve()

    async def serve(self, limits=None, connections=None, keepalive_timeout=guard.KEEPALIVE_TIMEOUT):
        """(Re)starts the service; by default with the test's clock, every
        member from 127.0.0.1 a player of its own, and time enough for heads."""
        if self.runner:
            await self.runner.cleanup()
        self.clock = Clock()
        self.limits = limits or rooms.Limits(clock=self.clock)
        self.connections = connections or guard.Connections(1000, head_timeout=HELD_HEAD)
        self.app = make_app(self.folder, ice=[{"urls": "stun:stun.example:3478"}],
                            limits=self.limits, metrics_from=self.metrics_from)
        self.runner, self.port = await start(self.app, "127.0.0.1", 0, self.connections,
                                             keepalive_timeout)
        self.http = f"http://127.0.0.1:{self.port}"
        self.base = f"ws://127.0.0.1:{self.port}/rooms"

    async def asyncTearDown(self):
        for socket in self.sockets:
            await socket.close()
        await self.client.close()
        await self.runner.cleanup()

    async def enter(self, code, headers=None, patient=True, **options):
        """Joins room code; a patient member waits for its address's next join first."""
        if patient:
            self.clock.advance(1 / rooms.JOIN_RATE)
        socket = await self.client.ws_connect(f"{self.base}?room={code}", headers=headers, **options)
        self.sockets.append(socket)  # closed at the end, not when dropped
        return socket, await self.reply(socket)

    async def closed_with(self, socket):
        """The close code the service ended socket with, past what came before."""
        while True:
            message = await asyncio.wait_for(socket.receive(), REPLY_TIMEOUT)
            if message.type == aiohttp.WSMsgType.CLOSE:
                return message.data
            if message.type in (aiohttp.WSMsgType.CLOSED, aiohttp.WSMsgType.ERROR):
                return None

    async def reply(self, socket):
        message = await asyncio.wait_for(socket.receive(), REPLY_TIMEOUT)
        if message.type == aiohttp.WSMsgType.TEXT:
            return json.loads(message.data)
        if message.type == aiohttp.WSMsgType.BINARY:
            return message.data
        return message.type

    async def pair(self, code):
        red, joined = await self.enter(code)
        self.assertEqual(joined["side"], "red")
        blue, joined = await self.enter(code)
        self.assertEqual(joined["side"], "blue")
        self.assertEqual(await self.reply(red), {"type": "peer"})
        self.assertEqual(await self.reply(blue), {"type": "peer"})
        return red, blue

    async def until(self, condition):
        deadline = time.monotonic() + REPLY_TIMEOUT
        while not condition():
            self.assertLess(time.monotonic(), deadline)
            await asyncio.sleep(0.01)


class RoomService(Service):
    async def test_seats_and_refusals(self):
        red, joined = await self.enter("abcd")  # codes are read in capitals
        self.assertEqual(joined, {"type": "joined", "side": "red",
                                  "ice": [{"urls": "stun:stun.example:3478"}], "policy": "all"})
        blue, joined = await self.enter("ABCD")
        self.assertEqual(joined["side"], "blue")
        third, refused = await self.enter("ABCD")
        self.assertEqual(refused, {"type": "room full"})
        self.assertEqual(await self.reply(third), aiohttp.WSMsgType.CLOSE)
        for code in ["", "AB", "ABC", "ABCDEFGHI", "ABCDEFGHIJ", "ABCDEFGHIJK", "ABCDEFGHIJKLM",
                     "AB-CD", "ÄBCD", "AB%20CD"]:
            with self.subTest(code=code):
                _, refused = await self.enter(code)
                self.assertEqual(refused, {"type": "bad room"})
        # Codes typed or read out, and the long ones Play online makes.
        for code in ["WXYZ", "WXYZ2345", "WXYZ2345ABCD"]:
            with self.subTest(code=code):
                _, joined = await self.enter(code)
                self.assertEqual(joined["side"], "red")

    async def test_signals_and_inputs_pass_unread_both_ways(self):
        red, blue = await self.pair("PASS")
        offer = json.dumps({"type": "signal", "data": {"description": {"type": "offer", "sdp": "v=0"}}})
        await red.send_str(offer)
        self.assertEqual(await self.reply(blue), json.loads(offer))
        await blue.send_bytes(b"\x00\x01\x02")
        self.assertEqual(await self.reply(red), b"\x00\x01\x02")
        await red.send_bytes(b"\x00\xff")
        self.assertEqual(await self.reply(blue), b"\x00\xff")

    async def test_leaving_tells_the_other_and_an_empty_room_is_forgotten(self):
        red, blue = await self.pair("GONE")
        await red.close()
        self.assertEqual(await self.reply(blue), {"type": "left"})
        self.assertEqual(self.app["rooms"].count(), 1)
        await blue.close()
        await self.until(lambda: self.app["rooms"].count() == 0)
        self.assertEqual(self.app["rooms"].per_address, {})
        _, joined = await self.enter("GONE")
        self.assertEqual(joined["side"], "red")

    async def test_rooms_per_address(self):
        held = []  # a dropped client socket would be closed, freeing its seat
        for number in range(rooms.SEATS_PER_ADDRESS):
            socket, joined = await self.enter(f"ROOM{number}")
            self.assertEqual(joined["type"], "joined")
            held.append(socket)
        _, refused = await self.enter("ONEMORE")
        self.assertEqual(refused, {"type": "too many rooms"})
        # Through the host's proxy, the player it names counts, not the proxy.
        behind_proxy = {"X-Forwarded-For": "192.0.2.7"}
        socket, joined = await self.enter("ONEMORE", behind_proxy)
        self.assertEqual(joined["type"], "joined")
        held.append(socket)
        self.assertEqual(self.app["rooms"].per_address["192.0.2.7"], 1)

    async def test_bad_members_are_shut_out_and_other_rooms_play_on(self):
        red, blue = await self.pair("GOOD")
        signal = '{"type": "signal", "data": %s}'
        # (what the member does, the service's answer: a reply or a close code,
        # whether the other member hears it)
        cases = [
            ("not JSON", lambda s: s.send_str("{not json"), {"type": "error", "reason": "not a signal"}),
            ("not a signal", lambda s: s.send_str('{"type": "joined", "side": "red"}'),
             {"type": "error", "reason": "not a signal"}),
            ("NaN", lambda s: s.send_str(signal % "NaN"), rooms.CLOSE_POLICY),
            ("-Infinity", lambda s: s.send_str(signal % '{"candidate": -Infinity}'), rooms.CLOSE_POLICY),
            ("nested 3,000 deep", lambda s: s.send_str("[" * 3000), rooms.CLOSE_POLICY),
            ("nested deeper than a signal goes",
             lambda s: s.send_str(signal % ("[" * guard.MAX_JSON_DEPTH + "]" * guard.MAX_JSON_DEPTH)),
             rooms.CLOSE_POLICY),
            ("brackets inside a string", lambda s: s.send_str(signal % json.dumps("[" * 3000)), "relayed"),
            ("the largest message", lambda s: s.send_bytes(b"x" * rooms.MAX_MESSAGE_BYTES), "relayed"),
            ("oversized", lambda s: s.send_bytes(b"x" * (rooms.MAX_MESSAGE_BYTES + 1)), CLOSE_TOO_BIG),
            ("flood", self.flood, rooms.CLOSE_POLICY),
        ]
        for number, (name, misbehave, answer) in enumerate(cases):
            with self.subTest(name):
                bad, other = await self.pair(f"BAD{number}")
                await misbehave(bad)
                if answer == "relayed":
                    self.assertNotEqual(await self.reply(other), {"type": "left"})
                elif isinstance(answer, int):
                    self.assertEqual(await self.closed_with(bad), answer)
                    self.assertEqual(await self.past_inputs(other), {"type": "left"})
                else:
                    self.assertEqual(await self.reply(bad), answer)
                    await other.send_bytes(b"\x00ok")
                    self.assertEqual(await self.reply(bad), b"\x00ok")
                await bad.close()
                await other.close()
        await red.send_bytes(b"\x00still here")
        self.assertEqual(await self.reply(blue), b"\x00still here")

    # ---- What keeps the service standing ----

    async def raw(self):
        """A bare TCP connection to the service, closed at the test's end."""
        reader, writer = await asyncio.open_connection("127.0.0.1", self.port)
        self.addCleanup(writer.close)
        return reader, writer

    async def shut(self, reader):
        """Whether the service ends the connection within REPLY_TIMEOUT."""
        try:
            await asyncio.wait_for(reader.read(), REPLY_TIMEOUT)
        except ConnectionResetError:
            pass
        except asyncio.TimeoutError:
            return False
        return True

    async def get(self, path):
        async with self.client.get(f"http://127.0.0.1:{self.port}{path}") as response:
            await response.read()
            return response.status

    async def test_slow_and_surplus_connections_are_shut_out(self):
        request = b"GET /rooms_test.py HTTP/1.1\r\nHost: x\r\n\r\n"
        # (case, the guard's bounds, keep-alive s, connections held first, what
        # the next one sends, whether it is shut or served)
        cases = [
            ("a head sent a line at a time", dict(head_timeout=SHORT), guard.KEEPALIVE_TIMEOUT, 0,
             b"GET / HTTP/1.1\r\nHost: x\r\n", "shut"),
            ("a kept-alive connection gone quiet", dict(), SHORT, 0,
             request + b"GET / HTTP/1.1\r\n", "shut"),
            ("over the connections one address may hold", dict(per_address=3, local=()),
             guard.KEEPALIVE_TIMEOUT, 3, request, "shut"),
            ("the local proxy's connections are many players'", dict(per_address=3),
             guard.KEEPALIVE_TIMEOUT, 3, request, "served"),
            ("over the connections in all", dict(total=3), guard.KEEPALIVE_TIMEOUT, 3, request, "shut"),
        ]
        for name, bounds, keepalive, held, sends, expected in cases:
            with self.subTest(name):
                bounds = {"total": 100, "head_timeout": HELD_HEAD, **bounds}
                await self.serve(connections=guard.Connections(**bounds), keepalive_timeout=keepalive)
                holders = [await self.raw() for _ in range(held)]
                await self.until(lambda: self.connections.count() == held)
                reader, writer = await self.raw()
                writer.write(sends)
                if expected == "shut":
                    self.assertTrue(await self.shut(reader))
                else:
                    line = await asyncio.wait_for(reader.readline(), REPLY_TIMEOUT)
                    self.assertEqual(line, b"HTTP/1.1 200 OK\r\n")
                for _, holder in holders:
                    holder.close()
                await self.until(lambda: self.connections.count() <= 1)
                self.assertEqual(await self.get("/rooms_test.py"), 200)

    async def test_refused_connections_are_said_once(self):
        await self.serve(connections=guard.Connections(total=2, head_timeout=HELD_HEAD))
        holders = [await self.raw() for _ in range(2)]
        await self.until(lambda: self.connections.count() == 2)
        with self.assertLogs("duelstar.rooms", logging.WARNING) as said:
            for _ in range(20):
                reader, _ = await self.raw()
                self.assertTrue(await self.shut(reader))
        self.assertEqual(len(said.records), 1, said.output)
        self.assertIn("refusing", said.output[0])
        del holders

    def test_connections_stay_below_the_file_limit(self):
        infinity = resource.RLIM_INFINITY
        # (soft, hard, whether the soft limit may be raised, connections allowed, the limit set)
        cases = [
            (1024, 1024, True, (1024 - guard.RESERVED_FILES) // 2, None),
            (1024, 4096, True, (4096 - guard.RESERVED_FILES) // 2, (4096, 4096)),
            (1024, 4096, False, (1024 - guard.RESERVED_FILES) // 2, None),
            (1024, 10 ** 6, True, guard.CONNECTION_CEILING, (10 ** 6, 10 ** 6)),
            (1024, infinity, True, (1024 - guard.RESERVED_FILES) // 2, None),
            (80, 80, True, 8, None),
            (16, 16, True, 1, None),
        ]
        for soft, hard, raisable, allowed, set_to in cases:
            with self.subTest(soft=soft, hard=hard, raisable=raisable):
                asked = []

                def setrlimit(kind, limits):
                    asked.append(limits)
                    if not raisable:
                        raise ValueError("not allowed")

                got = guard.connection_limit(lambda kind: (soft, hard), setrlimit)
                self.assertEqual(got, allowed)
                if set_to:
                    self.assertEqual(asked, [set_to])
        # And in a real process started with a low soft limit.
        _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != infinity and hard > 256:
            code = ("import guard, resource; guard.connection_limit(); "
                    "print(resource.getrlimit(resource.RLIMIT_NOFILE)[0])")
            child = subprocess.run(
                [sys.executable, "-c", code], capture_output=True, text=True, check=True,
                cwd=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (256, hard)))
            self.assertEqual(int(child.stdout), hard)

    async def test_a_silent_member_is_ended_by_the_heartbeat(self):
        await self.serve(limits=rooms.Limits(clock=self.clock, heartbeat=2 * SHORT))
        # aiohttp's client answers protocol pings while it reads, as browsers
        # and libsoup do by themselves; this one never answers.
        silent, _ = await self.enter("HUSH", autoping=False)
        alive, _ = await self.enter("HUSH")
        self.assertEqual(await self.reply(alive), {"type": "peer"})
        self.assertEqual(await self.past_inputs(alive), {"type": "left"})
        self.assertIsNone(await self.closed_with(silent))
        # The one that answers stays, past its own pings, and plays the next comer.
        newcomer, joined = await self.enter("HUSH")
        self.assertEqual(joined["side"], "red")
        self.assertEqual(await self.reply(alive), {"type": "peer"})
        await newcomer.send_bytes(b"\x00here")
        self.assertEqual(await self.past_inputs_bytes(alive), b"\x00here")

    async def past_inputs_bytes(self, socket):
        """The next relayed input, past the service's words."""
        while True:
            reply = await self.reply(socket)
            if isinstance(reply, bytes):
                return reply

    async def test_a_lone_member_waits_a_while(self):
        await self.serve(limits=rooms.Limits(clock=self.clock, wait_limit=2 * SHORT))
        red, blue = await self.pair("PLAYS")
        stays, goes = await self.pair("AGAIN")
        await goes.close()
        self.assertEqual(await self.reply(stays), {"type": "left"})
        lone, _ = await self.enter("LONE")
        for member, room in [(lone, "LONE"), (stays, "AGAIN")]:
            with self.subTest(room):
                self.assertEqual(await self.reply(member), {"type": "expired"})
                self.assertEqual(await self.closed_with(member), rooms.CLOSE_NORMAL)
                await self.until(lambda: room not in self.app["rooms"].rooms)
        # A room whose two players are there plays on past the limit.
        await red.send_bytes(b"\x00on")
        self.assertEqual(await self.reply(blue), b"\x00on")
        self.assertEqual(set(self.app["rooms"].rooms), {"PLAYS"})

    async def test_a_room_whose_match_never_started_waits_again(self):
        red, _ = await self.enter("LURE")
        guess, joined = await self.enter("LURE")
        self.assertEqual(joined["side"], "blue")
        self.assertEqual(await self.reply(red), {"type": "peer"})
        await guess.close()
        self.assertEqual(await self.reply(red), {"type": "left"})
        friend, joined = await self.enter("LURE")
        self.assertEqual(joined["side"], "blue")
        self.assertEqual(await self.reply(red), {"type": "peer"})
        self.assertEqual(await self.reply(friend), {"type": "peer"})

    async def test_two_matches_behind_one_address_play(self):
        """Ten seconds of two relayed matches, all four members at one address,
        at a match's pace: each frame's packet at its largest, a ping and a
        pong a second, and the signals first."""
        matches = [await self.pair("MATCHA"), await self.pair("MATCHB")]
        senders = [(a, b) for red, blue in matches for a, b in [(red, blue), (blue, red)]]
        offer = json.dumps({"type": "signal", "data": {"description": {
            "type": "offer", "sdp": "v=0\r\n" + "a=x\r\n" * 500}}})
        candidate = json.dumps({"type": "signal", "data": {"candidate": {"candidate": "c" * 250}}})
        signals = [offer] + [candidate] * 20
        seconds, rate, packet = 10, 60, b"\x00" * 131
        for sender, receiver in senders:
            for text in signals:
                await sender.send_str(text)
            for text in signals:
                self.assertEqual(await self.reply(receiver), json.loads(text))
        # Each frame's messages are heard before the clock moves on, as at a match's pace.
        for frame in range(seconds * rate):
            for sender, receiver in senders:
                sent = [packet] + ([b"\x01" + bytes(8), b"\x02" + bytes(8)] if frame % rate == 0 else [])
                for message in sent:
                    await sender.send_bytes(message)
                for message in sent:
                    self.assertEqual(await self.reply(receiver), message, f"frame {frame}")
            self.clock.advance(1 / rate)

    async def test_a_flood_of_large_messages_is_cut_off(self):
        """4 KB messages at a pace the message count alone allowed."""
        flooder, other = await self.pair("FLOOD")
        pace, seconds = 235, 10
        for _ in range(pace * seconds):
            try:
                await flooder.send_bytes(b"\x00" * (rooms.MAX_MESSAGE_BYTES - 1))
            except (ConnectionError, aiohttp.ClientError):
                break
            self.clock.advance(1 / pace)
        relayed = 0
        while (reply := await self.reply(other)) != {"type": "left"}:
            relayed += len(reply)
        self.assertEqual(await self.closed_with(flooder), rooms.CLOSE_POLICY)
        self.assertLessEqual(relayed, rooms.BYTES_BURST + rooms.BYTES_PER_SECOND * seconds)

    async def test_the_relay_budget_outlasts_reconnects(self):
        """One address spends its members' bursts one after another: the
        address's budget, not a fresh member's, bounds what it moves."""
        flooder = {"X-Forwarded-For": "192.0.2.1"}
        relayed = []
        for number in range(2 * rooms.MEMBERS_PER_ADDRESS_BUDGET):
            bad, _ = await self.enter(f"AGAIN{number}", flooder, patient=False)
            other, _ = await self.enter(f"AGAIN{number}", {"X-Forwarded-For": "192.0.2.2"},
                                        patient=False)
            for _ in range(rooms.BYTES_BURST // rooms.MAX_MESSAGE_BYTES + 2):
                try:
                    await bad.send_bytes(b"\x00" * rooms.MAX_MESSAGE_BYTES)
                except ConnectionError:
                    break
            moved = 0
            while (reply := await self.past_peer(other)) != {"type": "left"}:
                moved += len(reply)
            relayed.append(moved)
        self.assertLessEqual(sum(relayed), rooms.BYTES_BURST * rooms.MEMBERS_PER_ADDRESS_BUDGET)
        self.assertEqual(relayed[-1], 0)

    async def past_peer(self, socket):
        while (reply := await self.reply(socket)) == {"type": "peer"}:
            pass
        return reply

    async def test_members_leave_connections_for_page_loads(self):
        self.assertEqual(rooms.default_limits(480).max_members, 360)
        await self.serve(limits=rooms.Limits(clock=self.clock, max_members=2))
        await self.pair("TAKEN")
        _, refused = await self.enter("MORE")
        self.assertEqual(refused, {"type": "busy"})
        self.assertEqual(await self.get("/rooms_test.py"), 200)

    async def test_join_attempts_per_address(self):
        waits, _ = await self.enter("WAITS", patient=False)
        for _ in range(rooms.JOIN_BURST - 1):
            _, refused = await self.enter("X", patient=False)
            self.assertEqual(refused, {"type": "bad room"})
        # Spent: a waiting room, an empty one, a bad code all answer alike.
        for code in ["WAITS", "EMPTY", "X"]:
            with self.subTest(code=code):
                _, refused = await self.enter(code, patient=False)
                self.assertEqual(refused, {"type": "busy"})
        _, joined = await self.enter("EMPTY", {"X-Forwarded-For": "192.0.2.9"}, patient=False)
        self.assertEqual(joined["side"], "red")
        self.clock.advance(1 / rooms.JOIN_RATE)
        _, joined = await self.enter("WAITS", patient=False)
        self.assertEqual(joined["side"], "blue")
        _, refused = await self.enter("WAITS", patient=False)
        self.assertEqual(refused, {"type": "busy"})

    def test_origins(self):
        player, proxy = "198.51.100.1", "127.0.0.1"
        friend = frozenset({"https://friend.example"})
        # (headers, where the request comes from, allowed)
        cases = [
            ({"Host": "duel.example"}, player, True),  # the desktop game sends none
            ({"Origin": "http://duel.example:8000", "Host": "duel.example:8000"}, player, True),
            ({"Origin": "HTTPS://Duel.Example:443", "Host": "duel.example"}, player, True),
            ({"Origin": "https://evil.example", "Host": "duel.example"}, player, False),
            ({"Origin": "http://duel.example:8001", "Host": "duel.example:8000"}, player, False),
            ({"Origin": "null", "Host": "duel.example"}, player, False),
            ({"Origin": "https://friend.example", "Host": "duel.example"}, player, True),
            ({"Origin": "https://duel.example", "Host": "127.0.0.1:8000",
              "X-Forwarded-Host": "duel.example", "X-Forwarded-Proto": "https"}, proxy, True),
            ({"Origin": "https://duel.example", "Host": "127.0.0.1:8000"}, proxy, False),
            ({"Origin": "http://duel.example", "Host": "127.0.0.1:8000",
              "X-Forwarded-Host": "duel.example", "X-Forwarded-Proto": "https"}, proxy, False),
            ({"Origin": "https://evil.example", "Host": "duel.example",
              "X-Forwarded-Host": "evil.example"}, player, False),
        ]
        for headers, remote, allowed in cases:
            with self.subTest(headers=headers, remote=remote):
                def extra(name, default=None, remote=remote):
                    return (remote, 40000) if name == "peername" else default

                transport = mock.Mock()
                transport.get_extra_info.side_effect = extra
                request = make_mocked_request("GET", "/rooms", headers=headers, transport=transport)
                self.assertEqual(guard.origin_allowed(request, friend), allowed)
        configured = {guard.ORIGINS_VARIABLE: "https://Friend.Example:443, http://lan:8000,,junk"}
        with mock.patch.dict(os.environ, configured):
            self.assertEqual(guard.configured_origins(), {"https://friend.example", "http://lan:8000"})

    def test_addresses_counted_as_one(self):
        # (where the request comes from, its X-Forwarded-For, the address counted)
        cases = [
            ("198.51.100.1", None, "198.51.100.1"),
            ("198.51.100.1", "203.0.113.5", "198.51.100.1"),  # only the local proxy is believed
            ("127.0.0.1", "203.0.113.5", "203.0.113.5"),
            ("127.0.0.1", "10.0.0.1, 203.0.113.5", "203.0.113.5"),  # the proxy's own word is last
            ("127.0.0.1", None, "127.0.0.1"),
            ("2001:db8:1:2::1", None, "2001:db8:1:2::/64"),
            ("2001:db8:1:2:ffff:1:2:3", None, "2001:db8:1:2::/64"),  # the same subscriber
            ("2001:db8:1:3::1", None, "2001:db8:1:3::/64"),
            ("::ffff:198.51.100.1", None, "198.51.100.1"),
            ("::1", "2001:db8:9::7", "2001:db8:9::/64"),
        ]
        for remote, forwarded, counted in cases:
            with self.subTest(remote=remote, forwarded=forwarded):
                def extra(name, default=None, remote=remote):
                    return (remote, 40000) if name == "peername" else default

                transport = mock.Mock()
                transport.get_extra_info.side_effect = extra
                headers = {"X-Forwarded-For": forwarded} if forwarded else {}
                request = make_mocked_request("GET", "/rooms", headers=headers, transport=transport)
                self.assertEqual(guard.player_address(request), counted)

    async def test_a_page_from_another_site_gets_no_seat(self):
        with self.assertRaises(aiohttp.WSServerHandshakeError) as refused:
            await self.enter("SEAT", {"Origin": "https://evil.example"})
        self.assertEqual(refused.exception.status, 403)
        self.assertEqual(self.app["rooms"].count(), 0)
        _, joined = await self.enter("SEAT", {"Origin": f"http://127.0.0.1:{self.port}"})
        self.assertEqual(joined["side"], "red")

    async def test_odd_requests_are_answered_without_a_traceback(self):
        with self.assertNoLogs(level=logging.WARNING):
            for path in ["/%00", "/a%00b.html", "/%00/index.html", "/missing.html"]:
                with self.subTest(path=path):
                    self.assertEqual(await self.get(path), 404)
        # A fault in the server itself: 500, and one line for many requests.
        with mock.patch("os.path.isfile", side_effect=RuntimeError("disk gone")):
            with self.assertLogs(level=logging.WARNING) as said:
                for _ in range(5):
                    self.assertEqual(await self.get("/rooms_test.py"), 500)
        self.assertEqual(len(said.records), 1, said.output)
        self.assertNotIn("Traceback", said.output[0])

    async def flood(self, socket):
        for _ in range(rooms.RATE_BURST * 2):
            await socket.send_bytes(b"\x00")

    async def past_inputs(self, socket):
        """The service's next word, after the inputs relayed before it."""
        while True:
            reply = await self.reply(socket)
            if not isinstance(reply, bytes):
                return reply


class Figures(Service):
    """/rooms/metrics as rooms open, relay and close; who may read it."""

    async def figures(self, base=None, headers=None):
        async with self.client.get(f"{base or self.http}/rooms/metrics", headers=headers) as response:
            self.assertEqual(response.status, 200)
            text = await response.text()
        found = {}
        for family in text_string_to_metric_families(text):
            for sample in family.samples:
                labels = ",".join(f"{k}={v}" for k, v in sorted(sample.labels.items()))
                found[sample.name + (f"{{{labels}}}" if labels else "")] = sample.value
        return found

    def assertFigures(self, found, expected):
        self.assertEqual({name: found.get(name) for name in expected}, expected)

    async def test_figures_follow_rooms_as_they_open_relay_and_close(self):
        self.assertFigures(await self.figures(), {
            "duelstar_rooms_open": 0, "duelstar_room_members": 0, "duelstar_relayed_messages_total": 0})
        red, blue = await self.pair("PLAY")
        alone, _ = await self.enter("WAIT")
        for frame in (b"\x00" * 10, bytes(range(256)) + b"\x01" * 44):  # a short and a 16-bit length
            await red.send_bytes(frame)
            self.assertEqual(await self.reply(blue), frame)
        await blue.send_bytes(b"\x00" * 5)
        await self.reply(red)
        await red.send_str(json.dumps({"type": "signal", "data": {}}))  # signals are not inputs
        await self.reply(blue)
        third, _ = await self.enter("PLAY")
        bad, _ = await self.enter("A-B")
        self.assertFigures(await self.figures(), {
            "duelstar_rooms_open": 2, "duelstar_room_members": 3,
            "duelstar_rooms_relaying": 1, "duelstar_relayed_matches_total": 1,
            "duelstar_relayed_messages_total": 3, "duelstar_relayed_bytes_total": 315,
            "duelstar_relay_dropped_total": 0,
            'duelstar_refusals_total{reason=room full}': 1,
            'duelstar_refusals_total{reason=bad room}': 1})
        self.assertIn("process_resident_memory_bytes", await self.figures())
        for socket in (red, blue, third, bad):
            await socket.close()
        await self.until(lambda: self.app["rooms"].count() == 1)
        self.assertFigures(await self.figures(), {
            "duelstar_rooms_open": 1, "duelstar_room_members": 1,
            "duelstar_rooms_relaying": 0, "duelstar_relayed_matches_total": 1})
        async with self.client.get(f"{self.http}/rooms/health") as response:
            self.assertEqual((response.status, await response.text()), (200, "ok 1 rooms\n"))
        await alone.close()

    async def test_figures_for_this_machine_unless_allowed_and_each_service_its_own(self):
        player = {"X-Forwarded-For": "192.0.2.7"}  # a player through the host's proxy
        async with self.client.get(f"{self.http}/rooms/metrics", headers=player) as response:
            self.assertEqual(response.status, 403)
        await self.pair("MINE")
        networks = metrics.allowed_networks({"DUELSTAR_METRICS_FROM": "192.0.2.0/28, 2001:db8::1"})
        runner, port = await start(make_app(None, ice=[], metrics_from=networks), "127.0.0.1", 0,
                                   guard.Connections(1000, head_timeout=HELD_HEAD))
        self.addAsyncCleanup(runner.cleanup)
        other = f"http://127.0.0.1:{port}"
        self.assertFigures(await self.figures(other, player), {
            "duelstar_rooms_open": 0, "duelstar_refusals_total{reason=metrics}": None})
        self.assertFigures(await self.figures(), {
            "duelstar_rooms_open": 1, "duelstar_refusals_total{reason=metrics}": 1})
        for address, status in [("192.0.2.16", 403), ("2001:db8::1", 200), ("junk", 403)]:
            with self.subTest(address=address):
                async with self.client.get(f"{other}/rooms/metrics",
                                           headers={"X-Forwarded-For": address}) as response:
                    self.assertEqual(response.status, status)
        with self.assertRaises(ValueError):
            metrics.allowed_networks({"DUELSTAR_METRICS_FROM": "10.0.0.0/33"})


class Wire:
    """A connection's transport as the relay sees it."""

    def __init__(self, buffered=0, closing=False):
        self.buffered, self.closing, self.written = buffered, closing, []

    def get_write_buffer_size(self):
        return self.buffered

    def is_closing(self):
        return self.closing

    def write(self, data):
        self.written.append(data)


class Forwarding(unittest.TestCase):
    def test_inputs_to_a_backed_up_or_closing_connection_are_dropped(self):
        cases = [
            (Wire(), True, [b"\x82\x03abc"]),
            (Wire(buffered=rooms.RELAY_BACKLOG - 1), True, [b"\x82\x03abc"]),
            (Wire(buffered=rooms.RELAY_BACKLOG), False, []),
            (Wire(closing=True), False, []),
        ]
        for wire, written, frames in cases:
            with self.subTest(buffered=wire.buffered, closing=wire.closing):
                self.assertEqual(rooms.forward(wire, b"abc"), written)
                self.assertEqual(wire.written, frames)


class RoomsOnly(Service):
    """serve.py --rooms: the room service alone, no published files."""
    folder = None

    async def test_no_files_but_rooms_and_health(self):
        async with self.client.get(f"{self.http}/rooms_test.py") as response:
            self.assertEqual(response.status, 404)
        await self.pair("ONLY")
        async with self.client.get(f"{self.http}/rooms/health") as response:
            self.assertEqual(response.status, 200)


class IceSettings(unittest.TestCase):
    """What a member is told of STUN and TURN, from the host's settings."""

    def test_turn_credentials_in_coturns_form_expire_within_hours(self):
        # A vector made apart: openssl dgst -sha1 -hmac north-star -binary | base64
        self.assertEqual(ice.turn_credentials("north-star", "ROOM", 1700000000),
                         ("1700000000:ROOM", "bficjjUHX6cJdGghGYGo4nMktbM="))
        now = 1700000000
        servers = ice.Ice([{"urls": "stun:stun.example:3478"}], ["turn:turn.example:3478"],
                          "north-star", "relay", clock=lambda: now)
        offered = servers.for_member("ABCD")
        self.assertEqual(offered["policy"], "relay")
        self.assertEqual(offered["ice"][0], {"urls": "stun:stun.example:3478"})
        turn = offered["ice"][1]
        expiry, room = turn["username"].split(":")
        self.assertEqual(room, "ABCD")
        self.assertTrue(now + 3600 <= int(expiry) <= now + 12 * 3600, turn["username"])
        digest = hmac.new(b"north-star", turn["username"].encode(), hashlib.sha1).digest()
        self.assertEqual(turn, {"urls": ["turn:turn.example:3478"], "username": turn["username"],
                                "credential": base64.b64encode(digest).decode()})
        now += 60  # a later member is given later credentials
        self.assertNotEqual(servers.for_member("ABCD")["ice"][1]["username"], turn["username"])

    def test_settings_from_the_environment(self):
        stun = {"urls": "stun:a.example"}
        cases = [
            ({}, [], "all"),
            ({"DUELSTAR_ICE_SERVERS": json.dumps([stun]), "DUELSTAR_STUN_URLS": "stun:b.example, stun:c.example"},
             [stun, {"urls": ["stun:b.example", "stun:c.example"]}], "all"),
            ({"DUELSTAR_TURN_URLS": "turn:t.example:3478,turns:t.example:5349?transport=tcp",
              "DUELSTAR_TURN_SECRET": "s", "DUELSTAR_ICE_POLICY": "relay"},
             [{"urls": ["turn:t.example:3478", "turns:t.example:5349?transport=tcp"]}], "relay"),
            ({"DUELSTAR_ICE_POLICY": "relay"}, [], "relay"),  # the room service's relay alone
        ]
        for environment, servers, policy in cases:
            with self.subTest(environment=environment):
                offered = ice.Ice.from_environment(environment).for_member("ROOM")
                for server in offered["ice"]:
                    server.pop("username", None), server.pop("credential", None)
                self.assertEqual(offered, {"ice": servers, "policy": policy})
        refused = [
            {"DUELSTAR_TURN_URLS": "turn:t.example"},  # no secret
            {"DUELSTAR_TURN_URLS": "https://t.example", "DUELSTAR_TURN_SECRET": "s"},
            {"DUELSTAR_STUN_URLS": "turn:t.example"},
            {"DUELSTAR_ICE_POLICY": "none"},
            {"DUELSTAR_ICE_SERVERS": "[{"},
            {"DUELSTAR_ICE_SERVERS": '{"urls": "stun:a.example"}'},
        ]
        for environment in refused:
            with self.subTest(environment=environment):
                with self.assertRaises(ValueError):
                    ice.Ice.from_environment(environment)


async def measure(pairs):
    """Memory per room and rooms made per second, each room two members joined."""
    app = make_app(os.path.dirname(__file__), ice=[])
    runner = web.AppRunner(app)
    await runner.setup()
    site = web.TCPSite(runner, "127.0.0.1", 0)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    rooms.SEATS_PER_ADDRESS = 2 * pairs  # every member comes from 127.0.0.1 here
    connector = aiohttp.TCPConnector(limit=0)
    async with aiohttp.ClientSession(connector=connector) as client:
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        start = time.monotonic()
        members = []
        for number in range(pairs):
            for _ in range(2):
                socket = await client.ws_connect(f"ws://127.0.0.1:{port}/rooms?room=M{number:06d}")
                await socket.receive()
                members.append(socket)
        elapsed = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        assert app["rooms"].count() == pairs, app["rooms"].count()
        for socket in members:
            await socket.close()
    await runner.cleanup()
    # Client and service share this process, so the figure is an upper bound.
    print(f"{pairs} rooms: {pairs / elapsed:.0f} rooms/s, "
          f"at most {(after - before) * 1024 / pairs / 1024:.1f} KiB per room (both ends in one process)")


if __name__ == "__main__":
    if "--measure" in sys.argv:
        asyncio.run(measure(int(os.environ.get("ROOMS", "2000"))))
    else:
        unittest.main()
