#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two real games on this machine playing online, on SDL's dummy video driver
with the scripted pilot of DUELSTAR_NET_SCRIPT flying each ship, through a
seeded bad network. Usage: online_test.py GAME SOURCE_DIR CASE [ARGS...]

  match RTT_MS LOSS_PERCENT   a whole match; both end on the same result line
  killed                      the joiner killed mid-match: the host says so
                              within 8 s, its reason on the screen for 2 s
                              of them
  version OTHER_PEER          a game of another protocol is refused, and the
                              host waits on for a player it can play
  garbage                     foreign and damaged datagrams change nothing
  hostile HOSTILE_PEER NAME   a stranger misbehaving against a real game (see
                              HOSTILE)
  nameserver NAME             joining by a name, with a name server of the
                              test's own (run in a mount namespace too)
"""

import os
import random
import re
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lossy_proxy import LossyProxy  # noqa: E402

RESULT = re.compile(r"^(Red|Blue) wins 3-([0-2]) \( (\d+) fps \)$")
MATCH_LIMIT = 150.0  # s: a scripted match takes about 15 s on this link
SHOWN = 2.0          # s a game shows an error's reason on its screen before the line
KILL_LIMIT = 6.0 + SHOWN  # s from the other player's death to this game's end


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Game:
    def __init__(self, game, source_dir, args, seed, workdir):
        self.stats = os.path.join(workdir, "stats-%d" % seed)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   DUELSTAR_NET_SCRIPT=str(seed), DUELSTAR_NET_STATS=self.stats)
        self.proc = subprocess.Popen([game] + args, cwd=source_dir, env=env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def finish(self, limit):
        try:
            out, err = self.proc.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("still running after %.0f s: %r %r" % (limit, out, err))
        return self.proc.returncode, out, err

    def read_stats(self):
        with open(self.stats) as f:
            return {k: int(v) for k, v in (line.split() for line in f)}


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_for(predicate, limit, what):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.02)
    raise AssertionError("waited %.0f s for %s" % (limit, what))


def start_pair(game, source, workdir, proxy_args):
    port = free_port()
    host = Game(game, source, ["--host", str(port)], 1, workdir)
    proxy = LossyProxy(port, **proxy_args).start()
    joiner = Game(game, source, ["--join", "127.0.0.1:%d" % proxy.listen_port], 2, workdir)
    return host, proxy, joiner


def play_match(game, source, workdir, rtt, loss, mangle=0.0, garbage_at=None):
    one_way = rtt / 2.0
    host, proxy, joiner = start_pair(game, source, workdir, dict(
        one_way_ms=one_way, jitter_ms=one_way / 5.0, loss=loss / 100.0,
        duplicate=0.02 if loss else 0.0, mangle=mangle, seed=rtt * 100 + loss))
    try:
        if garbage_at is not None:
            garbage_at(proxy)
        results = [g.finish(MATCH_LIMIT) for g in (host, joiner)]
    finally:
        proxy.stop()
    lines = []
    for status, out, err in results:
        check(status == 0, "status %d, out %r, err %r" % (status, out, err))
        check(err == "", "standard error: %r" % err)
        line = out.strip()
        check(RESULT.match(line), "not a result line: %r" % out)
        lines.append(RESULT.match(line).groups()[:2])
    check(lines[0] == lines[1], "the games disagree: %r" % lines)
    stats = [host.read_stats(), joiner.read_stats()]
    print("rtt %d ms, loss %d%%: %s %s, proxy %r" % (rtt, loss, lines[0], stats, proxy.counts))
    return stats


def case_match(game, source, workdir, rtt, loss):
    stats = play_match(game, source, workdir, int(rtt), int(loss))
    if int(rtt) >= 150:
        # With the commands a trip late past the input delay, guesses go
        # wrong and are replayed.
        check(stats[0]["rollbacks"] + stats[1]["rollbacks"] > 0, "no rollback: %r" % stats)
    for s in stats:
        check(s["deepest"] <= 8, "rolled back past the prediction limit: %r" % s)


def case_killed(game, source, workdir):
    host, proxy, joiner = start_pair(game, source, workdir, {})
    try:
        # Mid-match: frames have been flowing both ways for a while.
        wait_for(lambda: proxy.counts["to_host"] > 120 and proxy.counts["to_client"] > 120,
                 30, "the match to start")
        joiner.proc.send_signal(signal.SIGKILL)
        killed = time.monotonic()
        status, out, err = host.finish(KILL_LIMIT + 4)
        took = time.monotonic() - killed
    finally:
        proxy.stop()
    print("the host ended %.2f s after the joiner was killed: %r" % (took, out))
    check(status == 1, "status %d" % status)
    check(out == "ERROR: Net: Nothing heard from the other player for 5 s\n", repr(out))
    check(took <= KILL_LIMIT, "took %.2f s" % took)


def listening(port):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            return True
    return False


def read_line(proc, limit, what):
    ready, _, _ = select.select([proc.stdout], [], [], limit)
    check(ready, "waited %.0f s for %s" % (limit, what))
    return proc.stdout.readline().strip()


def host_survives(game, source, workdir, stranger, first_line):
    """A waiting host, a stranger who does something to it and says so on
    its first line, then a real player who still gets a whole match."""
    port = free_port()
    host = Game(game, source, ["--host", str(port)], 1, workdir)
    joiner = host
    wait_for(lambda: listening(port), 30, "the host to listen")
    peer = subprocess.Popen(stranger(port), stdout=subprocess.PIPE, text=True)
    try:
        line = read_line(peer, 15, "the stranger")
        print("stranger: %r" % line)
        check(line == first_line, "the stranger saw %r" % line)
        if host.proc.poll() is not None:
            raise AssertionError("the host ended: %r" % (host.proc.communicate(),))
        joiner = Game(game, source, ["--join", "127.0.0.1:%d" % port], 2, workdir)
        # The player who was kept out ends first.
        results = [joiner.finish(MATCH_LIMIT)]
        check(results[0][0] == 0, "the player: %r" % (results[0],))
        results.insert(0, host.finish(MATCH_LIMIT))
    finally:
        peer.kill()
        peer.wait()
        for g in (host, joiner):
            if g.proc.poll() is None:
                g.proc.kill()
                g.proc.wait()
    for status, out, err in results:
        check(status == 0 and RESULT.match(out.strip()), "status %d, %r %r" % (status, out, err))
    check(RESULT.match(results[0][1].strip()).groups()[:2] ==
          RESULT.match(results[1][1].strip()).groups()[:2], repr(results))


def case_version(game, source, workdir, other_peer):
    host_survives(game, source, workdir, lambda port: [other_peer, str(port)],
                  "refused: version")


# What a stranger does against a real game: the game's role, the stranger's
# mode and its line once it has begun, and how the game must end: None when a
# real player must still get a whole match, else the game's one line, and the
# seconds from the stranger's line within which it must come (the least, the
# most), the reason's time on the screen included.
NOTHING_HEARD = "ERROR: Net: Nothing heard from the other player for 5 s"
NOT_OURS = "ERROR: Net: The program at 127.0.0.1:%d is not a Duelstar game"
HOSTILE = {
    "protocol": ("host", ["protocol", "0"], "refused: version", None, None),
    "half_open": ("host", ["half-open", "8", "16"], "calling 128 times", None, None),
    "unreadable": ("host", ["unreadable"], "connected", NOTHING_HEARD,
                   (4.5 + SHOWN, 7.0 + SHOWN)),
    "no_commands": ("host", ["no-commands"], "connected",
                    "ERROR: Net: The other player stopped playing", (4.5 + SHOWN, 7.0 + SHOWN)),
    "no_hello": ("join", ["mute-host"], "connected", NOT_OURS, (4.5 + SHOWN, 7.0 + SHOWN)),
    "bad_hello": ("join", ["bad-hello"], "connected", NOT_OURS, (SHOWN, 2.0 + SHOWN)),
    "next_release": ("join", ["next-release"], "connected",
                     "ERROR: Net: The other game speaks protocol 2 and this one 1: both players "
                     "need the same release", (SHOWN, 2.0 + SHOWN)),
}


def case_hostile(game, source, workdir, hostile_peer, name):
    role, mode, first_line, ending, window = HOSTILE[name]
    if ending is None:
        host_survives(game, source, workdir, lambda port: [hostile_peer, str(port)] + mode,
                      first_line)
        return
    port = free_port()
    peer = None
    try:
        if role == "host":
            player = Game(game, source, ["--host", str(port)], 1, workdir)
            wait_for(lambda: listening(port), 30, "the host to listen")
            peer = subprocess.Popen([hostile_peer, str(port)] + mode, stdout=subprocess.PIPE,
                                    text=True)
        else:
            peer = subprocess.Popen([hostile_peer, str(port)] + mode, stdout=subprocess.PIPE,
                                    text=True)
            check(read_line(peer, 15, "the stranger to host") == "listening", "no host")
            player = Game(game, source, ["--join", "127.0.0.1:%d" % port], 2, workdir)
        line = read_line(peer, 15, "the stranger")
        began = time.monotonic()
        check(line == first_line, "the stranger saw %r" % line)
        status, out, err = player.finish(window[1] + 5)
        took = time.monotonic() - began
    finally:
        if peer is not None:
            peer.kill()
            peer.wait()
    expected = ending % port if "%d" in ending else ending
    print("%s: the game ended %.2f s in: %r" % (name, took, out))
    check(status == 1, "status %d, %r" % (status, err))
    check(out == expected + "\n", repr(out))
    check(window[0] <= took <= window[1], "took %.2f s" % took)


class NameServer:
    """A name server at 127.0.0.53 in the test's own network: it swallows
    every question, or answers each that the name does not exist."""

    ADDRESS = "127.0.0.53"

    def __init__(self, answer):
        self.answer = answer
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((self.ADDRESS, 53))
        self.questions = 0
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        while True:
            query, sender = self.sock.recvfrom(512)
            self.questions += 1
            if self.answer and len(query) >= 12:
                # The question back, flagged as an answer: no such name.
                flags = 0x8183  # response, recursion desired and available, NXDOMAIN
                header = struct.pack("!HHHHHH", struct.unpack("!H", query[:2])[0], flags, 1, 0,
                                     0, 0)
                self.sock.sendto(header + query[12:], sender)


def use_name_server(workdir, patience):
    """This mount namespace's resolver asks only the test's name server,
    waiting patience seconds for each of its two tries."""
    files = {"resolv.conf": "nameserver %s\noptions timeout:%d attempts:2\n" %
             (NameServer.ADDRESS, patience),
             "nsswitch.conf": "hosts: files dns\n"}
    for name, text in files.items():
        path = os.path.join(workdir, name)
        with open(path, "w") as f:
            f.write(text)
        subprocess.run(["mount", "--bind", path, "/etc/" + name], check=True)


class Display:
    """A private Xvfb display for the game's window."""

    def __init__(self):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x16", "-nolisten", "tcp",
             "-noreset"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ":" + f.readline().strip()
        check(self.name != ":", "Xvfb gave no display")

    def xdotool(self, *args, limit=30):
        try:
            return subprocess.run(["xdotool"] + list(args), capture_output=True, timeout=limit,
                                  env=dict(os.environ, DISPLAY=self.name)).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def close(self):
        self.proc.terminate()
        self.proc.wait()


