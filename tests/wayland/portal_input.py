#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the pointer and keyboard of a desktop through the remote desktop
portal (org.freedesktop.portal.RemoteDesktop), as a user would: KDE's asks
nothing of a program that is not sandboxed.

  portal_input.py drag X1 Y1 X2 Y2 | move X Y | scroll X Y CLICKS | key NAME ...

The steps are mutter_input.py's, on a portal session that lasts as long as
this program. NAME is a key or keys joined by "+", held in order and let go
in reverse, named as tavik-test-wl-input names them: return, escape, ctrl+c.
CLICKS are wheel clicks, down when positive.
"""
import sys
import time

from gi.repository import Gio, GLib

import mutter_input

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
REMOTE = "org.freedesktop.portal.RemoteDesktop"
KEYBOARD_AND_POINTER = 3
VERTICAL = 0
# KDE's portal takes a tenth of a wheel click for a step.
STEPS_PER_CLICK = 10
# Mutter's calls, as the portal spells them: every one takes options first,
# and a pressed state is a number.
CALLS = {
    "NotifyPointerMotionRelative": "NotifyPointerMotion",
    "NotifyPointerButton": "NotifyPointerButton",
    "NotifyKeyboardKeysym": "NotifyKeyboardKeysym",
    "NotifyPointerAxisDiscrete": "NotifyPointerAxisDiscrete",
}
KEYSYMS = dict({"return": 0xFF0D, "escape": 0xFF1B, "ctrl": 0xFFE3, "shift": 0xFFE1},
               **{chr(letter): letter for letter in range(ord("a"), ord("z") + 1)})


def portal_request(bus, interface, method, signature, *values):
    """Calls the portal's METHOD, whose last argument is its options, and
    waits for its Response; returns the results."""
    token = "tavik_test_%s" % method
    sender = bus.get_unique_name()[1:].replace(".", "_")
    handle = "%s/request/%s/%s" % (PATH, sender, token)
    answer = {}
    loop = GLib.MainLoop()

    def on_response(_bus, _sender, _path, _interface, _signal, parameters):
        answer["code"], answer["results"] = parameters.unpack()
        loop.quit()

    subscription = bus.signal_subscribe(PORTAL, "org.freedesktop.portal.Request", "Response",
                                        handle, None, Gio.DBusSignalFlags.NO_MATCH_RULE,
                                        on_response)
    values = values[:-1] + (dict(values[-1], handle_token=GLib.Variant("s", token)),)
    bus.call_sync(PORTAL, PATH, interface, method, GLib.Variant(signature, values), None,
                  Gio.DBusCallFlags.NONE, -1, None)
    GLib.timeout_add_seconds(10, loop.quit)
    loop.run()
    bus.signal_unsubscribe(subscription)
    if answer.get("code") != 0:
        sys.exit("%s: the portal answered %r" % (method, answer.get("code")))
    return answer["results"]


class PortalInput(mutter_input.Input):
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        results = self.request("CreateSession", "(a{sv})", {
            "session_handle_token": GLib.Variant("s", "tavik_test_input")})
        self.session = results["session_handle"]
        self.request("SelectDevices", "(oa{sv})", self.session,
                     {"types": GLib.Variant("u", KEYBOARD_AND_POINTER)})
        self.request("Start", "(osa{sv})", self.session, "", {})
        self.at = None

    def request(self, method, signature, *values):
        return portal_request(self.bus, REMOTE, method, signature, *values)

    def notify(self, method, signature, *values):
        values = [int(v) if isinstance(v, bool) else v for v in values]
        portal_signature = "(oa{sv}" + signature[1:].replace("b", "u")
        self.bus.call_sync(PORTAL, PATH, REMOTE, CALLS[method],
                           GLib.Variant(portal_signature, (self.session, {}) + tuple(values)),
                           None, Gio.DBusCallFlags.NONE, -1, None)
        time.sleep(0.02)

    def scroll(self, x, y, clicks):
        self.move(x, y)
        self.notify("NotifyPointerAxisDiscrete", "(ui)", VERTICAL, clicks * STEPS_PER_CLICK)

    def key(self, name):
        keys = [KEYSYMS[part] for part in name.split("+")]
        for keysym in keys:
            self.notify("NotifyKeyboardKeysym", "(ib)", keysym, True)
        for keysym in reversed(keys):
            self.notify("NotifyKeyboardKeysym", "(ib)", keysym, False)


def main(args):
    steps = PortalInput()
    while args:
        if args[0] == "drag":
            steps.drag(*map(int, args[1:5]))
            args = args[5:]
        elif args[0] == "move":
            steps.move(*map(int, args[1:3]))
            args = args[3:]
        elif args[0] == "scroll":
            steps.scroll(*map(int, args[1:4]))
            args = args[4:]
        elif args[0] == "key":
            steps.key(args[1])
            args = args[2:]
        else:
            sys.exit("unknown step %r" % args[0])
    steps.bus.call_sync(PORTAL, steps.session, "org.freedesktop.portal.Session", "Close", None,
                        None, Gio.DBusCallFlags.NONE, -1, None)


if __name__ == "__main__":
    main(sys.argv[1:])
