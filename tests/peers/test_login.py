"""The login roles against clients written here from the byte layouts."""

import os
import socket
import struct
import unittest

import test_boot
import tolmcrypt

PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "loginpeer.py")


class Peer(test_boot.Peer):
    def __init__(self, *args, env=None):
        super().__init__(*args, script=PEER, env=env)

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


class BlockMethod(unittest.TestCase):
    def test_published_cipher_vectors(self):
        cases = [("00" * 16, "9F589F5CF6122C32B6BFEC2F2AE8C35A"),
                 ("0123456789ABCDEFFEDCBA98765432100011223344556677",
                  "CFD1D2E5A9BE9CDF501F13B892BD2248"),
                 ("0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF",
                  "37527BE0052334B89F0CFCCAE87CFA20"),
                 ("00" * 32, "57FF739D4DC92C1BD7FC01700CC8216F")]
        for key, cipher in cases:
            with self.subTest(key=key):
                t = tolmcrypt.Twofish(bytes.fromhex(key))
                self.assertEqual(t.encrypt(bytes(16)).hex().upper(), cipher)
                self.assertEqual(t.decrypt(bytes.fromhex(cipher)), bytes(16))

    def test_block_form(self):
        # The empty text is one zero block encrypted 16 times.
        self.assertEqual(tolmcrypt.block_encode(b"", "0" * 64), b"3B816CFF943585A33B04742DA6CC1FA1")
        for plain in (b"", b"x", b"a" * 15, b"b" * 16, b"c" * 17, b'dom\\joe "p,w"\xe9' * 5):
            with self.subTest(plain=plain):
                text = tolmcrypt.block_encode(plain)
                self.assertEqual(len(text), 32 * max(1, (len(plain) + 15) // 16))
                self.assertEqual(tolmcrypt.block_decode(text), plain)
        for bad in (b"", b"ABC", b"G" * 32, b" " * 32, b"3B816CFF943585A33B04742DA6CC1FA"):
            with self.subTest(bad=bad):
                self.assertRaises(ValueError, tolmcrypt.block_decode, bad)

    def test_expected_login(self):
        """The daemon told which user and password to expect decodes the
        request's block form: a match logs in, anything else is refused."""
        user, password = b"dom\\joe", b'p"w, x'
        cases = [("match", tolmcrypt.block_encode(user), tolmcrypt.block_encode(password), 0),
                 ("password", tolmcrypt.block_encode(user), tolmcrypt.block_encode(b'p"w, y'), -1),
                 ("user", tolmcrypt.block_encode(b"dom\\jo"), tolmcrypt.block_encode(password), -1),
                 ("not encoded", user, password, -1)]
        for name, eu, ep, code in cases:
            with self.subTest(name):
                peer = Peer("--role", "tolm", "--no-boot", "--expect-user", user.decode(),
                            env={"QOR_LOGIN_PASSWORD": password.decode()})
                sock = peer.connect()
                sock.sendall(request_block(eu, ep))
                text = b"Login incorrect\0" if code else b"\0"
                self.assertEqual(exact(sock, 6 + len(text)),
                                 struct.pack(">HHh", 1, 3 + len(text) - 1, code) + text)
                sock.close()
                status, record = peer.finish()
                self.assertEqual(status, 0)
                login = record["login"]
                self.assertEqual(login.get("password_matched"), name in ("match", "user"))
                if name == "not encoded":
                    self.assertIn("decode_error", login)
                else:
                    self.assertEqual(login["user_plain"], "dom\\jo" if name == "user" else "dom\\joe")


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
