#!/usr/bin/env python3
"""Fake server-side shell: command-line entry.

    dspeer.py encode [--old-server]            JSON frames in, hex lines out
    dspeer.py decode [--old-server] [--names]  hex lines in, JSON frames out
    dspeer.py serve --script FILE (--port N | --connect [HOST:]PORT)

See README.md for the frame format and the script steps.
"""

import argparse
import json
import sys
import os

# Run from the source tree by other tests: leave no byte-code files behind.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import ds_codec  # noqa: E402


def _lines(stream):
    for number, line in enumerate(stream, 1):
        line = line.strip()
        if line and not line.startswith("#"):
            yield number, line


def cmd_encode(args):
    failed = False
    for number, line in _lines(sys.stdin):
        try:
            frame = json.loads(line)
            data = ds_codec.encode_frame(frame, old_server=args.old_server)
        except (ValueError, ds_codec.CodecError) as e:
            print("dspeer encode: line %d: %s" % (number, e), file=sys.stderr)
            print("error")
            failed = True
            continue
        print(data.hex())
    return 1 if failed else 0


def cmd_decode(args):
    failed = False
    for number, line in _lines(sys.stdin):
        try:
            data = bytes.fromhex(line)
        except ValueError:
            print("dspeer decode: line %d: not hex" % number, file=sys.stderr)
            print(ds_codec.canonical({"error": "not hex"}))
            failed = True
            continue
        for _, frame in ds_codec.decode_stream(data, old_server=args.old_server, names=args.names):
            if "error" in frame:
                failed = True
            print(ds_codec.canonical(frame))
    return 1 if failed else 0


def cmd_serve(args):
    import ds_script

    try:
        script = ds_script.load_script(args.script)
    except (OSError, ValueError, ds_script.ScriptError) as e:
        print("dspeer serve: %s" % e, file=sys.stderr)
        return 2
    try:
        if args.connect:
            host, _, port = args.connect.rpartition(":")
            transport = ds_script.TcpConnect(host or "127.0.0.1", int(port), timeout=args.timeout)
        else:
            transport = ds_script.TcpListen(args.host, args.port, timeout=args.timeout)
            transport.bind()
            print("listening on %d" % transport.port, flush=True)
    except (ValueError, OSError) as e:
        print("dspeer serve: cannot set up the connection: %s" % e, file=sys.stderr)
        return 2
    roles = [boot_role(args)] if args.boot else []
    session = ds_script.Session(transport, roles=roles, old_server=args.old_server, timeout=args.timeout)
    status = 0
    try:
        session.run(script)
    except ds_script.ScriptFailure as e:
        print("dspeer serve: %s" % e, file=sys.stderr)
        sys.stderr.write(session.transcript())
        status = 1
    except ds_script.ScriptError as e:
        print("dspeer serve: bad script: %s" % e, file=sys.stderr)
        status = 2
    finally:
        session.close()
    if status == 0 and args.verbose:
        sys.stderr.write(session.transcript())
    if args.record:
        with open(args.record, "w") as f:
            json.dump({"status": status}, f)
    return status


def boot_role(args):
    """The boot handshake of a started server, run on the connection before
    the script (the client connects through the IPC layer's remote start)."""
    import bootpeer
    import types

    options = types.SimpleNamespace(boot_reply="ipc_boot oke", server_reply="server oke", drop_after_boot=False)

    def role(session):
        session.conn.settimeout(session.timeout)
        try:
            bootpeer.boot_session(session.conn, options)
        except bootpeer.LayoutError as e:
            session._fail("boot handshake: %s" % e)

    return role


def main(argv=None):
    parser = argparse.ArgumentParser(prog="dspeer.py", description="fake server-side shell")
    sub = parser.add_subparsers(dest="command", required=True)
    enc = sub.add_parser("encode", help="JSON frames (one a line) to hex lines")
    enc.add_argument("--old-server", action="store_true", help="event layouts of an old server")
    dec = sub.add_parser("decode", help="hex lines to JSON frames")
    dec.add_argument("--old-server", action="store_true", help="event layouts of an old server")
    dec.add_argument("--names", action="store_true", help="names instead of numbers")
    srv = sub.add_parser("serve", help="run a script against a client")
    srv.add_argument("--script", required=True)
    where = srv.add_mutually_exclusive_group(required=True)
    where.add_argument("--port", type=int, help="listen on this port (0: any; printed)")
    where.add_argument("--connect", help="[HOST:]PORT to connect to")
    srv.add_argument("--host", default="127.0.0.1", help="address to listen on")
    srv.add_argument("--timeout", type=float, default=10.0, help="bound of every wait, seconds")
    srv.add_argument("--old-server", action="store_true")
    srv.add_argument("--verbose", action="store_true", help="print the transcript on success too")
    srv.add_argument("--boot", action="store_true", help="the boot handshake before the script")
    srv.add_argument("--record", help="write {\"status\": N} here at the end")
    args = parser.parse_args(argv)
    return {"encode": cmd_encode, "decode": cmd_decode, "serve": cmd_serve}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
