#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command in a network of its own: lo, and a veth pair with a default
# route through it, so WebRTC finds an address and none of it leads outside.
#
#   web/tests/in-netns.sh COMMAND...
set -eu
if [ "${DUELSTAR_IN_NETNS:-}" != yes ]; then
  DUELSTAR_IN_NETNS=yes exec unshare -n "$0" "$@"
fi
ip link set lo up
# No IPv6 on the pair: its link-local addresses would come a second later,
# once checked, and a browser that sees an address come drops every load
# under way as ERR_NETWORK_CHANGED.
sysctl -qw net.ipv6.conf.default.disable_ipv6=1
ip link add duel0 type veth peer name duel1
ip addr add 10.77.0.1/24 dev duel0
ip addr add 10.77.0.2/24 dev duel1
ip link set duel0 up
ip link set duel1 up
ip route add default via 10.77.0.2
# The same for a link that comes up late: wait until both ends carry, 5 s at most.
tries=100
until ip -o link show duel0 | grep -q 'state UP' && ip -o link show duel1 | grep -q 'state UP'; do
  tries=$((tries - 1))
  [ "$tries" -gt 0 ] || { echo "in-netns.sh: the veth pair never came up" >&2; exit 1; }
  sleep 0.05
done
exec "$@"
