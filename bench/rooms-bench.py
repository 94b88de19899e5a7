# SPDX-License-Identifier: MIT
# The room service's cost: memory per room, held by the server process alone
# (serve.py started apart, its resident size read from /proc), and rooms made
# per second, each room two members joined and both told of the other. The
# baseline, in the same run, is plain requests for a small published file from
# the same server, one after the other.
#
# With --hostile, what misbehaving clients cost instead, on a server held to
# 1,024 files: memory per lone member and per slow connection, how long slow
# heads are kept, members from many addresses (through X-Forwarded-For, as
# behind the host's proxy) against the file limit, the log written meanwhile,
# and another room's round trip while eight rooms flood the relay.
#
#   python3 bench/rooms-bench.py [ROOMS]     (default 2000; Linux only)
#   python3 bench/rooms-bench.py --hostile
import asyncio
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(HERE, "..", "web", "serve.py")
PORT = int(os.environ.get("PORT", "8765"))
SETTLE = 0.5  # s for the server to finish with the last member before it is read
BASELINE_REQUESTS = 2000


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


async def wait_for_server(client):
    for _ in range(100):
        try:
            async with client.get(f"http://127.0.0.1:{PORT}/index.html") as response:
                await response.read()
                return
        except aiohttp.ClientConnectionError:
            await asyncio.sleep(0.1)
    raise RuntimeError("serve.py did not answer")


async def bench(rooms, pid):
    connector = aiohttp.TCPConnector(limit=0)
    async with aiohttp.ClientSession(connector=connector) as client:
        await wait_for_server(client)
        start = time.monotonic()
        for _ in range(BASELINE_REQUESTS):
            async with client.get(f"http://127.0.0.1:{PORT}/index.html") as response:
                await response.read()
        requests_per_second = BASELINE_REQUESTS / (time.monotonic() - start)

        await asyncio.sleep(SETTLE)
        idle = resident_kib(pid)
        members = []
        start = time.monotonic()
        for number in range(rooms):
            code = f"B{number:06d}"
            red = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room={code}")
            await red.receive()  # joined
            blue = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room={code}")
            await blue.receive()  # joined
            await red.receive()  # peer
            await blue.receive()  # peer
            members += [red, blue]
        rooms_per_second = rooms / (time.monotonic() - start)
        await asyncio.sleep(SETTLE)
        full = resident_kib(pid)
        for socket in members:
            await socket.close()
    per_room = (full - idle) / rooms
    print(f"server at rest: {idle / 1024:.1f} MiB resident")
    print(f"{rooms} rooms open: {full / 1024:.1f} MiB resident, {per_room:.1f} KiB per room")
    print(f"rooms made: {rooms_per_second:.0f} a second; baseline, plain requests one after "
          f"the other: {requests_per_second:.0f} a second; ratio {rooms_per_second / requests_per_second:.2f}")


FILE_LIMIT = 1024  # the hostile runs' server, as on a host with the common default
LONE = 400  # lone members, one room each: within what 1,024 files allow
SLOW = 1100  # connections sending their head a line at a time
SLOW_LINE_EVERY = 5.0  # s between two lines of a slow head
SLOW_GIVE_UP = 30.0  # s after which a slow head still open counts as kept
MANY_MEMBERS = 1015  # idle members, answering pings ...
MANY_ADDRESSES = 66  # ... from this many addresses
FLOODERS = 8  # rooms whose one member sends 4 KB messages as fast as it can
FLOOD_SECONDS = 5.0
ROUND_TRIPS = 200


async def round_trips(client, count):
    """Milliseconds for a message from one member of a quiet room to the
    other and back, count times."""
    red = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room=QUIET", headers=address(9999))
    await red.receive()
    blue = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room=QUIET", headers=address(9998))
    await blue.receive()
    await red.receive()
    await blue.receive()
    times = []
    for _ in range(count):
        start = time.monotonic()
        await red.send_bytes(b"\x01" + bytes(8))
        await blue.send_bytes((await blue.receive()).data)
        await red.receive()
        times.append((time.monotonic() - start) * 1000)
    await red.close()
    await blue.close()
    return times


