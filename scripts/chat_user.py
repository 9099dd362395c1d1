"""A chat user for scripts that drive the client: bingofan, scripted, in the common channel."""
import socket
import threading
import urllib.request
import xml.etree.ElementTree as ElementTree


class ChatUser(threading.Thread):
    """bingofan in the common channel: logs in at the service, joins, records what it is sent and
    the QUIT messages of those who leave."""

    def __init__(self, service_port):
        super().__init__(daemon=True)
        url = "http://127.0.0.1:%d/sys/dmt_login.jsp?un=bingofan&pw=daub2026&v=1.0.0.0&mac=noMAC" % service_port
        root = ElementTree.fromstring(urllib.request.urlopen(url, timeout=10).read())
        self.id = root.get("id")
        self.nick = "bingofan_" + self.id
        self.received = []
        self.quits = []
        self.welcomed = threading.Event()
        self.sock = socket.create_connection((root.get("IRCServer"), int(root.get("IRCPort"))), timeout=None)
        self.send("PASS " + root.get("IRCPassword"))
        self.send("NICK " + self.nick)
        self.send("USER %s 0 * :bingofan" % self.id)

    def send(self, line):
        self.sock.sendall((line + "\r\n").encode())

    def run(self):
        buffer = b""
        while True:
            data = self.sock.recv(4096)
            if not data:
                return
            buffer += data
            while b"\r\n" in buffer:
                line, buffer = buffer.split(b"\r\n", 1)
                text = line.decode("cp1252", errors="replace")
                parts = text.split(" ")
                if parts[0] == "PING":
                    self.send("PONG " + " ".join(parts[1:]))
                elif len(parts) > 1 and parts[1] == "001":
                    self.send("JOIN #daubmate")
                    self.welcomed.set()
                elif len(parts) > 3 and parts[1] == "PRIVMSG" and not parts[2].startswith("#"):
                    self.received.append((parts[0][1:].split("!")[0], text.split(" :", 1)[1]))
                elif len(parts) > 1 and parts[1] == "QUIT":
                    self.quits.append((parts[0][1:].split("!")[0], text.split(" :", 1)[1] if " :" in text else ""))
