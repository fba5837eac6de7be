"""Script engine of the fake shell.

A `Session` talks to one client over a `Transport` (listening or connecting
TCP on loopback for now).  Connect roles that must run before the frames
start (a login daemon, a boot handshake, an acknowledgement) are callables
given as `roles`: each is called with the session after every (re)connect
and may use the raw steps (`send_raw`, `expect_raw`).  Scripts are lists of
steps, each a dict with an "op" naming a Session method and its keyword
arguments, so a JSON-lines file and a Python test drive the same code.

Every wait has a bound: the step's own timeout or the session's.
"""

import inspect
import json
import select
import socket
import time

import ds_codec
from ds_codec import CodecError, Truncated

HEX_SHOWN = 256  # bytes of a frame shown in a transcript line


class ScriptError(Exception):
    """The script itself is wrong (unknown op, bad arguments)."""


class ScriptFailure(AssertionError):
    """The client did not behave as the script expects."""


# --------------------------------------------------------------------------
# Transports


class TcpListen:
    """Listens on host:port (port 0: any) and accepts one client at a time."""

    def __init__(self, host="127.0.0.1", port=0, timeout=10.0):
        self.host, self.port, self.timeout = host, port, timeout
        self.sock = None

    def bind(self):
        if self.sock is None:
            self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.sock.bind((self.host, self.port))
            self.sock.listen(1)
            self.port = self.sock.getsockname()[1]
        return self.port

    def open(self, timeout=None):
        self.bind()
        self.sock.settimeout(self.timeout if timeout is None else timeout)
        try:
            conn, _ = self.sock.accept()
        except socket.timeout:
            raise ScriptFailure("no client connected to port %d" % self.port) from None
        return conn

    def close(self):
        if self.sock is not None:
            self.sock.close()
            self.sock = None


class TcpConnect:
    """Connects to host:port, retrying until the timeout (the client may not
    be listening yet)."""

    def __init__(self, host="127.0.0.1", port=0, timeout=10.0):
        self.host, self.port, self.timeout = host, port, timeout

    def open(self, timeout=None):
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            try:
                return socket.create_connection((self.host, self.port), timeout=max(0.05, deadline - time.monotonic()))
            except OSError as e:
                if time.monotonic() >= deadline:
                    raise ScriptFailure("cannot connect to %s:%d: %s" % (self.host, self.port, e)) from None
                time.sleep(0.05)

    def close(self):
        pass


# --------------------------------------------------------------------------
# Matching


def _norm_int(value, width, what):
    try:
        raw = ds_codec._int_of(value, width, what)
    except CodecError as e:
        raise ScriptError(str(e)) from None
    return ds_codec._signed(raw, width)


def _norm_attr_value(aid, value, voc):
    """The decoder's form of a value, by encoding and decoding it."""
    try:
        raw = ds_codec.encode_attribute([aid, value], voc)
        return ds_codec.decode_attribute(ds_codec.Reader(raw), voc)[1]
    except CodecError as e:
        raise ScriptError("attribute %r: %s" % (aid, e)) from None