NAME = "duel.example.net"
ESCAPE_LIMIT = 1.0  # s from ESCAPE to the game's end
PRESS_LIMIT = 2  # s for one try at ESCAPE: finding the window, its focus, the key
# The name server's case: its answer, the resolver's patience (s a try),
# whether the player presses ESCAPE while the name is looked up, and the
# game's status and line.
NAMESERVER = {
    "silent_escape": (False, 5, True, 0, ""),
    "silent": (False, 1, False, 1,
               "ERROR: Net: No answer from the name server about '%s'\n" % NAME),
    "no_such_name": (True, 1, False, 1, "ERROR: Net: Unknown host '%s'\n" % NAME),
}


def case_nameserver(game, source, workdir, name):
    answer, patience, escape, expected_status, expected_out = NAMESERVER[name]
    use_name_server(workdir, patience)
    server = NameServer(answer)
    display = Display()
    try:
        env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        player = subprocess.Popen([game, "--join", NAME], cwd=source, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if escape:
            # Pressed while the name server keeps the game waiting for its
            # answer: the window shows and takes the key.
            wait_for(lambda: server.questions > 0, 30, "the game to ask the name server")
            # A window just mapped may refuse the focus for a moment (a full
            # screen's mode change): pressed again until the game takes it.
            # Each try is short, as one that waits for a window or its focus
            # would wait for ever once the game has gone. A game found gone
            # after a try took that try's ESCAPE, though xdotool may have
            # failed for the window gone under it; its status tells.
            pressed = None
            tried = None

            def press():
                nonlocal pressed, tried
                if player.poll() is not None:
                    if pressed is None:
                        pressed = tried
                    return True
                tried = time.monotonic()
                sent = display.xdotool("search", "--onlyvisible", "--name", "^Duelstar",
                                       "windowfocus", "--sync", "key", "Escape", limit=PRESS_LIMIT)
                if pressed is None and sent:
                    pressed = tried
                return False

            wait_for(press, 30, "the window to take ESCAPE")
            check(pressed is not None, "the game ended before ESCAPE: %r" % player.returncode)
        out, err = player.communicate(timeout=60)
        took = time.monotonic() - pressed if escape else 0.0
    finally:
        display.close()
    print("%s: status %d, %r after %d questions%s" %
          (name, player.returncode, out, server.questions,
           ", %.2f s after ESCAPE" % took if escape else ""))
    check(player.returncode == expected_status, "status %d, %r" % (player.returncode, err))
    check(out == expected_out, repr(out))
    check(took <= ESCAPE_LIMIT, "ESCAPE took %.2f s" % took)


def case_garbage(game, source, workdir):
    rng = random.Random(5)
    port = free_port()
    # First a waiting host, with nobody there but noise.
    host = Game(game, source, ["--host", str(port)], 1, workdir)
    noise = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    for _ in range(2000):
        noise.sendto(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))),
                     ("127.0.0.1", port))
    check(host.proc.poll() is None, "the waiting host ended on noise")
    proxy = LossyProxy(port, mangle=0.05, seed=9).start()
    joiner = Game(game, source, ["--join", "127.0.0.1:%d" % proxy.listen_port], 2, workdir)
    try:
        wait_for(lambda: proxy.counts["to_host"] > 60, 30, "the match to start")
        # Then a match in play, with noise from elsewhere and damage in the path.
        for _ in range(2000):
            noise.sendto(bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200))),
                         ("127.0.0.1", port))
        results = [g.finish(MATCH_LIMIT) for g in (host, joiner)]
    finally:
        proxy.stop()
        noise.close()
    lines = [r[1].strip() for r in results]
    print("after noise: %r, proxy %r" % (lines, proxy.counts))
    check(all(r[0] == 0 for r in results), "statuses %r" % [r[0] for r in results])
    check(RESULT.match(lines[0]) and RESULT.match(lines[1]), repr(lines))
    check(RESULT.match(lines[0]).groups()[:2] == RESULT.match(lines[1]).groups()[:2], repr(lines))
    check(proxy.counts["mangled"] > 0, "nothing was damaged")


def main():
    game, source, case = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as workdir:
        globals()["case_" + case](game, source, workdir, *sys.argv[4:])
    print("ok")


if __name__ == "__main__":
    main()
