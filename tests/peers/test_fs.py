"""The fake file server against a client written here from the byte layouts."""

import os
import socket
import struct
import tempfile
import threading
import unittest

import fspeer


def text(t):
    return t.encode("latin-1") + b"\0"


class Client:
    """Logs in, boots and then speaks the file requests."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
        body = struct.pack(">H", 3) + text("user") + text("pass") + struct.pack(">H", 1) + \
            text("/q/env/bin/ipc_boot") + text("6.2")
        self.sock.sendall(b"TolMLogin\0" + struct.pack(">HH", 1, len(body)) + body)
        version, length, code = struct.unpack(">HHh", self.exact(6))
        assert (version, code) == (1, 0), (version, code)
        self.exact(length - 2)  # the text and its NUL
        self.sock.sendall(text("1") + text("fs"))
        assert self.until_nul() == b"ipc_boot oke"
        assert self.until_nul() == b"server oke"
        self.sock.sendall(text("h!fs"))

    def exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError("after %d of %d bytes" % (len(data), n))
            data += chunk
        return data

    def until_nul(self, limit=1 << 20):
        data = b""
        while len(data) < limit:
            byte = self.exact(1)
            if byte == b"\0":
                return data
            data += byte
        return data

    def u16(self):
        return struct.unpack(">H", self.exact(2))[0]

    def u32(self):
        return struct.unpack(">I", self.exact(4))[0]

    def send(self, code, payload=b""):
        self.sock.sendall(struct.pack(">H", code) + payload)

    def open(self, path, flags):
        extra = struct.pack(">H", 0o666) if flags & 0x100 else b""
        self.send(100, text(path) + struct.pack(">H", flags) + extra)
        resolved = self.until_nul()
        err = self.u16()
        return resolved, err, (self.u16() if err == 0 else None)

    def close(self):
        self.sock.close()


class FakeFileServer(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.server = fspeer.Server(self.root.name, timeout=5.0)
        self.thread = threading.Thread(target=self.server.run, args=(self.listener,), daemon=True)
        self.thread.start()

    def tearDown(self):
        self.server.quit.set()
        self.thread.join(10)
        self.listener.close()
        self.root.cleanup()

    def test_file_requests_and_their_replies(self):
        c = Client(self.port)
        resolved, err, h = c.open("/a.txt", 0x100 | 0x200 | 0x002)
        self.assertEqual((resolved, err), (b"/a.txt", 0))
        c.send(103, struct.pack(">HI", h, 5) + b"hello")
        self.assertEqual((c.u16(), c.u32()), (0, 5))
        c.send(104, struct.pack(">HIH", h, 1, 0))
        self.assertEqual((c.u16(), c.u32()), (0, 1))
        c.send(102, struct.pack(">HI", h, 100))
        self.assertEqual((c.u16(), c.u32()), (0, 4))
        self.assertEqual(c.exact(4), b"ello")
        c.send(108, struct.pack(">H", h))
        self.assertEqual(c.u16(), 0)
        record = c.exact(40)
        self.assertEqual(struct.unpack(">I", record[24:28])[0], 5)  # the size field
        c.send(101, struct.pack(">H", h))
        self.assertEqual(c.u16(), 0)
        # An error is the code alone: the next reply follows it at once.
        c.send(107, text("/missing"))
        self.assertEqual(c.u16(), 2)
        c.send(107, text("/../outside"))
        self.assertEqual(c.u16(), 13)
        c.send(125, text("/"))
        self.assertEqual(c.u16(), 0)
        self.assertEqual(c.until_nul(), b"FAKEVOL")
        self.assertEqual((c.u16(), c.u32()), (3, 0x1234ABCD))
        c.send(120, text("/"))
        self.assertEqual(c.u16(), 0)
        d = c.u16()
        c.send(122, struct.pack(">HH", d, 5))
        self.assertEqual(c.until_nul(), b"a.txt")
        self.assertEqual((c.u16(), c.u32()), (4, 5))
        c.u32()
        c.send(122, struct.pack(">HH", d, 5))
        self.assertEqual(c.until_nul(), b"")
        c.send(127)
        self.assertEqual(c.sock.recv(1), b"")  # no reply, the end
        c.close()
        with open(os.path.join(self.root.name, "a.txt"), "rb") as f:
            self.assertEqual(f.read(), b"hello")

    def test_faults(self):
        c = Client(self.port)
        resolved, err, h = c.open("/overlong-x", 0x100 | 0x002)
        self.assertEqual((len(resolved), err), (5000, 0))
        c.send(103, struct.pack(">HI", h, 1) + b"x")
        self.assertEqual((c.u16(), c.u32()), (0, 1))
        self.assertEqual(c.open("/writeerr-y", 0x100 | 0x002)[1], 0)
        c.send(103, struct.pack(">HI", 2, 1) + b"x")
        self.assertEqual(c.u16(), 28)
        c.send(100, text("/noterm-z") + struct.pack(">H", 4))
        self.assertNotIn(b"\0", c.exact(200000))
        self.assertEqual(c.sock.recv(1), b"")  # dropped
        c.close()
        c = Client(self.port)
        c.send(107, text("/drop-a"))
        self.assertEqual(c.sock.recv(1), b"")
        c.close()

    def test_quit_ends_the_server_once_idle(self):
        c = Client(self.port)
        c.send(119, text("/") + text("peer") + text("quit") + struct.pack(">H", 0))
        self.assertEqual(c.u16(), 0)
        c.send(127)
        c.close()
        self.thread.join(5)
        self.assertFalse(self.thread.is_alive())


if __name__ == "__main__":
    unittest.main()