def address(number):
    return {"X-Forwarded-For": f"10.{number // 65536 % 256}.{number // 256 % 256}.{number % 256}"}


async def can_get(client, timeout=5.0):
    try:
        async with client.get(f"http://127.0.0.1:{PORT}/index.html",
                              timeout=aiohttp.ClientTimeout(total=timeout)) as response:
            await response.read()
            return response.status == 200
    except (aiohttp.ClientError, asyncio.TimeoutError):
        return False


async def flood(client, number, until, moved):
    """One flooder from an address of its own, joining again whenever it is shut out."""
    while time.monotonic() < until:
        code = f"FLOOD{number}"
        try:
            bad = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room={code}",
                                          headers=address(number))
            other = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room={code}",
                                            headers=address(1000 + number))
        except aiohttp.ClientError:
            await asyncio.sleep(0.1)
            continue

        async def drain():
            async for message in other:
                if message.type == aiohttp.WSMsgType.BINARY:
                    moved[0] += len(message.data)
                elif '"left"' in message.data:
                    return

        reader = asyncio.ensure_future(drain())
        try:
            while time.monotonic() < until and not bad.closed:
                await bad.send_bytes(b"\x00" * 4095)
        except (ConnectionError, aiohttp.ClientError):
            pass
        await bad.close()
        try:
            await asyncio.wait_for(reader, 2.0)  # what was relayed before the flooder went
        except asyncio.TimeoutError:
            pass
        await other.close()
        await asyncio.sleep(0.05)


async def settled(client, pid):
    await wait_for_server(client)
    await asyncio.sleep(SETTLE)
    return resident_kib(pid)


async def slow_heads(client, pid, log):
    base = await settled(client, pid)
    log_before = os.path.getsize(log)
    slow = []
    for _ in range(SLOW):
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", PORT)
            writer.write(b"GET / HTTP/1.1\r\n")
            slow.append((reader, writer))
        except OSError:
            break
    await asyncio.sleep(SETTLE)
    held = resident_kib(pid) - base
    start = time.monotonic()
    answered = await can_get(client, timeout=2.0)

    async def ends(reader, writer):
        """When the server shuts a head sent a line every SLOW_LINE_EVERY s."""
        while time.monotonic() - start < SLOW_GIVE_UP:
            try:
                writer.write(b"X-Slow: 1\r\n")
                await asyncio.wait_for(reader.read(), SLOW_LINE_EVERY)
                return time.monotonic() - start
            except asyncio.TimeoutError:
                continue
            except ConnectionError:
                return time.monotonic() - start
        return None

    ended = [t for t in await asyncio.gather(*(ends(r, w) for r, w in slow)) if t is not None]
    for _, writer in slow:
        writer.close()
    refused = sum(1 for t in ended if t < 1.0)  # shut at once, never held
    print(f"{len(slow)} slow heads, {len(slow) - len(ended)} kept past {SLOW_GIVE_UP:.0f} s: "
          f"{refused} refused at once, {held / max(1, len(slow) - refused):.1f} KiB each held; "
          f"a plain GET among them {'answered' if answered else 'refused or timed out'}; "
          f"{len(ended)} shut within {max(ended, default=0):.1f} s; "
          f"GET after: {'answered' if await can_get(client) else 'NOT answered'}; "
          f"log +{os.path.getsize(log) - log_before} bytes", flush=True)


