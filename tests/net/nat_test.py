#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two real games (SDL's dummy video, the seeded test pilot), each in a home
behind its own router's NAT (tests/net/homenat.py), join one room of the room
service on the internet by its link and play a whole match. Run inside
`unshare -n` (root). Usage: nat_test.py GAME SOURCE_DIR CASE [SITE NODE]

  direct    routers that keep a flow's port (a "cone" NAT), the service
            handing out STUN: the games punch through both NATs and link
            directly
  turn      routers that pick a random port for every destination
            (symmetric NAT), where no punched hole leads anywhere, and the
            service handing out STUN and its TURN server (coturn with the
            shipped configuration and use-auth-secret): they link through TURN
  relayed   the same routers with STUN alone: the room service's relay
            carries the match
  policy    the routers of "direct", STUN and TURN, and the service's ICE
            policy relay: though a direct path is there, they link through
            TURN, as the policy asks

and, with SITE (the browser build's published folder) and NODE, the desktop
game in one home and a Chromium page of SITE in the other (web/tests/natpage.js)
in one room, the site and its room service on the internet:

  page_direct   the cone routers and STUN: the same result, both direct
  page_turn     the symmetric routers, STUN and TURN: both name TURN
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import homenat  # noqa: E402
from homenat import SERVERS, check  # noqa: E402

PORT = 8000  # the room service's, free: the network is the test's own
SITE_PORT = 8001  # the site's and its room service's on 127.0.0.1, behind forwarders
STUN_PORT = 3478
SECRET = "the-tests-own-turn-secret"
RESULT = re.compile(r"^(Red|Blue) wins 3-([0-2]) \( (\d+) fps \)$")
JOIN_LIMIT = 30.0  # s for the first game to reach the room service
MATCH_LIMIT = 150.0  # s: a scripted match takes about 15 s

# case: (the routers' NAT, the service's settings beyond STUN, the path both report)
TURN = {"DUELSTAR_TURN_URLS": "turn:%s:%d" % (SERVERS, STUN_PORT), "DUELSTAR_TURN_SECRET": SECRET}
CASES = {
    "direct": ("cone", {}, "direct"),
    "turn": ("symmetric", TURN, "TURN"),
    "relayed": ("symmetric", {}, "relayed"),
    "policy": ("cone", dict(TURN, DUELSTAR_ICE_POLICY="relay"), "TURN"),
    "page_direct": ("cone", {}, "direct"),
    "page_turn": ("symmetric", TURN, "TURN"),
}


def figures(path):
    """The game's DUELSTAR_NET_STATS file, as a dict of its lines."""
    found = {}
    with open(path) as lines:
        for line in lines:
            name, value = line.split()
            found[name] = value
    return found


def desktop(home, game, source, link, seed, folder, port=PORT):
    """A desktop game in home, once it is in the room; its process and the
    path of its figures."""
    stats = os.path.join(folder, "stats-%d" % seed)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               DUELSTAR_NET_SCRIPT=str(seed), DUELSTAR_NET_STATS=stats)
    before = homenat.members(port)
    proc = home.popen([game, "--room", link], cwd=source, env=env, stdout=subprocess.PIPE,
                      stderr=subprocess.PIPE, text=True)
    end = time.monotonic() + JOIN_LIMIT
    while homenat.members(port) <= before and time.monotonic() < end:
        if proc.poll() is not None:
            raise AssertionError("the game ended: %r" % (proc.communicate(),))
        time.sleep(0.02)
    check(homenat.members(port) > before, "the game never reached the room service")
    return proc, stats


