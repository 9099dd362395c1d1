#!/usr/bin/python3
"""Screenshots of the tree, the alert popup and a conversation at scale 1 and 2 and under the
desktop's dark theme (Adwaita-Dark), taken from the real client on a display of its own, into
docs/ (or OUTPUT_DIR).

    dbus-run-session -- /usr/bin/python3 scripts/accessibility_screenshots.py [BUILD_DIR [OUTPUT_DIR]]
"""
import os
import subprocess
import sys
import time

import atspi_check as stack
from chat_user import ChatUser

OUTPUT = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(stack.ROOT, "docs"))
VARIANTS = [("scale1", {"QT_SCALE_FACTOR": "1"}), ("scale2", {"QT_SCALE_FACTOR": "2"}),
            ("dark", {"QT_SCALE_FACTOR": "1", "QT_STYLE_OVERRIDE": "Adwaita-Dark"})]


def shoot(window, name):
    path = os.path.join(OUTPUT, name + ".png")
    subprocess.run(["import", "-window", window, path], check=True)
    print("wrote " + path)


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    display = stack.session.start_display()
    os.environ["DISPLAY"] = display
    port, _ = stack.session.start_stack()
    bot = ChatUser(port)
    bot.start()
    bot.welcomed.wait(20)
    demo_id = stack.admin_user_id()
    jackpot = 0
    for variant, settings in VARIANTS:
        home = os.path.join(stack.work, "home-" + variant)
        for folder in (".config/Velmora", ".local/share", "run", "tmp"):
            os.makedirs(os.path.join(home, folder), mode=0o700, exist_ok=True)
        with open(os.path.join(home, ".config/Velmora/Daubmate.conf"), "w") as f:
            f.write("[Daubmate]\nDaubmate=demo;demo123;\nServiceHost=127.0.0.1:%d\nContacts=%s;\n" % (port, bot.nick))
        env = dict(stack.client_env(display, home), **settings)
        client = stack.start([stack.CLIENT], "client-%s.log" % variant, env=env)
        time.sleep(8)  # start-up: the directory, the log-in and the logos
        second = stack.start([stack.CLIENT], "second-%s.log" % variant, env=env)
        stack.wait_for(30, "the main window", lambda: stack.xdotool("search", "--onlyvisible", "--pid", str(
            client.pid), "--name", "^Daubmate - "))
        stack.pump(1)
        stack.focus_window("^Daubmate$", second)
        stack.keys("Return")
        second.wait(20)
        main_window = stack.focus_window("^Daubmate - ", client)
        stack.keys("Tab", "Tab", "Tab", "Down")  # to the tree, its first site selected
        time.sleep(1)
        shoot(main_window, "a11y-tree-" + variant)

        jackpot += 1
        stack.admin("alert-publish", "--site", "101", "--kind", "jackpot", "--text",
                    "Jackpot of %d,000 pounds tonight" % (4 + jackpot), "--link", "/demo/101/", "--ttl", "60")
        stack.keys("alt+f", "u")
        popup = stack.wait_for(60, "the popup", lambda: stack.xdotool("search", "--onlyvisible", "--class",
                                                                      "daubmate").split("\n"))
        time.sleep(3)  # the slide-in
        windows = stack.xdotool("search", "--onlyvisible", "--pid", str(client.pid)).split("\n")
        small = [w for w in windows if w and w != main_window and _height(w) < 600 * float(
            settings["QT_SCALE_FACTOR"])]
        if small:
            shoot(small[-1], "a11y-popup-" + variant)
        del popup

        bot.send("PRIVMSG demo_%s :Good luck tonight! Join me at <b>Lucky Lantern</b> &amp; "
                 "<a href=\"http://127.0.0.1:%d/demo/101/\">see the room</a>" % (demo_id, port))
        conversation = stack.focus_window("^bingofan - Conversation$")
        stack.type_text("See you there")
        time.sleep(1)
        shoot(conversation, "a11y-conversation-" + variant)
        os.killpg(client.pid, 15)
        client.wait(20)


def _height(window):
    geometry = stack.xdotool("getwindowgeometry", window)
    return int(geometry.split("Geometry: ")[1].split("x")[1])


if __name__ == "__main__":
    try:
        main()
    finally:
        stack.session.stop_all()
