#!/usr/bin/env python3
"""A session of the fake server-side shell that puts a character window on
a main window's character-cell base, for the client's over-the-wire checks.

    cwinpeer.py [--host ADDR] [--port N] [--timeout S] [--duration S]
                [--record FILE] [--verbose]

It prints "listening on N", logs the client in as demopeer.py does, and
then:

- asks for three character windows the client must refuse (rows 0, rows
  501, columns 1001) and prints "cwin: refused N" for each whose GetCWindow
  is answered with a reply error;
- creates window 130 (20 x 60 cells at base row 1, column 2), draws its
  border, writes a form of text with escapes, attribute and line codes,
  draws a box and prints a string;
- prints "cwin: reply GetCWindow TYPE FIELDS-AS-JSON" for the cursor and the
  size, and "cwin: cells TEXT-AS-JSON" with the window's cells from the
  GetObject dump of the main window;
- prints "cwin: base COLUMNS ROWS", the main window's character screen;
- prints "cwin: the window is up", then one line per event from the
  client, as widgetpeer.py does, until the window is closed or --duration
  passes; then CloseServer. After the window's second button release it
  sets the window's event mask to press, release and key (0xB) and prints
  "cwin: mask 11"; after a key press of the main window it makes the
  cursor a block and prints "cwin: block cursor".

With --bench N it builds a 132 x 50 window on a main window big enough
for it instead, sends N full screens in one burst (each a PrintPrimitive of
text with attribute and colour changes, then a DrawCPrim box round the
window) followed by a GetCWindow, and prints "cwin: bench screens=N
bytes=B ms=T", T from the first request of the burst to the GetCWindow's
reply; then CloseServer.

Exit status as demopeer.py's.
"""

import argparse
import json
import os
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import demopeer  # noqa: E402
import ds_codec  # noqa: E402
import ds_cwin as cw  # noqa: E402
import ds_script  # noqa: E402
import widgetpeer  # noqa: E402
from demopeer import create, geometry, request  # noqa: E402

TITLE = "QV character screen"
P = demopeer.DEMO_PROCESS
MAIN = 100
CWIN = 130
REFUSED = [(140, 0, 10), (141, 501, 10), (142, 10, 1001)]  # (object, rows, columns)
ROWS, COLUMNS, AT_ROW, AT_COLUMN = 20, 60, 1, 2

# The form: a title in colour 3, a field line, a boxed total, then a
# line of line codes.
FORM = cw.text(
    cw.goto(1, 2), cw.foreground(3), "Customer", cw.foreground(7),
    cw.goto(3, 2), "Name: ", cw.nibble(2), "Smith", cw.nibble(0), cw.CR, cw.LF, cw.LF,
    "  Total", cw.to_column(20), "42",
    cw.goto(16, 2), cw.line(cw.TOP_LEFT, cw.HLINE, cw.TEE_DOWN, cw.HLINE, cw.TOP_RIGHT))


def form_requests():
    return [
        demopeer.create_process(P, "cwin"),
        create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
               ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", 0xA02],
               *geometry(640, 60, 560, 400)),  # clear of the message window
        demopeer.show(MAIN),
        *[cw.create_cwindow(P, obj, MAIN, rows, columns) for obj, rows, columns in REFUSED],
        cw.create_cwindow(P, CWIN, MAIN, ROWS, COLUMNS, row=AT_ROW, column=AT_COLUMN, foreground=7),
        request("ChangeObject", P, CWIN, [["DsNsetState", 11]]),
        cw.border(P, CWIN, 0x70),
        cw.print_primitive(P, CWIN, FORM),
        cw.box(P, CWIN, 30, 2, 20, 6, 1),
        cw.print_string(P, CWIN, 4, 32, "In a box", cw.attribute_word(cw.REVERSE)),
        cw.change_cwindow(P, CWIN, cw.CURSOR_TO, row=10, column=5),
        cw.change_cwindow(P, CWIN, cw.CURSOR_STYLE, mode=2),
        cw.change_cwindow(P, CWIN, cw.CURSOR_ON),
        request("ChangeObject", P, CWIN, [["DsNsetState", 11]]),
    ]


BENCH = 150
BENCH_ROWS, BENCH_COLUMNS = 50, 132


