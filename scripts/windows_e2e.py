#!/usr/bin/python3
"""The Windows client as a player meets it, under Wine on a display of its own.

In a new Wine prefix: installs the installer silently (after a picture of its components page),
starts the installed client against the reference service (demo data) and ngircd running on this
machine, creates an account through the new-user dialog with key presses (xdotool), checks that a
second start brings the first forward, that the tree shows the demo sites with their logos, that an
alert the service's operator publishes slides in at the bottom right, and that a private message
goes to and comes from a chat user (bingofan, scripted) in the same channel; switches on "Start
with Windows", ends through File > Exit (QUIT "Bye"), starts again with the stored log-in, looks
at the registry, and uninstalls silently. Fails on the first step that is not as expected.

    scripts/windows_e2e.py SETUP.exe SERVER_PROGRAM OUTPUT_DIR CODESIGN_CA

CODESIGN_CA holds the authorities the signatures of the installed programs are verified with.
OUTPUT_DIR receives the screenshots (installer, tree, alert popup, conversation) and, on a
failure, the screen at that moment.
"""
import glob
import os
import re
import subprocess
import sys
import time

from chat_user import ChatUser
from client_session import Session, wait_until

SETUP, SERVER, OUTPUT, CODESIGN_CA = (os.path.abspath(a) for a in sys.argv[1:5])
USER, PASSWORD = "winplayer", "Wine2026play"
CLASS = "daubmate.exe"

session = Session("daubmate-windows-e2e-", SERVER, lambda what: fail(what), lambda *args: wait_for(*args))
work = session.work
start = session.start
read = session.read
admin = session.admin
prefix = os.path.join(work, "prefix")
results = []
facts = {}


def fail(what):
    results.append(("FAIL", what))
    print("windows-e2e: FAILED: " + what, file=sys.stderr)
    if "DISPLAY" in os.environ:
        screenshot("failure.png")
    session.print_logs()
    raise SystemExit(1)


def check(ok, what):
    if not ok:
        fail(what)
    results.append(("pass", what))
    print("  pass: " + what, flush=True)


def wait_for(seconds, what, condition):
    return wait_until(seconds, condition) or fail("timed out waiting for " + what)


def screenshot(name, window="root"):
    os.makedirs(OUTPUT, exist_ok=True)
    path = os.path.join(OUTPUT, name)
    subprocess.run(["import", "-window", window, path], capture_output=True)
    return path


# --- the display, Wine and the keyboard ------------------------------------------------------

def wine_env():
    # The Linux side's Qt settings must not reach the Windows Qt: Wine hands the environment on.
    # A home of its own: Wine links the user's Desktop, Documents etc. to $HOME, and the menu
    # builder would put Linux menu entries for the installer's shortcuts into it.
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "WINE", "XDG_"))}
    return dict(env, HOME=os.path.join(work, "home"), WINEPREFIX=prefix, WINEARCH="win32", WINEDEBUG="-all",
                WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", LANG="en_US.UTF-8")


def wine(*args, check_exit=True):
    result = subprocess.run(["wine", *args], env=wine_env(), capture_output=True, text=True, errors="replace")
    if check_exit and result.returncode != 0:
        fail("wine %s: exit %d %s" % (" ".join(args), result.returncode, result.stderr[-500:]))
    return result.stdout


def wait_wine_idle():
    subprocess.run(["wineserver", "-w"], env=wine_env(), timeout=300)


def user_folder(*parts):
    users = [u for u in glob.glob(os.path.join(prefix, "drive_c/users/*")) if not u.endswith("/Public")]
    return os.path.join(users[0], *parts)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, check=True).stdout.strip()


def windows(name=None, program=CLASS):
    """The visible windows of a program (the client by default), by title."""
    args = ["search", "--onlyvisible", "--class", "^" + re.escape(program) + "$"]
    found = subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout.split()
    if name is None:
        return found
    return [w for w in found if re.search(name, window_name(w))]


def window_name(window):
    return subprocess.run(["xdotool", "getwindowname", window], capture_output=True, text=True).stdout.strip()


