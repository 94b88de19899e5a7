# SPDX-License-Identifier: MIT
# What a room service process reports for watching, in Prometheus' text format
# on /rooms/metrics: its rooms, their members, what its relay carried and what
# it refused. The relay counts in plain integers as it goes; they are read
# only when scraped. Each process has its own registry: Prometheus adds the
# processes up.
import collections
import ipaddress
import os

from aiohttp import web
from prometheus_client import CONTENT_TYPE_LATEST, CollectorRegistry, generate_latest
from prometheus_client.core import CounterMetricFamily, GaugeMetricFamily
from prometheus_client.process_collector import ProcessCollector

# Who may read the figures unless DUELSTAR_METRICS_FROM names others: this machine.
LOCAL_NETWORKS = ("127.0.0.0/8", "::1/128")


class Tally:
    """The relay's and the door's counts, kept by the rooms of one process."""

    def __init__(self):
        self.messages = 0  # inputs passed from one member to the other
        self.bytes = 0
        self.dropped = 0  # inputs not written: the receiver's connection was backed up
        self.matches = 0  # rooms whose inputs ever went through the relay
        self.relaying = set()  # ids of the seat lists of those rooms still open
        self.refusals = collections.Counter()  # reason -> members turned away

    def relayed(self, seats, size, written=True):
        if not written:
            self.dropped += 1
            return
        self.messages += 1
        self.bytes += size
        if id(seats) not in self.relaying:
            self.relaying.add(id(seats))
            self.matches += 1

    def closed(self, seats):
        self.relaying.discard(id(seats))


class RoomsCollector:
    def __init__(self, rooms):
        self.rooms = rooms

    def collect(self):
        rooms, tally = self.rooms.rooms, self.rooms.tally
        yield GaugeMetricFamily("duelstar_rooms_open", "Rooms with at least one member",
                                value=len(rooms))
        yield GaugeMetricFamily("duelstar_room_members", "Members seated in the rooms",
                                value=self.rooms.members)
        yield GaugeMetricFamily("duelstar_rooms_relaying",
                                "Open rooms whose inputs go through the relay",
                                value=len(tally.relaying))
        yield CounterMetricFamily("duelstar_relayed_matches", "Rooms whose inputs went through the relay",
                                  value=tally.matches)
        yield CounterMetricFamily("duelstar_relayed_messages", "Inputs relayed from member to member",
                                  value=tally.messages)
        yield CounterMetricFamily("duelstar_relayed_bytes", "Bytes of inputs relayed", value=tally.bytes)
        yield CounterMetricFamily("duelstar_relay_dropped", "Inputs dropped for a backed-up receiver",
                                  value=tally.dropped)
        refusals = CounterMetricFamily("duelstar_refusals", "Members turned away or shut out, by reason",
                                       labels=["reason"])
        for reason, count in sorted(tally.refusals.items()):
            refusals.add_metric([reason], count)
        yield refusals


def allowed_networks(environment=os.environ):
    """DUELSTAR_METRICS_FROM: comma-separated addresses or networks that may
    read the figures besides this machine (a Prometheus elsewhere)."""
    text = environment.get("DUELSTAR_METRICS_FROM", "")
    extra = [part.strip() for part in text.split(",") if part.strip()]
    try:
        return [ipaddress.ip_network(net, strict=False) for net in (*LOCAL_NETWORKS, *extra)]
    except ValueError as error:
        raise ValueError(f"DUELSTAR_METRICS_FROM: {error}") from None


def reader_address(request, local):
    """Who asks: the address the host's proxy names, when it is the proxy
    on this machine that connects, as for players (guard.player_address)."""
    forwarded = request.headers.get("X-Forwarded-For", "").split(",")[-1].strip()
    return forwarded if request.remote in local and forwarded else request.remote


def add_routes(app, rooms, local, networks):
    """/rooms/metrics for the networks allowed, /rooms/health for the balancer;
    local: the addresses the host's proxy connects from."""
    registry = CollectorRegistry()
    registry.register(RoomsCollector(rooms))
    ProcessCollector(registry=registry)  # this process's CPU time and memory

    def allowed(request):
        try:
            address = ipaddress.ip_address(reader_address(request, local))
        except (TypeError, ValueError):
            return False
        return any(address in network for network in networks)

    async def metrics(request):
        if not allowed(request):
            rooms.tally.refusals["metrics"] += 1
            raise web.HTTPForbidden(text="The figures are for this machine only.\n")
        return web.Response(body=generate_latest(registry),
                            headers={"Content-Type": CONTENT_TYPE_LATEST})

    async def health(request):
        return web.Response(text=f"ok {len(rooms.rooms)} rooms\n")

    app["registry"] = registry
    app.router.add_get("/rooms/metrics", metrics)
    app.router.add_get("/rooms/health", health)