class Matcher:
    """What an expected frame must look like; keys not given match anything."""

    KEYS = ("kind", "type", "process", "object", "value", "count", "attrs", "attrs_subset", "fields")

    def __init__(self, voc=None, **want):
        voc = voc or ds_codec.vocab()
        unknown = set(want) - set(self.KEYS)
        if unknown:
            raise ScriptError("unknown matcher key %s" % ", ".join(sorted(unknown)))
        if "attrs" in want and "attrs_subset" in want:
            raise ScriptError("give attrs or attrs_subset, not both")
        self.text = ds_codec.canonical(want)
        self.want = {}
        kind = None
        try:
            if "kind" in want:
                kind = self.want["kind"] = ds_codec._kind_of({"kind": want["kind"]})
            if "type" in want:
                t = want["type"]
                if isinstance(t, str) and kind is None:
                    raise ScriptError("a type given by name needs the kind")
                self.want["type"] = voc.type_of_kind(kind, t)
            for key in ("process", "object", "value", "count"):
                if key in want:
                    self.want[key] = _norm_int(want[key], 4, key)
            self.attrs = None
            self.subset = None
            if "attrs" in want:
                self.attrs = [self._attr(a, voc) for a in want["attrs"]]
            if "attrs_subset" in want:
                self.subset = [self._attr(a, voc) for a in want["attrs_subset"]]
            self.fields = want.get("fields")
        except CodecError as e:
            raise ScriptError(str(e)) from None

    @staticmethod
    def _attr(a, voc):
        if not isinstance(a, (list, tuple)):
            return [voc.attribute(a), Ellipsis]  # present, any value
        aid = voc.attribute(a[0])
        return [aid, _norm_attr_value(aid, a[1] if len(a) > 1 else None, voc)]

    def mismatch(self, frame, old_server=False):
        """None when the frame matches, else the first difference."""
        if "error" in frame:
            return "undecodable bytes: %s" % frame["error"]
        for key, want in self.want.items():
            if frame.get(key) != want:
                return "%s is %r, expected %r" % (key, frame.get(key), want)
        got_attrs = frame.get("attrs")
        if self.attrs is not None:
            if got_attrs is None:
                return "frame has no attributes"
            if len(got_attrs) != len(self.attrs):
                return "%d attributes, expected %d" % (len(got_attrs), len(self.attrs))
            for i, (got, want) in enumerate(zip(got_attrs, self.attrs)):
                if got[0] != want[0] or (want[1] is not Ellipsis and got[1] != want[1]):
                    return "attribute %d is %r, expected %r" % (i, got, want)
        if self.subset is not None:
            if got_attrs is None:
                return "frame has no attributes"
            for want in self.subset:
                same_id = [g for g in got_attrs if g[0] == want[0]]
                if not same_id:
                    return "attribute %d missing" % want[0]
                if want[1] is not Ellipsis and not any(g[1] == want[1] for g in same_id):
                    return "attribute %d is %r, expected %r" % (want[0], same_id[0][1], want[1])
        if self.fields is not None:
            got_fields = frame.get("fields")
            if got_fields is None:
                return "frame has no event fields"
            widths = dict(ds_codec.event_layout(frame.get("type"), old_server))
            for name, want in self.fields.items():
                if name not in got_fields:
                    return "event has no field %s" % name
                if got_fields[name] != _norm_int(want, widths.get(name, 4), name):
                    return "field %s is %r, expected %r" % (name, got_fields[name], want)
        return None

    def matches(self, frame, old_server=False):
        return self.mismatch(frame, old_server) is None


# --------------------------------------------------------------------------
# Session


