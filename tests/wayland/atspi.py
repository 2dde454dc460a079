#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tavik's windows through AT-SPI, as a screen reader meets them.

  atspi.py shown PATTERN [SECONDS]
      Waits until a showing control or label's name matches PATTERN (a
      regular expression); prints it.
  atspi.py press NAME [SECONDS]
      Waits for a showing control named NAME and performs its first action.

Exit status 0 on success, 1 otherwise (listing what was shown).
"""
import re
import sys
import time

import pyatspi


def shown_nodes():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or (app.name or "").lower() != "tavik":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if node.getState().contains(pyatspi.STATE_SHOWING) and node.name:
                    yield node
                stack.extend(child for child in node if child is not None)
            except Exception:  # a window that went away while being read
                continue


def main():
    command, wanted = sys.argv[1], sys.argv[2]
    deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 10)
    pattern = re.compile(wanted if command == "shown" else "^%s$" % re.escape(wanted))
    seen = []
    while time.monotonic() < deadline:
        nodes = list(shown_nodes())
        seen = [node.name for node in nodes]
        for node in nodes:
            if not pattern.search(node.name):
                continue
            if command == "press":
                node.queryAction().doAction(0)
            print(node.name)
            return 0
        time.sleep(0.2)
    print("shown instead: %r" % seen, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