async def lone_members(client, pid, log):
    base = await settled(client, pid)
    lone = []
    for number in range(LONE):
        socket = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room=L{number:06d}",
                                         headers=address(number // 8))
        await socket.receive()
        lone.append(socket)
    print(f"{LONE} lone members: {(resident_kib(pid) - base) / LONE:.1f} KiB each")


async def many_members(client, pid, log):
    await settled(client, pid)
    log_before = os.path.getsize(log)
    members, refused = [], 0
    start = time.monotonic()
    for number in range(MANY_MEMBERS):
        try:
            socket = await client.ws_connect(f"ws://127.0.0.1:{PORT}/rooms?room=I{number:06d}",
                                             headers=address(number % MANY_ADDRESSES))
            message = await socket.receive()
            if message.type == aiohttp.WSMsgType.TEXT and '"joined"' in message.data:
                members.append(socket)
            else:
                refused += 1
        except (aiohttp.ClientError, asyncio.TimeoutError):
            refused += 1
    answered = await can_get(client)
    print(f"{MANY_MEMBERS} idle members from {MANY_ADDRESSES} addresses: {len(members)} seated, "
          f"{refused} refused in {time.monotonic() - start:.1f} s; a plain GET then "
          f"{'answered' if answered else 'refused or timed out'}; "
          f"log +{os.path.getsize(log) - log_before} bytes", flush=True)


async def relay_flood(client, pid, log):
    await settled(client, pid)
    quiet = await round_trips(client, ROUND_TRIPS)
    moved = [0]
    until = time.monotonic() + FLOOD_SECONDS
    floods = [asyncio.ensure_future(flood(client, n, until, moved)) for n in range(FLOODERS)]
    busy = await round_trips(client, ROUND_TRIPS)
    await asyncio.gather(*floods)
    print(f"another room's round trip: quiet median {statistics.median(quiet):.1f} ms "
          f"(max {max(quiet):.1f}); with {FLOODERS} rooms flooding median "
          f"{statistics.median(busy):.1f} ms (max {max(busy):.1f}); the flooders moved "
          f"{moved[0] / FLOOD_SECONDS / 1024:.0f} KiB/s through the relay in all")


SCENARIOS = [slow_heads, lone_members, many_members, relay_flood]


async def hostile(scenario, pid, log):
    connector = aiohttp.TCPConnector(limit=0)
    async with aiohttp.ClientSession(connector=connector) as client:
        if scenario is slow_heads:
            print(f"server at rest: {await settled(client, pid) / 1024:.1f} MiB resident", flush=True)
        await scenario(client, pid, log)


def run_hostile():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.path.join(HERE, "..", "web")

    def few_files():
        resource.setrlimit(resource.RLIMIT_NOFILE, (FILE_LIMIT, FILE_LIMIT))

    with tempfile.TemporaryDirectory() as site:
        with open(os.path.join(site, "index.html"), "w") as page:
            page.write("<!DOCTYPE html><title>bench</title>\n")
        # A server of its own for each, so that one's memory is not the next's.
        for scenario in SCENARIOS:
            log = os.path.join(site, "server.log")
            with open(log, "w") as output:
                server = subprocess.Popen([sys.executable, SERVE, site, str(PORT)], env=env,
                                          stdout=output, stderr=output, preexec_fn=few_files)
                try:
                    asyncio.run(hostile(scenario, server.pid, log))
                finally:
                    server.terminate()
                    server.wait()


def main():
    if "--hostile" in sys.argv:
        run_hostile()
        return
    rooms = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    env = dict(os.environ)
    # The bench's members all come from 127.0.0.1: let them hold every seat.
    env["PYTHONPATH"] = os.path.join(HERE, "..", "web")
    with tempfile.TemporaryDirectory() as site:
        with open(os.path.join(site, "index.html"), "w") as page:
            page.write("<!DOCTYPE html><title>bench</title>\n")
        code = (
            "import sys, rooms, serve; rooms.SEATS_PER_ADDRESS = 10 ** 9; "
            "rooms.JOIN_BURST = rooms.JOIN_RATE = 10 ** 9; "
            "sys.argv = ['serve.py', sys.argv[1], sys.argv[2]]; serve.main()"
        )
        server = subprocess.Popen([sys.executable, "-c", code, site, str(PORT)], env=env,
                                  stdout=subprocess.DEVNULL)
        try:
            asyncio.run(bench(rooms, server.pid))
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
