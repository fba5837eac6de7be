"""The demonstration session and the benchmark form, driven by a small
client of the test's own: its login, acknowledgement, replies and events
are written here byte by byte from the protocol's layouts."""

import contextlib
import io
import json
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest
from unittest import mock

import ds_codec
import ds_tree
import demopeer
import qvlaunch
import tolmcrypt

HERE = os.path.dirname(os.path.abspath(__file__))
TIMEOUT = 5.0
MARKER = b"\x9a\xea"


def cstr(text):
    return text.encode("latin-1") + b"\0"


class Client:
    """The client's side of one connection, from the byte layouts."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
        self.rx = b""

    def close(self):
        self.sock.close()

    # ---- reading
    def exact(self, n):
        while len(self.rx) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed after %d of %d bytes" % (len(self.rx), n))
            self.rx += chunk
        out, self.rx = self.rx[:n], self.rx[n:]
        return out

    def text(self):
        while b"\0" not in self.rx:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError("connection closed inside a text")
            self.rx += chunk
        out, _, self.rx = self.rx.partition(b"\0")
        return out.decode("latin-1")

    def frame(self):
        """The next frame the shell sent, decoded."""
        while True:
            if self.rx:
                try:
                    frame, end = ds_codec.decode_one(self.rx, 0)
                    self.rx = self.rx[end:]
                    return frame
                except ds_codec.Truncated:
                    pass
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("connection closed")
            self.rx += chunk

    def closed(self):
        """True when the shell closed the connection without more bytes."""
        try:
            return self.rx == b"" and self.sock.recv(1) == b""
        except OSError:
            return False

    # ---- writing
    def send(self, data):
        self.sock.sendall(data)

    def login(self, method=1, user=b"tester", password=b"secret", code_wanted=0):
        body = struct.pack(">H", method) + user + b"\0" + password + b"\0" \
            + struct.pack(">H", 0) + cstr("qorshell") + cstr("9.1a.01")
        self.send(b"TolMLogin\0" + struct.pack(">HH", 1, len(body)) + body)
        version, length, code = struct.unpack(">HHh", self.exact(6))
        self.exact(length - 2)  # the text and its NUL (the length counts the code and 1)
        assert (version, code) == (1, code_wanted), (version, code)
        if code:
            return
        # The boot program: the argument count, the arguments last first.
        for t in ("2", "qorshell", "--"):
            self.send(cstr(t))
        assert self.text() == "ipc_boot oke"
        assert self.text() == "server oke"
        self.send(cstr("hop"))

    def ack(self):
        assert self.exact(5) == b"O.K.\0"
        self.send(b"O.K.\0")

    @staticmethod
    def header(kind, type_, process, obj, count):
        return MARKER + struct.pack(">HHIII", kind, type_, process, obj, count)

    def reply_init_server(self, process):
        attrs = struct.pack(">HI", 42, 8) + struct.pack(">8H", 1280, 1024, 338, 270, 256, 1006, 4, 0)
        attrs += struct.pack(">Hi", 61, 3) + struct.pack(">H", 62) + cstr("9.1a.01")
        attrs += struct.pack(">H", 210) + cstr("Tolm.Application") + struct.pack(">Hi", 50, 47)
        attrs += struct.pack(">H", 14) + cstr("127.0.0.1")
        self.send(self.header(3, 0, process, 0, 6) + attrs)

    def sync_answer(self):
        self.send(MARKER + b"\x00\x07")

    def event(self, type_, process, obj, fields=b""):
        self.send(MARKER + struct.pack(">HHII", 4, type_, process, obj) + fields)

    def button_select(self, process, obj, button):
        self.event(17, process, obj, struct.pack(">HHH", button, 0, 12))

    def list_select(self, process, obj, item):
        self.event(23, process, obj, struct.pack(">IIH", item, 1, 0))

    def close_event(self, process, obj):
        self.event(4, process, obj, struct.pack(">IH", 0x403, 0x800))

    def field_value(self, process, obj, text):
        self.send(self.header(10, 8, process, obj, 1) + struct.pack(">H", 11) + cstr(text))


def attrs_of(frame):
    return {aid: value for aid, value in frame.get("attrs", [])}


class DemoTest(unittest.TestCase):
    def start(self, *args, env=None):
        """Starts demopeer.py with args; returns the client connected to it."""
        self.record = os.path.join(self.enterContext(tempfile.TemporaryDirectory()), "record.json")
        self.peer = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "demopeer.py"), *args, "--timeout", str(TIMEOUT),
             "--record", self.record],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            env=None if env is None else dict(os.environ, **env))
        self.addCleanup(self.stop, self.peer)
        line = self.peer.stdout.readline()
        if not line.startswith("listening on "):
            self.fail("the peer did not start: %r %s" % (line, self.peer.stderr.read()))
        client = Client(int(line.split()[-1]))
        self.addCleanup(client.close)
        return client

    @staticmethod
    def stop(peer):
        if peer.poll() is None:
            peer.kill()
        peer.wait(TIMEOUT)
        peer.stdout.close()
        peer.stderr.close()

    def finish(self):
        """The peer's exit status, its stdout and its record."""
        status = self.peer.wait(TIMEOUT * 3)
        out = self.peer.stdout.read()
        err = self.peer.stderr.read()
        with open(self.record) as f:
            record = json.load(f)
        return status, out, err, record

    def initialise(self, client, login=True):
        if login:
            client.login()
        client.ack()
        init = client.frame()
        self.assertEqual((init["kind"], init["type"], init["process"]), (1, 0, 1))
        data = bytes.fromhex(attrs_of(init)[33])
        self.assertTrue(data.startswith(b"port_set,8,7.4a.01\0"), data)
        self.assertTrue(data.endswith(b"<END>,"), data)
        client.reply_init_server(1)

    def read_form(self, client, before_sync=None):
        """The frames up to the synchronise frame, which is answered (after
        before_sync(client) when given)."""
        frames = []
        while True:
            frame = client.frame()
            if frame["kind"] == 7:
                if before_sync:
                    before_sync(client)
                client.sync_answer()
                return frames
            frames.append(frame)

    def expect_requests(self, client, want):
        """The next requests are (type, object, {attribute: value}) in order."""
        for type_, obj, values in want:
            frame = client.frame()
            self.assertEqual((frame["type"], frame["object"]), (type_, obj), frame)
            for aid, value in values.items():
                self.assertEqual(attrs_of(frame).get(aid), value, frame)

    def test_form_events_and_close(self):
        client = self.start("demo")
        self.initialise(client)

        def first_events(c):  # a shown window's first events
            c.event(12, 2, 100)
            c.event(6, 2, 100, struct.pack(">HHHH", 0, 0, 460, 300))

        form = self.read_form(client, first_events)
        # CreateProcess, the main window, its menu bar made its menu, the
        # boxed menu's character window (made, shown, bordered, written,
        # shown again), the tab frame and its first page's window, the form's fourteen other
        # children on that page with the check box, the radio box and its
        # three buttons, the second page (selected while its
        # window, slider, scrolled window, tall label, tree, grid and
        # diagram with its six parts are made), the status line, the show, then the grid's header,
        # records, two column controls and sizes; every object in the
        # demo's process.
        self.assertEqual([(f["type"], f["object"]) for f in form],
                         [(1, 0), (23, 100), (23, 109), (24, 100),
                          (2, 156), (24, 156), (7, 156), (15, 156), (24, 156),
                          (23, 150), (23, 151),
                          (23, 101), (23, 102), (23, 103), (23, 104), (23, 105), (23, 106),
                          (23, 107), (23, 108), (23, 130), (23, 131), (23, 132), (23, 133),
                          (23, 134), (23, 120), (23, 170), (23, 171), (23, 172),
                          (23, 173), (23, 174), (24, 150), (23, 152), (23, 153), (23, 154),
                          (23, 155), (23, 190), (23, 220),
                          (23, 270), (28, 271), (28, 272), (28, 273), (28, 274), (28, 275), (28, 276),
                          (24, 150), (23, 245), (11, 100), (24, 100),
                          (24, 220), (24, 220), (24, 220), (24, 220), (24, 220)])
        self.assertTrue(all(f["process"] == 2 for f in form))
        types = [attrs_of(f).get(67) for f in form[1:3] + form[11:25]]
        self.assertEqual(types, [2, 6, 15, 18, 15, 18, 12, 12, 15, 32, 15, 64, 64, 64, 35, 55])
        # The form's fields sit on the first page; the pages on the frame.
        tabs, page = attrs_of(form[9]), attrs_of(form[10])
        self.assertEqual((tabs[67], tabs[7], tabs[11]), (52, 100, "Form\nMore"))
        self.assertEqual((page[67], page[7]), (5, 150))
        self.assertEqual({attrs_of(f)[7] for f in form[11:25]}, {151})
        more = [attrs_of(f) for f in form[30:37] + [form[44]]]
        self.assertEqual([(m.get(67), m.get(7)) for m in more],
                         [(None, None), (5, 150), (41, 152), (24, 152), (15, 154), (57, 152),
                          (51, 152), (None, None)])
        self.assertEqual([more[0], more[7]], [{138: 2}, {138: 1}])
        # The diagram on the second page, made mapped: a group box, then
        # each part on top (rectangle, text, line, pie, text), all its own.
        diagram = [attrs_of(f) for f in form[37:44]]
        self.assertEqual([(diagram[0][67], diagram[0][7], diagram[0].get(69)), diagram[1][11]],
                         [(4, 152, 3), "Flow"])
        self.assertEqual([d.get(67) for d in diagram[1:]], [11, 5, 1, 2, 7, 1])
        self.assertEqual({d.get(7) for d in diagram[1:]}, {270})
        # The tree: two regions with two cities each, both regions expanded.
        tree = more[5]
        self.assertEqual(bytes.fromhex(tree[330]), ds_tree.tree_data(
            1, [], [ds_tree.item(1, "North", 1), ds_tree.item(0, "Oslo", 11, 1),
                    ds_tree.item(0, "Bergen", 12, 1), ds_tree.item(1, "South", 2),
                    ds_tree.item(0, "Lisbon", 21, 2), ds_tree.item(0, "Faro", 22, 2)]))
        self.assertEqual(tree[233], [1, 1, 2, 1])
        self.assertEqual(more[4][11].count("\n"), 29)
        # The boxed menu: five rows of twenty cells at base row 1, column 1,
        # shown, bordered, its lines written.
        menu = [attrs_of(f) for f in form[4:9]]
        self.assertEqual([menu[0][a] for a in (7, 19, 20, 17, 18)], [100, 5, 20, 1, 1])
        self.assertEqual([menu[1], menu[4]], [{69: 11}, {69: 11}])
        self.assertIn(b"2 Orders", bytes.fromhex(menu[3][33]))
        # A date, a time and a date-time field, the last two with values.
        self.assertEqual([(attrs_of(f)[363], attrs_of(f)[11]) for f in form[20:23]],
                         [("yyyy-MM-dd", ""), ("HH:mm", "1815:12:10:09:30:00"),
                          ("yyyy-MM-dd HH:mm", "1815:12:10:09:30:00")])
        self.assertEqual(attrs_of(form[21])[361], 0)
        # The chart: two sets of three bars, the months, the legend's names.
        # The titles beside the name, sized by the client (no height sent).
        titles = attrs_of(form[23])
        self.assertEqual(bytes.fromhex(titles[328]), b"Mr\x001\x00Ms\x002\x00Dr\x003\x00")
        self.assertNotIn(6, titles)
        chart = attrs_of(form[24])
        self.assertEqual((chart[289], chart[291], chart[295], chart[293]),
                         (2, 3, 4, [40, 55, 30, 50, 35, 60]))
        self.assertEqual(bytes.fromhex(chart[308]), b"Jan\x00Feb\x00Mar\x00")
        self.assertEqual(bytes.fromhex(chart[314]), b"North\x00South\x00")
        window = attrs_of(form[1])
        self.assertEqual((window[7], window[55], window[15]), (0, 2, "QV demonstration"))
        # The menu data, version 2: File (Fill in, Clear, a separator,
        # Close) and Help.
        self.assertEqual(bytes.fromhex(attrs_of(form[2])[232]),
                         b"\0\0\0\x02\0\0\0\x06"
                         b"\x01\0\0File\0\0" b"\x02\0\x01Fill in\0\0" b"\x02\0\x02Clear\0\0"
                         b"\x02\xff\xff\0\0" b"\x02\0\x03Close\0\0" b"\x01\0\x04Help\0\0")
        self.assertEqual(attrs_of(form[3]), {63: 109})
        self.assertEqual(bytes.fromhex(attrs_of(form[18])[328]),
                         b"Red\x001\x00Green\x002\x00Blue\x003\x00Yellow\x004\x00Violet\x005\x00")
        self.assertEqual(attrs_of(form[-6]), {69: 3})
        # The grid's data after the show: the check-box (2) and drop-down
        # list (3) columns, the list's texts with their ids.
        grid = [attrs_of(f) for f in form[-5:]]
        self.assertEqual([(g.get(18), g.get(258)) for g in grid[2:4]], [(2, 2), (3, 3)])
        self.assertEqual(bytes.fromhex(grid[3][365]), b"Light\x001\x00Dark\x002\x00")
        self.assertEqual(grid[4], {257: [100, 60, 100], 260: [22]})
        # The tool bar at the top: four texts (the third empty: a separator)
        # for three command values, the last button a check button.
        tools = attrs_of(form[-8])
        self.assertEqual((tools[67], tools[7], tools[268], tools[233], tools[269]),
                         (42, 100, 0, [1, 2, 5], [3, 1]))
        self.assertEqual(bytes.fromhex(tools[328]), b"Fill in\0Clear\0\0Hints\0")
        # The check box, the radio box and its three buttons, the first
        # checked.
        self.assertEqual([attrs_of(f).get(67) for f in form[25:30]], [27, 29, 30, 30, 30])
        self.assertEqual([attrs_of(f).get(7) for f in form[25:30]], [151, 151, 171, 171, 171])
        self.assertEqual([attrs_of(f).get(11) for f in form[25:30]],
                         ["Newsletter", None, "Post", "Mail", "Phone"])

        # A typed value arrives ahead of the button's event; neither it
        # nor a focus event is answered, and no text of the user's returns.
        client.field_value(2, 102, "%s%n\nx")
        client.event(12, 2, 102)
        client.button_select(2, 105, 1)
        self.expect_requests(client, [(24, 102, {11: "Ada Lovelace"}), (24, 104, {11: "London"}),
                                      (24, 131, {11: "1815:12:10:00:00:00"}), (24, 134, {129: 2}),
                                      (11, 100, {27: 0, 11: "Fields filled in"})])
        # "Clear" asks first: a message box on the main window; Keep (7)
        # leaves the fields, Clear (1) empties them; the box goes either way.
        cleared = [(24, 102, {11: ""}), (24, 104, {11: ""}), (24, 131, {11: ""}),
                   (24, 134, {129: -1}), (11, 100, {11: "Fields cleared"})]
        for code, after in [(7, [(11, 100, {11: "Fields kept"})]), (1, cleared)]:
            client.button_select(2, 106, 2)
            self.expect_requests(client, [(23, 175, {15: "Clear", 11: "Clear the fields?",
                                                     342: "Clear\\nKeep", 119: -1}),
                                          (24, 175, {69: 3})])
            client.button_select(2, 175, code)
            self.expect_requests(client, [(27, 175, {})] + after)
        # Tab in the date field moves the focus on; its select event asks
        # for its value.
        client.event(20, 2, 131, struct.pack(">I", 9))
        self.expect_requests(client, [(24, 102, {69: 6})])
        client.event(8, 2, 131)
        self.expect_requests(client, [(25, 131, {})])
        for item, text in [(3, "Selected: Blue"), (99, "Nothing selected"), (-1, "Nothing selected")]:
            client.list_select(2, 108, item & 0xFFFFFFFF)
            self.expect_requests(client, [(11, 100, {11: text})])
        # The title's selection in the status line; an id no title has shows
        # none.
        for item, text in [(2, "Title: Ms"), (99, "No title"), (-1, "No title")]:
            client.list_select(2, 134, item & 0xFFFFFFFF)
            self.expect_requests(client, [(11, 100, {11: text})])
        # The menu's commands are answered like the buttons; Help shows a
        # hint; an unknown value or another object's menu select nothing.
        for value, want in [(1, [(24, 102, {11: "Ada Lovelace"}), (24, 104, {11: "London"}),
                                 (24, 131, {11: "1815:12:10:00:00:00"}), (24, 134, {129: 2}),
                                 (11, 100, {11: "Fields filled in"})]),
                            (2, [(24, 102, {11: ""}), (24, 104, {11: ""}), (24, 131, {11: ""}),
                                 (24, 134, {129: -1}), (11, 100, {11: "Fields cleared"})]),
                            (4, [(11, 100, {11: demopeer.STATUS_HELP})])]:
            client.event(7, 2, 105, struct.pack(">H", value))
            client.event(7, 2, 109, struct.pack(">H", 77))
            client.event(7, 2, 109, struct.pack(">H", value))
            self.expect_requests(client, want)
        # A button released on a bar: its set and point (1-based) as x and
        # y; off the bars both are -1.
        for serie, point, text in [(1, 2, "North, Feb: 55"), (2, 3, "South, Mar: 60"),
                                   (-1, -1, "No bar"), (3, 1, "No bar")]:
            client.event(2, 2, 120, struct.pack(">hhIIhh", serie, point, 3, 0, 40, 50))
            self.expect_requests(client, [(11, 100, {11: text})])
        # A change of page in the status line; a page the frame lacks shows
        # none, and another object's tab select is not answered.
        for page, text in [(2, "Page: More"), (1, "Page: Form"), (9, "No page")]:
            client.event(31, 2, 108, struct.pack(">H", 2))
            client.event(31, 2, 150, struct.pack(">H", page))
            self.expect_requests(client, [(11, 100, {11: text})])
        # The tree's selections in the status line (item id, count,
        # reason 3); an expansion (reason 1) is not answered.
        client.event(33, 2, 190, struct.pack(">IIH", 2, 1, 1))
        for item_id, text in [(12, "City: Bergen"), (1, "Region: North"), (99, "No item")]:
            client.event(33, 2, 190, struct.pack(">IIH", item_id, 1, 3))
            self.expect_requests(client, [(11, 100, {11: text})])
        # A press on the menu's second line (window row 3, under the
        # border) reverses it and reads the screen back; the border row
        # and a row past the lines do nothing.
        for y in (1, 9):
            client.event(1, 2, 156, struct.pack(">hhIIhh", 4, y, 1, 0, 5, y + 1))
        client.event(1, 2, 156, struct.pack(">hhIIhh", 4, 3, 1, 0, 5, 4))
        self.expect_requests(client, [(14, 156, {36: 20, 17: 2, 18: 1, 20: 18, 38: 1}),
                                      (24, 156, {69: 11}), (25, 100, {44: 156})])
        # The check box's and the radio buttons' changes in the status line:
        # the state 1 checked, 2 not; a radio button cleared says nothing.
        for obj, state, text in [(170, 1, "Newsletter: yes"), (170, 2, "Newsletter: no"),
                                 (173, 1, "Contact: Mail")]:
            client.event(17, 2, obj, struct.pack(">HHH", 0, state, 27))
            self.expect_requests(client, [(11, 100, {11: text})])
        client.event(17, 2, 172, struct.pack(">HHH", 0, 2, 30))
        client.event(17, 2, 174, struct.pack(">HHH", 0, 1, 30))
        self.expect_requests(client, [(11, 100, {11: "Contact: Phone"})])
        # The tool bar's commands: Fill in and Clear as the menu's (no
        # message box), Hints checked and unchecked in the status line; a
        # value the bar lacks and another detail are not answered.
        client.event(17, 2, 245, struct.pack(">HHH", 9, 0, 42))
        client.event(17, 2, 245, struct.pack(">HHH", 5, 0, 42))
        for value, detail, want in [
                (1, 0, [(24, 102, {11: "Ada Lovelace"}), (24, 104, {11: "London"}),
                        (24, 131, {11: "1815:12:10:00:00:00"}), (24, 134, {129: 2}),
                        (11, 100, {11: "Fields filled in"})]),
                (2, 0, cleared),
                (5, 1, [(11, 100, {11: "Hints: on"})]), (5, 2, [(11, 100, {11: "Hints: off"})])]:
            client.event(17, 2, 245, struct.pack(">HHH", value, detail, 42))
            self.expect_requests(client, want)
        # A close key of another object is an ordinary key press.
        client.close_event(2, 105)
        client.close_event(2, 100)
        close = client.frame()
        self.assertEqual((close["kind"], close["type"], close["process"]), (2, 10, 2))
        client.close()
        status, out, err, record = self.finish()
        self.assertEqual(status, 0, err)
        self.assertIn("the form is up", out)
        self.assertEqual(record["closed_by"], "window")
        self.assertEqual(record["login"]["user"], "tester")
        self.assertNotIn("password", record["login"])
        self.assertNotIn("%", "".join(record["sent"]))

    def test_the_menus_close(self):
        client = self.start("demo", "--login", "none")
        self.initialise(client, login=False)
        self.read_form(client)
        client.event(7, 2, 109, struct.pack(">H", 3))
        close = client.frame()
        self.assertEqual((close["kind"], close["type"], close["process"]), (2, 10, 2))
        client.close()
        status, out, err, record = self.finish()
        self.assertEqual(status, 0, err)
        self.assertIn("demo: DsNmenuSelect 3", out)
        self.assertEqual(record["closed_by"], "menu")

    def test_closed_before_the_synchronise_answer(self):
        client = self.start("demo", "--login", "none")
        self.initialise(client, login=False)
        self.read_form(client, lambda c: c.close_event(2, 100))
        close = client.frame()
        self.assertEqual((close["kind"], close["type"]), (2, 10))
        client.close()
        status, _, err, record = self.finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(record["closed_by"], "window")

    def test_duration_ends_with_close_server(self):
        client = self.start("demo", "--login", "none", "--duration", "0.5")
        self.initialise(client, login=False)
        self.read_form(client)
        close = client.frame()
        self.assertEqual((close["kind"], close["type"]), (2, 10))
        client.close()
        status, _, err, record = self.finish()
        self.assertEqual(status, 0, err)
        self.assertEqual(record["closed_by"], "duration")

    def test_client_failures(self):
        # (what the client does after the form, the peer's exit status)
        cases = [
            ("closes before CloseServer", lambda c: c.close()),
            ("sends bytes that are no frame", lambda c: c.send(MARKER + b"\x00\x63" + b"\0" * 12)),
            ("reports a fatal error", lambda c: c.send(MARKER + struct.pack(">HII", 8, 2, 0))),
        ]
        for name, action in cases:
            with self.subTest(name):
                client = self.start("demo", "--login", "none")
                self.initialise(client, login=False)
                self.read_form(client)
                action(client)
                status, _, err, record = self.finish()
                self.assertEqual(status, 1, err)
                self.assertIn("transcript", err)
                self.assertIn("failure", record)

    def test_expected_login(self):
        """Told a user and password, the daemon decodes the block form and
        lets only that login in; the password stays out of the record."""
        user, password = b"dom\\ann", b'p "w", 7'
        cases = [("match", 3, password, 0), ("other password", 3, b"p", -1),
                 ("not the block form", 1, password, -1)]
        for name, method, typed, code in cases:
            with self.subTest(name):
                encode = tolmcrypt.block_encode if method == 3 else (lambda text: text)
                client = self.start("demo", "--duration", "0.5", "--expect-user", user.decode(),
                                    env={"QOR_LOGIN_PASSWORD": password.decode()})
                client.login(method, encode(user), encode(typed), code)
                if code == 0:
                    client.ack()
                    client.frame()
                    client.reply_init_server(1)
                    self.read_form(client)
                    close = client.frame()  # CloseServer at the duration's end
                    self.assertEqual((close["kind"], close["type"]), (2, 10))
                client.close()
                status, out, err, record = self.finish()
                self.assertEqual(status, 0 if code == 0 else 1, err)
                self.assertEqual("demo: logged in as dom\\ann" in out, code == 0, out)
                self.assertNotIn("password", record.get("login", {}))
                if code:
                    self.assertIn("login refused", record["failure"])

    def test_init_server_refused(self):
        client = self.start("demo", "--login", "none")
        client.ack()
        client.frame()
        client.send(Client.header(5, 0, 1, 0, 0))  # a reply error for InitServer
        status, _, err, _ = self.finish()
        self.assertEqual(status, 1)
        self.assertIn("InitServer", err)

    def test_bench_form_burst(self):
        client = self.start("bench", "--fields", "45")
        self.initialise(client)
        frames = []
        while True:
            frame = client.frame()
            frames.append(frame)
            if frame["type"] == 25:
                break
        # CreateProcess, the window, 3 containers, 45 fields, the show, the get.
        self.assertEqual(len(frames), 1 + 1 + 3 + 45 + 1 + 1)
        kinds = [attrs_of(f)[67] for f in frames if f["type"] == 23]
        self.assertEqual(kinds[:3], [2, 16, 15])
        self.assertEqual([k for k in kinds if k != 16][1:], [15, 18, 12] * 15)
        parents = {f["object"]: attrs_of(f)[7] for f in frames if f["type"] == 23}
        self.assertEqual(sorted(set(parents.values())), [0, 100, 1000, 1021, 1042])
        get = frames[-1]
        client.event(12, 2, 100)  # noise before the reply is ignored
        client.send(Client.header(3, 25, 2, get["object"], 1) + struct.pack(">Hi", 67, 12))
        close = client.frame()
        self.assertEqual(close["type"], 10)
        client.close()
        status, out, err, record = self.finish()
        self.assertEqual(status, 0, err)
        self.assertRegex(out, r"form_burst fields=45 requests=52 ms=\d+\.\d{3}")
        self.assertEqual(record["requests"], 52)

    def test_bad_arguments(self):
        for args in (["demo", "--duration", "0"], ["bench", "--fields", "0"], ["bench", "--fields", "x"],
                     ["demo", "--login", "rexec"], ["demo", "--port", "70000"]):
            with self.subTest(args):
                run = subprocess.run([sys.executable, os.path.join(HERE, "demopeer.py"), *args],
                                     capture_output=True, text=True, timeout=TIMEOUT * 2)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertNotIn("listening on", run.stdout)

    def test_menu_line_reversed(self):
        row = b"\x1b7\x89 \x8f\x1b02 Orders\x8b\x1b7   \x89\x1b0"
        plain = b"\x1b7\x89 2 Orders    \x89\x1b0"
        dump = lambda second: b"\r\n".join([b"top", b"\x1b7\x89 1 Customers", second, b"x", b"y"])
        self.assertTrue(demopeer.menu_line_reversed(dump(row), 2))
        for cells, line in [(dump(plain), 2), (dump(row), 1), (dump(row), 0), (dump(row), 4),
                            (b"", 2), (b"\x8f", 1)]:
            with self.subTest(cells=cells, line=line):
                self.assertFalse(demopeer.menu_line_reversed(cells, line))

    def test_layout_helpers(self):
        self.assertEqual(demopeer.startup_data([("a", "xy")]), b"a,3,xy\0<END>,")
        self.assertEqual(demopeer.string_array([(7, "A")]), b"A\x007\x00")
        # Menu data in the three versions.
        items = [(1, 0, "F"), (2, -1, "", 0x20)]
        self.assertEqual(demopeer.menu_data(items, 1),
                         b"\0\0\0\x01\0\0\0\x02" + b"\0\0\0\x01\0\0\0\0F\0\0\0\0\0"
                         + b"\0\0\0\x02\xff\xff\xff\xff\0\0\0\0\x20")
        self.assertEqual(demopeer.menu_data(items, 3),
                         b"\0\0\0\x03\0\0\0\x02" + b"\x01\0\0F\0\0\0\0\0\0"
                         + b"\x02\xff\xff\0\x20\0\0\0\0")
        # No text the demo sends holds a format directive.
        texts = [v for f in demopeer.demo_form() for a, v in f["attrs"] if isinstance(v, str)
                 and a in ("DsNstring", "DsNtitle", "DsNname")]
        self.assertTrue(texts and not any("%" in t for t in texts))


