# SPDX-License-Identifier: MIT
# A coturn of the test's own, started with the shipped configuration
# (dist/hosting/turnserver.conf) on an address of the test's network
# (in-netns.sh): an allocation with the credentials the room service makes
# succeeds, expired and forged ones are refused, and the relay will not reach
# private networks that the configuration denies. A small STUN/TURN client
# speaks to it over UDP.
#
#   web/tests/in-netns.sh python3 web/tests/turn_test.py
import hashlib
import hmac
import os
import secrets
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import ice  # noqa: E402

CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist", "hosting",
                      "turnserver.conf")
TURN_ADDRESS = "10.77.0.1"  # in-netns.sh's network
PEER_ADDRESS = "10.77.0.2"
TURN_PORT = 3478
TEST_NETWORK = "10.77.0.0-10.77.0.255"  # relaying allowed here, as between two players
SECRET = "the-tests-own-secret"
START_TIMEOUT = 10  # s for coturn to answer
ANSWER_TIMEOUT = 2  # s for any one answer

MAGIC = 0x2112A442
BINDING, ALLOCATE, CREATE_PERMISSION = 0x0001, 0x0003, 0x0008
SUCCESS, ERROR = 0x0100, 0x0110  # added to a request's type in its answer
USERNAME, MESSAGE_INTEGRITY, ERROR_CODE = 0x0006, 0x0008, 0x0009
XOR_PEER_ADDRESS, REALM, NONCE, REQUESTED_TRANSPORT = 0x0012, 0x0014, 0x0015, 0x0019
UDP = 17
INTEGRITY_BYTES = 24  # the attribute's header and an HMAC-SHA1


def attribute(kind, value):
    return struct.pack("!HH", kind, len(value)) + value + b"\0" * (-len(value) % 4)


def message(kind, transaction, attributes, key=None):
    body = b"".join(attribute(k, v) for k, v in attributes)
    if key is not None:
        header = struct.pack("!HHI", kind, len(body) + INTEGRITY_BYTES, MAGIC) + transaction
        body += attribute(MESSAGE_INTEGRITY, hmac.new(key, header + body, hashlib.sha1).digest())
    return struct.pack("!HHI", kind, len(body), MAGIC) + transaction + body


def parse(data):
    kind, length, _ = struct.unpack("!HHI", data[:8])
    found, at = {}, 20
    while at < 20 + length:
        code, size = struct.unpack("!HH", data[at:at + 4])
        found[code] = data[at + 4:at + 4 + size]
        at += 4 + size + (-size % 4)
    return kind, found


def xor_address(address, port):
    packed = socket.inet_aton(address)
    masked = bytes(a ^ b for a, b in zip(packed, struct.pack("!I", MAGIC)))
    return struct.pack("!BBH", 0, 1, port ^ (MAGIC >> 16)) + masked


class TurnClient:
    """One UDP socket, as a page's: allocations and permissions over it."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.settimeout(ANSWER_TIMEOUT)
        self.socket.bind((PEER_ADDRESS, 0))

    def ask(self, kind, attributes, key=None):
        """The answer's outcome: 0 on success, else its error code."""
        transaction = secrets.token_bytes(12)
        self.socket.sendto(message(kind, transaction, attributes, key), (TURN_ADDRESS, TURN_PORT))
        while True:
            data, _ = self.socket.recvfrom(4096)
            if data[8:20] == transaction:
                break
        answer, found = parse(data)
        self.last = found
        if answer == kind | SUCCESS:
            return 0
        assert answer == kind | ERROR, hex(answer)
        error = found[ERROR_CODE]
        return error[2] * 100 + error[3]

    def allocate(self, username, password):
        transport = [(REQUESTED_TRANSPORT, bytes([UDP, 0, 0, 0]))]
        assert self.ask(ALLOCATE, transport) == 401  # the challenge: realm and nonce
        self.realm, self.nonce = self.last[REALM], self.last[NONCE]
        self.credentials = [(USERNAME, username.encode()), (REALM, self.realm), (NONCE, self.nonce)]
        self.key = hashlib.md5(f"{username}:{self.realm.decode()}:{password}".encode()).digest()
        return self.ask(ALLOCATE, transport + self.credentials, self.key)

    def permit(self, peer):
        return self.ask(CREATE_PERMISSION, [(XOR_PEER_ADDRESS, xor_address(peer, 9))]
                        + self.credentials, self.key)

    def close(self):
        self.socket.close()


