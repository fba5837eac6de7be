"""The boot role against a client written here from the byte layout."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import unittest

PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bootpeer.py")


class Peer:
    """One peer process (SCRIPT serve ARGS) with its record."""

    def __init__(self, *args, script=PEER, env=None):
        self.dir = tempfile.TemporaryDirectory()
        self.record = os.path.join(self.dir.name, "record.json")
        self.proc = subprocess.Popen(
            [sys.executable, script, "serve", "--timeout", "5", "--record", self.record, *args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=None if env is None else dict(os.environ, **env))
        line = self.proc.stdout.readline()
        self.port = int(line.split()[-1])

    def finish(self):
        self.proc.wait(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()
        data = None
        if os.path.exists(self.record):
            with open(self.record) as f:
                data = json.load(f)
        self.dir.cleanup()
        return self.proc.returncode, data


def texts(sock, count):
    data = b""
    while data.count(b"\0") < count:
        chunk = sock.recv(4096)
        if not chunk:
            break
        data += chunk
    return [t.decode() for t in data.split(b"\0")[:count]]


class BootRole(unittest.TestCase):
    def client(self, peer, wire):
        sock = socket.create_connection(("127.0.0.1", peer.port), timeout=5)
        sock.sendall(wire)
        return sock

    def test_arguments_last_first_and_the_hop(self):
        peer = Peer("--echo")
        sock = self.client(peer, b"3\0third\0second\0first\0")
        self.assertEqual(texts(sock, 2), ["ipc_boot oke", "server oke"])
        sock.sendall(b"h!s\0ping\0")
        self.assertEqual(texts(sock, 1), ["echo:ping"])
        sock.sendall(b"quit\0")
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        self.assertEqual(record["count"], 3)
        self.assertEqual(record["args"], ["third", "second", "first"])
        self.assertEqual(record["arguments"], ["first", "second", "third"])
        self.assertEqual(record["hop"], "h!s")
        self.assertFalse(record["debug"])

    def test_debug_first(self):
        peer = Peer()
        sock = self.client(peer, b"debug\0" + b"1\0only\0")
        self.assertEqual(texts(sock, 2), ["ipc_boot oke", "server oke"])
        sock.sendall(b"\0")
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        self.assertTrue(record["debug"])
        self.assertEqual(record["hop"], "")

    def test_wrong_announcement_and_drop(self):
        peer = Peer("--boot-reply", "no such server")
        sock = self.client(peer, b"0\0")
        self.assertEqual(texts(sock, 1), ["no such server"])
        sock.close()
        self.assertEqual(peer.finish()[0], 0)
        peer = Peer("--drop-after-boot")
        sock = self.client(peer, b"0\0")
        self.assertEqual(texts(sock, 2), ["ipc_boot oke", ""])
        sock.close()
        self.assertEqual(peer.finish()[0], 0)

    def test_broken_layouts(self):
        for wire in (b"x\0", b"2\0one\0", b"9999999\0", b"3"):
            with self.subTest(wire=wire):
                peer = Peer()
                sock = self.client(peer, wire)
                sock.shutdown(socket.SHUT_WR)
                texts(sock, 1)
                sock.close()
                self.assertEqual(peer.finish()[0], 1)


if __name__ == "__main__":
    unittest.main()