class StandInClient(threading.Thread):
    """Plays qv.exe for the launcher: logs in where DS_AS says, shows the
    form and closes its window."""

    def __init__(self, test, env):
        super().__init__(daemon=True)
        self.test, self.env, self.error = test, env, None
        self.start()

    def run(self):
        try:
            port = re.search(r"@1:(\d+):127\.0\.0\.1!qorshell$", self.env["DS_AS"]).group(1)
            assert self.env["QOR_USER"] == "demo" and self.env["QOR"].startswith("Z:"), self.env
            client = Client(int(port))
            with contextlib.closing(client):
                self.test.initialise(client)
                self.test.read_form(client)
                client.close_event(2, 100)
                assert client.frame()["type"] == 10
        except Exception as e:  # reported by the test
            self.error = e

    def wait(self, timeout=None):
        self.join(timeout)
        if self.is_alive():
            raise subprocess.TimeoutExpired("stand-in client", timeout)
        return 1 if self.error else 0

    def poll(self):
        return None if self.is_alive() else (1 if self.error else 0)

    def kill(self):
        pass


class LaunchTest(unittest.TestCase):
    def setUp(self):
        # The launch paths as they run once the client can show a session.
        pending = mock.patch.object(qvlaunch, "PENDING", "")
        pending.start()
        self.addCleanup(pending.stop)

    def build_tree(self, with_qv):
        build = self.enterContext(tempfile.TemporaryDirectory())
        if with_qv:
            os.makedirs(os.path.join(build, "ui", "qv", "qv"))
            open(os.path.join(build, "ui", "qv", "qv", "qv.exe"), "w").close()
        return build

    def launch(self, *args):
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = qvlaunch.main(list(args))
        return status, out.getvalue()

    def test_find_and_skip(self):
        status, out = self.launch("find", "--build", self.build_tree(False))
        self.assertEqual(status, qvlaunch.SKIP)
        self.assertIn("no qv.exe yet", out)
        status, out = self.launch("bench", "--build", self.build_tree(False), "--state", "x", "--native", "y")
        self.assertEqual(status, qvlaunch.SKIP)
        build = self.build_tree(True)
        status, out = self.launch("find", "--build", build)
        self.assertEqual((status, out.strip()), (0, os.path.join(build, "ui", "qv", "qv", "qv.exe")))

    def test_pending_client_skips_every_command(self):
        build = self.build_tree(True)
        with mock.patch.object(qvlaunch, "PENDING", "not yet"), \
                mock.patch.object(qvlaunch, "start_qv", lambda qv, env: self.fail("started")):
            for args in (("find",), ("demo", "--state", build), ("bench", "--state", build, "--native", "y")):
                status, out = self.launch(args[0], "--build", build, *args[1:])
                self.assertEqual((status, out.strip()), (qvlaunch.SKIP, "qvlaunch: skipped: not yet"), args)

    def test_demo_with_a_stand_in_client(self):
        clients = []
        build = self.build_tree(True)
        helpers = DemoTest("test_layout_helpers")

        def start(qv, env):
            clients.append(StandInClient(helpers, env))
            return clients[-1]

        with mock.patch.object(qvlaunch, "start_qv", start):
            status, out = self.launch("demo", "--build", build, "--state", build, "--duration", "30")
        self.assertEqual(len(clients), 1)
        self.assertIsNone(clients[0].error)
        self.assertEqual(status, 0, out)
        self.assertIn("qv.exe: 0, shell: 0", out)

    def test_demo_client_that_ends_at_once(self):
        class Gone:
            def poll(self):
                return 3

            wait = kill = poll

        build = self.build_tree(True)
        err = io.StringIO()
        with mock.patch.object(qvlaunch, "start_qv", lambda qv, env: Gone()), contextlib.redirect_stderr(err):
            status, out = self.launch("demo", "--build", build, "--state", build, "--duration", "30")
        self.assertEqual(status, 1)
        self.assertIn("ended before the form was up", err.getvalue())


if __name__ == "__main__":
    unittest.main()