def bench_screen(n):
    """Full screen N of the benchmark: home, clear, then every row's text
    in 12-byte pieces, each with an attribute nibble and a foreground
    colour of its own."""
    s = bytearray(b"\x1e\x1b\x02")
    for r in range(BENCH_ROWS):
        for c in range(0, BENCH_COLUMNS, 12):
            s.append(0x8B + (r + c + n) % 4)
            s += bytes([cw.ESC, 0x30 + (c // 12 + n) % 8])
            s += b"field %d" % ((r * 7 + c + n) % 100000)
            while len(s) % 12:
                s.append(0x20)
    return bytes(s)


def bench_requests():
    return [
        demopeer.create_process(P, "cwin"),
        create(MAIN, 2, 0, ["DsNtitle", TITLE], ["DsNprocessGroup", P],
               ["DsNeventMask", demopeer.MASK_MAIN], ["DsNflags", 0xA02],
               ["DsNrows", BENCH_ROWS], ["DsNcolumns", BENCH_COLUMNS],
               *geometry(0, 0, 1270, 1000)),
        demopeer.show(MAIN),
        cw.create_cwindow(P, BENCH, MAIN, BENCH_ROWS, BENCH_COLUMNS, foreground=7),
        request("ChangeObject", P, BENCH, [["DsNsetState", 11]]),
        # A session's usual state: the cursor on, so that each
        # PrintPrimitive brings the window up to the screen.
        cw.change_cwindow(P, BENCH, cw.CURSOR_ON),
        request("ChangeObject", P, BENCH, [["DsNsetState", 11]]),
    ]


class CWin(widgetpeer.Widgets):
    """Builds the window, asks its questions, then prints the events."""

    def ask(self, frame, kind="reply"):
        """Sends FRAME and answers its reply (or reply error), the events
        that come meanwhile printed as they come."""
        self.session.send(frame)
        want = ds_codec.KIND_REPLY if kind == "reply" else ds_codec.KIND_REPLY_ERROR
        deadline = time.monotonic() + self.timeout
        while True:
            left = deadline - time.monotonic()
            got = self.session.receive(timeout=max(left, 0)) if left > 0 else None
            if got is None:
                raise ds_script.ScriptFailure("no %s to %s for object %d"
                                              % (kind, frame["type"], frame["object"]))
            if "error" in got:
                raise ds_script.ScriptFailure("undecodable frame: %s" % got["error"])
            if got.get("kind") in (ds_codec.KIND_REPLY, ds_codec.KIND_REPLY_ERROR):
                if got.get("kind") != want or got.get("object") != frame["object"]:
                    raise ds_script.ScriptFailure("expected a %s for object %d, got %s"
                                                  % (kind, frame["object"], ds_codec.canonical(got)))
                return got
            self.handle(got)

    fatal_reports = 0

    def handle(self, frame):
        # The client answers each refused window with the process's error
        # frame (severity 4); counted, not a failure of the session.
        if frame.get("kind") == ds_codec.KIND_MUL_FATAL:
            self.fatal_reports += 1
            print("cwin: error report for process %s" % frame.get("process"), flush=True)
            return False
        closed = super().handle(frame)
        self.on_event(frame)
        return closed

    releases = 0
    MASK = 0xB  # press, release and key

    def on_event(self, frame):
        """After the second release on the window: the shell's own mask;
        after the base's key press: the block cursor."""
        if frame.get("kind") == ds_codec.KIND_EVENT and frame.get("object") == MAIN and \
                frame.get("type") == self.voc.event("DsNkeyPress") and \
                (frame.get("fields") or {}).get("key") != demopeer.CLOSE_KEY:
            self.session.send(cw.change_cwindow(P, CWIN, cw.CURSOR_STYLE, mode=1))
            self.session.send(request("ChangeObject", P, CWIN, [["DsNsetState", 11]]))
            print("cwin: block cursor", flush=True)
        if frame.get("kind") == ds_codec.KIND_EVENT and frame.get("object") == CWIN and \
                frame.get("type") == self.voc.event("DsNbuttonRelease"):
            self.releases += 1
            if self.releases == 2:
                self.session.send(request("ChangeObject", P, CWIN, [["DsNeventMask", self.MASK]]))
                print("cwin: mask %d" % self.MASK, flush=True)

    def named(self, frame):
        return {self.voc.attr_name.get(a[0], a[0]): a[1] for a in frame.get("attrs", [])}

    def questions(self):
        for obj, _rows, _columns in REFUSED:
            self.ask(cw.get_cwindow(P, obj, cw.ASK_SIZE), kind="reply_error")
            print("cwin: refused %d" % obj, flush=True)
        for type_ in (cw.ASK_CURSOR, cw.ASK_SIZE):
            reply = self.ask(cw.get_cwindow(P, CWIN, type_))
            fields = self.named(reply)
            print("cwin: reply GetCWindow %d %s" % (type_, json.dumps(fields, sort_keys=True)),
                  flush=True)
        reply = self.ask(request("GetObject", P, MAIN, [["DsNwindow", CWIN], ["DsNsize", 4096],
                                                         ["DsNdata", ""]]))
        cells = bytes.fromhex(self.named(reply).get("DsNdata") or "")
        self.record["cells"] = cells.hex()
        print("cwin: cells %s" % json.dumps(cells.rstrip(b"\0").decode("latin-1")), flush=True)
        reply = self.ask(request("GetObject", P, MAIN, [["DsNrows", 0], ["DsNcolumns", 0]]))
        size = self.named(reply)
        print("cwin: base %s %s" % (size.get("DsNcolumns"), size.get("DsNrows")), flush=True)

    def bench(self, count):
        """COUNT screens and a box each in one burst, encoded beforehand so
        that only the client's work is timed, then the GetCWindow."""
        reply = self.ask(request("GetObject", P, MAIN, [["DsNrows", 0], ["DsNcolumns", 0]]))
        size = self.named(reply)
        print("cwin: base %s %s" % (size.get("DsNcolumns"), size.get("DsNrows")), flush=True)
        burst = bytearray()
        for n in range(count):
            for frame in (cw.print_primitive(P, BENCH, bench_screen(n)),
                          cw.box(P, BENCH, 0, 0, BENCH_COLUMNS, BENCH_ROWS, 0)):
                burst += ds_codec.encode_frame(frame, self.session.voc, self.session.old_server)
        # The window's first paint (the expose after the 132-column font
        # switch) is left out of the timing.
        time.sleep(1.0)
        began = time.monotonic()
        self.session.send_raw(data=bytes(burst))
        self.ask(cw.get_cwindow(P, BENCH, cw.ASK_SIZE))
        took = (time.monotonic() - began) * 1000.0
        print("cwin: bench screens=%d bytes=%d ms=%.3f"
              % (count, sum(len(bench_screen(n)) for n in range(count)), took), flush=True)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="cwinpeer.py", description=__doc__.split("\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--duration", type=float, default=600.0)
    parser.add_argument("--record")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--bench", type=int, default=0, metavar="N")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if options.bench < 0 or options.bench > 10000:
        print("cwinpeer: --bench must lie in 0..10000", file=sys.stderr)
        return 2
    if options.timeout <= 0 or options.duration <= 0:
        print("cwinpeer: --timeout and --duration must be positive", file=sys.stderr)
        return 2
    record = {"mode": "cwin"}
    try:
        transport = ds_script.TcpListen(options.host, options.port, timeout=options.timeout)
        transport.bind()
    except (OSError, OverflowError) as e:
        print("cwinpeer: cannot listen: %s" % e, file=sys.stderr)
        return 2
    print("listening on %d" % transport.port, flush=True)
    session = ds_script.Session(transport, roles=[demopeer.login_role(record)],
                                timeout=options.timeout)
    status_code = 0
    try:
        demopeer.handshake(session, record, options.timeout)
        peer = CWin(session, record, options.timeout)
        closed = peer.build(bench_requests() if options.bench else form_requests())
        if closed:
            pass
        elif options.bench:
            peer.bench(options.bench)
        else:
            peer.questions()
        print("cwin: the window is up", flush=True)
        peer.run(options.duration, closed)
    except (ds_script.ScriptFailure, ds_codec.CodecError) as e:
        print("cwinpeer: %s" % e, file=sys.stderr)
        sys.stderr.write(session.transcript())
        record["failure"] = str(e)
        status_code = 1
    finally:
        session.close()
    if options.verbose and status_code == 0:
        sys.stderr.write(session.transcript())
    if options.record:
        with open(options.record, "w") as f:
            json.dump(record, f)
    return status_code


if __name__ == "__main__":
    sys.exit(main())
