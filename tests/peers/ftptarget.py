#!/usr/bin/env python3
"""The loopback FTP target: Debian's vsftpd with its own configuration on a
free port of 127.0.0.1, in the foreground, stopped by process id.

    from ftptarget import FtpTarget
    with FtpTarget(run, users) as t:  # t.port
        ...

RUN (a fresh directory) holds the configuration, the user list and the
log of this start. Only the named USERS may log in (local accounts through
PAM, with the password the SSH target gave them); they may write, and
passive data connections stay on loopback ports. The command line:

    vsftpd RUN/vsftpd.conf
"""

import os
import shutil
import signal
import socket
import subprocess
import time

VSFTPD = "/usr/sbin/vsftpd"

CONFIG = """\
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port={port}
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
chroot_local_user=NO
userlist_enable=YES
userlist_deny=NO
userlist_file={userlist}
pam_service_name=vsftpd
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port={pasv_min}
pasv_max_port={pasv_max}
port_enable=NO
connect_from_port_20=NO
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
secure_chroot_dir={empty}
xferlog_enable=NO
vsftpd_log_file={log}
dual_log_enable=NO
syslog_enable=NO
max_clients=50
max_per_ip=50
idle_session_timeout=120
data_connection_timeout=120
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FtpTarget:
    def __init__(self, directory, users):
        self.directory = directory
        self.users = users
        self.process = None
        self.port = 0

    def start(self):
        empty = os.path.join(self.directory, "ftp-empty")
        os.makedirs(empty, exist_ok=True)
        os.chmod(empty, 0o555)
        userlist = os.path.join(self.directory, "ftp-users")
        with open(userlist, "w") as f:
            f.write("".join(u + "\n" for u in self.users))
        self.port = free_port()
        # A window of passive ports above the control port's neighbourhood;
        # the kernel picks free ones, vsftpd takes the first it can bind.
        pasv = free_port()
        pasv_min, pasv_max = max(1025, pasv - 20), min(65535, pasv + 20)
        config = os.path.join(self.directory, "vsftpd.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(port=self.port, userlist=userlist, empty=empty,
                                  pasv_min=pasv_min, pasv_max=pasv_max,
                                  log=os.path.join(self.directory, "vsftpd.log")))
        os.chmod(config, 0o600)
        out = open(os.path.join(self.directory, "vsftpd.out"), "w")
        self.process = subprocess.Popen([VSFTPD, config], stdout=out, stderr=out,
                                        stdin=subprocess.DEVNULL)
        out.close()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("vsftpd ended: " + self.log())
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1) as s:
                    if s.recv(64).startswith(b"220"):
                        return self
            except OSError:
                time.sleep(0.05)
        self.stop()
        raise RuntimeError("vsftpd did not answer: " + self.log())

    def log(self):
        text = ""
        for name in ("vsftpd.out", "vsftpd.log"):
            try:
                with open(os.path.join(self.directory, name)) as f:
                    text += f.read()
            except OSError:
                pass
        return text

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


def vsftpd_available():
    return os.path.exists(VSFTPD) and shutil.which(VSFTPD) is not None
