#!/usr/bin/python3
"""The operator's console in a real browser (Debian's chromium, headless, driven by Selenium)
against the real daubmate-server on free ports: log-in, a form with a wrong CSRF token, an alert
that the service's alert pages then carry, a site edited and seen in the directory answer, the
numbers after a day of traffic, a publisher refused an administrator's page, the audit log.

    console_browser_test.py SERVER_PROGRAM [--screenshots DIR]

With --screenshots the pages are also saved as PNG files in DIR (the pictures in docs/)."""
import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait
from service_http import fetch

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
BOSS = ("boss", "boss password 1")
PUBLISHER = ("pub", "publisher pass 2")
ARGS = None


class Service_:
    """daubmate-server with its console on, in a folder of its own."""

    def __init__(self, program):
        self.program = program
        self.dir = tempfile.mkdtemp(prefix="daubmate-console-")
        self.data = os.path.join(self.dir, "data")
        shutil.copytree(os.path.join(SOURCE, "server", "data"), self.data)
        self.db = os.path.join(self.dir, "service.db")
        self.log = open(os.path.join(self.dir, "service.log"), "wb")
        self.process = subprocess.Popen(
            [program, "--db", self.db, "--port", "0", "--seed", "demo", "--hash-cost", "min", "--data-dir", self.data,
             "--console-port", "0", "--chat-census-seconds", "0", "--access-log", "--log-format", "json"],
            stdout=subprocess.PIPE, stderr=self.log)
        self.port = self._port("listening on 127.0.0.1:")
        self.console_port = self._port("console listening on 127.0.0.1:")
        self.base = "http://127.0.0.1:%d" % self.port
        self.console = "http://127.0.0.1:%d" % self.console_port

    def _port(self, marker):
        line = self.process.stdout.readline().decode().strip()
        if not line.startswith(marker):
            raise RuntimeError("the service said %r" % line)
        return int(line[len(marker):])

    def admin(self, *args, stdin=""):
        return subprocess.run([self.program, "admin", "--db", self.db] + list(args), input=stdin.encode(),
                              capture_output=True, check=True).stdout.decode()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=20)
        self.process.stdout.close()
        self.log.close()
        # Errors the service logged explain failures seen in the browser.
        with open(self.log.name, "rb") as log:
            for line in log:
                if b'"level":"error"' in line:
                    sys.stderr.write("service: " + line.decode(errors="replace"))
        shutil.rmtree(self.dir, ignore_errors=True)


