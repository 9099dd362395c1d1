"""What the scripts that drive the real client share: the processes they start (each logging to a
file in a temporary folder of their own, ended together), a display of their own, and the web
service with the demo data beside a chat server, on free ports."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def wait_until(seconds, condition, pause=time.sleep):
    """What condition returns once it holds within seconds (pause(0.2) between tries), else None.
    A condition that raises has not come true yet: what it looks at is not there yet."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            result = condition()
            if result:
                return result
        except Exception:
            pass
        pause(0.2)
    return None


class Session:
    """fail(what) reports and ends the script; wait_for(seconds, what, condition) returns what
    condition returned once it holds, or fails."""

    def __init__(self, prefix, server, fail, wait_for):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.server = server
        self.fail = fail
        self.wait_for = wait_for
        self.started = []

    def path(self, name):
        return os.path.join(self.work, name)

    def read(self, name):
        with open(self.path(name), errors="replace") as f:
            return f.read()

    def start(self, args, log, **kwargs):
        process = subprocess.Popen(args, stdout=open(self.path(log), "a"), stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.started):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
        shutil.rmtree(self.work, ignore_errors=True)

    def print_logs(self):
        for name in sorted(os.listdir(self.work)):
            if name.endswith(".log"):
                print("--- " + name + "\n" + self.read(name)[-1500:], file=sys.stderr)

    def start_display(self):
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                   "xvfb.log", pass_fds=(write,))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                self.fail("Xvfb did not start")
            number += chunk
        os.close(read)
        return ":" + number.decode().strip()

    def admin(self, *args):
        return subprocess.run([self.server, "admin", "--db", self.path("service.db"), *args], check=True,
                              capture_output=True, text=True).stdout

    def start_stack(self):
        """The chat server and the web service (demo data); returns the service's port and whether
        the chat server checks who is who (which needs root or password-less sudo)."""
        chat_port = free_port()
        key = self.path("chat-token-key")
        with open(key, "w") as f:
            f.write(os.urandom(24).hex() + "\n")
        os.chmod(key, 0o600)
        ngircd_script = os.path.join(ROOT, "scripts/start-ngircd.sh")
        ngircd = self.start(["bash", ngircd_script, "--chat-auth", self.server, key, self.path("ngircd"),
                             str(chat_port)], "ngircd.log")
        time.sleep(0.5)
        checked = ngircd.poll() is None
        if checked:
            chat_args = ["--chat-token-key-file", key]
        else:
            # Without root no PAM file: one password for everyone, and no one shows as on-line.
            password = self.path("chat-password")
            with open(password, "w") as f:
                f.write(os.urandom(12).hex() + "\n")
            self.start(["bash", ngircd_script, self.path("ngircd"), str(chat_port), password], "ngircd.log")
            chat_args = ["--chat-password-file", password]
        self.wait_for(20, "the chat server", lambda: port_open(chat_port))
        port = free_port()
        self.start([self.server, "--db", self.path("service.db"), "--data-dir", os.path.join(ROOT, "server/data"),
                    "--port", str(port), "--seed", "demo", "--hash-cost", "min", "--chat-host", "127.0.0.1",
                    "--chat-port", str(chat_port), "--access-log", *chat_args], "service.log")
        self.wait_for(30, "the web service", lambda: "listening on" in self.read("service.log"))
        return port, checked
