#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives headless Mutter's pointer and keyboard, as a user would.

  mutter_input.py drag X1 Y1 X2 Y2 | key KEYSYM_NAME ...

Steps run in order, each through a remote desktop session of Mutter's own
that lasts as long as this program. Without a screen cast stream the pointer
moves only by relative steps: it is first pushed into the top left corner,
where the screen's edge stops it, then moved from there.
"""
import sys
import time

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION = NAME + ".Session"
LEFT_BUTTON = 0x110  # BTN_LEFT
KEYSYMS = {"Return": 0xFF0D, "Escape": 0xFF1B}


class Input:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.session = self.call("/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession",
                                 reply="(o)").unpack()[0]
        self.call(self.session, SESSION, "Start")
        self.at = None

    def call(self, path, interface, method, args=None, reply=None):
        return self.bus.call_sync(NAME, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, -1, None)

    def notify(self, method, signature, *values):
        self.call(self.session, SESSION, method, GLib.Variant(signature, values))
        time.sleep(0.02)

    def move(self, x, y):
        if self.at is None:
            self.notify("NotifyPointerMotionRelative", "(dd)", -100000.0, -100000.0)
            self.at = (0, 0)
        self.notify("NotifyPointerMotionRelative", "(dd)", float(x - self.at[0]),
                    float(y - self.at[1]))
        self.at = (x, y)

    def drag(self, x1, y1, x2, y2):
        self.move(x1, y1)
        self.notify("NotifyPointerButton", "(ib)", LEFT_BUTTON, True)
        for step in range(1, 11):
            self.move(x1 + (x2 - x1) * step // 10, y1 + (y2 - y1) * step // 10)
        self.notify("NotifyPointerButton", "(ib)", LEFT_BUTTON, False)

    def key(self, name):
        for pressed in (True, False):
            self.notify("NotifyKeyboardKeysym", "(ub)", KEYSYMS[name], pressed)


def main(args):
    steps = Input()
    while args:
        if args[0] == "drag":
            steps.drag(*map(int, args[1:5]))
            args = args[5:]
        elif args[0] == "key":
            steps.key(args[1])
            args = args[2:]
        else:
            sys.exit("unknown step %r" % args[0])
    steps.call(steps.session, SESSION, "Stop")


if __name__ == "__main__":
    main(sys.argv[1:])
