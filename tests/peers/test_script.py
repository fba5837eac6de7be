"""The script engine against a tiny loopback client of its own."""

import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

import ds_codec
import ds_script
from ds_script import ScriptError, ScriptFailure, Session, TcpConnect, TcpListen

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 5.0


class LoopbackClient(threading.Thread):
    """Connects to the session and answers every chunk it receives with
    answer(chunk) (an echo by default; None ends the connection); with
    answer CLOSE it sends `first` and closes at once.  `connects` > 1
    connects again after the session closes.  Everything received is kept
    in `received`."""

    CLOSE = "close"

    def __init__(self, port, answer=None, first=b"", connects=1):
        super().__init__(daemon=True)
        self.port, self.first, self.connects = port, first, connects
        self.answer = answer or (lambda c: c)
        self.received = bytearray()
        self.start()

    def run(self):
        for _ in range(self.connects):
            try:
                s = socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT)
            except OSError:
                return  # the session gave up before it accepted
            with s:
                if self.first:
                    s.sendall(self.first)
                if self.answer is self.CLOSE:
                    continue
                try:
                    while True:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        self.received += chunk
                        out = self.answer(chunk)
                        if out is None:
                            break
                        s.sendall(out)
                except OSError:
                    pass

    def finish(self):
        self.join(TIMEOUT)


