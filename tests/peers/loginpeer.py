#!/usr/bin/env python3
"""The login roles of the fake server-side shell: the login daemon, the
rexec service and the SSPI framing of the login daemon, each ending in the
boot role (bootpeer.boot_session) on the same connection.

Byte layouts (integers big-endian, texts end with a NUL):

  login daemon  client: "TolMLogin" NUL, u16 version, u16 length (bytes that
                follow), u16 crypt method, user, password, u16 option,
                command, release. daemon: u16 version, u16 length (text
                length + 3), u16 code (signed), text.
  rexec         client: port text (empty, or the client's secondary port:
                the service connects back to it from its own address and
                the command's standard error goes there), user, password,
                command. service: one status byte; on failure an error text
                ending with a newline; then the command's output.
  SSPI          client: "TolMSSPI" NUL, then requests (package, u16 size,
                token) and at the end the command text. daemon: replies
                (u16 code, u16 size, data).

    loginpeer.py serve --role tolm|rexec|sspi [--host ADDR] [--port N]
                       [--record FILE] [--timeout S]
        tolm:  [--code N] [--text T] [--text-length N] [--reply-version N]
               [--announce-extra N] [--expect-user U] (and the password
               in QOR_LOGIN_PASSWORD, when set, expected as well): the
               block methods' user and password decoded, a login not
               matching them answered -1 "Login incorrect"
        rexec: [--status N] [--error-text T] [--end-after-text]
               [--connect-back own|stranger|never] [--answer-on-command]
               [--drop-after-port] [--reset] [--max-command N]
               [--run --run-user U --run-directory D] (the password of U
               in QOR_REXEC_PASSWORD: the command runs with /bin/sh as U
               in D, its standard input the rest of the connection)
        sspi:  --step STEP ... where STEP is "request", "command",
               "reply:CODE:TEXT", "replyhex:CODE:HEX" or
               "replysize:CODE:N" (N bytes of 'x'), "drop"
        boot:  --boot-reply, --server-reply, --drop-after-boot, --echo
        --drop-before-reply: close after reading the request (tolm, rexec)
        --no-boot: end after the login

prints "listening on N", serves one client, writes what it read to
--record as JSON and exits 0; 1 when the client broke a layout, 2 for bad
arguments or a connection that cannot be set up. Every wait is bounded by
--timeout (default 10 s); every length read is bounded.
"""

import argparse
import json
import os
import pwd
import socket
import struct
import subprocess
import sys
import threading
import time

import bootpeer
import tolmcrypt

MAX_TEXT = 65536
TIMEOUT_JOIN = 5.0


class LayoutError(Exception):
    pass


class Dropped(Exception):
    """The script drops the connection here."""


