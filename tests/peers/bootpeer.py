#!/usr/bin/env python3
"""The boot role of the fake server-side shell.

After a login service has started the boot program on a connection, the
client speaks to it in NUL-terminated texts: an optional "debug", the
argument count as decimal text, then the arguments from the last to the
first. The boot program answers "ipc_boot oke", the started server "server
oke", and the client sends the new hop path. Every text on this connection
ends with a NUL, the count included (the client relies on that too).

    bootpeer.py serve [--host ADDR] [--port N] [--record FILE]
                      [--boot-reply TEXT] [--server-reply TEXT]
                      [--drop-after-boot] [--echo] [--timeout S]

prints "listening on N" once it listens, serves one client, writes what it
received as JSON to --record ({"debug", "count", "args" in wire order,
"arguments" in argument order, "hop"}) and exits 0; 1 when the client broke
the layout, 2 for bad arguments or a connection that cannot be set up. With
--echo it then answers each text T with "echo:T" until "quit" or the end.
Every wait is bounded by --timeout (default 10 s).
"""

import argparse
import json
import socket
import sys

MAX_TEXT = 65536
MAX_ARGS = 4096


class LayoutError(Exception):
    pass


class TextReader:
    """NUL-terminated texts off a socket, bounded in length."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def read(self):
        while b"\0" not in self.buffer:
            if len(self.buffer) > MAX_TEXT:
                raise LayoutError("text longer than %d bytes" % MAX_TEXT)
            chunk = self.sock.recv(4096)
            if not chunk:
                if self.buffer:
                    raise LayoutError("connection ended inside a text")
                return None
            self.buffer += chunk
        text, _, self.buffer = self.buffer.partition(b"\0")
        return text.decode("latin-1")


def send_text(sock, text):
    sock.sendall(text.encode("latin-1") + b"\0")


def boot_session(sock, options):
    """One client's handshake; returns the record."""
    reader = TextReader(sock)
    record = {"debug": False, "count": None, "args": [], "arguments": [], "hop": None}
    first = reader.read()
    if first == "debug":
        record["debug"] = True
        first = reader.read()
    if first is None or not first.isdigit():
        raise LayoutError("argument count expected, got %r" % first)
    count = int(first)
    if count > MAX_ARGS:
        raise LayoutError("argument count %d too large" % count)
    record["count"] = count
    for _ in range(count):
        text = reader.read()
        if text is None:
            raise LayoutError("connection ended after %d arguments" % len(record["args"]))
        record["args"].append(text)
    record["arguments"] = list(reversed(record["args"]))
    send_text(sock, options.boot_reply)
    # A boot program that did not start the server has nothing more to say.
    if options.drop_after_boot or options.boot_reply != "ipc_boot oke":
        return record, reader
    send_text(sock, options.server_reply)
    if options.server_reply == "server oke":
        record["hop"] = reader.read()
    return record, reader


def echo(sock, reader):
    while True:
        text = reader.read()
        if text is None or text == "quit":
            return
        send_text(sock, "echo:" + text)


def accept_one(options):
    """Listens on options.host and options.port, prints "listening on N",
    and returns the one client's socket (bounded by options.timeout), or
    None when that fails."""
    try:
        listener = socket.create_server((options.host, options.port))
    except OSError as e:
        print("cannot listen: %s" % e, file=sys.stderr)
        return None
    listener.settimeout(options.timeout)
    print("listening on %d" % listener.getsockname()[1], flush=True)
    try:
        sock, _ = listener.accept()
    except OSError as e:
        print("no client: %s" % e, file=sys.stderr)
        return None
    finally:
        listener.close()
    sock.settimeout(options.timeout)
    return sock


def serve(options):
    sock = accept_one(options)
    if sock is None:
        return 2
    status = 0
    record = None
    try:
        record, reader = boot_session(sock, options)
        if options.echo and not options.drop_after_boot and options.boot_reply == "ipc_boot oke":
            echo(sock, reader)
    except LayoutError as e:
        print("layout: %s" % e, file=sys.stderr)
        status = 1
    except OSError as e:
        print("connection: %s" % e, file=sys.stderr)
        status = 1
    finally:
        sock.close()
    if options.record and record is not None:
        with open(options.record, "w") as f:
            json.dump(record, f)
    return status


def main(argv=None):
    parser = argparse.ArgumentParser(prog="bootpeer.py")
    sub = parser.add_subparsers(dest="command", required=True)
    s = sub.add_parser("serve")
    s.add_argument("--host", default="127.0.0.1")
    s.add_argument("--port", type=int, default=0)
    s.add_argument("--record")
    s.add_argument("--boot-reply", default="ipc_boot oke")
    s.add_argument("--server-reply", default="server oke")
    s.add_argument("--drop-after-boot", action="store_true")
    s.add_argument("--echo", action="store_true")
    s.add_argument("--timeout", type=float, default=10.0)
    try:
        options = parser.parse_args(argv)
    except SystemExit:
        return 2
    return serve(options)


if __name__ == "__main__":
    sys.exit(main())
