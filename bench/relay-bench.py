# SPDX-License-Identifier: MIT
# The room service under load, as a host would run it (serve.py --rooms, each
# member from an address of its own through X-Forwarded-For, as behind the
# host's proxy): rooms a second through a whole signalling exchange, memory per
# waiting room, and relayed matches, each member sending an input 60 times a
# second: the relay's latency (p50, p99, sender to receiver), the service's
# CPU per relayed message (its /proc times over the messages its
# /rooms/metrics counted), and how many relayed matches one process holds
# with p99 under 10 ms. Then the same matches over two processes behind
# nginx, routed by the room's code as dist/hosting does (nginx started here
# on 127.0.0.1, its own configuration in a temporary folder).
#
#   python3 bench/relay-bench.py [--quick]      (Linux; nginx for the second part)
#   python3 bench/relay-bench.py --matches N    (N relayed matches on one process, alone)
#
# DUELSTAR_SERVE names another serve.py (e.g. an older checkout's) to compare.
import asyncio
import multiprocessing
import os
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.environ.get("DUELSTAR_SERVE", os.path.join(HERE, "..", "web", "serve.py"))
PORTS = [8771, 8772]  # the service processes
PROXY_PORT = 8770
INPUTS_PER_SECOND = 60  # each member, as the game sends its packets
FRAME_BYTES = 64  # a relayed input: the link's kind byte and a game packet
PHASES = 12  # members send spread over the frame, not all at once
WARM_UP = 2.0  # s of play before measuring
MEASURE = 5.0  # s measured
TARGET_P99 = 10.0  # ms
CLIENTS = 2  # processes playing the members, so the bench itself keeps up
SIGNAL_ROOMS = 1000  # rooms through a whole signalling exchange
SIGNAL_AT_ONCE = 20  # rooms signalling at the same time
WAITING_ROOMS = 2000  # lone members for the memory figure
STEPS = [25, 50, 100, 150, 200, 250, 300, 400]  # relayed matches tried on one process
OFFER = {"type": "signal", "data": {"description": {"type": "offer", "sdp": "v=0\r\n" + "a=x\r\n" * 250}}}
CANDIDATE = {"type": "signal", "data": {"candidate": {"candidate": "candidate:1 1 udp 2122260223 "
                                                                   "10.0.0.2 50000 typ host"}}}
CANDIDATES = 4  # each way
BROWSER_DEFLATE = 15  # window bits: members offer permessage-deflate, as Chromium does


def address(number):
    return {"X-Forwarded-For": f"10.{number // 65536 % 256}.{number // 256 % 256}.{number % 256}"}


async def join(session, url, number):
    """A member from address number, offering compression as a browser does."""
    return await session.ws_connect(url, headers=address(number), compress=BROWSER_DEFLATE)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


async def relayed_messages(session, port):
    async with session.get(f"http://127.0.0.1:{port}/rooms/metrics") as response:
        text = await response.text()
    return float(re.search(r"^duelstar_relayed_messages_total (\S+)$", text, re.M).group(1))


def start_services(count):
    # Every simulated player has a room of its own, so join limits and seats
    # per address hold as for real players; the file limit is raised as the
    # systemd unit does.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    services = [subprocess.Popen([sys.executable, SERVE, "--rooms", f"127.0.0.1:{port}"],
                                 stdout=subprocess.PIPE, text=True) for port in PORTS[:count]]
    for service in services:
        service.stdout.readline()  # it listens
    return services


def start_nginx(folder):
    config = os.path.join(folder, "nginx.conf")
    servers = "".join(f"server 127.0.0.1:{port};" for port in PORTS)
    with open(config, "w") as out:
        out.write(f"""
daemon off; worker_processes 1; pid {folder}/nginx.pid; error_log stderr error;
events {{ worker_connections 8192; }}
http {{
  access_log off;
  client_body_temp_path {folder}/body; proxy_temp_path {folder}/proxy;
  upstream rooms {{ hash $arg_room consistent; {servers} }}
  server {{
    listen 127.0.0.1:{PROXY_PORT};
    location / {{ return 404; }}
    location = /rooms {{
      proxy_pass http://rooms;
      proxy_http_version 1.1;
      proxy_set_header Upgrade $http_upgrade;
      proxy_set_header Connection "upgrade";
      # The bench's players each name their own address.
      proxy_set_header X-Forwarded-For $http_x_forwarded_for;
      proxy_read_timeout 1h;
    }}
  }}
}}""")
    return subprocess.Popen(["nginx", "-c", config, "-p", folder, "-e", "stderr"])


