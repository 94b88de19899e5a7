#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Two real games in a room across two home NATs (tests/net/homenat.py, in
# network namespaces of its own: root), the first home's router dropping a
# share of what it forwards either way at random (iptables' statistic match):
# a whole scripted match over the direct channel (STUN given, the routers
# keeping ports) and one over the room service's relay (no STUN: nothing
# leads from home to home but the service's WebSocket, TCP), each side's ping
# (median and most, read once a second) and rollbacks (how many, frames
# replayed, median and deepest depth) from the games' DUELSTAR_NET_STATS.
# Measures, fails nothing.
#
#   sudo python3 bench/nat-loss-bench.py [--loss PERCENT] [--runs N] [GAME]
#   (GAME: build/duelstar by default)
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "net"))
import homenat  # noqa: E402
import nat_test  # noqa: E402
from homenat import SERVERS  # noqa: E402

STUN = "stun:%s:%d" % (SERVERS, nat_test.STUN_PORT)
# path: (the service's settings, what the games must report)
PATHS = {"direct": ({"DUELSTAR_STUN_URLS": STUN}, "direct"), "relayed": ({}, "relayed")}


def median_depth(stats):
    depths = []
    for depth in range(1, 9):
        depths += [depth] * int(stats.get("depth_%d" % depth, 0))
    return statistics.median(depths) if depths else 0


def one_match(game, path, loss, seeds):
    settings, wanted = PATHS[path]
    homes = homenat.Homes("cone")
    if loss > 0:
        homes.lose(1, loss / 100.0)
    servers = []
    with tempfile.TemporaryDirectory() as folder, \
            open(os.path.join(folder, "servers.log"), "w") as log:
        try:
            servers.append(homenat.coturn(SOURCE, nat_test.SECRET, folder, log))
            servers.append(homenat.room_service(SOURCE, nat_test.PORT, settings, log))
            link = "http://%s:%d/?room=BENCH%s" % (SERVERS, nat_test.PORT, path.upper()[:3])
            results = nat_test.play(homes, game, SOURCE, link, folder, seeds)
        finally:
            for server in servers:
                server.terminate()
                server.wait()
            homes.close()
    rows = []
    for side, (status, out, err, stats) in zip(("RED", "BLUE"), results):
        if status != 0 or stats.get("path") != wanted:
            print("  %s: status %d, path %s, %r %r" % (side, status, stats.get("path"), out, err))
        frames = int(stats.get("frames", 0))
        rows.append((side, out.strip(), stats.get("path"), int(stats.get("ping_median", 0)),
                     int(stats.get("ping_max", 0)), int(stats.get("rollbacks", 0)),
                     int(stats.get("frames_rolled_back", 0)), median_depth(stats),
                     int(stats.get("deepest", 0)), int(stats.get("stalls", 0)), frames))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loss", type=float, default=5.0, help="percent dropped each way")
    parser.add_argument("--runs", type=int, default=1, help="matches per path")
    # One match, in a network namespace of its own (made by its caller).
    parser.add_argument("--match", help=argparse.SUPPRESS)
    parser.add_argument("game", nargs="?", default=os.path.join(SOURCE, "build", "duelstar"))
    options = parser.parse_args()
    if options.match:
        path, red, blue = options.match.split(",")
        print(json.dumps(one_match(options.game, path, options.loss, (int(red), int(blue)))))
        return
    print("%.1f%% loss each way on the first home's router; ping in ms, depth in frames"
          % options.loss)
    print("| Path | Side | Result | Ping median / most | Rollbacks | Frames replayed "
          "| Depth median / deepest | Stalls | Frames |")
    print("|---|---|---|---|---|---|---|---|---|")
    for path in PATHS:
        for run in range(options.runs):
            seeds = (1 + 2 * run, 2 + 2 * run)
            # A fresh internet for each match: unshare -n.
            done = subprocess.run(
                ["unshare", "-n", sys.executable, os.path.abspath(__file__), "--loss",
                 str(options.loss), "--match", "%s,%d,%d" % ((path,) + seeds), options.game],
                stdout=subprocess.PIPE, text=True, check=True)
            for row in json.loads(done.stdout.splitlines()[-1]):
                side, result, took, ping, most, rollbacks, replayed, depth, deepest, stalls, \
                    frames = row
                print("| %s | %s | %s | %d / %d | %d | %d | %g / %d | %d | %d |"
                      % (took, side, result, ping, most, rollbacks, replayed, depth, deepest,
                         stalls, frames), flush=True)


if __name__ == "__main__":
    main()
