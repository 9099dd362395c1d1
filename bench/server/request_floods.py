#!/usr/bin/env python3
"""Floods a daubmate-server and prints what it took in and what it cost.

    request_floods.py headers HOST:PORT PID SECONDS CONNECTIONS
        each connection sends header lines as fast as the server takes them, then the blank line
    request_floods.py writes HOST:PORT PID SECONDS CONNECTIONS
        one address sends invitations and site clicks over kept-alive connections

PID is the server's process id, for its resident memory (VmRSS) before and after.
"""
import http.client
import select
import socket
import sys
import threading
import time


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def flood_headers(host, port, seconds, connections):
    """Returns (bytes sent, answers by status line) over all connections."""
    line = b"X-Fill: " + b"a" * 1000 + b"\r\n"
    chunk = line * 64
    socks = []
    for _ in range(connections):
        sock = socket.create_connection((host, port))
        sock.sendall(b"GET /sys/dmt_alert.jsp HTTP/1.1\r\nHost: bench\r\n")
        sock.setblocking(False)
        socks.append(sock)
    sent = 0
    answers = {}
    open_socks = {sock: b"" for sock in socks}
    until = time.monotonic() + seconds
    while open_socks and time.monotonic() < until:
        readable, writable, _ = select.select(list(open_socks), list(open_socks), [], 0.1)
        for sock in readable:
            try:
                data = sock.recv(65536)
            except OSError:
                data = b""
            if data:
                open_socks[sock] += data
                continue
            status = open_socks.pop(sock).split(b"\r\n", 1)[0].decode(errors="replace") or "closed, no answer"
            answers[status] = answers.get(status, 0) + 1
        for sock in writable:
            if sock not in open_socks:
                continue
            try:
                sent += sock.send(chunk)
            except OSError:
                pass
    # Whoever is still taken in gets the end of its head, and its answer is read.
    for sock, got in open_socks.items():
        try:
            sock.setblocking(True)
            sock.settimeout(15)
            sock.sendall(b"\r\n")
            while b"\r\n" not in got:
                data = sock.recv(65536)
                if not data:
                    break
                got += data
        except OSError:
            pass
        status = got.split(b"\r\n", 1)[0].decode(errors="replace") or "closed, no answer"
        answers[status] = answers.get(status, 0) + 1
    for sock in socks:
        sock.close()
    return sent, answers


def flood_writes(host, port, seconds, connections):
    """Returns answers by status, invitations then clicks, over all connections."""
    counts = {"invitation": {}, "click": {}}
    lock = threading.Lock()
    until = time.monotonic() + seconds

    def one_connection(first):
        connection = http.client.HTTPConnection(host, port, timeout=10)
        n = first
        while time.monotonic() < until:
            n += connections
            kind = "invitation" if n % 2 else "click"
            target = (f"/sys/dmt_invite.jsp?email=friend{n}%40mail.example&uid=1&to=Friend{n}&from=Demo"
                      if kind == "invitation" else f"/sys/dmt_track.jsp?site=101&pos={n % 8 + 1}")
            try:
                connection.request("GET", target)
                answer = connection.getresponse()
                answer.read()
                status = answer.status
            except (OSError, http.client.HTTPException):
                connection.close()
                connection = http.client.HTTPConnection(host, port, timeout=10)
                status = "error"
            with lock:
                counts[kind][status] = counts[kind].get(status, 0) + 1

    threads = [threading.Thread(target=one_connection, args=(i,)) for i in range(connections)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return counts


def main():
    mode, address, pid, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    host, port = address.rsplit(":", 1)
    before = resident_kib(pid)
    if mode == "headers":
        connections = int(sys.argv[5])
        sent, answers = flood_headers(host, int(port), seconds, connections)
        after = resident_kib(pid)
        print(f"{connections} connection(s), {seconds:.0f} s: {sent / 1e6:.1f} MB of header lines sent;"
              f" answers {answers}")
    else:
        connections = int(sys.argv[5])
        counts = flood_writes(host, int(port), seconds, connections)
        after = resident_kib(pid)
        print(f"one address, {connections} connections, {seconds:.0f} s: answers to invitations"
              f" {counts['invitation']}, to site clicks {counts['click']}")
    print(f"server resident memory: {before / 1024:.1f} MB before, {after / 1024:.1f} MB after")


if __name__ == "__main__":
    main()
