#!/usr/bin/env python3
"""Runs one program against one login peer.

    withpeer.py [--peer SCRIPT] [--expect-hop TEXT] PEER-ARGS... -- PROGRAM [ARGS...]

starts "SCRIPT serve PEER-ARGS" (SCRIPT: loginpeer.py unless given), runs PROGRAM with QOR_PEER_PORT set
to the peer's port, and exits 0 when both ended with 0 (and the peer's
record holds the hop path TEXT when given); else 1, with what each said.
Used where the program cannot start the peer itself (a Windows program
under Wine). Bounded: the program gets 120 s, the peer 20 s after it.
"""

import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    split = argv.index("--")
    peer_args, program = argv[:split], argv[split + 1:]
    expect_hop = None
    script = "loginpeer.py"
    if peer_args[:1] == ["--peer"]:
        script, peer_args = peer_args[1], peer_args[2:]
    if peer_args[:1] == ["--expect-hop"]:
        expect_hop, peer_args = peer_args[1], peer_args[2:]
    with tempfile.TemporaryDirectory() as tmp:
        record_path = os.path.join(tmp, "record.json")
        peer = subprocess.Popen(
            [sys.executable, os.path.join(HERE, script), "serve", "--timeout", "60",
             "--record", record_path, *peer_args],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = peer.stdout.readline()
        if not line.startswith("listening on "):
            print("peer did not start: %r %s" % (line, peer.stderr.read()), file=sys.stderr)
            peer.kill()
            return 1
        env = dict(os.environ, QOR_PEER_PORT=line.split()[-1])
        try:
            status = subprocess.run(program, env=env, timeout=120).returncode
        except subprocess.TimeoutExpired:
            status = "timed out"
        try:
            peer_status = peer.wait(timeout=20)
        except subprocess.TimeoutExpired:
            peer.kill()
            peer_status = "timed out"
        errors = peer.stderr.read()
        peer.stdout.close()
        peer.stderr.close()
        record = None
        if os.path.exists(record_path):
            with open(record_path) as f:
                record = json.load(f)
    print("program: %s, peer: %s" % (status, peer_status))
    print("peer record: %s" % json.dumps(record))
    if errors:
        print("peer said: %s" % errors)
    ok = status == 0 and peer_status == 0
    if ok and expect_hop is not None:
        hop = (record or {}).get("boot", {}) or {}
        ok = hop.get("hop") == expect_hop
        if not ok:
            print("hop path %r, expected %r" % (hop.get("hop"), expect_hop))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
