#!/usr/bin/env python3
"""The loopback SSH2 target: Debian's sshd with its own host key and config
on a free port of 127.0.0.1, in the foreground, stopped by process id.

    from sshtarget import SshTarget
    with SshTarget(directory) as t:   # t.port, t.fingerprint, t.pid
        ...

Users (tools/setup.sh makes them, each with the password QOR_TEST_PASSWORD,
by default "qor-Test-pw1"): qorssh logs in with a password, qorkbd only by
keyboard-interactive authentication, qornone only with a public key (so a
password client has no method). SFTP is sshd's internal server.

The fingerprint is the SHA-1 of the host key's blob, its bytes as "%02X"
joined by ":", as an SSH client shows it.
"""

import base64
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import time

SSHD = "/usr/sbin/sshd"
USERS = ("qorssh", "qorkbd", "qornone")
PASSWORD = os.environ.get("QOR_TEST_PASSWORD", "qor-Test-pw1")

CONFIG = """\
ListenAddress 127.0.0.1
Port {port}
HostKey {key}
PidFile {pidfile}
AuthorizedKeysFile none
UsePAM yes
PermitRootLogin no
AllowUsers {users}
PasswordAuthentication yes
KbdInteractiveAuthentication yes
PubkeyAuthentication yes
StrictModes no
PrintMotd no
Subsystem sftp internal-sftp
LogLevel VERBOSE
MaxStartups 100
MaxSessions 50
LoginGraceTime 30
Match User qorkbd
  AuthenticationMethods keyboard-interactive
Match User qornone
  AuthenticationMethods publickey
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fingerprint_of(public_key_line):
    blob = base64.b64decode(public_key_line.split()[1])
    return ":".join("%02X" % b for b in hashlib.sha1(blob).digest())


class SshTarget:
    def __init__(self, directory, key_type="ed25519"):
        self.directory = directory
        self.key_type = key_type
        self.process = None
        self.port = 0
        self.fingerprint = None

    def start(self):
        os.makedirs("/run/sshd", exist_ok=True)
        key = os.path.join(self.directory, "host_key")
        for f in (key, key + ".pub"):
            if os.path.exists(f):
                os.remove(f)
        subprocess.run(["ssh-keygen", "-q", "-t", self.key_type, "-N", "", "-f", key],
                       check=True, stdout=subprocess.DEVNULL)
        with open(key + ".pub") as f:
            self.fingerprint = fingerprint_of(f.read())
        self.port = free_port()
        config = os.path.join(self.directory, "sshd_config")
        with open(config, "w") as f:
            f.write(CONFIG.format(port=self.port, key=key, users=" ".join(USERS),
                                  pidfile=os.path.join(self.directory, "sshd.pid")))
        log = open(os.path.join(self.directory, "sshd.log"), "w")
        # -D: in the foreground, so the process id is the server's own.
        self.process = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdout=log,
                                        stderr=log, stdin=subprocess.DEVNULL)
        log.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("sshd ended: " + self.log())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1) as s:
                    if s.recv(64).startswith(b"SSH-2.0"):
                        return self
            except OSError:
                time.sleep(0.05)
        self.stop()
        raise RuntimeError("sshd did not answer: " + self.log())

    def log(self):
        try:
            with open(os.path.join(self.directory, "sshd.log")) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def sshd_available():
    return os.path.exists(SSHD) and shutil.which("ssh-keygen") is not None
