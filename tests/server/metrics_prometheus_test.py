#!/usr/bin/python3
"""The service's /metrics scraped by a real Prometheus (Debian's), both on free loopback ports:
the scrape must succeed (Prometheus is strict about the text format) and the series must say
what the traffic sent to the service was.

    metrics_prometheus_test.py SERVER_PROGRAM"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from service_http import fetch

SERVER = None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class ScrapedByPrometheus(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="daubmate-prometheus-")
        self.processes = []
        self.logs = []
        self.service = self.start([SERVER, "--db", os.path.join(self.dir, "service.db"), "--port", "0", "--seed",
                                   "demo", "--hash-cost", "min", "--metrics-from", "127.0.0.1",
                                   "--login-free-failures-per-address", "2", "--login-max-wait-per-address", "1"],
                                  stdout=subprocess.PIPE)
        line = self.service.stdout.readline().decode().strip()
        self.assertTrue(line.startswith("listening on 127.0.0.1:"), line)
        self.base = "http://" + line[len("listening on "):]

    def tearDown(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.stdout:
                process.stdout.close()
        for log in self.logs:
            log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def start(self, command, stdout=subprocess.DEVNULL):
        log = open(os.path.join(self.dir, os.path.basename(command[0]) + ".log"), "wb")
        self.logs.append(log)
        process = subprocess.Popen(command, stdout=stdout, stderr=log)
        self.processes.append(process)
        return process

    def query(self, expression):
        """The vector a PromQL query gives: [(labels, value)]."""
        status, body = fetch(self.prometheus + "/api/v1/query?" + urllib.parse.urlencode({"query": expression}))
        if status == 0:
            return []  # not listening yet
        answer = json.loads(body)
        self.assertEqual(answer["status"], "success", answer)
        return [(sample["metric"], float(sample["value"][1])) for sample in answer["data"]["result"]]

    def wait_for(self, condition, what, timeout=60):
        until = time.time() + timeout
        while time.time() < until:
            result = condition()
            if result:
                return result
            time.sleep(0.5)
        with open(os.path.join(self.dir, "prometheus.log")) as log:
            said = log.read()[-3000:]
        self.fail("waited in vain for %s; Prometheus said:\n%s" % (what, said))

    def test_prometheus_scrapes_the_series_of_the_traffic_sent(self):
        for _ in range(5):
            self.assertEqual(fetch(self.base + "/sys/dmt_alert.jsp")[0], 200)
        # Past two free failures the address waits: 429s counted by their reason.
        statuses = [fetch(self.base + "/sys/dmt_login.jsp?un=demo&pw=wrong&v=1&mac=x")[0] for _ in range(4)]
        self.assertIn(429, statuses)
        self.assertEqual(fetch(self.base + "/sys/no-such-page")[0], 404)

        port = free_port()
        self.prometheus = "http://127.0.0.1:%d" % port
        config = os.path.join(self.dir, "prometheus.yml")
        with open(config, "w") as out:
            out.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                      "scrape_configs:\n  - job_name: daubmate\n    static_configs:\n"
                      "      - targets: ['%s']\n" % self.base[len("http://"):])
        self.start(["prometheus", "--config.file=" + config, "--web.listen-address=127.0.0.1:%d" % port,
                    "--storage.tsdb.path=" + os.path.join(self.dir, "tsdb")])

        self.wait_for(lambda: self.query('up{job="daubmate"} == 1'), "a successful scrape")
        targets = json.loads(fetch(self.prometheus + "/api/v1/targets")[1])["data"]["activeTargets"]
        self.assertEqual([(t["health"], t["lastError"]) for t in targets], [("up", "")])

        alerts = self.query('daubmate_http_requests_total{page="/sys/dmt_alert.jsp",status="200"}')
        self.assertEqual([value for _, value in alerts], [5.0])
        self.assertEqual(self.query('daubmate_http_requests_total{page="other",status="404"}')[0][1], 1.0)
        throttled = self.query('daubmate_http_throttled_total{reason="login"}')
        self.assertEqual(throttled[0][1], statuses.count(429))
        self.assertEqual(self.query('daubmate_db_connections{state="max"}')[0][1], 1.0)
        waits = self.query("daubmate_password_hash_slot_wait_seconds_count")
        self.assertGreaterEqual(waits[0][1], statuses.count(200))
        calls = self.query('daubmate_db_call_duration_seconds_count{call="CurrentAlerts"}')
        self.assertGreaterEqual(calls[0][1], 1.0)
        # The buckets make a histogram Prometheus can take quantiles of.
        self.wait_for(lambda: self.query('histogram_quantile(0.9, sum by (le) (rate('
                                         'daubmate_http_request_duration_seconds_bucket{page="/metrics"}[30s])))'),
                      "a latency quantile")

        # Another peer gets no metrics, as if there were none.
        with socket.create_connection(("127.0.0.1", int(self.base.rsplit(":", 1)[1])), timeout=10,
                                      source_address=("127.0.0.2", 0)) as other:
            other.sendall(b"GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            answer = b""
            while chunk := other.recv(4096):
                answer += chunk
        self.assertTrue(answer.startswith(b"HTTP/1.1 404"), answer[:200])


if __name__ == "__main__":
    SERVER = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
