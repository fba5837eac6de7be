#!/usr/bin/env python3
"""The fake file server: the login daemon's role and the boot role on each
connection (loginpeer, bootpeer), then the file server's requests over a
directory of its own.

Byte layouts (integers big-endian, texts end with a NUL). A request is a
u16 code and its fields; every reply but that of 127 starts with a u16
error code (0, or an errno value), and after a non-zero one nothing else
follows, but for 100, whose path text comes before the code.

  100 path, u16 open flags, u16 mode when the flags hold 0x100
      -> path text, err, u16 handle
  101 u16 handle -> err          102 u16 handle, u32 length -> err, u32 n, n bytes
  103 u16 handle, u32 n, n bytes -> err, u32 n written
  104 u16 handle, u32 offset, u16 whence -> err, u32 position
  105 path, u16 mode -> err      106 path (make with missing levels) -> err
  107/130 path -> err, stat      108 u16 handle -> err, stat
  109 path (remove) -> err       117 path (remove directory) -> err
  111/112 u16 handle, u16 command, u32 offset, u32 length -> err
  113 the same -> err, u16 result (1 held by another connection)
  115 path, u16 mode -> err      116/126 source, destination (move, copy) -> err
  119 path, text, text, u16 value -> err; the texts ask the peer itself:
      "peer" "quit" (end once idle), "peer-has-arg" A (ENOENT unless the
      boot arguments of this session hold A), "peer-seen" N (ENOENT unless
      this session got a request of code N before)
  120 path -> err, u16 handle    121 path, u32 value -> err, u16 handle
  122 u16 handle, u16 type mask -> name; when not empty u16 type (1 dir,
      4 file), u32 size, u32 mode bits (1 read, 2 write, 4 exec)
  123/124 u16 handle (rewind, close) -> err
  125 path -> err, volume text, u16 drive type, u32 serial
  127 nothing, no reply: the session ends
  131 path, u64 access, u64 modification -> err
  132 path, u32, u32 -> err
  stat: u16 mode, u32 inode, u32 device, u32 unused, u16 links, u32 uid,
        u32 gid, u32 size, u32 atime, u32 mtime, u32 ctime (40 bytes)

Paths name files under the served directory ("/" is its top); a path that
leaves it fails with EACCES. Faults, chosen by the name of the file (its
last component) that a request names or that a handle was opened on:

  overlong-*   100: a resolved path of 5000 bytes; 122 on a directory of
               that name: an entry name of 3000 bytes
  noterm-*     100: 200000 bytes of path text without a NUL, then a drop
  hugecount-*  102: a count of 0x7fffffff, then a drop
  writeerr-*   103: error 28 (no space left)
  shortstat-*  107: the error code and 10 bytes of the record, then a drop
  drop-*       any request: the connection is closed without a reply

    fspeer.py serve [--host ADDR] [--port N] [--root DIR] [--record FILE]
                    [--timeout S]

prints "listening on N", serves connections one thread each until a client
sent 119 with the texts "peer" and "quit" and every connection ended, or no
connection came for --timeout seconds (default 10). Writes every session's
login, boot arguments and requests to --record as JSON; exits 0, or 1 when
a client broke a layout, 2 when it cannot listen.
"""

import argparse
import errno
import json
import os
import shutil
import socket
import struct
import sys
import tempfile
import threading
import types

import bootpeer
import loginpeer

MAX_PATH = 4096
MAX_IO = 1 << 20

# Open flags of the request (the stream layer's table).
O_WRONLY, O_RDWR, O_RDONLY, O_APPEND, O_EXCL = 0x1, 0x2, 0x4, 0x8, 0x10
O_CREAT, O_TRUNC = 0x100, 0x200


class Drop(Exception):
    """The fault closes the connection here."""