class EngineTest(unittest.TestCase):
    def session(self, answer=None, first=b"", connects=1, **kw):
        transport = TcpListen(timeout=TIMEOUT)
        port = transport.bind()
        self.client = LoopbackClient(port, answer, first, connects)
        s = Session(transport, timeout=TIMEOUT, **kw)
        self.addCleanup(self.client.finish)
        self.addCleanup(s.close)
        return s

    REPLY = {"kind": "reply", "type": "GetObject", "process": 1, "object": 2,
             "attrs": [["DsNx", 10], ["DsNstring", "abc"], ["DsNchildren", [1, 2]], ["DsNdata", "00ff"]]}
    PRESS = {"kind": "event", "type": "DsNbuttonPress", "process": 1, "object": 2,
             "fields": {"x": -1, "y": 20, "button": 1}}

    MATCHES = [
        ({"kind": 3}, True),
        ({"kind": "reply", "type": "GetObject", "process": 1, "object": 2}, True),
        ({"kind": 3, "type": 25}, True),
        ({"kind": 3, "process": 2}, False),
        ({"kind": 4}, False),
        ({"attrs": [["DsNx", 10], ["DsNstring", "abc"], ["DsNchildren", [1, 2]], ["DsNdata", "00ff"]]}, True),
        ({"attrs": [["DsNx", 10], ["DsNstring", "abc"], "DsNchildren", "DsNdata"]}, True),
        ({"attrs": [["DsNstring", "abc"], ["DsNx", 10], "DsNchildren", "DsNdata"]}, False),  # order counts
        ({"attrs": [["DsNx", 10]]}, False),  # the whole list
        ({"attrs_subset": [["DsNdata", {"text": "\u0000\u00ff"}], "DsNx"]}, True),
        ({"attrs_subset": [["DsNx", 11]]}, False),
        ({"attrs_subset": ["DsNy"]}, False),
    ]

    def test_expect_matchers(self):
        for matcher, ok in self.MATCHES:
            with self.subTest(matcher=matcher):
                s = self.session()
                s.send(self.REPLY)
                if ok:
                    s.expect(**matcher)
                else:
                    with self.assertRaises(ScriptFailure):
                        s.expect(**matcher)

    def test_event_fields_match_at_their_width(self):
        s = self.session()
        s.send(self.PRESS)
        s.expect(kind=4, type="DsNbuttonPress", fields={"x": 0xFFFF, "y": 20, "root_y": 0})
        s.send(self.PRESS)
        with self.assertRaises(ScriptFailure) as cm:
            s.expect(kind=4, fields={"button": 2})
        self.assertIn("field button", str(cm.exception))

    def test_failure_transcript_shows_hex_and_names(self):
        s = self.session()
        s.send(self.REPLY)
        with self.assertRaises(ScriptFailure) as cm:
            s.expect(kind=3, attrs_subset=[["DsNx", 11]])
        self.assertIn("attribute 3 is 10, expected 11", str(cm.exception))
        text = s.transcript()
        self.assertIn("9a ea 00 03 00 19", text)
        self.assertIn('["DsNstring","abc"]', text)
        self.assertIn("<<", text)
        self.assertIn(">>", text)

    def test_failure_leaving_the_session_block_carries_the_transcript(self):
        with self.assertRaises(ScriptFailure) as cm:
            with self.session() as s:
                s.send({"kind": 7})
                s.expect(kind=3)
        self.assertIn("expected {\"kind\":3}, got {\"kind\":7}", str(cm.exception))
        self.assertIn("transcript", str(cm.exception))
        self.assertIn("9a ea 00 07", str(cm.exception))

    def test_expect_none_and_wait(self):
        s = self.session()
        s.expect_none(within=0.05)
        s.send({"kind": 7})
        s.wait(ms=50)  # the answer arrives while we wait and is kept
        with self.assertRaises(ScriptFailure):
            s.expect_none(within=0.05)

    def test_nothing_arrives_within_the_timeout(self):
        s = self.session(answer=lambda c: b"")
        s.send({"kind": 7})
        with self.assertRaises(ScriptFailure) as cm:
            s.expect(kind=3, timeout=0.1)
        self.assertIn("nothing arrived", str(cm.exception))
        with self.assertRaises(ScriptFailure):
            s.sync(timeout=0.1)

    def test_unfinished_frame_is_named(self):
        s = self.session(first=ds_codec.encode_frame({"kind": 3, "type": 1, "attrs": [["DsNlongArray", [], {"count": 1000}]]}))
        with self.assertRaises(ScriptFailure) as cm:
            s.expect(kind=3, timeout=0.1)
        self.assertIn("only 24 bytes of an unfinished frame arrived: 9aea0003", str(cm.exception))

    def test_frame_earlier_than_allowed(self):
        s = self.session()
        s.send({"kind": 4, "type": "DsNtimerEvent", "process": 3, "object": 9})
        with self.assertRaises(ScriptFailure) as cm:
            s.expect(kind=4, type=16, process=3, object=9, not_before=2.0)
        self.assertIn("after 2.000 s", str(cm.exception))

    def test_sync_needs_every_earlier_frame_accounted_for(self):
        s = self.session()
        s.sync()
        s.send(self.PRESS)
        with self.assertRaises(ScriptFailure) as cm:
            s.sync()
        self.assertIn("expected the synchronise answer", str(cm.exception))

    def test_filters(self):
        focus = {"kind": 4, "type": "DsNsetFocus", "process": 1, "object": 5}
        s = self.session()
        s.ignore(kind=4, type="DsNsetFocus")
        s.collect(name="presses", kind=4, type="DsNbuttonPress")
        for f in (focus, self.PRESS, focus, self.REPLY, self.PRESS):
            s.send(f)
        s.expect(kind=3)
        s.sync()
        self.assertEqual(len(s.expect_collected("presses", count=2)), 2)
        s.expect_collected("presses", count=0)
        s.clear_filters()
        s.send(focus)
        with self.assertRaises(ScriptFailure):
            s.sync()

    def test_old_server_layouts(self):
        s = self.session()
        s.send({"kind": 4, "type": 17, "process": 1, "object": 2, "fields": {"button": 1, "state": 2, "control": 3}})
        s.expect(kind=4, fields={"control": 3})
        s.set_old_server(True)
        s.send({"kind": 4, "type": 7, "process": 1, "object": 2, "fields": {"button": 1, "state": 2}})
        s.expect(kind=4, type=7, fields={"button": 1, "state": 2})

    def test_injections_reach_the_client_unchanged(self):
        frames = [
            {"kind": 7, "prefix": "00ff9a"},
            {"kind": 1, "type": 24, "process": 1, "object": 2, "attrs": [["DsNx", i] for i in range(33)]},
            {"kind": 1, "type": 24, "process": 1, "object": 2, "attrs": [["DsNlongArray", [], {"count": -1}]]},
            {"kind": 1, "type": 24, "process": 1, "object": 2, "attrs": [["raw", "0170"]]},
            {"kind": 2, "type": 5, "process": 1, "object": 2, "truncate": 7},
        ]
        s = self.session(answer=lambda c: b"")
        for f in frames:
            s.send(f)
        s.send_raw(hex="9a9a")
        s.disconnect()
        self.client.finish()
        want = b"".join(ds_codec.encode_frame(f) for f in frames) + b"\x9a\x9a"
        self.assertEqual(bytes(self.client.received), want)

    def test_bad_client_bytes_fail_clearly(self):
        cases = [
            ("garbage", b"\x01\x02" + ds_codec.encode_frame({"kind": 7}), "garbage before a marker: 0102"),
            ("unknown kind", b"\x9a\xea\x00\x0b", "unknown frame kind 11"),
            ("unknown attribute", ds_codec.encode_frame({"kind": 3, "type": 1, "attrs": [["raw", "0200"]], "count": 1}),
             "unknown attribute id 512"),
            ("cut by the close", ds_codec.encode_frame({"kind": 3, "type": 1})[:-1], "connection closed inside a frame"),
        ]
        for name, data, text in cases:
            with self.subTest(name):
                s = self.session(answer=LoopbackClient.CLOSE, first=data)
                with self.assertRaises(ScriptFailure) as cm:
                    s.expect(kind=3)
                self.assertIn(text, str(cm.exception))

    def test_decoding_goes_on_after_a_bad_frame(self):
        s = self.session(answer=LoopbackClient.CLOSE, first=b"\x9a\xea\x00\x0b" + ds_codec.encode_frame({"kind": 7}))
        with self.assertRaises(ScriptFailure):
            s.expect(kind=7)
        s.expect(kind=7)

    def test_disconnect_reconnect_and_roles(self):
        def greeting(session):
            session.send_raw(data=b"O.K.\0")
            session.expect_raw(hex="4f2e4b2e00")

        s = self.session(connects=2, roles=[greeting])
        s.sync()
        s.reconnect()
        s.sync()
        s.disconnect()
        self.client.finish()
        self.assertEqual(bytes(self.client.received), (b"O.K.\0" + b"\x9a\xea\x00\x07") * 2)
        with self.assertRaises(ScriptFailure) as cm:
            s.sync()
        self.assertIn("not connected", str(cm.exception))

    def test_expect_closed(self):
        s = self.session(answer=lambda c: None)
        s.send({"kind": 7})
        s.expect_closed()
        s2 = self.session()
        with self.assertRaises(ScriptFailure):
            s2.expect_closed(timeout=0.1)

    def test_connecting_transport(self):
        with socket.create_server(("127.0.0.1", 0)) as server:
            port = server.getsockname()[1]

            def serve():
                conn, _ = server.accept()
                with conn:
                    conn.sendall(conn.recv(4))

            t = threading.Thread(target=serve, daemon=True)
            t.start()
            s = Session(TcpConnect("127.0.0.1", port, timeout=TIMEOUT), timeout=TIMEOUT)
            try:
                s.sync()
            finally:
                s.close()
                t.join(TIMEOUT)

    def test_script_steps(self):
        s = self.session()
        s.run([
            {"op": "send", "frame": self.REPLY},
            {"op": "expect", "kind": "reply", "attrs_subset": ["DsNx"]},
            {"op": "sync"},
            {"op": "wait", "ms": 1},
            {"op": "expect_none", "within": 0.01},
        ])
        bad = [
            ({"op": "launch"}, "unknown op"),
            ({"op": "wait", "seconds": 1}, "unexpected keyword"),
            ({"op": "expect", "colour": 1}, "unknown matcher key"),
            ({"op": "expect", "type": "GetObject"}, "needs the kind"),
            ({"op": "send", "frame": {"kind": 3, "attrs": [["DsNnoSuch", 1]]}}, "cannot encode"),
            ({"op": "expect", "attrs": [["DsNx", "ten"]]}, "attribute"),
            ("sync", "a step is an object"),
        ]
        for step, text in bad:
            with self.subTest(step=step):
                with self.assertRaises(ScriptError) as cm:
                    s.run([step])
                self.assertIn(text, str(cm.exception))


