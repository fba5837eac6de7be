#!/usr/bin/env python3
"""Runs one program against the remote-execution targets: the loopback sshd
(sshtarget.py), the rexec fixture (rexecpeer.py) and the loopback vsftpd
(ftptarget.py).

    withtargets.py --state DIR -- PROGRAM [ARGS...]

DIR keeps the sshd's pinned host key (one per build tree). The program sees
QOR_SSH_PORT, QOR_SSH_HOSTKEY (the public key file), QOR_REXEC_PORT,
QOR_REXEC_CONTROL, QOR_FTP_PORT, QOR_TARGET_DIR (the fresh directory) and
QOR_TEST_PASSWORD (the users' password of this run,
also the rexec fixture's, for the user qorssh in a fresh directory), and
QOR_TARGETS_CONTROL: a loopback port where a connection sending the line
"rekey other" restarts the sshd on its port with another host key, and
"rekey own" with its own again (the answer is "ok" or "error ..."). The
servers are stopped by process id when it ends; the exit status is the
program's (1 when a target could not start). Bounded: the program gets
600 s.
"""

import os
import pwd
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ftptarget  # noqa: E402
import sshtarget  # noqa: E402


def serve_control(listener, ssh):
    """Answers the control connections until the listener is closed."""
    while True:
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        with conn:
            try:
                conn.settimeout(30)
                line = conn.makefile("r").readline().strip()
                if line in ("rekey other", "rekey own"):
                    ssh.rekey(line == "rekey other")
                    conn.sendall(b"ok\n")
                else:
                    conn.sendall(b"error unknown request\n")
            except (OSError, RuntimeError, subprocess.CalledProcessError) as e:
                try:
                    conn.sendall(("error %s\n" % e).encode())
                except OSError:
                    pass


def main(argv):
    if "--" not in argv:
        print(__doc__, file=sys.stderr)
        return 2
    split = argv.index("--")
    program = argv[split + 1:]
    options = argv[:split]
    if len(options) != 2 or options[0] != "--state":
        print(__doc__, file=sys.stderr)
        return 2
    state = os.path.abspath(options[1])
    with tempfile.TemporaryDirectory(prefix="qor-targets-") as tmp:
        os.chmod(tmp, 0o755)
        work = os.path.join(tmp, "work")
        os.mkdir(work)
        entry = pwd.getpwnam("qorssh")
        os.chown(work, entry.pw_uid, entry.pw_gid)
        with sshtarget.SshTarget(state, tmp) as ssh, ftptarget.FtpTarget(tmp, ["qorssh"]) as ftp:
            rexec = subprocess.Popen(
                [sys.executable, os.path.join(HERE, "rexecpeer.py"), "serve", "--user", "qorssh",
                 "--directory", work],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                env=dict(os.environ, QOR_REXEC_PASSWORD=ssh.password))
            try:
                words = rexec.stdout.readline().split()
                if len(words) != 5 or words[0] != "listening":
                    print("rexec fixture did not start", file=sys.stderr)
                    return 1
                listener = socket.socket()
                listener.bind(("127.0.0.1", 0))
                listener.listen(4)
                control = threading.Thread(target=serve_control, args=(listener, ssh),
                                           daemon=True)
                control.start()
                env = dict(os.environ, QOR_SSH_PORT=str(ssh.port),
                           QOR_SSH_HOSTKEY=ssh.public_key, QOR_REXEC_PORT=words[2],
                           QOR_REXEC_CONTROL=words[4], QOR_FTP_PORT=str(ftp.port),
                           QOR_TARGET_DIR=work, QOR_TEST_PASSWORD=ssh.password,
                           QOR_TARGETS_CONTROL=str(listener.getsockname()[1]))
                try:
                    status = subprocess.run(program, env=env, timeout=600).returncode
                except subprocess.TimeoutExpired:
                    print("program timed out", file=sys.stderr)
                    status = 1
                finally:
                    listener.close()
                if status != 0:
                    print("sshd said:\n" + ssh.log()[-3000:], file=sys.stderr)
                    print("vsftpd said:\n" + ftp.log()[-3000:], file=sys.stderr)
                return status
            finally:
                rexec.stdin.close()
                try:
                    rexec.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    rexec.kill()
                    rexec.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
