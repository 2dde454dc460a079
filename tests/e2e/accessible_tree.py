#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads tavik's windows through AT-SPI, as a screen reader does.

  accessible_tree.py check WINDOW [NAME...]
      Waits until the showing window whose name matches WINDOW (a regular
      expression) holds a control named each NAME, then fails, listing them by
      their path, if any control in it has no name.
  accessible_tree.py press WINDOW NAME
      Performs the first action of the control named NAME.
  accessible_tree.py states WINDOW NAME
      Prints the state names of the control named NAME, one a line.
  accessible_tree.py description WINDOW NAME
      Prints the description of the control named NAME: what a screen reader
      says after its name.
  accessible_tree.py role WINDOW
      Prints the role of the window itself ("frame", "dialog", ...), by which
      a screen reader announces it.
  accessible_tree.py gone WINDOW
      Waits until no showing window's name matches WINDOW.

Exit status 0 on success, 1 on a failed check, 2 when the window or the
control never appeared.
"""
import re
import sys
import time

import pyatspi

# The roles a user operates; each must say what it is.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TEXT,
    pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_RADIO_MENU_ITEM,
}
WAIT_SECONDS = 10


def tavik_apps():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and (app.name or "").lower() == "tavik":
            yield app


def children(node):
    try:
        return [c for c in node if c is not None]
    except Exception:  # a node that went away while being read
        return []


def is_showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def showing_windows(pattern):
    for app in tavik_apps():
        for window in children(app):
            if re.search(pattern, window.name or "") and is_showing(window):
                yield window


def find_window(pattern):
    return next(showing_windows(pattern), None)


def walk(node, path=""):
    """Yields (node, path) for the node and everything under it."""
    here = f"{path}/{node.getRoleName()}[{node.name or ''}]"
    yield node, here
    for child in children(node):
        yield from walk(child, here)


def controls(window):
    for node, path in walk(window):
        if node.getRole() in CONTROL_ROLES:
            yield node, path


def window_holding(pattern, names):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        present = set()
        for window in showing_windows(pattern):
            present = {node.name for node, _ in controls(window)}
            if all(n in present for n in names):
                return window
        if time.monotonic() > deadline:
            missing = [n for n in names if n not in present]
            print(f"FAIL: no showing window /{pattern}/ with {missing}; "
                  f"its controls: {sorted(present)}", file=sys.stderr)
            sys.exit(2)
        time.sleep(0.2)


def control(pattern, name):
    window = window_holding(pattern, [name])
    return next(node for node, _ in controls(window) if node.name == name)


def check(pattern, names):
    window = window_holding(pattern, names)
    found = list(controls(window))
    unnamed = [path for node, path in found if not (node.name or "").strip()]
    for path in unnamed:
        print(f"unnamed: {path}", file=sys.stderr)
    if unnamed:
        return 1
    print(f"ok: {len(found)} controls named in '{window.name}'")
    return 0


def press(pattern, name):
    node = control(pattern, name)
    action = node.queryAction()
    if action.nActions == 0:
        print(f"FAIL: '{name}' has no action", file=sys.stderr)
        return 1
    action.doAction(0)
    return 0


def states(pattern, name):
    for state in control(pattern, name).getState().getStates():
        print(pyatspi.stateToString(state))
    return 0


def description(pattern, name):
    print(control(pattern, name).description or "")
    return 0


def role(pattern):
    window = window_holding(pattern, [])
    print(window.getRoleName())
    return 0


def gone(pattern):
    deadline = time.monotonic() + WAIT_SECONDS
    while find_window(pattern) is not None:
        if time.monotonic() > deadline:
            print(f"FAIL: the window /{pattern}/ is still showing", file=sys.stderr)
            return 1
        time.sleep(0.2)
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "gone":
        return gone(argv[2])
    if len(argv) == 3 and argv[1] == "role":
        return role(argv[2])
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    command, pattern, names = argv[1], argv[2], argv[3:]
    if command == "check":
        return check(pattern, names)
    if command == "press" and len(names) == 1:
        return press(pattern, names[0])
    if command == "states" and len(names) == 1:
        return states(pattern, names[0])
    if command == "description" and len(names) == 1:
        return description(pattern, names[0])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
