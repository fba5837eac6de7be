#!/usr/bin/env python3
"""The loopback SSH2 target: Debian's sshd with its own host key and config
on a free port of 127.0.0.1, in the foreground, stopped by process id.

    from sshtarget import SshTarget
    with SshTarget(state, run) as t:  # t.port, t.password, t.public_key
        ...

STATE keeps the pinned host key (made on first use, so once per build tree);
RUN (a fresh directory) the configuration, pid file and log of this start.
Users (tools/setup.sh makes them, their passwords locked): qorssh logs in
with a password or keyboard-interactive, qorkbd only by keyboard-interactive
authentication, qornone only with a public key (so a password client has no
method), qordash with a password (its login shell, dash, is none the
installer's password check accepts); login goes through PAM. At its start the target gives the users a
fresh random password (t.password, handed on only through the environment)
and at its stop locks it again. The users are the machine's, so one target
runs at a time: a start waits for the lock of the one before.

The fingerprint is the SHA-1 of the host key's blob, its bytes as "%02X"
joined by ":", as an SSH client shows it.
"""

import base64
import fcntl
import hashlib
import os
import secrets
import shutil
import signal
import socket
import subprocess
import time

SSHD = "/usr/sbin/sshd"
USERS = ("qorssh", "qorkbd", "qornone", "qordash")
LOCK = "/run/lock/qor-sshtarget.lock" if os.path.isdir("/run/lock") else "/tmp/qor-sshtarget.lock"
LOCK_WAIT = 600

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


def set_passwords(password):
    """A new password for every test user (None: locked), through chpasswd's
    standard input so that it shows on no command line."""
    if password is None:
        for user in USERS:
            subprocess.run(["usermod", "--lock", user], check=True, stdout=subprocess.DEVNULL)
        return
    lines = "".join("%s:%s\n" % (user, password) for user in USERS)
    # SHA-512 rather than the system's slower default: the tests log in
    # hundreds of times, and the password lives only while the target runs.
    subprocess.run(["chpasswd", "--crypt-method", "SHA512"], input=lines, text=True, check=True)


def take_lock():
    handle = open(LOCK, "a")
    deadline = time.monotonic() + LOCK_WAIT
    while True:
        try:
            fcntl.flock(handle, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return handle
        except BlockingIOError:
            if time.monotonic() > deadline:
                handle.close()
                raise RuntimeError("another target holds %s" % LOCK)
            time.sleep(0.2)


class SshTarget:
    def __init__(self, state, directory, key_type="ed25519"):
        self.state = state
        self.directory = directory
        self.key_type = key_type
        self.process = None
        self.port = 0
        self.fingerprint = None
        self.password = None
        self.lock = None
        self.public_key = os.path.join(state, "host_key.pub")

    def start(self):
        os.makedirs("/run/sshd", exist_ok=True)
        os.makedirs(self.state, exist_ok=True)
        key = os.path.join(self.state, "host_key")
        if not (os.path.exists(key) and os.path.exists(key + ".pub")):
            for f in (key, key + ".pub"):
                if os.path.exists(f):
                    os.remove(f)
            subprocess.run(["ssh-keygen", "-q", "-t", self.key_type, "-N", "", "-f", key],
                           check=True, stdout=subprocess.DEVNULL)
        os.chmod(key, 0o600)
        with open(key + ".pub") as f:
            self.fingerprint = fingerprint_of(f.read())
        self.lock = take_lock()
        self.password = "Qt-" + secrets.token_urlsafe(18)
        try:
            set_passwords(self.password)
        except (OSError, subprocess.CalledProcessError):
            self.release()
            raise
        self.port = free_port()
        self.key = key
        self.launch(key, "w")
        return self.wait_ready()

    def launch(self, key, log_mode):
        config = os.path.join(self.directory, "sshd_config")
        with open(config, "w") as f:
            f.write(CONFIG.format(port=self.port, key=key, users=" ".join(USERS),
                                  pidfile=os.path.join(self.directory, "sshd.pid")))
        log = open(os.path.join(self.directory, "sshd.log"), log_mode)
        # -D: in the foreground, so the process id is the server's own.
        self.process = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdout=log,
                                        stderr=log, stdin=subprocess.DEVNULL)
        log.close()

    def wait_ready(self):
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

    def rekey(self, other):
        """Restarts the server on the same port with another host key
        (OTHER, made once in the run directory) or with its own again; the
        users and their password stay."""
        key = self.key
        if other:
            key = os.path.join(self.directory, "other_host_key")
            if not os.path.exists(key):
                subprocess.run(["ssh-keygen", "-q", "-t", self.key_type, "-N", "", "-f", key],
                               check=True, stdout=subprocess.DEVNULL)
            os.chmod(key, 0o600)
        self.halt()
        self.launch(key, "a")
        self.wait_ready()

    def halt(self):
        if self.process and self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.process = None

    def log(self):
        try:
            with open(os.path.join(self.directory, "sshd.log")) as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        self.halt()
        self.release()

    def release(self):
        if self.lock:
            try:
                set_passwords(None)
            finally:
                self.lock.close()
                self.lock = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def sshd_available():
    return os.path.exists(SSHD) and shutil.which("ssh-keygen") is not None
