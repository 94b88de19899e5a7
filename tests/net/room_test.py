#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The room's link of the desktop game (net/RoomLink) between two probes
(room_probe) or two real games in one room of the room service
(web/serve.py), run in a network of the test's own.
Usage: room_test.py PROBE SOURCE_DIR CASE [GAME]

  direct    a veth pair in the network: the data channel opens; the room's
            maker flies RED and its input delay holds for both
  relayed   only the loopback: no channel can open, the relay carries it
  version   the other member speaks another protocol: refused, not played
  plugins   GStreamer without its WebRTC plugins, in a network where a channel
            could open: each says so in one line and plays through the relay
  games     two real games (SDL's dummy video, the seeded test pilot) by the
            room's link: one whole match, the same result line on both
"""

import asyncio
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from homenat import check, members  # noqa: E402

PORT = 8000  # free: the network is the test's own
RUN_LIMIT = 60.0  # s for a probe's whole run
RELAY_AFTER = 4.0  # s the channel has before the relay carries play (netlink.js)



class Service:
    """serve.py with the room service, over an empty folder."""

    def __init__(self, source):
        self.folder = tempfile.TemporaryDirectory()
        self.proc = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source, "web", "serve.py"), self.folder.name,
             str(PORT)], stdout=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        check("open http://" in line, "serve.py said %r" % line)

    def url(self, code):
        return "ws://127.0.0.1:%d/rooms?room=%s" % (PORT, code)

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.folder.cleanup()


def probe(binary, url, delay, count):
    return subprocess.Popen([binary, url, str(delay), str(count)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish(proc):
    try:
        out, err = proc.communicate(timeout=RUN_LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise AssertionError("still running: %r %r" % (out, err))
    return proc.returncode, out


def pair(binary, service, code):
    red = probe(binary, service.url(code), 4, 120)
    # The first in makes the room: the second waits until it is there.
    line = red.stdout.readline()
    check(line == "joined red\n", "the room's maker said %r" % line)
    blue = probe(binary, service.url(code), 2, 120)
    results = [finish(red), finish(blue)]
    print("red: %r\nblue: %r" % (results[0][1], results[1][1]))
    for status, out in results:
        check(status == 0, "status %d: %r" % (status, out))
        # The room maker's delay holds on both sides.
        check("agreed delay 4\n" in out, "no agreement on the delay: %r" % out)
    return [out for _, out in results]


def case_direct(binary, source):
    service = Service(source)
    try:
        outs = pair(binary, service, "DIRECT")
    finally:
        service.stop()
    for out in outs:
        check(re.search(r"^linked direct after \d+ ms$", out, re.M), out)
        check(re.search(r"^received 120, ping \d+ ms, path direct$", out, re.M), out)


def case_relayed(binary, source):
    service = Service(source)
    try:
        outs = pair(binary, service, "RELAYED")
    finally:
        service.stop()
    for out in outs:
        linked = re.search(r"^linked relayed after (\d+) ms$", out, re.M)
        check(linked, out)
        check(int(linked.group(1)) >= RELAY_AFTER * 1000 - 100, "relayed too soon: %r" % out)
        check(re.search(r"^received 120, ping \d+ ms, path relayed$", out, re.M), out)


def case_plugins(binary, source):
    # A registry of GStreamer's own with no plugin folder: no webrtcbin.
    with tempfile.TemporaryDirectory() as scratch:
        os.environ["GST_PLUGIN_SYSTEM_PATH_1_0"] = scratch
        os.environ["GST_PLUGIN_PATH_1_0"] = scratch
        os.environ["GST_REGISTRY_1_0"] = os.path.join(scratch, "registry.bin")
        service = Service(source)
        try:
            red = probe(binary, service.url("PLUGINS"), 2, 120)
            first = red.stdout.readline()
            check(first.startswith("note: No direct link: GStreamer's webrtcbin is missing"),
                  "no note of the missing plugin: %r" % first)
            check(red.stdout.readline() == "joined red\n", "the room's maker did not join")
            blue = probe(binary, service.url("PLUGINS"), 2, 120)
            results = [finish(red), finish(blue)]
        finally:
            service.stop()
    print("red: %r\nblue: %r" % (results[0][1], results[1][1]))
    for status, out in results:
        check(status == 0, "status %d: %r" % (status, out))
        check(re.search(r"^received 120, ping \d+ ms, path relayed$", out, re.M), out)


async def other_release(code, protocol):
    """A member of the room that says hello as a game of another protocol would,
    over the relay, and reports what it heard back."""
    from aiohttp import ClientSession, WSMsgType
    heard = []
    async with ClientSession() as session:
        async with session.ws_connect("http://127.0.0.1:%d/rooms?room=%s" % (PORT, code)) as ws:
            hello = bytes([0, 3, 0]) + b"DS" + protocol.to_bytes(4, "big") + bytes([2, 0])
            end = time.monotonic() + RUN_LIMIT / 2
            while time.monotonic() < end:
                await ws.send_bytes(hello)
                try:
                    message = await ws.receive(timeout=0.2)
                except asyncio.TimeoutError:
                    continue
                if message.type == WSMsgType.BINARY:
                    heard.append(message.data)
                elif message.type == WSMsgType.TEXT and '"left"' in message.data:
                    return heard
                elif message.type in (WSMsgType.CLOSED, WSMsgType.ERROR):
                    return heard
    return heard


def case_version(binary, source):
    service = Service(source)
    try:
        game = probe(binary, service.url("VERSION"), 2, 120)
        check(game.stdout.readline() == "joined red\n", "the probe did not make the room")
        heard = asyncio.run(other_release("VERSION", 2))
        status, out = finish(game)
    finally:
        service.stop()
    print("probe: %r; heard %d frames" % (out, len(heard)))
    check(status == 3 and "refused: protocol 2\n" in out, "not refused: %d %r" % (status, out))
    # Told why too: this game's own hello, protocol 1, went back.
    hellos = [f for f in heard if f[:3] == bytes([0, 3, 0]) and f[3:5] == b"DS"]
    check(any(f[5:9] == (1).to_bytes(4, "big") for f in hellos), "no hello back: %r" % heard)
    check(not any(f[:2] == bytes([0, 0]) for f in heard), "match packets sent to another release")


RESULT = re.compile(r"^(Red|Blue) wins 3-([0-2]) \( (\d+) fps \)$")
MATCH_LIMIT = 150.0  # s: a scripted match takes about 15 s


def game_process(game, source, link, seed):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               DUELSTAR_NET_SCRIPT=str(seed))
    return subprocess.Popen([game, "--room", link], cwd=source, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def case_games(_, source, game):
    service = Service(source)
    link = "http://127.0.0.1:%d/?room=GAMES" % PORT
    try:
        first = game_process(game, source, link, 1)
        end = time.monotonic() + 30
        while members(PORT) < 1 and time.monotonic() < end:
            time.sleep(0.02)
        check(members(PORT) == 1, "the first game never reached the room service")
        second = game_process(game, source, link, 2)
        results = []
        for proc in (first, second):
            try:
                out, err = proc.communicate(timeout=MATCH_LIMIT)
            except subprocess.TimeoutExpired:
                proc.kill()
                out, err = proc.communicate()
            results.append((proc.returncode, out, err))
    finally:
        service.stop()
    print("games: %r" % results)
    lines = []
    for status, out, err in results:
        check(status == 0, "status %d, out %r, err %r" % (status, out, err))
        check(RESULT.match(out.strip()), "not a result line: %r" % out)
        lines.append(RESULT.match(out.strip()).groups()[:2])
    check(lines[0] == lines[1], "the games disagree: %r" % lines)


def main():
    binary, source, case = sys.argv[1], sys.argv[2], sys.argv[3]
    globals()["case_" + case](binary, source, *sys.argv[4:])
    print("ok")


if __name__ == "__main__":
    main()