class ServeCommandTest(unittest.TestCase):
    def serve(self, script_text):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            f.write(script_text)
        self.addCleanup(os.unlink, f.name)
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "dspeer.py"), "serve", "--script", f.name,
                                 "--port", "0", "--timeout", "5"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = proc.stdout.readline()
        client = None
        if line.startswith("listening on "):
            client = LoopbackClient(int(line.split()[2]))
        try:
            out, err = proc.communicate(timeout=60)
        finally:
            if client:
                client.finish()
        return proc.returncode, err

    def test_connecting(self):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            f.write('{"op":"sync"}\n{"op":"disconnect"}\n')
        self.addCleanup(os.unlink, f.name)
        with socket.create_server(("127.0.0.1", 0)) as server:
            server.settimeout(TIMEOUT)
            port = server.getsockname()[1]
            proc = subprocess.Popen([sys.executable, os.path.join(HERE, "dspeer.py"), "serve", "--script", f.name,
                                     "--connect", str(port), "--timeout", "5"],
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            conn, _ = server.accept()
            with conn:
                conn.settimeout(TIMEOUT)
                conn.sendall(conn.recv(4))
                out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, err)

    def test_passing_and_failing_scripts(self):
        ok = ('# a comment\n'
              '{"op":"send","frame":{"kind":"reply","type":"GetObject","process":1,"object":2,"attrs":[["DsNx",1]]}}\n'
              '\n'
              '{"op":"expect","kind":3,"attrs":[["DsNx",1]]}\n'
              '{"op":"sync"}\n')
        rc, err = self.serve(ok)
        self.assertEqual(rc, 0, err)
        rc, err = self.serve(ok.replace('"attrs":[["DsNx",1]]}\n{"op":"sync"', '"attrs":[["DsNx",2]]}\n{"op":"sync"'))
        self.assertEqual(rc, 1)
        self.assertIn("step 2 (expect)", err)
        self.assertIn("9a ea 00 03", err)
        rc, err = self.serve('{"op":"fly"}\n')
        self.assertEqual(rc, 2)
        self.assertIn("not a step", err)
        rc, err = self.serve('{"op":"expect","colour":1}\n')
        self.assertEqual(rc, 2)
        self.assertIn("bad script: step 1: unknown matcher key colour", err)

    def test_boot_handshake_before_the_script(self):
        # A client as the IPC layer's remote start speaks: the argument
        # count, the arguments from the last, then the hop path; after the
        # handshake the script's acknowledgements.
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            f.write('{"op":"send_raw","hex":"4f2e4b2e00"}\n{"op":"expect_raw","hex":"4f2e4b2e00"}\n')
        self.addCleanup(os.unlink, f.name)
        record = f.name + ".record"
        self.addCleanup(lambda: os.path.exists(record) and os.unlink(record))
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "dspeer.py"), "serve", "--script", f.name,
                                 "--port", "0", "--timeout", "5", "--boot", "--record", record],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        port = int(proc.stdout.readline().split()[2])
        with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as c:
            c.sendall(b"2\0b\0a\0")
            got = b""
            while got.count(b"\0") < 2:
                got += c.recv(100)
            self.assertEqual(got, b"ipc_boot oke\0server oke\0")
            c.sendall(b"host!srv\0")
            got = b""
            while not got.endswith(b"\0"):
                got += c.recv(100)
            self.assertEqual(got, b"O.K.\0")
            c.sendall(b"O.K.\0")
            out, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, err)
        with open(record) as r:
            self.assertEqual(json.load(r), {"status": 0})


if __name__ == "__main__":
    unittest.main()