class ConsoleInABrowser(unittest.TestCase):
    """One service and one browser for the whole story, told in order."""

    @classmethod
    def setUpClass(cls):
        cls.service = Service_(ARGS.server)
        cls.service.admin("operator-add", "--name", BOSS[0], "--role", "administrator", stdin=BOSS[1] + "\n")
        cls.service.admin("operator-add", "--name", PUBLISHER[0], "--role", "publisher", stdin=PUBLISHER[1] + "\n")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        cls.profile = tempfile.mkdtemp(prefix="daubmate-chromium-")
        for flag in ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1200,900", "--user-data-dir=" + cls.profile]:
            options.add_argument(flag)
        cls.browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        cls.browser.set_page_load_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.service.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    # helpers

    def open(self, path):
        self.browser.get(self.service.console + path)

    def wait_for(self, condition, what, timeout=15):
        try:
            return WebDriverWait(self.browser, timeout).until(lambda _: condition())
        except TimeoutException:
            self.fail("waited in vain for %s; the page says: %s" % (what, self.text()[:2000]))

    def text(self):
        # Read in one step: the page may be replaced between finding the body and reading it.
        return self.browser.execute_script("return document.body ? document.body.innerText : ''")

    def fill(self, name, value):
        field = self.browser.find_element(By.NAME, name)
        field.clear()
        field.send_keys(value)

    def log_in(self, who):
        self.open("/admin/login")
        self.fill("name", who[0])
        self.fill("password", who[1])
        self.browser.find_element(By.CSS_SELECTOR, "#login-form button").click()
        self.wait_for(lambda: "/admin/login" not in self.browser.current_url, "the log-in to go through")

    def log_out(self):
        self.browser.find_element(By.CSS_SELECTOR, "form[action='/admin/logout'] button").click()
        self.wait_for(lambda: self.browser.current_url.endswith("/admin/login"), "the log-in page")

    def screenshot(self, name):
        """The whole page (up to 2000 pixels high), as a PNG in the --screenshots folder."""
        if not ARGS.screenshots:
            return
        height = self.browser.execute_script("return document.documentElement.scrollHeight")
        self.browser.set_window_size(1200, min(max(height, 600) + 120, 2000))
        self.browser.save_screenshot(os.path.join(ARGS.screenshots, name))
        self.browser.set_window_size(1200, 900)

    # the story

    def test_1_no_page_without_logging_in_and_the_cookie_flags(self):
        self.open("/admin/alerts")
        self.assertTrue(self.browser.current_url.endswith("/admin/login"), self.browser.current_url)
        self.fill("name", BOSS[0])
        self.fill("password", "wrong password")
        self.browser.find_element(By.CSS_SELECTOR, "#login-form button").click()
        self.wait_for(lambda: "not right" in self.text(), "the refusal")
        self.screenshot("console-login.png")
        self.log_in(BOSS)
        self.assertTrue(self.browser.current_url.endswith("/admin/numbers"), self.browser.current_url)
        cookie = self.browser.get_cookie("__Host-daubmate-console")
        self.assertIsNotNone(cookie)
        self.assertTrue(cookie["httpOnly"])
        self.assertTrue(cookie["secure"])
        self.assertEqual(cookie["sameSite"], "Strict")
        # A page's script cannot read it.
        self.assertNotIn("daubmate-console", self.browser.execute_script("return document.cookie"))

    def test_2_a_form_with_a_wrong_csrf_token_is_refused(self):
        self.open("/admin/alerts")
        Select(self.browser.find_element(By.NAME, "site")).select_by_value("101")
        self.fill("text", "Forged alert")
        self.browser.execute_script(
            "document.querySelector('#publish-alert input[name=csrf]').value = 'f'.repeat(64)")
        self.browser.find_element(By.CSS_SELECTOR, "#publish-alert button").click()
        self.wait_for(lambda: "Form refused" in self.text(), "the refusal")
        self.assertNotIn(b"Forged alert", fetch(self.service.base + "/sys/dmt_alert.jsp")[1])

    def test_3_a_published_alert_is_carried_by_the_alert_pages(self):
        self.open("/admin/alerts")
        Select(self.browser.find_element(By.NAME, "site")).select_by_value("103")
        Select(self.browser.find_element(By.NAME, "kind")).select_by_value("jackpot")
        self.fill("text", "<b>Mega</b> jackpot \u00a35,000 <font color=\"clRed\">tonight</font>")
        self.fill("link", "/demo/103/")
        self.fill("ttl", "90")
        # The preview renders the markup as the service renders it, while typing.
        self.wait_for(lambda: self.browser.find_element(By.ID, "text-preview").get_attribute("innerHTML")
                      .startswith("<b>Mega</b> jackpot \u00a35,000"), "the preview")
        self.assertEqual(self.browser.find_element(By.CSS_SELECTOR, "#text-preview b").text, "Mega")
        self.screenshot("console-alerts-preview.png")
        self.browser.find_element(By.CSS_SELECTOR, "#publish-alert button").click()
        self.wait_for(lambda: "published" in self.text(), "the notice")
        self.screenshot("console-alerts.png")
        # The next poll of any client gets it, in the service's character set.
        alerts = fetch(self.service.base + "/sys/dmt_alert.jsp")[1]
        self.assertIn(b"<sponsor_id>103</sponsor_id>", alerts)
        self.assertIn(b"<jackpot>&lt;b&gt;Mega&lt;/b&gt; jackpot \xa35,000 &lt;font color=&quot;clRed&quot;&gt;"
                      b"tonight&lt;/font&gt;</jackpot><jackpoturl>http%3A%2F%2F127.0.0.1%3A", alerts)
        self.browser.get(self.service.base + "/sys/dmt_lastalerts.jsp")
        newest = self.browser.find_element(By.CSS_SELECTOR, "table tr:nth-child(2)")
        self.assertEqual(newest.find_element(By.CSS_SELECTOR, "td:nth-child(4) b").text, "Mega")

    def test_4_an_edited_site_is_in_the_directory_answer(self):
        self.open("/admin/sites")
        self.screenshot("console-sites.png")
        self.browser.find_element(By.CSS_SELECTOR, "a[href='/admin/sites/edit?id=104']").click()
        self.fill("name", "Harbour <i>Nights</i>")
        self.fill("position", "12")
        self.browser.find_element(By.CSS_SELECTOR, "#site-form button").click()
        self.wait_for(lambda: "Site 104 saved" in self.text(), "the notice")
        directory = fetch(self.service.base + "/sys/dmt_sponsor.jsp")[1]
        self.assertIn(b"<ID>104</ID><Name>Harbour &lt;i&gt;Nights&lt;/i&gt;</Name>", directory)
        self.assertRegex(directory, rb"<ID>104</ID>.*?<Position>12</Position>")
        # Its logo, uploaded through the form, is what clients download.
        self.open("/admin/sites/edit?id=104")
        logo = os.path.join(self.service.data, "logo", "101_logo.gif")
        self.browser.find_element(By.ID, "logo").send_keys(logo)
        self.browser.find_element(By.CSS_SELECTOR, "#logo-form button").click()
        self.wait_for(lambda: "New logo for site 104" in self.text(), "the notice")
        with open(logo, "rb") as picture:
            self.assertEqual(fetch(self.service.base + "/sys/logo/104_logo.gif")[1], picture.read())
        # Hidden, it leaves the directory.
        self.open("/admin/sites")
        self.browser.find_element(By.CSS_SELECTOR, "tr[data-site='112'] form button").click()
        self.wait_for(lambda: "hidden from the directory" in self.text(), "the notice")
        self.assertNotIn(b"<ID>112</ID>", fetch(self.service.base + "/sys/dmt_sponsor.jsp")[1])

    def test_5_the_numbers_after_a_day_of_traffic(self):
        # The day before this hour, as the database would have kept it; then this hour's traffic
        # through the service's own pages.
        now = int(time.time())
        day = sqlite3.connect(self.service.db, timeout=10)
        for hours_ago in range(1, 24):
            at = now - hours_ago * 3600
            for i in range(hours_ago % 5):
                day.execute("INSERT INTO login_events (user_id, address, at) VALUES (1, ?, ?)", ("10.0.0.%d" % i, at))
            day.execute("INSERT INTO site_clicks (site_id, pos, clicked_at) VALUES ('101', 1, ?)", (at,))
            day.execute("INSERT INTO chat_census (at, members) VALUES (?, ?)", (at, 40 + hours_ago))
        day.commit()
        day.close()
        earlier_logins = sum(h % 5 for h in range(1, 24))
        for _ in range(3):
            fetch(self.service.base + "/sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC")
        fetch(self.service.base + "/sys/dmt_client.jsp?ac=N&p1=newbie&p2=newbie123&p3=newbie%40mail.example")
        for _ in range(4):
            fetch(self.service.base + "/sys/dmt_track.jsp?site=103&pos=3")
        self.open("/admin/numbers?period=day")
        totals = {row.find_element(By.TAG_NAME, "th").text: row.find_element(By.TAG_NAME, "td").text
                  for row in self.browser.find_elements(By.CSS_SELECTOR, "#totals tr")}
        self.assertIn("Log-ins", totals, self.browser.current_url + "\n" + self.text())
        self.assertEqual(totals["Log-ins"], str(earlier_logins + 3))
        self.assertEqual(totals["New accounts"], "3", "the two demo players seeded at the start, and newbie")
        self.assertEqual(totals["Clicks on alerts"], "4")
        self.assertEqual(totals["Clicks on directory links"], "23")
        self.assertEqual(totals["Players on-line (chat), at most"], "63")
        # Four charts of 24 hours; the alert published above leads the clicks per alert.
        self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "figure.chart svg")), 4)
        first = self.browser.find_element(By.CSS_SELECTOR, "#alert-clicks tbody tr")
        self.assertIn("Mega", first.text)
        self.assertTrue(first.text.endswith(" 4"), first.text)
        self.screenshot("console-numbers.png")

    def test_6_a_publisher_is_refused_an_administrators_page(self):
        self.log_out()
        self.log_in(PUBLISHER)
        self.assertTrue(self.browser.current_url.endswith("/admin/alerts"), self.browser.current_url)
        links = [a.text for a in self.browser.find_elements(By.CSS_SELECTOR, "header nav a")]
        self.assertEqual(links, ["Alerts", "System messages"])
        for page in ["/admin/sites", "/admin/players/view?id=1", "/admin/audit"]:
            self.open(page)
            self.assertIn("This page is for administrators", self.text())
        status, page = fetch(self.service.console + "/admin/audit")
        self.assertIn(b"<h1>Log in</h1>", page, "without the cookie: the log-in page, after the redirect")
        self.log_out()

    def test_7_the_audit_log_shows_each_action(self):
        self.log_in(BOSS)
        self.open("/admin/players/view?id=2")
        self.browser.find_element(By.CSS_SELECTOR, "form[action='/admin/players/disable'] button").click()
        self.wait_for(lambda: "disabled since" in self.text(), "the player disabled")
        self.assertIn(b'id="-1"', fetch(self.service.base + "/sys/dmt_login.jsp?un=bingofan&pw=daub2026&v=1&mac=x")[1])
        self.open("/admin/audit")
        rows = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
                for row in self.browser.find_elements(By.CSS_SELECTOR, "#audit tbody tr")]
        seen = [(row[1], row[2]) for row in reversed(rows)]
        expected = [("boss", "log-in refused"), ("boss", "logged in"), ("boss", "alert published"),
                    ("boss", "site changed"), ("boss", "logo uploaded"), ("boss", "site changed"),
                    ("boss", "logged out"), ("pub", "logged in"), ("pub", "logged out"), ("boss", "logged in"),
                    ("boss", "player disabled")]
        self.assertEqual([entry for entry in seen if entry[0] in ("boss", "pub")], expected)
        self.assertTrue(all(row[4] == "127.0.0.1" for row in rows if row[1] in ("boss", "pub")), rows)
        self.assertIn("103 jackpot for 90 min", [row for row in rows if row[2] == "alert published"][0][3])
        self.screenshot("console-audit.png")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--screenshots")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
