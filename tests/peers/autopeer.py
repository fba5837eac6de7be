#!/usr/bin/env python3
"""The fake shell's automation session: the server side of the client's
automation bridge, for automation clients that COM connected to qv.exe.

    autopeer.py [--host ADDR] [--port N] [--timeout S] [--duration S]
                [--expect-user USER] [--record FILE] [--verbose]

It prints "listening on N", logs the client in through the login daemon's
role (told --expect-user, and QOR_LOGIN_PASSWORD in its environment, it
refuses any other login) and the boot handshake, creates a class factory
object (250) and prints "auto: the factory is up". Each automation
client's request (the factory's OLE event with reason 1) is answered by an
automation object (251, 252, ... up to 259); the second one asks for
extended events. Each call (reason 12) is read, from a plain event with a
GetObject of DsNdllName and DsNfunctionCall, from an extended event out of
its own attributes, and answered by one ChangeObject setting
DsNreturnString ("DLL:CALL"), DsNreturnCall ("rc CALL") and DsNerror (7),
unless the call's function name asks otherwise:

    late   answered as above 2 s after the call came
    never  not answered
    gone   the object is destroyed while the call waits
    big    DsNreturnCall of 1,000,000 bytes "x" and DsNerror 8
    empty  DsNreturnString "", DsNreturnCall of no bytes and DsNerror 0

A release (reason 11) is answered by destroying the object. One line per
step:

    auto: object O for client N (extended E)
    auto: call on O "DLL" "CALL"
    auto: answered O "CALL"
    auto: released O
    auto: destroyed O

Once two objects were made and every object made is destroyed, the shell
sends CloseServer and expects the client to close; so it does at
--duration. Exit status 0 when the session ended so, 1 on a failure
(with the transcript on standard error), 2 bad arguments.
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
import ds_script  # noqa: E402
from demopeer import create, request  # noqa: E402

P = demopeer.DEMO_PROCESS
FACTORY = 250
FIRST_OBJECT, LAST_OBJECT = 251, 259
CLASS_FACTORY_TYPE, AUTOMATION_TYPE = 44, 46
OLE_EVENT = 27
REASON_CREATE, REASON_RELEASED, REASON_CALL = 1, 11, 12
ANSWER_ERROR, BIG_ERROR = 7, 8
LATE_S = 2.0
BIG_BYTES = 1000000


def answer(obj, dll, call):
    name = call.split("(")[0]
    if name == "big":
        values = [["DsNreturnString", "big"], ["DsNreturnCall", (b"x" * BIG_BYTES).hex()],
                  ["DsNerror", BIG_ERROR]]
    elif name == "empty":
        values = [["DsNreturnString", ""], ["DsNreturnCall", ""], ["DsNerror", 0]]
    else:
        values = [["DsNreturnString", "%s:%s" % (dll, call)],
                  ["DsNreturnCall", ("rc " + call).encode("latin-1").hex()],
                  ["DsNerror", ANSWER_ERROR]]
    return request("ChangeObject", P, obj, values)


class Automation:
    def __init__(self, session, record, timeout):
        self.session, self.record, self.timeout = session, record, timeout
        self.voc = session.voc
        self.made, self.destroyed = [], set()
        self.later = []  # (when, frame, call) of late answers
        self.steps = record.setdefault("steps", [])

    def say(self, text):
        self.steps.append(text)
        print("auto: %s" % text, flush=True)

    def named(self, frame):
        return {self.voc.attr_name.get(a, str(a)): v for a, v in frame.get("attrs") or []}

    def destroy(self, obj):
        self.session.send(request("DestroyObject", P, obj, []))
        self.destroyed.add(obj)
        self.say("destroyed %d" % obj)

    def start(self):
        self.session.send(demopeer.create_process(P, "automation"))
        self.session.send(create(FACTORY, CLASS_FACTORY_TYPE, 0, ["DsNprogId", "Tolm.Application"],
                                 ["DsNmultiInstance", 1]))
        self.session.sync(timeout=self.timeout)
        self.say("the factory is up")

    def call(self, obj, dll, call):
        self.say("call on %d %s %s" % (obj, json.dumps(dll), json.dumps(call)))
        name = call.split("(")[0]
        if name == "never":
            return
        if name == "gone":
            self.destroy(obj)
            return
        if name == "late":
            self.later.append((time.monotonic() + LATE_S, answer(obj, dll, call), obj, call))
            return
        self.session.send(answer(obj, dll, call))
        self.say("answered %d %s" % (obj, json.dumps(call)))

    def reason(self, obj, why, attrs=None):
        if obj == FACTORY and why == REASON_CREATE:
            if len(self.made) > LAST_OBJECT - FIRST_OBJECT:
                raise ds_script.ScriptFailure("more automation clients than objects")
            new = FIRST_OBJECT + len(self.made)
            extended = 1 if len(self.made) == 1 else 0
            self.made.append(new)
            self.session.send(create(new, AUTOMATION_TYPE, 0, ["DsNextendedEvents", extended]))
            self.say("object %d for client %d (extended %d)" % (new, len(self.made), extended))
        elif obj in self.made and obj not in self.destroyed and why == REASON_CALL:
            if attrs is None:
                self.session.send(request("GetObject", P, obj,
                                          [["DsNdllName", ""], ["DsNfunctionCall", ""]]))
            else:
                data = bytes.fromhex(attrs.get("DsNfunctionCallVoid") or "")
                self.call(obj, attrs.get("DsNdllName") or "",
                          data.split(b"\0")[0].decode("latin-1"))
        elif obj in self.made and obj not in self.destroyed and why == REASON_RELEASED:
            self.say("released %d" % obj)
            self.destroy(obj)
        else:
            raise ds_script.ScriptFailure("unexpected OLE event %s on %s" % (why, obj))

    def handle(self, frame):
        kind, obj = frame.get("kind"), frame.get("object")
        if kind == ds_codec.KIND_SYNC:
            return
        if kind == ds_codec.KIND_EVENT and frame.get("type") == OLE_EVENT:
            self.reason(obj, (frame.get("fields") or {}).get("event"))
        elif kind == ds_codec.KIND_EXT_EVENT and frame.get("type") == OLE_EVENT:
            attrs = self.named(frame)
            self.reason(obj, attrs.get("DsNreason"), attrs)
        elif kind == ds_codec.KIND_REPLY and obj in self.made:
            attrs = self.named(frame)
            self.call(obj, attrs.get("DsNdllName") or "", attrs.get("DsNfunctionCall") or "")
        elif kind == ds_codec.KIND_MUL_FATAL:
            raise ds_script.ScriptFailure("the client reported a fatal error for process %s"
                                          % frame.get("process"))
        else:
            raise ds_script.ScriptFailure("unexpected frame %s" % ds_codec.canonical(frame))

    def send_late(self):
        now = time.monotonic()
        for entry in [e for e in self.later if e[0] <= now]:
            self.later.remove(entry)
            _, frame, obj, call = entry
            if obj not in self.destroyed:
                self.session.send(frame)
                self.say("answered %d %s" % (obj, json.dumps(call)))

    def done(self):
        return len(self.made) >= 2 and set(self.made) <= self.destroyed and not self.later

    def run(self, duration):
        deadline = time.monotonic() + duration
        while not self.done():
            self.send_late()
            left = deadline - time.monotonic()
            if left <= 0:
                self.record["closed_by"] = "duration"
                break
            frame = self.session.receive(timeout=min(left, 0.2))
            if frame is None:
                if self.session.eof:
                    raise ds_script.ScriptFailure("the client closed the connection before CloseServer")
                continue
            if "error" in frame:
                raise ds_script.ScriptFailure("undecodable frame: %s" % frame["error"])
            self.handle(frame)
        # What the client still sends about the destroyed objects is let be.
        self.session.ignore(kind="event")
        self.session.ignore(kind="ext_event")
        self.session.sync(timeout=self.timeout)
        self.session.send(demopeer.close_server())
        self.session.expect_closed(timeout=self.timeout)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="autopeer.py", description=__doc__.split("\n")[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--duration", type=float, default=120.0)
    parser.add_argument("--expect-user")
    parser.add_argument("--record")
    parser.add_argument("--verbose", action="store_true")
    try:
        options = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    if options.timeout <= 0 or options.duration <= 0:
        print("autopeer: --timeout and --duration must be positive", file=sys.stderr)
        return 2
    record = {"mode": "automation"}
    try:
        transport = ds_script.TcpListen(options.host, options.port, timeout=options.timeout)
        transport.bind()
    except (OSError, OverflowError) as e:
        print("autopeer: cannot listen: %s" % e, file=sys.stderr)
        return 2
    print("listening on %d" % transport.port, flush=True)
    roles = [demopeer.login_role(record, options.expect_user, os.environ.get("QOR_LOGIN_PASSWORD"))]
    session = ds_script.Session(transport, roles=roles, timeout=options.timeout)
    status_code = 0
    try:
        demopeer.handshake(session, record, options.timeout)
        automation = Automation(session, record, options.timeout)
        automation.start()
        automation.run(options.duration)
    except ds_script.ScriptFailure as e:
        print("autopeer: %s" % e, file=sys.stderr)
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