class Session:
    def __init__(self, server, sock, wire, record):
        self.server = server
        self.sock = sock
        self.wire = wire
        self.record = record
        self.files = {}  # handle -> (descriptor, real path)
        self.dirs = {}   # handle -> [entries, cursor, name]
        self.next_handle = 1

    # ---- wire ----
    def u16(self):
        return self.wire.u16()

    def u32(self):
        return struct.unpack(">I", self.wire.exact(4))[0]

    def s32(self):
        return struct.unpack(">i", self.wire.exact(4))[0]

    def u64(self):
        return struct.unpack(">Q", self.wire.exact(8))[0]

    def text(self):
        return self.wire.text(MAX_PATH)

    def send(self, data):
        self.sock.sendall(data)

    def err(self, code):
        self.send(struct.pack(">H", code))

    # ---- paths ----
    def real(self, path):
        """The file under the root, or None when PATH leaves it."""
        parts = []
        for part in path.replace("\\", "/").split("/"):
            if part in ("", "."):
                continue
            if part == "..":
                if not parts:
                    return None
                parts.pop()
            else:
                parts.append(part)
        return os.path.join(self.server.root, *parts)

    def fault(self, path, name):
        return os.path.basename(path.replace("\\", "/").rstrip("/")).startswith(name + "-")

    def new_handle(self):
        h = self.next_handle
        self.next_handle += 1
        return h

    def stat_record(self, st):
        return struct.pack(">HIIIHIIIIII", st.st_mode & 0xFFFF, st.st_ino & 0xFFFFFFFF,
                           st.st_dev & 0xFFFFFFFF, 0, min(st.st_nlink, 0xFFFF),
                           st.st_uid & 0xFFFFFFFF, st.st_gid & 0xFFFFFFFF,
                           min(st.st_size, 0xFFFFFFFF), int(st.st_atime) & 0xFFFFFFFF,
                           int(st.st_mtime) & 0xFFFFFFFF, int(st.st_ctime) & 0xFFFFFFFF)

    def log(self, code, *fields):
        self.record["requests"].append([code, *fields])

    # ---- the requests ----
    def serve(self):
        while True:
            try:
                code = self.u16()
            except loginpeer.LayoutError:
                return  # the client closed the connection
            if code == 127:
                self.log(127)
                return
            handler = HANDLERS.get(code)
            if handler is None:
                raise loginpeer.LayoutError("unknown request %d" % code)
            try:
                handler(self)
            except OSError as e:
                self.err(e.errno or errno.EIO)

    def path_request(self, code, path, *fields):
        self.log(code, path, *fields)
        if self.fault(path, "drop"):
            raise Drop()
        real = self.real(path)
        if real is None:
            raise OSError(errno.EACCES, "outside the served directory")
        return real

    def open(self):
        path = self.text()
        flags = self.u16()
        mode = self.u16() if flags & O_CREAT else None
        self.log(100, path, flags, mode)
        if self.fault(path, "drop"):
            raise Drop()
        if self.fault(path, "noterm"):
            self.send(b"n" * 200000)
            raise Drop()
        real = self.real(path)
        try:
            if real is None:
                raise OSError(errno.EACCES, "outside the served directory")
            os_flags = os.O_RDWR if flags & O_RDWR else os.O_WRONLY if flags & O_WRONLY \
                else os.O_RDONLY
            if flags & O_APPEND:
                os_flags |= os.O_APPEND
            if flags & O_CREAT:
                os_flags |= os.O_CREAT
            if flags & O_EXCL:
                os_flags |= os.O_EXCL
            if flags & O_TRUNC:
                os_flags |= os.O_TRUNC
            fd = os.open(real, os_flags, mode if mode is not None else 0o666)
        except OSError as e:
            self.send(b"\0" + struct.pack(">H", e.errno or errno.EIO))
            return
        h = self.new_handle()
        self.files[h] = (fd, real)
        shown = "x" * 5000 if self.fault(path, "overlong") else path
        self.send(shown.encode("latin-1") + b"\0" + struct.pack(">HH", 0, h))

    def file(self, h):
        if h not in self.files:
            raise OSError(errno.EBADF, "no such handle")
        fd, real = self.files[h]
        if self.fault(real, "drop"):
            raise Drop()
        return fd, real

    def close(self):
        h = self.u16()
        self.log(101, h)
        fd, real = self.file(h)
        del self.files[h]
        self.server.unlock(self, real)
        os.close(fd)
        self.err(0)

    def read(self):
        h, length = self.u16(), self.s32()
        self.log(102, h, length)
        fd, real = self.file(h)
        if length < 0 or length > MAX_IO:
            raise OSError(errno.EINVAL, "length")
        if self.fault(real, "hugecount"):
            self.send(struct.pack(">HI", 0, 0x7FFFFFFF) + b"h" * 64)
            raise Drop()
        data = os.read(fd, length)
        self.send(struct.pack(">HI", 0, len(data)) + data)

    def write(self):
        h, length = self.u16(), self.s32()
        if length < 0 or length > MAX_IO:
            raise loginpeer.LayoutError("write length %d" % length)
        data = self.wire.exact(length)
        self.log(103, h, length)
        fd, real = self.file(h)
        if self.fault(real, "writeerr"):
            raise OSError(errno.ENOSPC, "injected")
        self.send(struct.pack(">HI", 0, os.write(fd, data)))

    def seek(self):
        h, offset, whence = self.u16(), self.s32(), self.u16()
        self.log(104, h, offset, whence)
        fd, _ = self.file(h)
        if whence not in (0, 1, 2):
            raise OSError(errno.EINVAL, "whence")
        self.send(struct.pack(">HI", 0, os.lseek(fd, offset, whence) & 0xFFFFFFFF))

    def access(self):
        path, mode = self.text(), self.u16()
        real = self.path_request(105, path, mode)
        if not os.path.exists(real):
            raise OSError(errno.ENOENT, "")
        if not os.access(real, os.R_OK | os.W_OK):
            raise OSError(errno.EACCES, "")
        self.err(0)

    def mkdir(self):
        real = self.path_request(106, self.text())
        os.makedirs(real, exist_ok=True)
        self.err(0)

    def stat(self, code):
        path = self.text()
        real = self.path_request(code, path)
        st = os.lstat(real) if code == 130 else os.stat(real)
        if self.fault(path, "shortstat"):
            self.send(struct.pack(">H", 0) + self.stat_record(st)[:10])
            raise Drop()
        self.send(struct.pack(">H", 0) + self.stat_record(st))

    def fstat(self):
        h = self.u16()
        self.log(108, h)
        fd, _ = self.file(h)
        self.send(struct.pack(">H", 0) + self.stat_record(os.fstat(fd)))

    def remove(self):
        os.remove(self.path_request(109, self.text()))
        self.err(0)

    def rmdir(self):
        os.rmdir(self.path_request(117, self.text()))
        self.err(0)

    def lock(self, code):
        h, command, offset, length = self.u16(), self.u16(), self.s32(), self.s32()
        self.log(code, h, command, offset, length)
        _, real = self.file(h)
        held = self.server.lock_holder(real)
        other = held is not None and held is not self
        if code == 113:
            self.send(struct.pack(">HH", 0, 1 if other else 0))
            return
        if other:
            raise OSError(errno.EACCES, "locked")
        self.server.lock(self, real)
        self.err(0)

    def chmod(self):
        path, mode = self.text(), self.u16()
        real = self.path_request(115, path, mode)
        os.chmod(real, mode & 0o7777)
        self.err(0)

    def two_paths(self, code):
        source, destination = self.text(), self.text()
        a = self.path_request(code, source, destination)
        b = self.real(destination)
        if b is None:
            raise OSError(errno.EACCES, "outside the served directory")
        if code == 116:
            os.replace(a, b)
        else:
            shutil.copyfile(a, b)
        self.err(0)

    def two_texts(self):
        path, first, second, value = self.text(), self.text(), self.text(), self.u16()
        self.path_request(119, path, first, second, value)
        if (first, second) == ("peer", "quit"):
            self.server.quit.set()
        elif first == "peer-has-arg":
            boot = self.record.get("boot") or {}
            if second not in boot.get("arguments", []):
                raise OSError(errno.ENOENT, "no such argument")
        elif first == "peer-seen":
            if not any(r[0] == int(second) for r in self.record["requests"][:-1]):
                raise OSError(errno.ENOENT, "no such request")
        self.err(0)

    def opendir(self, code):
        path = self.text()
        value = self.s32() if code == 121 else None
        real = self.path_request(code, path, value)
        entries = sorted(os.listdir(real), key=str.lower)
        if value is not None:
            entries = entries[:value]
        h = self.new_handle()
        self.dirs[h] = [[(n, os.path.join(real, n)) for n in entries], 0, path]
        self.send(struct.pack(">HH", 0, h))

    def readdir(self):
        h, mask = self.u16(), self.u16()
        self.log(122, h, mask)
        if h not in self.dirs:
            self.send(b"\0")  # nothing listed under that handle
            return
        listing = self.dirs[h]
        entries, cursor, path = listing
        while cursor < len(entries):
            name, real = entries[cursor]
            cursor += 1
            st = os.stat(real)
            kind = 1 if os.path.isdir(real) else 4
            if mask and not kind & mask:
                continue
            listing[1] = cursor
            bits = (1 if os.access(real, os.R_OK) else 0) | (2 if os.access(real, os.W_OK) else 0)
            if name.lower().endswith((".exe", ".cmd", ".bat", ".com")):
                bits |= 4
            shown = "e" * 3000 if self.fault(path, "overlong") else name
            self.send(shown.encode("latin-1") + b"\0" +
                      struct.pack(">HII", kind, min(st.st_size, 0xFFFFFFFF), bits))
            return
        listing[1] = cursor
        self.send(b"\0")

    def dir_request(self, code):
        h = self.u16()
        self.log(code, h)
        if h not in self.dirs:
            raise OSError(errno.EBADF, "no such listing")
        if code == 123:
            self.dirs[h][1] = 0
        else:
            del self.dirs[h]
        self.err(0)

    def driveinfo(self):
        real = self.path_request(125, self.text())
        if not os.path.isdir(real):
            raise OSError(errno.ENOENT, "")
        self.send(struct.pack(">H", 0) + b"FAKEVOL\0" + struct.pack(">HI", 3, 0x1234ABCD))

    def utime(self):
        path, atime, mtime = self.text(), self.u64(), self.u64()
        real = self.path_request(131, path, atime, mtime)
        os.utime(real, (atime, mtime))
        self.err(0)

    def two_numbers(self):
        path, first, second = self.text(), self.s32(), self.s32()
        self.path_request(132, path, first, second)
        self.err(0)


