#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two homes behind their routers' NATs and an internet between them, all
network namespaces of the caller's own: run it inside `unshare -n` (root),
whose namespace becomes the internet. Each router and each home is a
namespace held by a sleeping process of its own, which ends with the
caller's, and with it the namespace. Nothing here has a route outside.

    internet (the caller's): the servers on 10.78.0.1; 10.78.N.1 to router N
    router N: 10.78.N.2 outside, 192.168.N.1 inside, NAT by MASQUERADE (a
              "cone": ports kept where free; "symmetric": a random port for
              each destination), and a home router's firewall: from outside
              only answers to what went out
    home N:   192.168.N.2, its default route through its router

Also a TCP forwarder (`homenat.py forward LISTEN TARGET`), run in a home, so
that a browser there reaches a server of the internet at 127.0.0.1.
"""

import asyncio
import os
import re
import subprocess
import sys
import time

SERVERS = "10.78.0.1"  # the room service, STUN and TURN, on the internet
INTERNET_RANGE = "10.78.0.0-10.78.255.255"  # public addresses, in this little world
SETTLE_LIMIT = 10.0  # s for a namespace's holder or a server to be ready


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


class Box:
    """A network namespace held open by a sleeping process."""

    def __init__(self, name):
        self.name = name
        self.holder = subprocess.Popen(["unshare", "-n", "sleep", "infinity"])
        own = os.readlink("/proc/self/ns/net")
        end = time.monotonic() + SETTLE_LIMIT
        # unshare execs sleep once the namespace is made: wait for that.
        while time.monotonic() < end:
            try:
                with open("/proc/%d/cmdline" % self.holder.pid, "rb") as line:
                    if line.read().startswith(b"sleep") and os.readlink(self.netns) != own:
                        break
            except OSError:
                pass
            check(self.holder.poll() is None, "unshare -n failed for %s" % name)
            time.sleep(0.01)
        else:
            raise AssertionError("%s's namespace never came" % name)
        self.pid = self.holder.pid

    @property
    def netns(self):
        return "/proc/%d/ns/net" % self.holder.pid

    def prefix(self):
        return ["nsenter", "--net=" + self.netns]

    def run(self, *command):
        run(*self.prefix(), *command)

    def popen(self, command, **options):
        return subprocess.Popen(self.prefix() + list(command), **options)

    def close(self):
        self.holder.kill()
        self.holder.wait()


def quiet_ipv6(box=None):
    """IPv4 only: the routers translate IPv4, and a link-local IPv6 address
    would only give ICE candidates that lead nowhere."""
    prefix = box.prefix() if box else []
    for key in ("all", "default"):
        run(*prefix, "sysctl", "-qw", "net.ipv6.conf.%s.disable_ipv6=1" % key)


class Homes:
    """The internet (this namespace), two routers and two homes behind them."""

    def __init__(self, nat="cone"):
        check(nat in ("cone", "symmetric"), nat)
        self.boxes = []
        run("ip", "link", "set", "lo", "up")
        quiet_ipv6()
        run("sysctl", "-qw", "net.ipv4.ip_forward=1")
        run("ip", "addr", "add", SERVERS + "/32", "dev", "lo")
        self.routers = []
        self.homes = []
        for n in (1, 2):
            router, home = Box("router%d" % n), Box("home%d" % n)
            self.boxes += [router, home]
            self.routers.append(router)
            self.homes.append(home)
            for box in (router, home):
                quiet_ipv6(box)
                box.run("ip", "link", "set", "lo", "up")
            run("ip", "link", "add", "wan%d" % n, "type", "veth", "peer", "name", "out",
                "netns", str(router.pid))
            run("ip", "addr", "add", "10.78.%d.1/24" % n, "dev", "wan%d" % n)
            run("ip", "link", "set", "wan%d" % n, "up")
            run("ip", "link", "add", "in", "netns", str(router.pid), "type", "veth", "peer",
                "name", "eth0", "netns", str(home.pid))
            router.run("ip", "addr", "add", "10.78.%d.2/24" % n, "dev", "out")
            router.run("ip", "addr", "add", "192.168.%d.1/24" % n, "dev", "in")
            for link in ("out", "in"):
                router.run("ip", "link", "set", link, "up")
            router.run("ip", "route", "add", "default", "via", "10.78.%d.1" % n)
            router.run("sysctl", "-qw", "net.ipv4.ip_forward=1")
            masquerade = ["--random-fully"] if nat == "symmetric" else []
            router.run("iptables", "-t", "nat", "-A", "POSTROUTING", "-o", "out", "-j",
                       "MASQUERADE", *masquerade)
            # A home router's firewall: from outside, answers only. Dropping
            # the rest before it is tracked also keeps a stray early packet
            # from holding the port the NAT wants for the game's own flow.
            for chain in ("INPUT", "FORWARD"):
                router.run("iptables", "-A", chain, "-i", "out", "-m", "conntrack", "--ctstate",
                           "ESTABLISHED,RELATED", "-j", "ACCEPT")
                router.run("iptables", "-A", chain, "-i", "out", "-j", "DROP")
            home.run("ip", "addr", "add", "192.168.%d.2/24" % n, "dev", "eth0")
            home.run("ip", "link", "set", "eth0", "up")
            home.run("ip", "route", "add", "default", "via", "192.168.%d.1" % n)

    def lose(self, n, probability):
        """Router n drops this share of what it forwards, either way, at random."""
        self.routers[n - 1].run("iptables", "-I", "FORWARD", "1", "-m", "statistic", "--mode",
                                "random", "--probability", str(probability), "-j", "DROP")

    def close(self):
        for box in self.boxes:
            box.close()


def started(command, ready, log, env=None):
    """A server of the internet, once its output matched ready."""
    proc = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env)
    end = time.monotonic() + SETTLE_LIMIT
    start = log.tell()
    seen = ""
    while time.monotonic() < end:
        with open(log.name) as written:
            written.seek(start)
            seen = written.read()
        if re.search(ready, seen):
            return proc
        check(proc.poll() is None, "%s ended: %s" % (command[0], seen[-2000:]))
        time.sleep(0.02)
    proc.kill()
    raise AssertionError("%s not ready: %s" % (command[0], seen[-2000:]))


def coturn(source, secret, folder, log):
    """coturn with the shipped configuration, on the servers' address, allowed
    to relay between the internet's addresses (private ones, as the file sees
    them) and nowhere else."""
    return started(
        ["turnserver", "-c", os.path.join(source, "dist", "hosting", "turnserver.conf"),
         "--listening-ip", SERVERS, "--relay-ip", SERVERS, "--static-auth-secret", secret,
         "--allowed-peer-ip", INTERNET_RANGE, "--db", os.path.join(folder, "turndb"),
         "--pidfile", os.path.join(folder, "turnserver.pid"), "--log-file", "stdout"],
        r"Total General servers", log)


def room_service(source, port, settings, log, folder=None):
    """serve.py on the servers' address (the room service alone), or, given a
    folder, the site and its service on 127.0.0.1, for forwarders to reach."""
    env = dict(os.environ, **settings)
    command = ["/usr/bin/python3", os.path.join(source, "web", "serve.py")]
    if folder is None:
        return started(command + ["--rooms", "%s:%d" % (SERVERS, port)], r"listens on", log, env)
    return started(command + [folder, str(port)], r"open http://", log, env)


def members(port):
    """Connections the room service holds: its established TCP sockets."""
    count = 0
    with open("/proc/net/tcp") as table:
        for row in table.readlines()[1:]:
            fields = row.split()
            if fields[1].endswith(":%04X" % port) and fields[3] == "01":
                count += 1
    return count


async def forward(listen, target):
    """Copies each TCP connection to listen on to target, both ways."""
    host, port = target.rsplit(":", 1)

    async def pipe(reader, writer):
        try:
            while data := await reader.read(65536):
                writer.write(data)
                await writer.drain()
        except ConnectionError:
            pass
        finally:
            writer.close()

    async def take(reader, writer):
        try:
            far_reader, far_writer = await asyncio.open_connection(host, int(port))
        except OSError:
            writer.close()
            return
        await asyncio.gather(pipe(reader, far_writer), pipe(far_reader, writer))

    address, where = listen.rsplit(":", 1)
    server = await asyncio.start_server(take, address, int(where))
    print("forwarding %s to %s" % (listen, target), flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1:2] == ["forward"] and len(sys.argv) == 4:
        asyncio.run(forward(sys.argv[2], sys.argv[3]))
    else:
        print("usage: homenat.py forward LISTEN_ADDRESS:PORT TARGET_ADDRESS:PORT")
        sys.exit(2)
