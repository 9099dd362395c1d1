#!/usr/bin/python3
"""Starts a program on an X display and tells, in seconds from its start, when its window first
showed pixels on the screen, when its tray icon was shown in a tray and when the window closed.

Painted means the X server reported drawing inside the window: a damage object on the root
window sees every drawing on the screen, and was there before the program started, so no paint
can slip by. The window is the first top-level window of the program's process (_NET_WM_PID)
with the given title to be mapped. The tray icon is a window of the process that was reparented
into another program's window (an XEmbed tray), shown once mapped there.

    first-paint.py --title TITLE [--tray] [--until-closed] [--timeout S] [--maps FILE] -- COMMAND...

Prints one line per event it saw ("painted 0.412", "tray 0.398", "closed 3.105"), then ends the
program; with --maps, first writes the files the program has mapped (its executable, libraries,
plugins, fonts) to FILE, one a line. Exits 1 when the window did not paint before the timeout.
"""
import argparse
import select
import subprocess
import sys
import time

from Xlib import X, Xatom, display
from Xlib.ext import damage


def intersects(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--tray", action="store_true")
    parser.add_argument("--until-closed", action="store_true")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--maps")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    d = display.Display()
    if not d.has_extension("DAMAGE"):
        sys.exit("the X server has no DAMAGE extension")
    net_wm_pid = d.intern_atom("_NET_WM_PID")
    net_wm_name = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.damage_query_version()  # the server answers no other request before this one
    root.damage_create(damage.DamageReportRawRectangles)
    d.sync()

    start = time.monotonic()
    program = subprocess.Popen(args.command)
    seen = {}
    window = None  # the program's window and its place on the screen
    place = None
    trays = set()  # its windows docked in a tray

    def note(what):
        if what not in seen:
            seen[what] = time.monotonic() - start
            print(f"{what} {seen[what]:.3f}", flush=True)

    def ours(w):
        try:
            pid = w.get_full_property(net_wm_pid, Xatom.CARDINAL)
            return pid is not None and pid.value[0] == program.pid
        except Exception:  # the window is gone already
            return False

    def title(w):
        try:
            name = w.get_full_property(net_wm_name, utf8)
            return name.value.decode() if name else (w.get_wm_name() or "")
        except Exception:
            return ""

    def done():
        return ("painted" in seen and (not args.tray or "tray" in seen)
                and (not args.until_closed or "closed" in seen))

    deadline = start + args.timeout
    while not done() and time.monotonic() < deadline and program.poll() is None:
        if not d.pending_events():
            select.select([d], [], [], min(0.05, max(0, deadline - time.monotonic())))
            if not d.pending_events():
                continue
        e = d.next_event()
        if e.type == X.MapNotify:
            if e.window.id in trays:
                note("tray")
            elif window is None and e.event.id == root.id and ours(e.window) and title(e.window) == args.title:
                window = e.window
                g = window.get_geometry()
                place = (g.x, g.y, g.width, g.height)
        elif e.type == X.ConfigureNotify and window is not None and e.window.id == window.id:
            place = (e.x, e.y, e.width, e.height)
        elif e.type == X.ReparentNotify and args.tray and e.parent.id != root.id and ours(e.window):
            # Docked in a tray: shown once it is mapped there.
            trays.add(e.window.id)
            e.window.change_attributes(event_mask=X.StructureNotifyMask)
            if e.window.get_attributes().map_state == X.IsViewable:
                note("tray")
        elif e.type == X.UnmapNotify and window is not None and e.window.id == window.id:
            note("closed")
        elif e.type == d.extension_event.DamageNotify and place is not None:
            a = e.area
            if intersects((a.x, a.y, a.width, a.height), place):
                note("painted")

    if args.maps and program.poll() is None:
        with open(f"/proc/{program.pid}/maps") as maps, open(args.maps, "w") as out:
            files = {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}
            out.writelines(f + "\n" for f in sorted(files) if f.startswith("/"))
    if program.poll() is None:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
    sys.exit(0 if "painted" in seen else 1)


if __name__ == "__main__":
    main()
