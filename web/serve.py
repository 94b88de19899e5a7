#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The server web.sh starts: serves only the folder a host would publish, on
# 127.0.0.1 (a secure context, so offline play and installing work), with the
# types browsers insist on, and the room service on /rooms, on the same port.
# With --rooms, the room service alone, for a host's reverse proxy to route
# to: on 127.0.0.1 unless an address is given (another machine's proxy).
#
#   web/serve.py FOLDER PORT
#   web/serve.py --rooms [ADDRESS:]PORT
import asyncio
import errno
import os
import sys

try:
    from aiohttp import web
except ImportError:
    print("Duelstar: the server needs aiohttp; scripts/install-deps.sh web installs it"
          " (Debian: python3-aiohttp)")
    sys.exit(1)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guard import (KEEPALIVE_TIMEOUT, Connections, Notice, connection_limit,  # noqa: E402
                   quiet_loop_errors)
import metrics  # noqa: E402
from ice import Ice  # noqa: E402
from rooms import Rooms, default_limits  # noqa: E402

HOST = "127.0.0.1"
TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".webmanifest": "application/manifest+json",
}


def static_files(folder):
    root = os.path.realpath(folder)

    async def serve_file(request):
        name = request.match_info["name"] or "index.html"
        if name.endswith("/"):
            name += "index.html"
        if "\0" in name:
            raise web.HTTPNotFound()  # no file's name holds one
        path = os.path.realpath(os.path.join(root, name))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            raise web.HTTPNotFound()
        response = web.FileResponse(path)
        kind = TYPES.get(os.path.splitext(path)[1])
        if kind:
            response.content_type = kind
        return response

    return serve_file


def unexpected_errors(notice):
    """A fault in a handler answers 500 and is said in one line a minute, not
    in a traceback per request that anyone can repeat."""

    @web.middleware
    async def middleware(request, handler):
        try:
            return await handler(request)
        except (web.HTTPException, asyncio.CancelledError, ConnectionError):
            raise
        except Exception as error:  # noqa: BLE001: whatever it was, the server stays up
            notice.say(f"handler {type(error).__name__}",
                       f"Duelstar: {request.method} {request.path!r} failed: {error!r}")
            raise web.HTTPInternalServerError() from None

    return middleware


def proxy_addresses(environment=os.environ):
    """DUELSTAR_PROXIES: the addresses, comma-separated, of the host's reverse
    proxies on other machines, trusted as the one on this machine is to name
    the player (X-Forwarded-For) and the page's site."""
    return tuple(part.strip() for part in environment.get("DUELSTAR_PROXIES", "").split(",")
                 if part.strip())


def make_app(folder, ice=None, limits=None, notice=None, connections=None, metrics_from=None):
    """The room service, and folder's files unless folder is None. ice: an
    Ice, or a list of servers; None reads the host's settings, as for
    metrics_from (the networks that may read the figures)."""
    app = web.Application(middlewares=[unexpected_errors(notice or Notice())])
    if ice is None:
        ice = Ice.from_environment()
    elif isinstance(ice, list):
        ice = Ice(ice)
    if limits is None:
        limits = default_limits(connections)
        limits.local += proxy_addresses()
    rooms = Rooms(ice, limits)
    app["rooms"] = rooms
    app.router.add_get("/rooms", rooms.handle)
    networks = metrics.allowed_networks() if metrics_from is None else metrics_from
    metrics.add_routes(app, rooms, rooms.limits.local, networks)
    if folder is not None:
        app.router.add_get("/{name:.*}", static_files(folder))
    return app


async def start(app, host, port, connections, keepalive_timeout=KEEPALIVE_TIMEOUT):
    """Serves app on host:port, each connection counted by connections;
    returns the runner (its cleanup stops it) and the port."""
    runner = web.AppRunner(app, access_log=None, keepalive_timeout=keepalive_timeout)
    await runner.setup()
    connections.watch(runner.server)
    site = web.TCPSite(runner, host, port)
    try:
        await site.start()
    except OSError:
        await runner.cleanup()
        raise
    return runner, site._server.sockets[0].getsockname()[1]


async def run(folder, host, port):
    notice = Notice()
    quiet_loop_errors(asyncio.get_running_loop(), notice)
    most = connection_limit()
    connections = Connections(most, notice=notice)
    try:
        app = make_app(folder, notice=notice, connections=most)
    except ValueError as error:
        print(f"Duelstar: {error}")
        return 1
    try:
        runner, _ = await start(app, host, port, connections)
    except OSError as error:
        if error.errno == errno.EADDRINUSE and folder is None:
            print(f"Duelstar: port {port} is taken; each room service process needs its own")
        elif error.errno == errno.EADDRINUSE:
            print(f"Duelstar: port {port} is taken; pick another, e.g. PORT={port + 1} ./web.sh")
        else:
            print(f"Duelstar: cannot serve on port {port}: {error.strerror}")
        return 1
    if folder is None:
        print(f"Duelstar: the room service listens on {host}:{port}", flush=True)
    else:
        print(f"Duelstar: open http://{host}:{port}/ in a browser (Ctrl+C stops the server)",
              flush=True)
    try:
        await asyncio.Event().wait()
    finally:
        await runner.cleanup()
    return 0


def main():
    if len(sys.argv) != 3:
        print("usage: web/serve.py FOLDER PORT | web/serve.py --rooms [ADDRESS:]PORT")
        return 2
    folder, port = sys.argv[1], sys.argv[2]
    host = HOST
    if folder == "--rooms":
        folder = None
        if ":" in port:
            host, port = port.rsplit(":", 1)
            host = host.strip("[]")  # an IPv6 address is written in brackets
    if not port.isdigit() or not 0 < int(port) < 65536:
        print(f"Duelstar: no such port: {port}; pick one such as PORT=8001 ./web.sh")
        return 1
    try:
        return asyncio.run(run(folder, host, int(port)))
    except KeyboardInterrupt:
        return 0


if __name__ == "__main__":
    sys.exit(main())
