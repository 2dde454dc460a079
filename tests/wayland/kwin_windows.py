#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The windows of headless KWin, through scripts KWin runs.

  kwin_windows.py list
      Prints every window as "X Y WIDTH HEIGHT APP_ID CAPTION", one a line.
  kwin_windows.py active
      Prints the caption of the window with the keyboard.
  kwin_windows.py place CAPTION X Y WIDTH HEIGHT
      Gives the window titled CAPTION that frame.
"""
import json
import os
import sys
import tempfile

from gi.repository import Gio, GLib

KWIN = "org.kde.KWin"
REPORT = """
<node>
  <interface name="org.tavik.Test">
    <method name="report"><arg type="s" direction="in"/></method>
  </interface>
</node>
"""


def run_script(bus, text):
    """Has KWin run TEXT as a script, then unloads it."""
    with tempfile.NamedTemporaryFile("w", suffix=".js") as script:
        script.write(text)
        script.flush()
        name = "tavik-test-%d" % os.getpid()
        number = bus.call_sync(KWIN, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                               GLib.Variant("(ss)", (script.name, name)), None,
                               Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        bus.call_sync(KWIN, "/%d" % number, "org.kde.kwin.Script", "run", None, None,
                      Gio.DBusCallFlags.NONE, -1, None)
        bus.call_sync(KWIN, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                      GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE, -1, None)


def ask(bus, expression):
    """What the script EXPRESSION comes to in KWin, through JSON."""
    reported = []
    loop = GLib.MainLoop()

    def on_call(_bus, _sender, _path, _interface, _method, parameters, invocation):
        reported.extend(json.loads(parameters.unpack()[0]))
        invocation.return_value(None)
        loop.quit()

    node = Gio.DBusNodeInfo.new_for_xml(REPORT)
    registration = bus.register_object("/report", node.interfaces[0], on_call)
    run_script(bus, 'callDBus(%s, "/report", "org.tavik.Test", "report", JSON.stringify([%s]));'
               % (json.dumps(bus.get_unique_name()), expression))
    GLib.timeout_add_seconds(5, loop.quit)
    loop.run()
    bus.unregister_object(registration)
    return reported[0] if reported else None


def list_windows(bus):
    windows = ask(bus, """workspace.clientList().map(function (w) {
    var f = w.frameGeometry;
    return [f.x, f.y, f.width, f.height, w.resourceClass, w.caption];
})""") or []
    for window in windows:
        print(" ".join(str(round(v)) if isinstance(v, float) else str(v) for v in window))


def place(bus, caption, x, y, width, height):
    run_script(bus, """
workspace.clientList().forEach(function (w) {
    if (w.caption === %s)
        w.frameGeometry = {x: %d, y: %d, width: %d, height: %d};
});
""" % (json.dumps(caption), x, y, width, height))


def main(args):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    if args[:1] == ["list"]:
        list_windows(bus)
    elif args[:1] == ["active"]:
        print(ask(bus, "workspace.activeClient ? workspace.activeClient.caption : ''") or "")
    elif args[:1] == ["place"] and len(args) == 6:
        place(bus, args[1], *map(int, args[2:]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
