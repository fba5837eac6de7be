#!/usr/bin/env python3
"""The rexec fixture: a rexec service on a free port of 127.0.0.1 that runs
commands as a local user, and a control port that scripts the next
connection.

Byte layout (texts end with a NUL):
  client:  port text ("" for none: a single NUL), user, password, command
           (a non-empty port: the service first connects back to that port
           of the client's address; the command's standard error goes
           there, else onto the command connection)
  service: one status byte, 0 then the command's output; else an error text
           ending with a newline

    rexecpeer.py serve --user U --directory D

The password of U comes in the variable QOR_REXEC_PASSWORD (never on the
command line). Prints "listening on N control M" and serves until its
standard input closes or it is stopped. A control connection takes lines
and answers one line each:
  mode run                      the next connection (a mode holds for one
                                connection, the one set last) runs its command as U in
                                D with /bin/sh (the default for every
                                connection), for U and the password only
  mode status N HEX             status byte N, then the bytes HEX ("-" none)
  mode protocol                 answers on the command connection instead of
                                connecting back
  mode intruder                 connects back first from 127.0.0.2 (which
                                writes "intruder"), then from the right address
  mode never                    never connects back (and holds the connection)
  mode drop-port                closes after the port text
  mode drop-request             closes after the command text
  mode reset                    status 0, then resets the connection
  last                          JSON of what the last connection sent (the
                                port text, user, command, whether the password
                                matched, whether the intruder got in)
Every wait is bounded (30 s); every text read is bounded (1 MB).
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

MAX_TEXT = 1 << 20
TIMEOUT = 30


class Reader:
    """NUL-ended texts off a socket, each bounded."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""

    def text(self):
        while b"\0" not in self.pending:
            if len(self.pending) > MAX_TEXT:
                raise ValueError("text too long")
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed inside a text")
            self.pending += chunk
        data, _, self.pending = self.pending.partition(b"\0")
        return data


class Service:
    def __init__(self, user, password, directory):
        self.user = user
        self.password = password
        self.directory = directory
        self.lock = threading.Lock()
        self.mode = ["run"]
        self.last = {}

    def next_mode(self):
        """The mode set last, for one connection; then "run" again."""
        with self.lock:
            mode, self.mode = self.mode, ["run"]
            return mode

    def control(self, conn):
        with conn, conn.makefile("rwb") as f:
            for line in f:
                words = line.decode().rstrip("\n").split(" ", 1)
                if words[0] == "mode":
                    with self.lock:
                        self.mode = words[1].split(" ")
                    f.write(b"ok\n")
                elif words[0] == "last":
                    with self.lock:
                        f.write(json.dumps(self.last).encode() + b"\n")
                else:
                    f.write(b"unknown\n")
                f.flush()

    def serve(self, conn, address):
        mode = self.next_mode()
        record = {"mode": mode[0]}
        second = None
        try:
            conn.settimeout(TIMEOUT)
            reader = Reader(conn)
            port_text = reader.text()
            record["port"] = port_text.decode()
            if mode[0] == "drop-port":
                return
            if mode[0] == "protocol":
                conn.sendall(b"\1no connect-back here\n")
                conn.recv(65536)
                return
            if mode[0] == "never":
                conn.recv(MAX_TEXT)  # until the client gives up
                return
            if port_text:
                port = int(port_text)
                if mode[0] == "intruder":
                    stranger = socket.socket()
                    stranger.settimeout(TIMEOUT)
                    stranger.bind(("127.0.0.2", 0))
                    try:
                        stranger.connect((address[0], port))
                        stranger.sendall(b"intruder\n")
                        record["intruder_connected"] = True
                    except OSError:
                        record["intruder_connected"] = False
                    finally:
                        stranger.close()
                second = socket.create_connection((address[0], port), timeout=TIMEOUT)
            user = reader.text().decode("latin-1")
            password = reader.text().decode("latin-1")
            command = reader.text().decode("latin-1")
            record.update(user=user, command_length=len(command), command=command[:200],
                          password_ok=(user == self.user and password == self.password))
            if mode[0] == "drop-request":
                return
            if mode[0] == "status":
                text = b"" if mode[2] == "-" else bytes.fromhex(mode[2])
                conn.sendall(bytes([int(mode[1])]) + text)
                try:
                    conn.shutdown(socket.SHUT_WR)
                    conn.recv(1)  # until the client has read what it wants and closed
                except OSError:
                    pass
                return
            if mode[0] == "reset":
                conn.sendall(b"\0")
                time.sleep(0.2)
                conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                return
            if not record["password_ok"]:
                conn.sendall(b"\1Login incorrect.\n")
                return
            conn.sendall(b"\0")
            self.run(command, conn, second or conn)
        except (OSError, ValueError, EOFError) as e:
            record["error"] = str(e)
        finally:
            with self.lock:
                self.last = record
            if second:
                second.close()
            conn.close()

    def run(self, command, out, err):
        entry = pwd.getpwnam(self.user)
        process = subprocess.Popen(
            ["/bin/sh", "-c", command], cwd=self.directory, user=entry.pw_uid,
            group=entry.pw_gid, env={"HOME": entry.pw_dir, "PATH": "/usr/bin:/bin",
                                     "USER": self.user, "LOGNAME": self.user},
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def pump(source, target):
            try:
                while True:
                    data = source.read1(65536)
                    if not data:
                        break
                    target.sendall(data)
            except OSError:
                process.kill()

        threads = [threading.Thread(target=pump, args=(process.stdout, out)),
                   threading.Thread(target=pump, args=(process.stderr, err))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        process.wait()


def listener():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(16)
    return s


def accept_loop(sock, handler):
    while True:
        try:
            conn, address = sock.accept()
        except OSError:
            return
        threading.Thread(target=handler, args=(conn, address), daemon=True).start()


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=["serve"])
    parser.add_argument("--user", required=True)
    parser.add_argument("--directory", required=True)
    args = parser.parse_args(argv)
    password = os.environ.get("QOR_REXEC_PASSWORD")
    if not password:
        print("QOR_REXEC_PASSWORD is not set", file=sys.stderr)
        return 2
    service = Service(args.user, password, args.directory)
    main_sock, control_sock = listener(), listener()
    threading.Thread(target=accept_loop, args=(main_sock, service.serve), daemon=True).start()
    threading.Thread(target=accept_loop, args=(control_sock, lambda c, a: service.control(c)),
                     daemon=True).start()
    print("listening on %d control %d" % (main_sock.getsockname()[1],
                                         control_sock.getsockname()[1]), flush=True)
    sys.stdin.read()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
