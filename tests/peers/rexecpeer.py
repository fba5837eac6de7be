#!/usr/bin/env python3
"""The rexec fixture of the remote-execution tests: the rexec role of
loginpeer.py on a free port of 127.0.0.1 for any number of connections,
each scripted through a control port, running commands as one local user.

Byte layout (texts end with a NUL), as loginpeer.py's rexec role has it:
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
                                connection, the one set last) runs its
                                command with /bin/sh as U in D (the default),
                                for U and the password only; its standard
                                input is the rest of the command connection
  mode run-as USER HEX          as "run", for the local user USER and the
                                password HEX (its bytes in hexadecimal)
                                instead of U and its password
  mode status N HEX             status byte N, then the bytes HEX ("-" none),
                                then the end of the service's sending
  mode protocol                 answers on the command connection instead of
                                connecting back
  mode intruder                 connects back first from 127.0.0.2 (which
                                writes "intruder"), then from the right address
  mode never                    never connects back (and holds the connection)
  mode drop-port                closes after the port text
  mode drop-request             closes after the command text
  mode reset                    status 0, then resets the connection
  last                          JSON of what the last connection sent (the
                                port text, user, the command's length and
                                beginning, whether the password matched,
                                whether the intruder got in); never the
                                password
Every wait is bounded (30 s); every text read is bounded (the command at
1 MB).
"""

import argparse
import json
import os
import socket
import sys
import threading

import loginpeer

TIMEOUT = 30.0
MAX_COMMAND = 1 << 20
LAST_WAIT = 10.0  # how long "last" waits for connections still being served


class Service:
    def __init__(self, user, password, directory):
        self.user = user
        self.password = password
        self.directory = directory
        self.lock = threading.Lock()
        # Signalled when a connection's record is complete: "last" waits
        # for the connections still being served, so a client that has just
        # closed sees the record of its own connection.
        self.done = threading.Condition(self.lock)
        self.active = 0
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
                if words[0] == "mode" and len(words) == 2:
                    with self.lock:
                        self.mode = words[1].split(" ")
                    f.write(b"ok\n")
                elif words[0] == "last":
                    with self.done:
                        self.done.wait_for(lambda: self.active == 0, LAST_WAIT)
                        f.write(json.dumps(self.last).encode() + b"\n")
                else:
                    f.write(b"unknown\n")
                f.flush()

    def options(self, mode):
        """loginpeer.py's options of the rexec role for MODE."""
        o = argparse.Namespace(
            timeout=TIMEOUT, status=0, error_text="", end_after_text=False, connect_back="own",
            answer_on_command=False, drop_after_port=False, drop_before_reply=False, reset=False,
            run=False, run_user=self.user, run_directory=self.directory,
            run_password=self.password, max_command=MAX_COMMAND)
        kind = mode[0]
        if kind == "run":
            o.run = True
        elif kind == "run-as":
            o.run, o.run_user = True, mode[1]
            o.run_password = bytes.fromhex(mode[2]).decode("latin-1")
        elif kind == "status":
            o.status = int(mode[1])
            o.error_text = "" if mode[2] == "-" else bytes.fromhex(mode[2]).decode("latin-1")
            o.end_after_text = True
        elif kind == "protocol":
            o.answer_on_command = True
        elif kind == "intruder":
            o.run, o.connect_back = True, "stranger"
        elif kind == "never":
            o.connect_back = "never"
        elif kind == "drop-port":
            o.drop_after_port = True
        elif kind == "drop-request":
            o.drop_before_reply = True
        elif kind == "reset":
            o.reset = True
        else:
            raise ValueError("unknown mode %r" % kind)
        return o

    def serve(self, conn, _address):
        mode = self.next_mode()
        record = {"mode": mode[0]}
        with self.lock:
            self.active += 1
        try:
            conn.settimeout(TIMEOUT)
            options = self.options(mode)
            wire = loginpeer.Wire(conn)
            logged_in = loginpeer.rexec_login(wire, conn, options, record)
            if logged_in or options.status != 0:
                # Until the client has read what it wants and closed.
                conn.recv(1)
        except loginpeer.Dropped:
            record["dropped"] = True
        except (OSError, ValueError, loginpeer.LayoutError) as e:
            record["error"] = str(e)
        finally:
            # What the tests may see: never the password itself.
            password = record.pop("password", None)
            if password is not None:
                record["password_ok"] = (record.get("user"), password) == (self.user,
                                                                           self.password)
            command = record.pop("command", None)
            if command is not None:
                record.update(command_length=len(command), command=command[:200])
            conn.close()
            with self.done:
                self.last = record
                self.active -= 1
                self.done.notify_all()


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
    parser = argparse.ArgumentParser(prog="rexecpeer.py")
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
