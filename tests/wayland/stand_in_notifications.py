#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in notification server that shows nothing and prints, a line each,
"notify ID SUMMARY" and "close ID" for what it is asked.

Without one, a notification (KDE's portal posts one for each remote desktop
session) makes the session bus start Plasma's plasma_waitforname, which
waits a minute for a real server and holds the test's output open all that
time.

  stand_in_notifications.py
"""
from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/>
      <arg type="u" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="s" direction="in"/>
      <arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification">
      <arg type="u" direction="in"/>
    </method>
    <method name="GetCapabilities">
      <arg type="as" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed">
      <arg type="u"/>
      <arg type="u"/>
    </signal>
  </interface>
</node>
"""


def main():
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    last_id = [0]

    def call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            replaces, summary = parameters[1], parameters[3]
            if not replaces:
                last_id[0] += 1
            shown = replaces or last_id[0]
            print(f"notify {shown} {summary}", flush=True)
            invocation.return_value(GLib.Variant("(u)", (shown,)))
        elif method == "CloseNotification":
            print(f"close {parameters[0]}", flush=True)
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "tavik", "1", "1.2")))
        else:
            invocation.return_value(None)

    def bus_acquired(connection, name):
        connection.register_object("/org/freedesktop/Notifications",
                                   node.lookup_interface("org.freedesktop.Notifications"),
                                   call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                     Gio.BusNameOwnerFlags.NONE, bus_acquired, None, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