async def wait_for(port):
    async with aiohttp.ClientSession() as session:
        for _ in range(100):
            try:
                async with session.get(f"http://127.0.0.1:{port}/rooms/health") as response:
                    if response.status < 500:  # nginx serves no files here
                        return
            except aiohttp.ClientConnectionError:
                pass
            await asyncio.sleep(0.1)
    raise RuntimeError(f"nothing answers on {port}")


# Signalling and waiting rooms, against one process.

async def signalling(port):
    url = f"ws://127.0.0.1:{port}/rooms"
    numbers = iter(range(SIGNAL_ROOMS))
    async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0)) as session:
        async def one_room(number):
            code = f"S{number:07d}"
            red = await join(session, f"{url}?room={code}", 2 * number)
            await red.receive()  # joined
            blue = await join(session, f"{url}?room={code}", 2 * number + 1)
            await blue.receive()  # joined
            await red.receive()  # peer
            await blue.receive()  # peer
            for sender, receiver in ((red, blue), (blue, red)):
                await sender.send_json(OFFER)
                for _ in range(CANDIDATES):
                    await sender.send_json(CANDIDATE)
                for _ in range(1 + CANDIDATES):
                    await receiver.receive()
            await red.close()
            await blue.close()

        async def worker():
            for number in numbers:
                await one_room(number)

        start = time.monotonic()
        await asyncio.gather(*(worker() for _ in range(SIGNAL_AT_ONCE)))
        return SIGNAL_ROOMS / (time.monotonic() - start)


async def waiting_rooms(port, pid):
    url = f"ws://127.0.0.1:{port}/rooms"
    async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0)) as session:
        await asyncio.sleep(0.5)
        before = resident_kib(pid)
        members = []
        for number in range(WAITING_ROOMS):
            socket = await join(session, f"{url}?room=W{number:07d}", 100000 + number)
            await socket.receive()
            members.append(socket)
        await asyncio.sleep(0.5)
        after = resident_kib(pid)
        for socket in members:
            await socket.close()
    return (after - before) / WAITING_ROOMS


# Relayed matches: each client process plays its share of them.

def play(port, first, matches, start_at, end_at, results):
    results.put(asyncio.run(play_matches(port, first, matches, start_at, end_at)))


async def play_matches(port, first, matches, start_at, end_at):
    url = f"ws://127.0.0.1:{port}/rooms"
    latencies = []
    received = 0
    async with aiohttp.ClientSession(connector=aiohttp.TCPConnector(limit=0)) as session:
        members = []
        for number in range(first, first + matches):
            code = f"R{number:07d}"
            red = await join(session, f"{url}?room={code}", 2 * number)
            await red.receive()
            blue = await join(session, f"{url}?room={code}", 2 * number + 1)
            await blue.receive()
            await red.receive()
            await blue.receive()
            members += [red, blue]

        async def listen(socket):
            nonlocal received
            async for message in socket:
                if message.type != aiohttp.WSMsgType.BINARY:
                    continue
                now = time.monotonic_ns()
                sent = int.from_bytes(message.data[1:9], "little")
                if start_at * 1e9 <= sent < end_at * 1e9:
                    latencies.append((now - sent) / 1e6)
                    received += 1

        listeners = [asyncio.ensure_future(listen(socket)) for socket in members]
        padding = bytes(FRAME_BYTES - 9)
        groups = [members[phase::PHASES] for phase in range(PHASES)]
        tick = 1 / (INPUTS_PER_SECOND * PHASES)
        due = time.monotonic()
        sent = 0
        while time.monotonic() < end_at + 0.2:
            for group in groups:
                stamp = time.monotonic_ns()
                frame = b"\0" + stamp.to_bytes(8, "little") + padding
                for socket in group:
                    await socket.send_bytes(frame)
                if start_at * 1e9 <= stamp < end_at * 1e9:
                    sent += len(group)
                due += tick
                await asyncio.sleep(max(0.0, due - time.monotonic()))
        for socket in members:
            await socket.close()
        for listener in listeners:
            listener.cancel()
    return latencies, sent, received