def geometry(window):
    values = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def focus(name, program=CLASS):
    window = wait_for(30, "the window " + name, lambda: windows(name, program))[-1]
    # A click on its caption, which Wine draws itself, where no other window of the program lies:
    # Wine makes the window active then, even when another window was brought forward after it
    # (X focus alone does not do that).
    x, y, width, _ = geometry(window)
    others = [geometry(w) for w in windows(None, program) if w != window]
    free = [x + dx for dx in range(24, width - 60, 8)
            if not any(ox <= x + dx < ox + ow and oy <= y + 8 < oy + oh for ox, oy, ow, oh in others)]
    subprocess.run(["xdotool", "mousemove", str(free[0] if free else x + width // 2), str(y + 8), "click", "1"],
                   capture_output=True)
    time.sleep(0.7)
    return window


def answer(name, key, done, what):
    """Answers the message box titled name with key until done() holds: the box may come up a
    moment after another window took the keyboard."""
    for _ in range(5):
        if windows(name):
            focus(name)
            keys(key)
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline:
            if done():
                return
            time.sleep(0.2)
    fail("timed out waiting for " + what)


def keys(*names):
    for name in names:
        xdotool("key", "--clearmodifiers", name)
        time.sleep(0.3)


def type_text(text):
    xdotool("type", "--delay", "60", text)
    time.sleep(0.3)


# --- the service and the chat server ----------------------------------------------------------

def start_stack():
    port, checked = session.start_stack()
    # Contacts show on-line only where the chat server checks who is who.
    if not checked:
        fail("ngircd with checked chat identities needs root or password-less sudo")
    return port


def registrations():
    return len(re.findall(r'User "%s_\d+!' % USER, read("ngircd.log")))


# --- the client --------------------------------------------------------------------------------

def client_processes():
    """Pids of the Wine processes running the installed daubmate.exe of this prefix."""
    pids = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read()
            with open("/proc/%s/environ" % pid, "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if b"daubmate.exe" in cmdline.lower() and ("WINEPREFIX=" + prefix).encode() in environ:
            pids.append(int(pid))
    return pids


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"^VmRSS:\s+(\d+)", f.read(), re.M).group(1))


def start_client(log, exe):
    began = time.monotonic()
    process = start(["wine", exe], log, env=wine_env())
    return process, began


def exit_client(process):
    focus("^Daubmate - ")
    keys("alt+f", "x")
    # "Do you really want to exit?"
    answer("^Daubmate$", "Return", lambda: not windows("^Daubmate - "), "the main window to close")
    wait_for(60, "the client to end", lambda: process.poll() is not None and not client_processes())


def main():
    os.makedirs(os.path.join(work, "home"))
    display = session.start_display()
    os.environ["DISPLAY"] = display

    print("Wine: a new prefix", flush=True)
    subprocess.run(["wineboot", "-i"], env=wine_env(), capture_output=True, timeout=600)
    wait_wine_idle()
    # Unmanaged windows: Wine draws their frames as Windows does, there being no window manager here.
    wine("reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f")

    print("installer: its components page, then a silent install", flush=True)
    setup = start(["wine", SETUP], "setup.log", env=wine_env())
    window = focus("^Daubmate Setup$", os.path.basename(SETUP).lower())
    keys("Return")  # Welcome: Next
    time.sleep(2)
    screenshot("windows-installer.png", window)
    subprocess.run(["wineserver", "-k"], env=wine_env())
    setup.wait(30)
    wine(SETUP, "/S")
    wait_wine_idle()
    folder = user_folder("AppData/Local/Programs/Daubmate")
    installed = set(os.path.relpath(p, folder) for p in glob.glob(folder + "/**", recursive=True) if os.path.isfile(p))
    check("daubmate.exe" in installed and "platforms/qwindows.dll" in installed and "uninstall.exe" in installed,
          "silent install into %LOCALAPPDATA%\\Programs\\Daubmate: " + ", ".join(sorted(installed)))
    check(not any(re.match(r"lib(ssl|crypto)", name) for name in installed), "no OpenSSL DLLs (linked statically)")
    for program in ("daubmate.exe", "daubmate-updater.exe", "uninstall.exe"):
        verified = subprocess.run(["osslsigncode", "verify", "-CAfile", CODESIGN_CA, "-in", os.path.join(folder, program)],
                                  capture_output=True, text=True)
        check(verified.returncode == 0, program + " is signed: " + verified.stdout.strip().splitlines()[-1])
    start_menu = user_folder("AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Daubmate.lnk")
    check(os.path.isfile(start_menu), "Start menu entry")
    uninstall_key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Daubmate"
    check("uninstall.exe" in wine("reg", "query", uninstall_key), "uninstaller registered under the user's Uninstall key")
    exe = "C:\\users\\%s\\AppData\\Local\\Programs\\Daubmate\\daubmate.exe" % os.path.basename(user_folder())

    print("service, chat server and the chat user bingofan", flush=True)
    port = start_stack()
    bot = ChatUser(port)
    bot.start()
    check(bot.welcomed.wait(20), "bingofan is in the channel")
    settings = "HKCU\\Software\\Velmora\\Daubmate"
    wine("reg", "add", settings, "/v", "ServiceHost", "/d", "127.0.0.1:%d" % port, "/f")
    wine("reg", "add", settings, "/v", "Contacts", "/d", bot.nick + ";", "/f")

    print("first start: a new account through the new-user dialog", flush=True)
    client, _ = start_client("client.log", exe)
    focus("^New User$")
    keys("ctrl+a")
    type_text(USER)
    keys("Tab")
    type_text(PASSWORD)
    keys("Tab")
    type_text(PASSWORD)
    keys("Tab")
    type_text(USER + "@example.com")
    keys("Return")
    answer("^Daubmate$", "Return", lambda: not windows("^New User$"), "the account")  # "Account creation successful."
    wait_for(120, "the log-in and the chat", lambda: registrations() == 1)
    check(USER in admin("users"), "the account was made and the client is on the chat")

    print("a second start brings the first forward", flush=True)
    second = start(["wine", exe], "second.log", env=wine_env())
    main_window = wait_for(60, "the main window", lambda: windows("^Daubmate - "))[-1]
    # The second start says why it ends.
    answer("^Daubmate$", "Return", lambda: second.poll() is not None, "the second start to end")
    check(len(client_processes()) == 1 and client.poll() is None, "the second start brought the first forward and ended")

    print("the tree with the demo sites and their logos", flush=True)
    logos = wait_for(60, "the logos", lambda: glob.glob(user_folder("AppData/Local/Velmora/Daubmate/*_logo.gif")))
    check(len(logos) >= 10, "%d logos downloaded" % len(logos))
    focus("^Daubmate - ")
    time.sleep(3)
    screenshot("windows-tree.png", main_window)
    facts["working set"] = max(resident_kib(pid) for pid in client_processes())

    print("an alert published by the service's operator", flush=True)
    admin("alert-publish", "--site", "101", "--kind", "jackpot", "--text", "Jackpot of 5,000 pounds tonight",
          "--link", "/demo/101/", "--ttl", "60")
    keys("alt+f", "u")  # File > Update polls at once
    width, height = (int(v) for v in xdotool("getdisplaygeometry").split())

    def popup():
        for window in windows():
            x, y, w, h = geometry(window)
            if x + w == width - 20 and height - 60 <= y + h <= height and w < 400 and window != main_window:
                return window
        return None

    window = wait_for(90, "the popup at the bottom right", popup)
    time.sleep(2)  # its slide and painting
    x, y, w, h = geometry(window)
    check(x + w == width - 20 and y + h <= height, "the popup slid in at the bottom right (%d,%d %dx%d)" % (x, y, w, h))
    screenshot("windows-alert-popup.png")

    print("a private message from and to bingofan", flush=True)
    user_id = next(f for line in admin("users").splitlines() if USER in line.split()
                   for f in line.split() if f.isdigit())
    bot.send("PRIVMSG %s_%s :hello from Linux" % (USER, user_id))
    conversation = focus("^bingofan - Conversation$")
    type_text("hello from Wine")
    keys("Return")
    wait_for(30, "bingofan to get the line", lambda: any(t == "hello from Wine" for _, t in bot.received))
    check(True, "the message came in and the answer reached bingofan")
    time.sleep(1)
    screenshot("windows-conversation.png", conversation)
    keys("alt+F4")
    wait_for(20, "the conversation window to close", lambda: not windows("Conversation$"))

    print("Start with Windows, then File > Exit", flush=True)
    focus("^Daubmate - ")
    keys("alt+o", "w")
    # Wine names the folder "StartUp"; Windows does not mind the case.
    programs = user_folder("AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
    startup = os.path.join(programs, next(n for n in os.listdir(programs) if n.lower() == "startup"), "Daubmate.lnk")
    check(wait_for(20, "the Startup shortcut", lambda: os.path.isfile(startup)), "Start with Windows made Daubmate.lnk")
    exit_client(client)
    # ngircd logs that a QUIT came, not its message: bingofan, in the same channel, is told that.
    quit = wait_for(10, "bingofan to see the QUIT", lambda: [m for n, m in bot.quits if n.startswith(USER + "_")])
    # ngircd quotes a user's QUIT message when it passes it on.
    check(quit == ['"Bye"'] and "Got QUIT command" in read("ngircd.log"), 'Exit sent QUIT "Bye": ' + repr(quit))

    print("next start: the stored log-in", flush=True)
    client, began = start_client("client2.log", exe)
    # Looked for often: the time to the first window is a figure this script reports.
    wait_until(60, windows, lambda _: time.sleep(0.02)) or fail("timed out waiting for the first window")
    facts["start-up"] = time.monotonic() - began
    wait_for(120, "the log-in and the chat", lambda: registrations() == 2)
    check(not windows("^New User$"), "logged in with the stored log-in, no dialog")
    second = start(["wine", exe], "second2.log", env=wine_env())
    wait_for(60, "the main window", lambda: windows("^Daubmate - "))
    answer("^Daubmate$", "Return", lambda: second.poll() is not None, "the second start to end")
    exit_client(client)

    print("the registry", flush=True)
    values = wine("reg", "query", settings)
    print(values)
    names = set(re.findall(r"^\s+(\S+)\s+REG_SZ", values, re.M))
    check({"Contacts", "ServiceHost", "SitesOrder"} <= names, "settings as REG_SZ values: " + ", ".join(sorted(names)))
    # The stored log-in ("Daubmate") is in the Credential Manager, which Wine keeps encrypted in
    # a key of its own; no copy stays among the plain values.
    credentials = wine("reg", "query", "HKCU\\Software\\Wine\\Credential Manager", "/s", check_exit=False)
    check("Daubmate" not in names and "Velmora/Daubmate/Daubmate" in credentials,
          "the stored log-in is in the Credential Manager, not among the plain values")
    with open(os.path.join(prefix, "user.reg"), "rb") as f:
        hive = f.read()
    clear = [PASSWORD.encode(), PASSWORD.encode("utf-16-le"), PASSWORD.encode().hex().encode(),
             ",".join("%02x" % b for b in PASSWORD.encode("utf-16-le")).encode()]
    check(PASSWORD not in values and not any(c in hive for c in clear), "the password is nowhere in the registry in clear")

    print("silent uninstall", flush=True)
    wine(os.path.join(folder, "uninstall.exe"), "/S")
    wait_wine_idle()
    check(not os.path.exists(os.path.join(folder, "daubmate.exe")) and not os.path.exists(start_menu)
          and not os.path.exists(startup), "the program, its Start menu entry and Startup shortcut are gone")
    check(wine("reg", "query", uninstall_key, check_exit=False).find("uninstall.exe") < 0, "and its Uninstall key")
    check("ServiceHost" in wine("reg", "query", settings), "the settings stay")


def stop_all():
    if os.path.isdir(prefix):
        subprocess.run(["wineserver", "-k"], env=wine_env(), capture_output=True)
    session.stop_all()


if __name__ == "__main__":
    try:
        main()
        print("windows-e2e: %d passed, 0 failed" % len(results))
        for name, value in facts.items():
            print("windows-e2e: %s: %s" % (name, "%.1f s" % value if name == "start-up" else "%d KiB" % value))
    finally:
        stop_all()
