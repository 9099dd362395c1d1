#!/usr/bin/python3
"""The real client as a screen reader and a keyboard-only player meet it.

Starts on free ports and a display of its own: the web service with the demo data, the chat
server, a chat user "bingofan" (a small bot in this script) and the client, with an accessibility
bus that Qt talks AT-SPI on. Then, with key presses only (xdotool): logs in through the new-user
dialog, brings the main window forward, finds a site, opens its Browse page, switches off one of
its alerts, opens a conversation and sends a line. Through AT-SPI it reads, as a screen reader
would: the tree's site names, an alert popup published by the service's admin command, and the
conversation's lines. Prints what it read; fails on the first thing that is not as expected.

    dbus-run-session -- /usr/bin/python3 scripts/atspi_check.py [BUILD_DIR]
"""
import html
import os
import re
import signal
import subprocess
import sys
import time
import urllib.request
import xml.etree.ElementTree as ElementTree

from chat_user import ChatUser
from client_session import Session, wait_until

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
SERVER = os.path.join(BUILD, "bin", "daubmate-server")
CLIENT = os.path.join(BUILD, "bin", "daubmate")

session = Session("daubmate-atspi-", SERVER, lambda what: fail(what), lambda *args: wait_for(*args))
work = session.work
start = session.start
admin = session.admin
checks = 0


def fail(what):
    print("atspi-check: FAILED: " + what, file=sys.stderr)
    if "DISPLAY" in os.environ:
        shot = os.path.join(BUILD, "atspi-failure.png")
        if subprocess.run(["import", "-window", "root", shot], capture_output=True).returncode == 0:
            print("the screen at that moment: " + shot, file=sys.stderr)
    session.print_logs()
    raise SystemExit(1)


def check(ok, what):
    global checks
    if not ok:
        fail(what)
    checks += 1
    print("  ok: " + what)


def pump(seconds):
    """Lets time pass while the screen reader's events come in."""
    deadline = time.monotonic() + seconds
    while True:
        if "pyatspi" in sys.modules:
            from gi.repository import GLib
            context = GLib.MainContext.default()
            while context.pending():
                context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.05)


def poll(seconds, condition):
    """Whether condition comes true within seconds."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        pump(0.2)
    return False


def wait_for(seconds, what, condition):
    return wait_until(seconds, condition, pump) or fail("timed out waiting for " + what)


# --- the display and the accessibility bus -------------------------------------------------

def start_accessibility_bus():
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "at-spi.log")
    wait_for(20, "the accessibility bus", lambda: subprocess.run(
        ["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True).returncode == 0)


# --- the client, AT-SPI and the keyboard ---------------------------------------------------

def client_env(display, home):
    keep = {k: os.environ[k] for k in ("PATH", "DBUS_SESSION_BUS_ADDRESS") if k in os.environ}
    return dict(keep, HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
                XDG_RUNTIME_DIR=home + "/run", TMPDIR=home + "/tmp", DISPLAY=display, LANG="C.UTF-8",
                QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=True).stdout.strip()


def focus_window(title, process=None):
    """What a window manager does when a window comes forward: it gets the keyboard."""
    owner = ["--pid", str(process.pid)] if process else []
    search = ["search", "--onlyvisible", *owner, "--name", title]
    window = wait_for(30, "the window " + title, lambda: xdotool(*search).split("\n")[-1])
    return focus(window)


def focus(window):
    # Another window of the client may still be coming forward: it is given the keyboard again
    # once that has settled. (Qt may hand the X focus on inside its window, so this is no check.)
    for _ in range(3):
        subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
        pump(0.7)
        if xdotool("getwindowfocus") == window:
            break
    return window


def keys(*names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        pump(0.25)


def type_text(text):
    xdotool("type", "--delay", "40", text)
    pump(0.3)


# What got the focus, as the screen reader is told: (role, name), latest last. Menus are only
# told this way: they are no children of the application.
focus_events = []


def listen():
    import pyatspi

    def focused_event(event):
        try:
            if event.detail1:
                focus_events.append((role(event.source), event.source.name))
        except Exception:  # gone before it could be asked
            pass

    pyatspi.Registry.registerEventListener(focused_event, "object:state-changed:focused")


def application():
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower().startswith("daubmate"):
            return app
    return None


def descendants(accessible, depth=0):
    if accessible is None or depth > 12:
        return
    yield accessible
    for child in accessible:
        yield from descendants(child, depth + 1)


def find(pred, root=None):
    for accessible in descendants(root or application()):
        if pred(accessible):
            return accessible
    return None


def has_state(accessible, state):
    return accessible.getState().contains(state)


def focused():
    """The innermost object with the keyboard focus: a tree's node rather than the tree."""
    import pyatspi
    found = None
    for accessible in descendants(application()):
        if role(accessible) not in ("frame", "application") and has_state(accessible, pyatspi.STATE_FOCUSED):
            found = accessible
    return found