async def relay_run(port, matches, service_pids):
    """Latency, delivery and the services' CPU per message for matches at once."""
    context = multiprocessing.get_context("fork")
    results = context.Queue()
    setup = 2.0 + matches * 0.01  # s to join every room before the clock starts
    start_at = time.monotonic() + setup + WARM_UP
    end_at = start_at + MEASURE
    shares = [matches // CLIENTS + (1 if n < matches % CLIENTS else 0) for n in range(CLIENTS)]
    clients = []
    first = random.randrange(10 ** 6)
    for share in shares:
        client = context.Process(target=play, args=(port, first, share, start_at, end_at, results))
        client.start()
        clients.append(client)
        first += share
    async with aiohttp.ClientSession() as session:
        await asyncio.sleep(max(0.0, start_at - time.monotonic()))
        cpu = [cpu_seconds(pid) for pid in service_pids]
        client_cpu = [cpu_seconds(client.pid) for client in clients]
        messages = sum([await relayed_messages(session, p) for p in PORTS[:len(service_pids)]])
        await asyncio.sleep(max(0.0, end_at - time.monotonic()))
        cpu = [cpu_seconds(pid) - before for pid, before in zip(service_pids, cpu)]
        client_cpu = [cpu_seconds(client.pid) - before for client, before in zip(clients, client_cpu)]
        messages = sum([await relayed_messages(session, p) for p in PORTS[:len(service_pids)]]) - messages
    latencies, sent, received = [], 0, 0
    for _ in clients:
        got, out, came = results.get()
        latencies += got
        sent += out
        received += came
    for client in clients:
        client.join()
    latencies.sort()
    return {
        "matches": matches,
        "p50": statistics.median(latencies) if latencies else float("nan"),
        "p99": latencies[int(len(latencies) * 0.99)] if latencies else float("nan"),
        "delivered": received / sent if sent else 0.0,
        "rate": messages / MEASURE,
        "cpu_us": [1e6 * seconds / messages if messages else float("nan") for seconds in cpu],
        "cpu_share": [seconds / MEASURE for seconds in cpu],
        "client_share": [seconds / MEASURE for seconds in client_cpu],
    }


def say(name, figures):
    cpu = " + ".join(f"{value:.1f}" for value in figures["cpu_us"])
    share = " + ".join(f"{100 * value:.0f}%" for value in figures["cpu_share"])
    clients = " + ".join(f"{100 * value:.0f}%" for value in figures["client_share"])
    print(f"{name}: {figures['matches']} matches, {figures['rate']:.0f} messages/s relayed, "
          f"latency p50 {figures['p50']:.2f} ms p99 {figures['p99']:.2f} ms, "
          f"{100 * figures['delivered']:.1f}% delivered in time; service CPU {share} "
          f"({cpu} us per message); bench clients {clients}", flush=True)


async def single(quick):
    service = start_services(1)[0]
    try:
        await wait_for(PORTS[0])
        rate = await signalling(PORTS[0])
        print(f"signalling: {rate:.0f} rooms a second (join, join, offer and answer with "
              f"{CANDIDATES} candidates each way, leave; {SIGNAL_AT_ONCE} at once)", flush=True)
        per_room = await waiting_rooms(PORTS[0], service.pid)
        print(f"waiting rooms: {per_room:.1f} KiB each ({WAITING_ROOMS} lone members)", flush=True)
        held = 0
        for matches in (STEPS[:3] if quick else STEPS):
            figures = await relay_run(PORTS[0], matches, [service.pid])
            say("one process", figures)
            if figures["p99"] >= TARGET_P99 or figures["delivered"] < 0.99:
                break
            held = matches
        print(f"one process holds {held} relayed matches with p99 under {TARGET_P99:.0f} ms "
              f"(of the steps {', '.join(map(str, STEPS))})", flush=True)
        return held
    finally:
        service.terminate()
        service.wait()


async def behind_proxy(matches):
    folder = tempfile.mkdtemp(prefix="duelstar-relay-bench-")
    services = start_services(2)
    nginx = start_nginx(folder)
    try:
        for port in PORTS:
            await wait_for(port)
        await wait_for(PROXY_PORT)
        figures = await relay_run(PROXY_PORT, matches, [service.pid for service in services])
        say("two processes behind nginx", figures)
    finally:
        nginx.terminate()
        nginx.wait()
        for service in services:
            service.terminate()
            service.wait()
        shutil.rmtree(folder, ignore_errors=True)


async def matches_alone(matches):
    service = start_services(1)[0]
    try:
        await wait_for(PORTS[0])
        say("one process", await relay_run(PORTS[0], matches, [service.pid]))
    finally:
        service.terminate()
        service.wait()


def main():
    if "--matches" in sys.argv:
        asyncio.run(matches_alone(int(sys.argv[sys.argv.index("--matches") + 1])))
        return
    quick = "--quick" in sys.argv
    held = asyncio.run(single(quick))
    if shutil.which("nginx"):
        for matches in sorted({max(held, STEPS[0]), 2 * max(held, STEPS[0])}):
            asyncio.run(behind_proxy(matches))
    else:
        print("no nginx: the run behind the proxy is left out")


if __name__ == "__main__":
    main()