class Coturn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.log = open(os.path.join(cls.folder.name, "turnserver.log"), "w+")
        cls.server = subprocess.Popen(
            ["turnserver", "-c", CONFIG, "--listening-ip", TURN_ADDRESS, "--relay-ip", TURN_ADDRESS,
             "--static-auth-secret", SECRET, "--allowed-peer-ip", TEST_NETWORK,
             "--db", os.path.join(cls.folder.name, "turndb"),
             "--pidfile", os.path.join(cls.folder.name, "turnserver.pid"), "--log-file", "stdout"],
            stdout=cls.log, stderr=subprocess.STDOUT)
        cls.addClassCleanup(cls.stop)
        deadline = time.monotonic() + START_TIMEOUT
        client = TurnClient()
        try:
            while True:
                try:
                    client.socket.settimeout(0.2)
                    if client.ask(BINDING, []) == 0:
                        break
                except socket.timeout:
                    pass
                assert cls.server.poll() is None, cls.output()
                assert time.monotonic() < deadline, cls.output()
        finally:
            client.close()

    @classmethod
    def stop(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.log.close()
        cls.folder.cleanup()

    @classmethod
    def output(cls):
        cls.log.seek(0)
        return cls.log.read()[-4000:]

    def setUp(self):
        self.client = TurnClient()
        self.addCleanup(self.client.close)

    def test_the_room_services_credentials_and_no_others(self):
        now = time.time()
        username, password = ice.turn_credentials(SECRET, "ROOM", now + ice.TURN_LIFETIME)
        expired = ice.turn_credentials(SECRET, "ROOM", now - 60)
        forged = ice.turn_credentials("a-guessed-secret", "ROOM", now + ice.TURN_LIFETIME)
        other_room = (username.replace("ROOM", "MINE"), password)
        cases = [
            ("made by the service", (username, password), 0),
            ("expired a minute ago", expired, 401),
            ("forged with another secret", forged, 401),
            ("another room's name", other_room, 401),
            ("a plain user", ("duel", "secret"), 401),
        ]
        for name, (user, word), answer in cases:
            with self.subTest(name):
                client = TurnClient()
                try:
                    self.assertEqual(client.allocate(user, word), answer)
                finally:
                    client.close()

    def test_both_forms_of_the_stun_binding_answered(self):
        # The desktop's ICE (libnice) asks for its public address in RFC
        # 3489's form, a 16-byte transaction and no magic cookie; browsers
        # in RFC 5389's. Unanswered, the desktop could never link directly.
        for name, transaction in [("RFC 5389", struct.pack("!I", MAGIC) + secrets.token_bytes(12)),
                                  ("RFC 3489", secrets.token_bytes(16))]:
            with self.subTest(name):
                self.client.socket.sendto(struct.pack("!HH", BINDING, 0) + transaction,
                                          (TURN_ADDRESS, TURN_PORT))
                data, _ = self.client.socket.recvfrom(4096)
                self.assertEqual(struct.unpack("!H", data[:2])[0], BINDING | SUCCESS)
                self.assertEqual(data[4:20], transaction)

    def test_relaying_only_where_players_are(self):
        fresh = ice.Ice(turn_urls=[f"turn:{TURN_ADDRESS}"], turn_secret=SECRET).for_member("ROOM")
        server = fresh["ice"][0]
        self.assertEqual(self.client.allocate(server["username"], server["credential"]), 0)
        cases = [(PEER_ADDRESS, 0), ("192.168.1.20", 403), ("172.16.0.1", 403), ("127.0.0.1", 403),
                 ("169.254.169.254", 403), ("100.64.0.1", 403)]
        for peer, answer in cases:
            with self.subTest(peer=peer):
                self.assertEqual(self.client.permit(peer), answer)


if __name__ == "__main__":
    unittest.main()
