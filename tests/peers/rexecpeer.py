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

    rexecpeer.py serve [--user U] [--password P]

prints "listening on N control M" and serves until its standard input
closes or it is stopped. A control connection takes lines and answers one
line each:
  mode run                      the next connection runs its command (the
                                default for every connection)
  mode deny TEXT                status 1 and TEXT with a newline
  mode longtext N               status 1 and N bytes of 'e' without a newline
  mode protocol                 answers on the command connection instead of
                                connecting back
  mode intruder                 connects back first from 127.0.0.2 (which
                                writes "intruder"), then from the right address
  last                          JSON of what the last connection sent (the
                                port text, whether the NUL came alone, user,
                                command, whether the password matched,
                                how many intruders got in)
Every wait is bounded (30 s); every text read is bounded (64 KB).
"""

import argparse
import json
import os
import pwd
import socket
import subprocess
import sys
import threading

MAX_TEXT = 65536
TIMEOUT = 30


def read_text(sock):
    data = b""
    while True:
        b = sock.recv(1)
        if not b:
            raise EOFError("connection closed inside a text")
        if b == b"\0":
            return data
        data += b
        if len(data) > MAX_TEXT:
            raise ValueError("text too long")


class Service:
    def __init__(self, user, password):
        self.user = user
        self.password = password
        self.lock = threading.Lock()
        self.modes = []
        self.last = {}

    def next_mode(self):
        with self.lock:
            return self.modes.pop(0) if self.modes else ["run"]

    def control(self, conn):
        with conn, conn.makefile("rwb") as f:
            for line in f:
                words = line.decode().rstrip("\n").split(" ", 1)
                if words[0] == "mode":
                    with self.lock:
                        self.modes.append(words[1].split(" ", 1))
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
            port_text = read_text(conn)
            record["port"] = port_text.decode()
            if mode[0] == "protocol":
                conn.sendall(b"\1no connect-back here\n")
                conn.recv(MAX_TEXT)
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
            user = read_text(conn).decode()
            password = read_text(conn).decode()
            command = read_text(conn).decode()
            record.update(user=user, command=command,
                          password_ok=(user == self.user and password == self.password))
            if mode[0] == "deny":
                conn.sendall(b"\1" + mode[1].encode() + b"\n")
                return
            if mode[0] == "longtext":
                conn.sendall(b"\1" + b"e" * int(mode[1]))
                conn.recv(1)  # the client gives up after 255 bytes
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
            ["/bin/sh", "-c", command], cwd=entry.pw_dir, user=entry.pw_uid,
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
    parser.add_argument("--user", default="qorssh")
    parser.add_argument("--password", default=os.environ.get("QOR_TEST_PASSWORD", "qor-Test-pw1"))
    args = parser.parse_args(argv)
    service = Service(args.user, args.password)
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