HANDLERS = {
    100: Session.open, 101: Session.close, 102: Session.read, 103: Session.write,
    104: Session.seek, 105: Session.access, 106: Session.mkdir,
    107: lambda s: s.stat(107), 108: Session.fstat, 109: Session.remove,
    111: lambda s: s.lock(111), 112: lambda s: s.lock(112), 113: lambda s: s.lock(113),
    115: Session.chmod, 116: lambda s: s.two_paths(116), 117: Session.rmdir,
    119: Session.two_texts, 120: lambda s: s.opendir(120), 121: lambda s: s.opendir(121),
    122: Session.readdir, 123: lambda s: s.dir_request(123), 124: lambda s: s.dir_request(124),
    125: Session.driveinfo, 126: lambda s: s.two_paths(126), 130: lambda s: s.stat(130),
    131: Session.utime, 132: Session.two_numbers,
}

LOGIN = types.SimpleNamespace(code=0, text="", text_length=None, reply_version=1,
                              announce_extra=0, drop_before_reply=False)
BOOT = types.SimpleNamespace(boot_reply="ipc_boot oke", server_reply="server oke",
                             drop_after_boot=False)


class Server:
    def __init__(self, root, timeout):
        self.root = root
        self.timeout = timeout
        self.quit = threading.Event()
        self.mutex = threading.Lock()
        self.locks = {}  # real path -> session holding it
        self.records = []
        self.failed = False
        self.active = 0

    def lock_holder(self, real):
        with self.mutex:
            return self.locks.get(real)

    def lock(self, session, real):
        with self.mutex:
            self.locks[real] = session

    def unlock(self, session, real):
        with self.mutex:
            if self.locks.get(real) is session:
                del self.locks[real]

    def connection(self, sock):
        record = {"login": {}, "boot": None, "requests": [], "ended": None}
        with self.mutex:
            self.records.append(record)
        session = None
        try:
            sock.settimeout(self.timeout)
            wire = loginpeer.Wire(sock)
            if not loginpeer.tolm_login(wire, sock, LOGIN, record["login"]):
                return
            boot_sock = loginpeer.PrefixedSocket(sock, wire.rest())
            record["boot"], reader = bootpeer.boot_session(boot_sock, BOOT)
            fs_sock = loginpeer.PrefixedSocket(sock, reader.buffer)
            session = Session(self, sock, loginpeer.Wire(fs_sock), record)
            session.serve()
            record["ended"] = "closed"
        except Drop:
            record["ended"] = "dropped"
        except (loginpeer.LayoutError, bootpeer.LayoutError) as e:
            record["ended"] = "layout: %s" % e
            print("layout: %s" % e, file=sys.stderr)
            self.failed = True
        except OSError as e:
            record["ended"] = "connection: %s" % e
        finally:
            if session:
                for fd, real in session.files.values():
                    self.unlock(session, real)
                    os.close(fd)
            sock.close()
            with self.mutex:
                self.active -= 1

    def run(self, listener):
        listener.settimeout(0.2)
        idle = 0.0
        threads = []
        while True:
            with self.mutex:
                active = self.active
            if self.quit.is_set() and active == 0:
                break
            if active == 0 and idle >= self.timeout:
                break
            try:
                sock, _ = listener.accept()
            except socket.timeout:
                idle = idle + 0.2 if active == 0 else 0.0
                continue
            idle = 0.0
            with self.mutex:
                self.active += 1
            t = threading.Thread(target=self.connection, args=(sock,), daemon=True)
            t.start()
            threads.append(t)
        for t in threads:
            t.join(self.timeout)


def serve(options):
    try:
        listener = socket.create_server((options.host, options.port))
    except OSError as e:
        print("cannot listen: %s" % e, file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as own_root:
        root = options.root or own_root
        print("listening on %d" % listener.getsockname()[1], flush=True)
        server = Server(root, options.timeout)
        try:
            server.run(listener)
        finally:
            listener.close()
        if options.record:
            with open(options.record, "w") as f:
                json.dump({"sessions": server.records}, f)
    return 1 if server.failed else 0


def main(argv=None):
    parser = argparse.ArgumentParser(prog="fspeer.py")
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve")
    s.add_argument("--host", default="127.0.0.1")
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--root")
    s.add_argument("--record")
    s.add_argument("--timeout", type=float, default=10.0)
    try:
        options = parser.parse_args(argv)
    except SystemExit:
        return 2
    return serve(options)


if __name__ == "__main__":
    sys.exit(main())