def finished(proc, stats):
    """A desktop game's (status, output, error, figures) at its end."""
    try:
        out, err = proc.communicate(timeout=MATCH_LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
    return proc.returncode, out, err, figures(stats) if os.path.exists(stats) else {}


def play(homes, game, source, link, folder, seeds=(1, 2)):
    """The two games, one a home, the first making the room."""
    games = [desktop(homes.homes[n], game, source, link, seed, folder)
             for n, seed in enumerate(seeds)]
    return [finished(*one) for one in games]


def check_desktop(result, path):
    """A desktop game's whole match over path; its result line's winner and score."""
    status, out, err, stats = result
    print("status %d, out %r, err %r, figures %r" % (status, out, err, stats))
    check(status == 0 and err == "", "status %d, out %r, err %r" % (status, out, err))
    check(RESULT.match(out.strip()), "not a result line: %r" % out)
    check(stats.get("path") == path, "linked %s, not %s" % (stats.get("path"), path))
    check(int(stats["frames"]) > 0 and int(stats["pings"]) > 0, "no match measured: %r" % stats)
    return RESULT.match(out.strip()).groups()[:2]


def run_case(game, source, case):
    nat, settings, path = CASES[case]
    settings = dict(settings, DUELSTAR_STUN_URLS="stun:%s:%d" % (SERVERS, STUN_PORT))
    homes = homenat.Homes(nat)
    servers = []
    with tempfile.TemporaryDirectory() as folder, \
            open(os.path.join(folder, "servers.log"), "w") as log:
        try:
            servers.append(homenat.coturn(source, SECRET, folder, log))
            servers.append(homenat.room_service(source, PORT, settings, log))
            link = "http://%s:%d/?room=%s" % (SERVERS, PORT, case.upper())
            results = play(homes, game, source, link, folder)
        finally:
            for server in servers:
                server.terminate()
                server.wait()
            homes.close()
    lines = [check_desktop(result, path) for result in results]
    check(lines[0] == lines[1], "the games disagree: %r" % lines)
    print("# %s: %s %s-%s, ping %s and %s ms" % (case, lines[0][0], 3, lines[0][1],
                                                 results[0][3]["ping_median"],
                                                 results[1][3]["ping_median"]))


PAGE_RESULT = re.compile(r"^(Red|Blue) wins 3-([0-2]) \( \d+ fps \)$")


def run_page_case(game, source, case, site, node):
    """The desktop game in the first home makes the room; a page in the
    second joins it. The site is served on the internet's 127.0.0.1 and
    reached through forwarders, so that the page's address is 127.0.0.1 (a
    secure context) in its home too."""
    nat, settings, path = CASES[case]
    settings = dict(settings, DUELSTAR_STUN_URLS="stun:%s:%d" % (SERVERS, STUN_PORT))
    homes = homenat.Homes(nat)
    servers = []
    here = os.path.abspath(homenat.__file__)
    code = {"page_direct": "PAGEDIR", "page_turn": "PAGETURN"}[case]
    with tempfile.TemporaryDirectory() as folder, \
            open(os.path.join(folder, "servers.log"), "w") as log:
        try:
            servers.append(homenat.coturn(source, SECRET, folder, log))
            servers.append(homenat.room_service(source, SITE_PORT, settings, log, folder=site))
            servers.append(homenat.started(
                ["/usr/bin/python3", here, "forward", "%s:%d" % (SERVERS, PORT),
                 "127.0.0.1:%d" % SITE_PORT], r"forwarding", log))
            servers.append(homenat.started(
                homes.homes[1].prefix() + ["/usr/bin/python3", here, "forward",
                                           "127.0.0.1:%d" % PORT, "%s:%d" % (SERVERS, PORT)],
                r"forwarding %s" % re.escape("127.0.0.1"), log))
            wrapper = os.path.join(folder, "chromium")
            with open(wrapper, "w") as text:
                text.write("#!/bin/sh\nexec %s %s \"$@\"\n" % (
                    " ".join(homes.homes[1].prefix()),
                    os.environ.get("DUELSTAR_CHROMIUM", "/usr/bin/chromium")))
            os.chmod(wrapper, 0o755)
            game_proc = desktop(homes.homes[0], game, source,
                                "http://%s:%d/?room=%s" % (SERVERS, PORT, code), 1, folder,
                                port=SITE_PORT)
            page = subprocess.Popen(
                [node, os.path.join(source, "web", "tests", "natpage.js"),
                 "http://127.0.0.1:%d/?room=%s&script=2" % (PORT, code)],
                env=dict(os.environ, CHROMIUM=wrapper), stdout=subprocess.PIPE, text=True)
            said = {}
            for line in page.stdout:
                said.update(json.loads(line))
            page.wait()
            result = finished(*game_proc)
        finally:
            for server in servers:
                server.terminate()
                server.wait()
            homes.close()
    print("page: %r" % said)
    check("failed" not in said, "the page: %r" % said)
    check(said.get("linked") == {"side": "blue", "path": path},
          "the page linked %r, not as BLUE by %s" % (said.get("linked"), path))
    mine = check_desktop(result, path)
    theirs = PAGE_RESULT.match(said.get("result", ""))
    check(theirs and theirs.groups() == mine, "desktop %r, page %r" % (mine, said.get("result")))
    print("# %s: %s 3-%s, the desktop's ping %s ms" % (case, mine[0], mine[1],
                                                       result[3]["ping_median"]))


def main():
    game, source, case = sys.argv[1], sys.argv[2], sys.argv[3]
    if case.startswith("page_"):
        run_page_case(game, source, case, sys.argv[4], sys.argv[5])
    else:
        run_case(game, source, case)
    print("ok")


if __name__ == "__main__":
    main()
