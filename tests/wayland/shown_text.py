#!/usr/bin/python3
"""Waits until a showing label of tavik's, read through AT-SPI as a screen
reader reads it, matches a regular expression; prints it.

  shown_text.py PATTERN [SECONDS]

Exit status 0 when found, 1 otherwise (listing what was shown).
"""
import re
import sys
import time

import pyatspi


def shown_texts():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or (app.name or "").lower() != "tavik":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if node.getState().contains(pyatspi.STATE_SHOWING) and node.name:
                    yield node.name
                stack.extend(child for child in node if child is not None)
            except Exception:  # a window that went away while being read
                continue


def main():
    pattern = re.compile(sys.argv[1])
    deadline = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 10)
    seen = []
    while time.monotonic() < deadline:
        seen = list(shown_texts())
        for text in seen:
            if pattern.search(text):
                print(text)
                return 0
        time.sleep(0.2)
    print("shown instead: %r" % seen, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
