#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Gives headless Mutter's seat a keyboard, for as long as this runs.

Mutter started with --headless has no input devices: no window ever gets the
keyboard, and so none may set the clipboard. A started session of its own
remote desktop interface adds virtual ones; it ends with the D-Bus
connection of the program that created it. One press of Shift makes the
keyboard device appear. Prints "started" once it is there.
"""
from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION = NAME + ".Session"
SHIFT = 42  # evdev key code


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, args=None, reply=None):
        return bus.call_sync(NAME, path, interface, method, args, reply,
                             Gio.DBusCallFlags.NONE, -1, None)

    session = call("/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession",
                   reply=GLib.VariantType("(o)")).unpack()[0]
    call(session, SESSION, "Start")
    for pressed in (True, False):
        call(session, SESSION, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (SHIFT, pressed)))
    print("started", session, flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