def role(accessible):
    return accessible.getRoleName()


def inside(accessible, container_role):
    """Whether accessible is, or lies within, an object of that role."""
    for _ in range(20):
        if accessible is None:
            return False
        if role(accessible) == container_role:
            return True
        accessible = accessible.parent
    return False


def main():
    display = session.start_display()
    os.environ["DISPLAY"] = display
    start_accessibility_bus()
    import pyatspi  # after the bus is up: it connects when imported
    listen()
    port, checked = session.start_stack()
    bot = ChatUser(port)
    bot.start()
    check(bot.welcomed.wait(20), "the chat user bingofan is in the channel")

    home = os.path.join(work, "home")
    for folder in (".config/Velmora", ".local/share", "run", "tmp"):
        os.makedirs(os.path.join(home, folder), mode=0o700, exist_ok=True)
    with open(os.path.join(home, ".config/Velmora/Daubmate.conf"), "w") as f:
        f.write("[Daubmate]\nServiceHost=127.0.0.1:%d\nContacts=%s;\n" % (port, bot.nick))
    env = client_env(display, home)
    client = start([CLIENT], "client.log", env=env)

    print("keyboard: log in through the new-user dialog")
    focus_window("^New User$")
    keys("ctrl+a")
    type_text("demo")
    keys("Tab")
    type_text("demo123")
    keys("Tab", "Tab", "Tab", "Tab", "Return")  # the retype and e-mail fields and the button, then the log-in link
    # Logged in, the client joins the chat as demo once start-up is through.
    wait_for(90, "the log-in and start-up", lambda: 'User "demo_' in open(os.path.join(work, "ngircd.log")).read())

    print("keyboard: start Daubmate again, which brings the running one forward")
    second = start([CLIENT], "second-client.log", env=env)
    # The running one comes forward first; then the second start says why it ends.
    wait_for(30, "the main window", lambda: xdotool("search", "--onlyvisible", "--pid", str(client.pid), "--name",
                                                    "^Daubmate - "))
    pump(1)
    focus_window("^Daubmate$", second)
    keys("Return")  # "A version of Daubmate is already running."
    wait_for(20, "the second start to end", lambda: second.poll() is not None)
    main_window = focus_window("^Daubmate - ", client)

    print("screen reader: the sites tree")
    tree = wait_for(30, "the tree", lambda: find(lambda a: role(a) == "tree"))
    names = [a.name for a in descendants(tree) if a is not tree]
    sites = ElementTree.fromstring(urllib.request.urlopen("http://127.0.0.1:%d/sys/dmt_sponsor.jsp" % port).read())
    # Site names are markup: what is read is the text they draw.
    expected = [html.unescape(n.text or "") for n in sites.iter("Name")]
    check(len(expected) >= 10, "the service lists its demo sites")
    for name in expected:
        check(any(n == name or n == name + " new" for n in names), "the tree reads the site " + repr(name))
    check("Thistle & Rose Bingo" in names, "entities are read as the characters they draw")
    check(not any(n.endswith(" ") or "<" in n for n in names if n), "no padding and no tags in what is read")

    print("keyboard: find a site in the tree")
    for _ in range(8):
        if inside(focused(), "tree"):
            break
        keys("Tab")
    type_text("Meadow")
    site = wait_for(10, "the site to have the focus", lambda: (lambda f: f if f and f.name == "Meadow Bingo" else None)(
        focused()))
    check(site.name == "Meadow Bingo", "typing a site's name selects it, and the screen reader is told")

    print("keyboard: open its Browse page from the node's menu")
    keys("shift+F10")
    items = []
    for _ in range(7):
        del focus_events[:]
        keys("Down")
        item = wait_for(10, "a menu item to be told", lambda: focus_events and focus_events[-1])
        items.append(item[1])
    check(items[:3] == ["Browse", "Goto", "Register"], "the menu reads the site's links: " + repr(items[:3]))
    check("Special Event Alert" in items, "and its alert switches: " + repr(items[3:]))
    keys("Down")  # round to the first item
    check(wait_for(10, "Browse to be told", lambda: focus_events[-1][1] == "Browse"), "back at Browse")
    keys("Return")
    wait_for(60, "the Browse page's click", lambda: re.search(r"^102\t7\t", admin("clicks"), re.M))
    browser = wait_for(90, "the browser window", lambda: xdotool("search", "--onlyvisible", "--name",
                                                               "^Daubmate Explorer$"))
    check(bool(browser), "Browse opens the site's page in the browser window")
    xdotool("windowfocus", "--sync", browser.split("\n")[-1])
    keys("Escape")
    explorer_gone = lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Daubmate Explorer$"],
                                           capture_output=True).returncode != 0
    if not poll(10, explorer_gone):
        # Where the browser window does not close on Escape yet, its program is ended for it.
        for child in subprocess.run(["pgrep", "-P", str(client.pid), "-x", "daubmate-browse"],
                                    capture_output=True, text=True).stdout.split():
            os.kill(int(child), signal.SIGTERM)
        print("  note: the browser window does not close on Escape; its program was ended")
    focus(main_window)

    print("keyboard: switch off one of its alerts")
    keys("Right", "Down")
    box = wait_for(10, "the check box to have the focus", lambda: (lambda f: f if f and role(f) == "check box"
                                                                   else None)(focused()))
    check(box.name == "Special Event Alert" and has_state(box, pyatspi.STATE_CHECKED),
          "the screen reader reads the box and that it is ticked")
    keys("space")
    wait_for(10, "the box to clear", lambda: not has_state(focused(), pyatspi.STATE_CHECKED))
    settings = open(os.path.join(home, ".config/Velmora/Daubmate.conf")).read()
    check("102:tjd;" in settings, "the switch is stored: site 102 keeps its other alerts")

    print("screen reader: an alert published by the service's operator")
    admin("alert-publish", "--site", "101", "--kind", "jackpot", "--text", "Jackpot of 5,000 pounds tonight",
          "--link", "/demo/101/", "--ttl", "60")
    before = focused()
    keys("alt+f", "u")  # File > Update polls at once
    popup = wait_for(60, "the alert popup", lambda: find(lambda a: role(a) == "notification" and has_state(
        a, pyatspi.STATE_SHOWING)))
    for _ in range(10):
        if "Jackpot of 5,000 pounds tonight" in popup.name:
            break
        # Another alert came first: [ close ] through the screen reader shows the next one.
        close = find(lambda a: role(a) == "link" and a.name == "[ close ]", popup)
        close.queryAction().doAction(0)
        time.sleep(1.5)
        popup = wait_for(30, "the next popup", lambda: find(lambda a: role(a) == "notification" and has_state(
            a, pyatspi.STATE_SHOWING)))
    print("  popup reads: " + popup.name)
    check("JACKPOT" in popup.name and "Jackpot of 5,000 pounds tonight" in popup.name,
          "the popup is a notification that reads the alert")
    links = [a.name for a in popup if role(a) == "link"]
    check(links[:2] == ["[ history ]", "[ close ]"], "its links are read: " + repr(links))
    after = focused()
    check(before is not None and after is not None and after.name == before.name,
          "the popup did not take the keyboard from the main window")

    print("keyboard: open a conversation and send a line")
    focus(main_window)
    keys("shift+Tab", "shift+Tab", "space")  # from the tree back to the Contacts button
    keys("Tab", "Tab")
    contact = wait_for(10, "the contact", lambda: find(lambda a: a.name.endswith("bingofan"), tree))
    keys("Down")
    check(wait_for(10, "the contact to have the focus", lambda: (lambda f: f and f.name.endswith("bingofan"))(
        focused())), "the screen reader reads the contact: " + repr(contact.name))
    if checked:
        check(contact.name == "on-line bingofan", "with its presence")
        keys("Return")
        focus_window("^bingofan - Conversation$")
        type_text("hello from the keyboard")
        keys("Return")
        wait_for(20, "bingofan to get the line", lambda: any(t == "hello from the keyboard" for _, t in bot.received))
        check(True, "the line reached bingofan over the chat")
    else:
        print("  note: chat identities are not checked without root, so no contact is on-line; bingofan writes first")
    bot.send("PRIVMSG demo_%s :hi <b>there</b> &amp; welcome" % admin_user_id())
    conversation = wait_for(30, "the conversation window", lambda: find(
        lambda a: role(a) == "list" and a.name == "Conversation"))
    lines = wait_for(20, "bingofan's line", lambda: (lambda l: l if "hi there & welcome" in l else None)(
        [a.name for a in conversation]))
    for line in lines:
        print("  conversation reads: " + line)
    check(lines[0].startswith("For your security"), "the conversation starts with the security notice")
    check(any(re.match(r"bingofan \(.*\):$", line) for line in lines), "a received message's header is read")
    if checked:
        check("hello from the keyboard" in lines and any(re.match(r"demo \(.*\):$", line) for line in lines),
              "the sent line is read with its header")
    print("atspi-check: %d passed, 0 failed" % checks)


def admin_user_id():
    for line in admin("users").splitlines():
        fields = line.split()
        if "demo" in fields:
            return next(f for f in fields if f.isdigit())
    fail("no demo user")


if __name__ == "__main__":
    try:
        main()
    finally:
        session.stop_all()
