#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes a screenshot through the desktop's screenshot portal, as Tavik does,
and writes it to FILE.

  portal_shot.py FILE
"""
import shutil
import sys
import urllib.parse

from gi.repository import Gio, GLib

from portal_input import portal_request


def main(args):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    results = portal_request(bus, "org.freedesktop.portal.Screenshot", "Screenshot", "(sa{sv})",
                             "", {"interactive": GLib.Variant("b", False)})
    shutil.move(urllib.parse.unquote(urllib.parse.urlparse(results["uri"]).path), args[0])


if __name__ == "__main__":
    main(sys.argv[1:])