class Wire:
    """Exact reads off a socket, with a record of every byte read."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""

    def exact(self, count):
        while len(self.pending) < count:
            chunk = self.sock.recv(max(4096, count - len(self.pending)))
            if not chunk:
                raise LayoutError("connection ended after %d of %d bytes"
                                  % (len(self.pending), count))
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def u16(self):
        return struct.unpack(">H", self.exact(2))[0]

    def text(self, limit=MAX_TEXT):
        while True:
            end = self.pending.find(b"\0", 0, limit + 1)
            if end >= 0:
                out, self.pending = self.pending[:end], self.pending[end + 1:]
                return out.decode("latin-1")
            if len(self.pending) > limit:
                raise LayoutError("text longer than %d bytes" % limit)
            chunk = self.sock.recv(65536)
            if not chunk:
                raise LayoutError("connection ended after %d bytes of a text"
                                  % len(self.pending))
            self.pending += chunk

    def rest(self):
        """Bytes already read past the login, for the boot role."""
        return self.pending


class PrefixedSocket:
    """A socket whose first reads return bytes already taken off it."""

    def __init__(self, sock, prefix):
        self.sock = sock
        self.prefix = prefix

    def recv(self, size):
        if self.prefix:
            data, self.prefix = self.prefix[:size], self.prefix[size:]
            return data
        return self.sock.recv(size)

    def sendall(self, data):
        self.sock.sendall(data)


def tolm_login(wire, sock, options, record):
    magic = wire.exact(10)
    record["magic"] = magic.decode("latin-1")
    if magic != b"TolMLogin\0":
        raise LayoutError("magic %r" % magic)
    record["version"] = wire.u16()
    length = wire.u16()
    record["length"] = length
    if length > 0x7FFF:
        raise LayoutError("length %d" % length)
    body = wire.exact(length)
    record["body_hex"] = body.hex()
    try:
        method = struct.unpack(">H", body[:2])[0]
        fields = body[2:].split(b"\0")
        user, password = fields[0], fields[1]
        tail = body[2 + len(user) + 1 + len(password) + 1:]
        option = struct.unpack(">H", tail[:2])[0]
        command, release, end = tail[2:].split(b"\0")
    except (ValueError, struct.error):
        raise LayoutError("request body does not split into its fields: %s" % body.hex())
    if end != b"":
        raise LayoutError("bytes after the release: %r" % end)
    record.update(method=method, user=user.decode("latin-1"),
                  password=password.decode("latin-1"), option=option,
                  command=command.decode("latin-1"), release=release.decode("latin-1"))
    code = options.code
    text = options.text.encode("latin-1")
    if check_login(method, user, password, options, record):
        code, text = -1, b"Login incorrect"
    if options.drop_before_reply:
        raise Dropped()
    if options.text_length is not None:
        text = (text * (options.text_length // max(1, len(text)) + 1))[:options.text_length]
    announced = len(text) + 3 + options.announce_extra
    reply = struct.pack(">HHh", options.reply_version, announced, code) + text + b"\0"
    reply += b"\0" * options.announce_extra
    sock.sendall(reply)
    return code == 0 and options.reply_version == 1


def check_login(method, user, password, options, record):
    """Decodes the user and password of a block-method request into the
    record (the user as text, the password only as whether it matched)
    and compares them with what the daemon was told to expect; True when
    the login is to be refused. Nothing is expected unless asked."""
    expect_user = getattr(options, "expect_user", None)
    expect_password = getattr(options, "expect_password", None)
    plain_user = plain_password = None
    if method in tolmcrypt.BLOCK_METHODS:
        try:
            plain_user = tolmcrypt.block_decode(user)
            plain_password = tolmcrypt.block_decode(password)
            record["user_plain"] = plain_user.decode("latin-1")
        except ValueError as e:
            record["decode_error"] = str(e)
    if expect_password is not None:
        record["password_matched"] = plain_password == expect_password.encode("latin-1")
    if expect_user is not None:
        record["user_matched"] = plain_user == expect_user.encode("latin-1")
    return record.get("password_matched") is False or record.get("user_matched") is False


def wait_for_close(sock):
    """Until the client closes (or resets) the connection, or the time-out."""
    try:
        while sock.recv(65536):
            pass
    except OSError:
        pass


def rexec_connect_back(sock, port, options, record):
    """The service's connection to the client's secondary port, from the
    command connection's own address; with "stranger" a connection from
    127.0.0.2 comes first (it writes "intruder" and closes)."""
    host = sock.getpeername()[0]
    if options.connect_back == "stranger":
        stranger = socket.socket()
        stranger.settimeout(options.timeout)
        try:
            stranger.bind(("127.0.0.2", 0))
            stranger.connect((host, port))
            stranger.sendall(b"intruder\n")
            record["intruder_connected"] = True
        except OSError:
            record["intruder_connected"] = False
        finally:
            stranger.close()
    return socket.create_connection((host, port), timeout=options.timeout)


def rexec_run(command, sock, err, pending, options):
    """Runs COMMAND with /bin/sh as options.run_user in options.run_directory:
    standard input the rest of the command connection, standard output onto
    it, standard error onto ERR. The shell's $0 is its base name "sh", as a
    rexec service starts the user's shell."""
    entry = pwd.getpwnam(options.run_user)
    process = subprocess.Popen(
        ["sh", "-c", command], executable="/bin/sh", cwd=options.run_directory, user=entry.pw_uid,
        group=entry.pw_gid, env={"HOME": entry.pw_dir, "PATH": "/usr/bin:/bin",
                                 "USER": options.run_user, "LOGNAME": options.run_user},
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def feed():
        try:
            if pending:
                process.stdin.write(pending)
                process.stdin.flush()
            while True:
                data = sock.recv(65536)
                if not data:
                    break
                process.stdin.write(data)
                process.stdin.flush()
        except (OSError, ValueError):
            pass
        finally:
            try:
                process.stdin.close()
            except OSError:
                pass

    def pump(source, target):
        try:
            while True:
                data = source.read1(65536)
                if not data:
                    break
                target.sendall(data)
        except OSError:
            process.kill()

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    threads = [threading.Thread(target=pump, args=(process.stdout, sock)),
               threading.Thread(target=pump, args=(process.stderr, err))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    process.wait()
    # The command has ended: the end of both streams, and the feeder's
    # receive woken (a close alone would wait for it).
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    feeder.join(TIMEOUT_JOIN)


def rexec_login(wire, sock, options, record):
    """The rexec service: the port text (a non-empty one is connected back
    to, as options.connect_back says), user, password, command, then the
    status byte with the error text, or with options.run the command run
    for the one user and password (the run counts as not logged in: no
    boot role follows)."""
    port_text = wire.text(64)
    record["port"] = port_text
    if options.drop_after_port:
        raise Dropped()
    if options.answer_on_command:
        sock.sendall(b"\1no connect-back here\n")
        wait_for_close(sock)
        raise Dropped()
    second = None
    try:
        if port_text:
            if options.connect_back == "never":
                wait_for_close(sock)  # until the client gives up
                raise Dropped()
            second = rexec_connect_back(sock, int(port_text), options, record)
        record["user"] = wire.text(1024)
        record["password"] = wire.text(1024)
        command = wire.text(options.max_command)
        record["command"] = command
        if options.drop_before_reply:
            raise Dropped()
        if options.reset:
            sock.sendall(b"\0")
            time.sleep(0.2)
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raise Dropped()
        if options.run:
            if (record["user"], record["password"]) != (options.run_user, options.run_password):
                sock.sendall(b"\1Login incorrect.\n")
                return False
            sock.sendall(b"\0")
            rexec_run(command, sock, second or sock, wire.rest(), options)
            return False
        sock.sendall(bytes([options.status]))
        if options.status != 0:
            sock.sendall(options.error_text.encode("latin-1"))
            if options.end_after_text:
                sock.shutdown(socket.SHUT_WR)
            return False
        return True
    finally:
        if second:
            second.close()


def sspi_login(wire, sock, options, record):
    magic = wire.exact(9)
    record["magic"] = magic.decode("latin-1")
    if magic != b"TolMSSPI\0":
        raise LayoutError("magic %r" % magic)
    record["requests"] = []
    success = False
    for step in options.step:
        kind, _, rest = step.partition(":")
        if kind == "request":
            package = wire.text(256)
            size = wire.u16()
            if size >= 0x8000:
                raise LayoutError("token size %d" % size)
            record["requests"].append({"package": package, "token": wire.exact(size).hex()})
        elif kind == "command":
            record["command"] = wire.text(MAX_TEXT)
        elif kind in ("reply", "replyhex", "replysize"):
            code, _, value = rest.partition(":")
            if kind == "reply":
                data = value.encode("latin-1")
            elif kind == "replyhex":
                data = bytes.fromhex(value)
            else:
                data = b"x" * int(value)
            sock.sendall(struct.pack(">HH", int(code), len(data)) + data)
            success = kind == "reply" and code == "0" and value == "" and "command" in record
        elif kind == "drop":
            raise Dropped()
        else:
            raise ValueError("unknown step %r" % step)
    return success


ROLES = {"tolm": tolm_login, "rexec": rexec_login, "sspi": sspi_login}


def serve(options):
    sock = bootpeer.accept_one(options)
    if sock is None:
        return 2
    record = {"role": options.role, "login": {}, "boot": None, "closed_after_login": None}
    status = 0
    try:
        wire = Wire(sock)
        logged_in = ROLES[options.role](wire, sock, options, record["login"])
        if logged_in and not options.no_boot:
            boot_sock = PrefixedSocket(sock, wire.rest())
            boot, reader = bootpeer.boot_session(boot_sock, options)
            record["boot"] = boot
            if options.echo and not options.drop_after_boot and \
                    options.boot_reply == "ipc_boot oke":
                bootpeer.echo(boot_sock, reader)
        elif not logged_in and not (options.role == "rexec" and options.run):
            # A refused client must close the connection without more bytes.
            try:
                rest = wire.rest() or sock.recv(1)
                record["closed_after_login"] = rest == b""
            except OSError:
                record["closed_after_login"] = True
    except Dropped:
        record["dropped"] = True
    except (LayoutError, bootpeer.LayoutError) as e:
        print("layout: %s" % e, file=sys.stderr)
        status = 1
    except OSError as e:
        print("connection: %s" % e, file=sys.stderr)
        status = 1
    finally:
        sock.close()
    if options.record:
        with open(options.record, "w") as f:
            json.dump(record, f)
    return status


def main(argv=None):
    parser = argparse.ArgumentParser(prog="loginpeer.py")
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve")
    s.add_argument("--role", choices=sorted(ROLES), required=True)
    s.add_argument("--host", default="127.0.0.1")
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--record")
    s.add_argument("--timeout", type=float, default=10.0)
    s.add_argument("--code", type=int, default=0)
    s.add_argument("--text", default="")
    s.add_argument("--text-length", type=int)
    s.add_argument("--reply-version", type=int, default=1)
    s.add_argument("--announce-extra", type=int, default=0)
    s.add_argument("--expect-user")
    s.add_argument("--status", type=int, default=0)
    s.add_argument("--error-text", default="")
    s.add_argument("--end-after-text", action="store_true")
    s.add_argument("--connect-back", choices=["own", "stranger", "never"], default="own")
    s.add_argument("--answer-on-command", action="store_true")
    s.add_argument("--drop-after-port", action="store_true")
    s.add_argument("--reset", action="store_true")
    s.add_argument("--run", action="store_true")
    s.add_argument("--run-user")
    s.add_argument("--run-directory")
    s.add_argument("--max-command", type=int, default=MAX_TEXT)
    s.add_argument("--step", action="append", default=[])
    s.add_argument("--drop-before-reply", action="store_true")
    s.add_argument("--no-boot", action="store_true")
    s.add_argument("--boot-reply", default="ipc_boot oke")
    s.add_argument("--server-reply", default="server oke")
    s.add_argument("--drop-after-boot", action="store_true")
    s.add_argument("--echo", action="store_true")
    try:
        options = parser.parse_args(argv)
    except SystemExit:
        return 2
    options.run_password = os.environ.get("QOR_REXEC_PASSWORD")
    options.expect_password = os.environ.get("QOR_LOGIN_PASSWORD")
    if options.run and not (options.run_user and options.run_directory and options.run_password):
        print("--run needs --run-user, --run-directory and QOR_REXEC_PASSWORD", file=sys.stderr)
        return 2
    if options.port != 0 and options.port <= 1024:
        print("port must be above 1024", file=sys.stderr)
        return 2
    return serve(options)


if __name__ == "__main__":
    sys.exit(main())
