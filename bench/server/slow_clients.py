#!/usr/bin/env python3
"""Slow clients against a server, and how the alert page fares meanwhile.

    slow_clients.py HOST:PORT CLIENTS SECONDS

CLIENTS connections, each from its own loopback address (127.0.x.y), send half a request header
and then nothing; one that the server closes is opened again at once, as a determined attacker
would. Meanwhile an honest client asks for the alert page every 250 ms on a fresh connection from
127.0.0.1 and the latencies and answers are printed.
"""
import socket
import statistics
import sys
import threading
import time

target, clients, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
host, port = target.rsplit(":", 1)
port = int(port)
stop = threading.Event()
reopened = 0


def open_slow(i):
    s = socket.socket()
    s.setblocking(True)
    s.bind((f"127.0.{i // 250 + 1}.{i % 250 + 1}", 0))
    s.settimeout(5)
    s.connect((host, port))
    s.sendall(b"GET /sys/dmt_alert.jsp HTTP/1.1\r\nHo")
    s.setblocking(False)
    return s


def attacker():
    global reopened
    sockets = {}
    for i in range(clients):
        try:
            sockets[i] = open_slow(i)
        except OSError:
            pass
    while not stop.is_set():
        for i in range(clients):
            s = sockets.get(i)
            closed = s is None
            if s is not None:
                try:
                    closed = s.recv(4096) == b""
                except BlockingIOError:
                    pass
                except OSError:
                    closed = True
            if closed:
                if s is not None:
                    s.close()
                try:
                    sockets[i] = open_slow(i)
                    reopened += 1
                except OSError:
                    sockets.pop(i, None)
        time.sleep(0.2)
    for s in sockets.values():
        s.close()


def ask_alerts():
    started = time.monotonic()
    try:
        with socket.create_connection((host, port), timeout=10) as s:
            s.sendall(b"GET /sys/dmt_alert.jsp HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n")
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                answer += chunk
        status = int(answer.split(b" ", 2)[1]) if answer.startswith(b"HTTP/1.") else 0
    except OSError:
        status = 0
    return status, (time.monotonic() - started) * 1000


thread = threading.Thread(target=attacker)
thread.start()
time.sleep(1.0)  # let the slow clients take their places
results = []
end = time.monotonic() + seconds
while time.monotonic() < end:
    results.append(ask_alerts())
    time.sleep(0.25)
stop.set()
thread.join()

ok = [ms for status, ms in results if status == 200]
statuses = {}
for status, _ in results:
    statuses[status] = statuses.get(status, 0) + 1
print(f"{clients} slow clients ({reopened} reopened after the server cut them): "
      f"{len(ok)}/{len(results)} alert requests answered 200", end="")
if ok:
    print(f", median {statistics.median(ok):.1f} ms, worst {max(ok):.1f} ms", end="")
print(f"; answers {dict(sorted(statuses.items()))}")
