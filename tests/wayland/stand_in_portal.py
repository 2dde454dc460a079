#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in desktop that answers the screenshot consent question.

xdg-desktop-portal exports its Screenshot interface only when some back-end
also offers org.freedesktop.impl.portal.Access, and asks that question only
of a Screenshot back-end of version 2 or later. So this offers Access always
and, with --screenshot, a version-2 Screenshot of its own that shoots with
grim once the consent is given; with --screenshot-file PICTURE instead, one
that answers with a copy of PICTURE as it is at the time of the call (where
there is nothing to shoot with: Mutter without gnome-shell).

  stand_in_portal.py --answer allow|deny [--screenshot | --screenshot-file PICTURE] --log FILE

Each consent question asked is one line "asked" in FILE.
"""
import argparse
import os
import shutil
import subprocess
import tempfile

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.tavikstandin"
OBJECT_PATH = "/org/freedesktop/portal/desktop"

INTERFACES = """
<node>
  <interface name="org.freedesktop.impl.portal.Access">
    <method name="AccessDialog">
      <arg type="o" name="handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="s" name="subtitle" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.impl.portal.Screenshot">
    <method name="Screenshot">
      <arg type="o" name="handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""


def copy_picture(source, target):
    try:
        shutil.copyfile(source, target)
        return True
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer", choices=("allow", "deny"), required=True)
    shots = parser.add_mutually_exclusive_group()
    shots.add_argument("--screenshot", action="store_true")
    shots.add_argument("--screenshot-file")
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "AccessDialog":
            with open(args.log, "a") as log:
                log.write("asked\n")
            response = 0 if args.answer == "allow" else 2
            invocation.return_value(GLib.Variant("(ua{sv})", (response, {})))
        elif method == "Screenshot":
            fd, path = tempfile.mkstemp(prefix="stand-in-", suffix=".png")
            os.close(fd)
            if args.screenshot_file:
                done = copy_picture(args.screenshot_file, path)
            else:
                done = subprocess.run(["grim", path]).returncode == 0
            results = {"uri": GLib.Variant("s", "file://" + path)} if done else {}
            invocation.return_value(GLib.Variant("(ua{sv})", (0 if done else 2, results)))

    def get_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 2)

    def acquired(connection, name):
        connection.register_object(OBJECT_PATH, node.lookup_interface(
            "org.freedesktop.impl.portal.Access"), call, None, None)
        if args.screenshot or args.screenshot_file:
            connection.register_object(OBJECT_PATH, node.lookup_interface(
                "org.freedesktop.impl.portal.Screenshot"), call, get_property, None)

    Gio.bus_own_name(Gio.BusType.SESSION, BUS_NAME, Gio.BusNameOwnerFlags.NONE,
                     acquired, None, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