class Session:
    def __init__(self, transport, roles=(), old_server=False, timeout=10.0, voc=None):
        self.transport = transport
        self.roles = list(roles)
        self.old_server = old_server
        self.timeout = timeout
        self.voc = voc or ds_codec.vocab()
        self.conn = None
        self.connections = 0
        self.rx = bytearray()
        self.eof = False
        self.start = time.monotonic()
        self.log = []  # (seconds, direction, bytes, decoded text, note)
        self.ignored = []
        self.collectors = []  # (name, matcher)
        self.collected = {}

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        """Closes the session; a failure leaving the block carries the
        transcript in its message."""
        self.close()
        if isinstance(exc, ScriptFailure) and not getattr(exc, "with_transcript", False):
            failure = ScriptFailure("%s\n%s" % (exc, self.transcript()))
            failure.with_transcript = True
            raise failure from None
        return False

    # ---- plumbing

    def _deadline(self, timeout):
        return time.monotonic() + (self.timeout if timeout is None else timeout)

    def _record(self, direction, data, decoded="", note=""):
        self.log.append((time.monotonic() - self.start, direction, bytes(data), decoded, note))

    def _connected(self):
        """The connection; the first step that needs one waits for it, but
        after a disconnect only reconnect makes a new one."""
        if self.conn is None:
            if self.connections:
                self._fail("not connected (disconnected; reconnect first)")
            self.accept()
        return self.conn

    def _recv(self, deadline):
        """Read what is there, waiting until the deadline; False on time-out."""
        if self.eof:
            return False
        conn = self._connected()
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([conn], [], [], left)
        if not ready:
            return False
        try:
            chunk = conn.recv(65536)
        except OSError:
            chunk = b""
        if not chunk:
            self.eof = True
            return False
        self.rx += chunk
        return True

    def _fail(self, message):
        raise ScriptFailure(message)

    def _next_frame(self, deadline):
        """The next frame the client sent, decoded; None when the deadline
        passes or the connection ends first."""
        while True:
            if self.rx:
                at = ds_codec.find_marker(self.rx)
                if at != 0:
                    # Not a frame start: keep up to a possible marker half.
                    end = len(self.rx) if at < 0 else at
                    if at < 0 and self.rx[-1] == 0x9A and not self.eof:
                        end -= 1
                    if end > 0:
                        junk = bytes(self.rx[:end])
                        del self.rx[:end]
                        self._record("<<", junk, "", "garbage")
                        return {"error": "garbage before a marker: %s" % junk.hex()}
                else:
                    try:
                        frame, end = ds_codec.decode_one(bytes(self.rx), 0, self.voc, self.old_server)
                    except Truncated:
                        if self.eof:
                            junk = bytes(self.rx)
                            self.rx.clear()
                            self._record("<<", junk, "", "truncated")
                            return {"error": "connection closed inside a frame"}
                    except CodecError as e:
                        # Drop up to the next marker so that later steps see later frames.
                        nxt = ds_codec.find_marker(self.rx, 2)
                        end = len(self.rx) if nxt < 0 else nxt
                        junk = bytes(self.rx[:end])
                        del self.rx[:end]
                        self._record("<<", junk, "", "undecodable: %s" % e)
                        return {"error": str(e)}
                    else:
                        raw = bytes(self.rx[:end])
                        del self.rx[:end]
                        self._record("<<", raw, self._show(frame))
                        return frame
            if not self._recv(deadline):
                if self.eof and self.rx:
                    continue  # report what the client left behind
                return None

    def _show(self, frame):
        """A frame with names, for the transcript."""
        try:
            data = ds_codec.encode_frame(frame, self.voc, self.old_server)
            named, end = ds_codec.decode_one(data, 0, self.voc, self.old_server, names=True)
            if end == len(data):
                return ds_codec.canonical(named)
        except CodecError:
            pass
        return ds_codec.canonical(frame)

    def _next_unfiltered(self, deadline):
        while True:
            frame = self._next_frame(deadline)
            if frame is None or "error" in frame:
                return frame
            if any(m.matches(frame, self.old_server) for m in self.ignored):
                self._annotate("ignored")
                continue
            for name, m in self.collectors:
                if m.matches(frame, self.old_server):
                    self.collected.setdefault(name, []).append(frame)
                    self._annotate("collected as %s" % name)
                    break
            else:
                return frame

    def _why_nothing(self):
        if self.eof:
            return "connection closed"
        if self.rx:
            return "only %d bytes of an unfinished frame arrived: %s" % (len(self.rx), bytes(self.rx[:64]).hex())
        return "nothing arrived"

    def _annotate(self, note):
        t, d, data, dec, _ = self.log[-1]
        self.log[-1] = (t, d, data, dec, note)

    # ---- connection steps

    def accept(self, timeout=None):
        """Wait for (or make) the connection and run the connect roles."""
        if self.conn is not None:
            raise ScriptError("already connected")
        self.conn = self.transport.open(timeout)
        self.connections += 1
        self.rx.clear()
        self.eof = False
        self._record("--", b"", "", "connected")
        for role in self.roles:
            role(self)

    def disconnect(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None
            self._record("--", b"", "", "disconnected")

    def reconnect(self, timeout=None):
        self.disconnect()
        self.accept(timeout)

    def close(self):
        self.disconnect()
        self.transport.close()

    # ---- sending

    def send(self, frame):
        try:
            data = ds_codec.encode_frame(frame, self.voc, self.old_server)
        except CodecError as e:
            raise ScriptError("cannot encode %s: %s" % (ds_codec.canonical(frame), e)) from None
        self._write(data, self._show(frame))

    def send_raw(self, hex=None, data=None):
        if data is None:
            try:
                data = bytes.fromhex(hex or "")
            except ValueError:
                raise ScriptError("send_raw: not hex: %r" % hex) from None
        self._write(data, "", "raw")

    def _write(self, data, decoded, note=""):
        conn = self._connected()
        self._record(">>", data, decoded, note)
        conn.settimeout(self.timeout)
        try:
            conn.sendall(data)
        except socket.timeout:
            self._fail("client did not take %d bytes within %.1f s" % (len(data), self.timeout))
        except OSError as e:
            self._fail("cannot send: %s" % e)

    # ---- expecting

    def expect(self, timeout=None, not_before=None, **want):
        """The next frame that passes the filter must match; returns it."""
        m = Matcher(self.voc, **want)
        began = time.monotonic()
        frame = self._next_unfiltered(self._deadline(timeout))
        if frame is None:
            self._fail("expected %s: %s" % (m.text, self._why_nothing()))
        why = m.mismatch(frame, self.old_server)
        if why:
            self._fail("expected %s, got %s: %s" % (m.text, ds_codec.canonical(frame), why))
        if not_before is not None and time.monotonic() - began < not_before:
            self._fail("expected %s after %.3f s; it came after %.3f s" % (m.text, not_before, time.monotonic() - began))
        return frame

    def receive(self, timeout=None):
        """The next frame that passes the filter, or None when the wait
        ends first or the connection closed; for sessions that react to
        what the client sends rather than expect a fixed order."""
        return self._next_unfiltered(self._deadline(timeout))

    def expect_none(self, within=0.2):
        frame = self._next_unfiltered(self._deadline(within))
        if frame is not None:
            self._fail("expected no frame within %.3f s, got %s" % (within, ds_codec.canonical(frame)))

    def expect_raw(self, hex=None, data=None, timeout=None):
        want = bytes.fromhex(hex) if data is None else data
        deadline = self._deadline(timeout)
        while len(self.rx) < len(want):
            if not self._recv(deadline):
                got = bytes(self.rx)
                self._fail("expected bytes %s, got only %s" % (want.hex(), got.hex() or "nothing"))
        got = bytes(self.rx[: len(want)])
        del self.rx[: len(want)]
        self._record("<<", got, "", "raw")
        if got != want:
            self._fail("expected bytes %s, got %s" % (want.hex(), got.hex()))
        return got

    def expect_closed(self, timeout=None):
        frame = self._next_unfiltered(self._deadline(timeout))
        if frame is not None:
            self._fail("expected the client to close, got %s" % ds_codec.canonical(frame))
        if not self.eof:
            self._fail("the client kept the connection open")

    def sync(self, timeout=None):
        """Synchronise: every frame before the answer must be filtered."""
        self.send({"kind": ds_codec.KIND_SYNC})
        frame = self._next_unfiltered(self._deadline(timeout))
        if frame is None:
            self._fail("no synchronise answer: %s" % self._why_nothing())
        if frame.get("kind") != ds_codec.KIND_SYNC:
            self._fail("expected the synchronise answer, got %s" % ds_codec.canonical(frame))

    def wait(self, ms=0):
        """Sleep, reading what arrives so that the client never blocks."""
        deadline = time.monotonic() + ms / 1000.0
        while time.monotonic() < deadline:
            if self.conn is None or not self._recv(deadline):
                time.sleep(max(0.0, deadline - time.monotonic()))
                break

    # ---- filters

    def ignore(self, **want):
        self.ignored.append(Matcher(self.voc, **want))

    def collect(self, name="collected", **want):
        self.collectors.append((name, Matcher(self.voc, **want)))
        self.collected.setdefault(name, [])

    def expect_collected(self, name="collected", count=None):
        got = self.collected.get(name, [])
        self.collected[name] = []
        if count is not None and len(got) != count:
            self._fail("collected %d frames as %s, expected %d" % (len(got), name, count))
        return got

    def clear_filters(self):
        self.ignored = []
        self.collectors = []

    def set_old_server(self, on=True):
        """Decode the client's events in the old-server layouts from now on."""
        self.old_server = bool(on)

    # ---- scripts

    OPS = (
        "accept",
        "send",
        "send_raw",
        "expect",
        "expect_raw",
        "expect_none",
        "expect_closed",
        "wait",
        "sync",
        "ignore",
        "collect",
        "expect_collected",
        "clear_filters",
        "set_old_server",
        "disconnect",
        "reconnect",
    )

    def step(self, step):
        if not isinstance(step, dict) or "op" not in step:
            raise ScriptError("a step is an object with an op: %r" % (step,))
        args = dict(step)
        op = args.pop("op")
        if op not in self.OPS:
            raise ScriptError("unknown op %r" % op)
        if "hex" in args and op not in ("send_raw", "expect_raw"):
            raise ScriptError("%s takes no hex" % op)
        method = getattr(self, op)
        try:
            inspect.signature(method).bind(**args)
        except TypeError as e:
            raise ScriptError("%s: %s" % (op, e)) from None
        return method(**args)

    def run(self, steps):
        for number, step in enumerate(steps, 1):
            try:
                self.step(step)
            except ScriptFailure as e:
                raise ScriptFailure("step %d (%s): %s" % (number, step.get("op"), e)) from None
            except ScriptError as e:
                raise ScriptError("step %d: %s" % (number, e)) from None

    def transcript(self):
        lines = ["transcript (seconds, >> to the client, << from the client):"]
        for t, direction, data, decoded, note in self.log:
            shown = data[:HEX_SHOWN].hex(" ")
            if len(data) > HEX_SHOWN:
                shown += " ...(+%d bytes)" % (len(data) - HEX_SHOWN)
            head = "%8.3f %s" % (t, direction)
            lines.append(("%s %s" % (head, shown)).rstrip() + ("  [%s]" % note if note else ""))
            if decoded:
                lines.append(" " * len(head) + " " + decoded)
        return "\n".join(lines) + "\n"


def load_script(path):
    """Steps of a script file: one JSON object a line, # comments."""
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                step = json.loads(line)
            except ValueError as e:
                raise ScriptError("%s:%d: %s" % (path, number, e)) from None
            if not isinstance(step, dict) or step.get("op") not in Session.OPS:
                raise ScriptError("%s:%d: not a step: %s" % (path, number, line))
            steps.append(step)
    return steps
