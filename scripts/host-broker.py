#!/usr/bin/env python3
"""Runs programs of this machine for Windows test programs under Wine.

A Windows program under Wine can start a Linux program but can neither wait for it nor read what it
prints, so a test that needs the reference service (or openssl, or the update signer) asks this
broker instead. scripts/wine-run.sh starts one beside each test program and names its port in
DAUBMATE_HOST_BROKER.

One connection runs one program. The test sends one JSON line {"argv": [...]}; Windows paths among
the arguments ("C:\\users\\...", also after "name=") become the Unix paths of the Wine prefix. The
broker answers with lines:
  S <pid>           started
  N <base64 text>   could not start, and why
  O <base64 bytes>  the program wrote to its standard output
  E <base64 bytes>  ... to its standard error
  F <code>          it ended: its exit code, or minus the signal that ended it
and takes "G <signal>" lines (a signal for the program). When the test closes the connection a
program still running is stopped (SIGTERM, then SIGKILL).
  host-broker.py PORT_FILE
"""
import base64
import json
import os
import re
import signal
import socket
import socketserver
import subprocess
import sys
import threading

prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
running = set()  # the programs started and not yet ended
windows_path = re.compile(r"^(.*?=)?([A-Za-z]):([\\/].*)?$")


def unix_path(arg):
    match = windows_path.match(arg)
    if not match:
        return arg
    lead, drive, rest = match.group(1) or "", match.group(2).lower(), match.group(3) or ""
    root = os.path.realpath(os.path.join(prefix, "dosdevices", drive + ":"))
    return lead + os.path.join(root, rest.replace("\\", "/").lstrip("/"))


class Run(socketserver.StreamRequestHandler):
    def handle(self):
        self.lock = threading.Lock()
        try:
            request = json.loads(self.rfile.readline())
            argv = [unix_path(a) for a in request["argv"]]
            process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, start_new_session=True)
        except Exception as error:  # noqa: BLE001 - every failure goes back to the test
            self.send("N", str(error).encode())
            return
        running.add(process)
        self.send("S", str(process.pid), encoded=False)
        pumps = [threading.Thread(target=self.pump, args=(stream, kind))
                 for stream, kind in ((process.stdout, "O"), (process.stderr, "E"))]
        for pump in pumps:
            pump.start()
        threading.Thread(target=self.commands, args=(process,), daemon=True).start()
        for pump in pumps:
            pump.join()
        self.send("F", str(process.wait()), encoded=False)
        running.discard(process)

    def commands(self, process):
        for line in self.rfile:
            if line.startswith(b"G "):
                try:
                    process.send_signal(int(line[2:]))
                except (ValueError, ProcessLookupError):
                    pass
        # The test has gone: so does its program.
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()

    def pump(self, stream, kind):
        for chunk in iter(lambda: stream.read1(65536), b""):
            self.send(kind, chunk)

    def send(self, kind, payload, encoded=True):
        text = base64.b64encode(payload).decode() if encoded else payload
        with self.lock:
            try:
                self.wfile.write(("%s %s\n" % (kind, text)).encode())
                self.wfile.flush()
            except OSError:
                pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def stop(*_):
    # Nothing a test started outlives the test.
    for process in list(running):
        process.kill()
    sys.exit(0)


def main():
    signal.signal(signal.SIGTERM, stop)
    server = Server(("127.0.0.1", 0), Run)
    port_file = sys.argv[1]
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
