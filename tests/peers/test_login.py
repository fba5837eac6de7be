"""The login roles against clients written here from the byte layouts."""

import os
import socket
import struct
import unittest

import test_boot

PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "loginpeer.py")


class Peer(test_boot.Peer):
    def __init__(self, *args):
        super().__init__(*args, script=PEER)

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=5)


def exact(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


def request_block(user=b"EU", password=b"EP", option=1, command=b"/q/bin/ipc_boot"):
    body = struct.pack(">H", 3) + user + b"\0" + password + b"\0" + struct.pack(">H", option) \
        + command + b"\0" + b"6.2\0"
    return b"TolMLogin\0" + struct.pack(">HH", 1, len(body)) + body


BOOT = b"1\0srv\0"


class DaemonRole(unittest.TestCase):
    def test_request_fields_and_boot(self):
        peer = Peer("--role", "tolm")
        sock = peer.connect()
        sock.sendall(request_block())
        self.assertEqual(exact(sock, 7), struct.pack(">HHh", 1, 3, 0) + b"\0")
        sock.sendall(BOOT)
        self.assertEqual(exact(sock, 24), b"ipc_boot oke\0server oke\0")
        sock.sendall(b"h!srv\0")
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        login = record["login"]
        self.assertEqual((login["method"], login["user"], login["password"], login["option"],
                          login["command"], login["release"]),
                         (3, "EU", "EP", 1, "/q/bin/ipc_boot", "6.2"))
        self.assertEqual(login["length"], 2 + 2 + 15 + 11)
        self.assertEqual(record["boot"]["hop"], "h!srv")

    def test_scripted_replies(self):
        peer = Peer("--role", "tolm", "--code", "-3", "--text", "no", "--reply-version", "2",
                    "--announce-extra", "4")
        sock = peer.connect()
        sock.sendall(request_block())
        self.assertEqual(exact(sock, 13), struct.pack(">HHh", 2, 9, -3) + b"no\0" + b"\0" * 4)
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        self.assertIsNone(record["boot"])
        self.assertTrue(record["closed_after_login"])

    def test_broken_requests(self):
        for wire in (b"TolMLogim\0", request_block()[:-3], b"TolMLogin\0\0\1\x80\0"):
            with self.subTest(wire=wire):
                peer = Peer("--role", "tolm")
                sock = peer.connect()
                sock.sendall(wire)
                sock.shutdown(socket.SHUT_WR)
                exact(sock, 1)
                sock.close()
                self.assertEqual(peer.finish()[0], 1)


class RexecRole(unittest.TestCase):
    def test_accept_then_boot(self):
        peer = Peer("--role", "rexec")
        sock = peer.connect()
        sock.sendall(b"\0ann\0secret\0/q/bin/ipc_boot6.2\0")
        self.assertEqual(exact(sock, 1), b"\0")
        sock.sendall(BOOT)
        self.assertEqual(exact(sock, 24), b"ipc_boot oke\0server oke\0")
        sock.sendall(b"\0")
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        self.assertEqual(record["login"], {"port": "", "user": "ann", "password": "secret",
                                           "command": "/q/bin/ipc_boot6.2"})

    def test_refusal(self):
        peer = Peer("--role", "rexec", "--status", "1", "--error-text", "denied\n")
        sock = peer.connect()
        sock.sendall(b"\0ann\0secret\0cmd\0")
        self.assertEqual(exact(sock, 8), b"\1denied\n")
        sock.close()
        self.assertEqual(peer.finish()[0], 0)


    def connect_back(self, *args):
        """A client with a secondary port: the connections the peer makes to
        it, and the status byte it answers."""
        peer = Peer("--role", "rexec", "--no-boot", *args)
        listener = socket.create_server(("127.0.0.1", 0))
        listener.settimeout(5)
        sock = peer.connect()
        sock.sendall(b"%d\0" % listener.getsockname()[1])
        arrived = []
        sock.sendall(b"ann\0secret\0cmd\0")
        try:
            while True:
                conn, address = listener.accept()
                listener.settimeout(0.5)
                conn.settimeout(5)
                arrived.append((address[0], exact(conn, 9)))
                conn.close()
        except OSError:
            pass
        status = exact(sock, 1)
        sock.close()
        listener.close()
        return status, arrived, peer.finish()

    def test_connect_back(self):
        # From the command connection's own address; with "stranger" a
        # connection from 127.0.0.2 comes first.
        status, arrived, (code, record) = self.connect_back()
        self.assertEqual((status, code), (b"\0", 0))
        self.assertEqual(arrived, [("127.0.0.1", b"")])
        self.assertNotEqual(record["login"]["port"], "")
        status, arrived, (code, record) = self.connect_back("--connect-back", "stranger")
        self.assertEqual((status, code), (b"\0", 0))
        self.assertEqual(arrived, [("127.0.0.2", b"intruder\n"), ("127.0.0.1", b"")])
        self.assertTrue(record["login"]["intruder_connected"])

    def test_answer_on_the_command_connection(self):
        peer = Peer("--role", "rexec", "--answer-on-command")
        sock = peer.connect()
        sock.sendall(b"4711\0")
        self.assertEqual(exact(sock, 1), b"\1")
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        self.assertTrue(record["dropped"])


class SspiRole(unittest.TestCase):
    def test_exchange(self):
        peer = Peer("--role", "sspi", "--step", "request", "--step", "reply:1:ntlm",
                    "--step", "request", "--step", "replyhex:2:00ff", "--step", "command",
                    "--step", "reply:0:")
        sock = peer.connect()
        sock.sendall(b"TolMSSPI\0" + b"kerberos\0" + struct.pack(">H", 2) + b"t1")
        self.assertEqual(exact(sock, 8), struct.pack(">HH", 1, 4) + b"ntlm")
        sock.sendall(b"ntlm\0" + struct.pack(">H", 0))
        self.assertEqual(exact(sock, 6), struct.pack(">HH", 2, 2) + b"\0\xff")
        sock.sendall(b"/q/bin/ipc_boot\0")
        self.assertEqual(exact(sock, 4), struct.pack(">HH", 0, 0))
        sock.sendall(BOOT)
        self.assertEqual(exact(sock, 24), b"ipc_boot oke\0server oke\0")
        sock.sendall(b"\0")
        sock.close()
        status, record = peer.finish()
        self.assertEqual(status, 0)
        self.assertEqual(record["login"]["requests"],
                         [{"package": "kerberos", "token": "7431"}, {"package": "ntlm", "token": ""}])
        self.assertEqual(record["login"]["command"], "/q/bin/ipc_boot")

    def test_oversized_token_is_a_layout_error(self):
        peer = Peer("--role", "sspi", "--step", "request")
        sock = peer.connect()
        sock.sendall(b"TolMSSPI\0ntlm\0" + struct.pack(">H", 0x8000))
        sock.shutdown(socket.SHUT_WR)
        exact(sock, 1)
        sock.close()
        self.assertEqual(peer.finish()[0], 1)


if __name__ == "__main__":
    unittest.main()
