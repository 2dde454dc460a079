#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The application's own frames of an area, for text_lines_judge.py.

    text_scroll_grab.py frames DIR X Y W H
        Frame 0 as the area is now, then one wheel click down at a time, a
        frame after each once the application has finished drawing, until
        clicks no longer move the page. Prints how each click went: when the
        area first changed, when it settled, how many different pictures it
        showed on the way, and how far the page went.
    text_scroll_grab.py still X Y W H SECONDS TIMEOUT
        Waits until the area has not changed for SECONDS; exits 1 when that
        has not happened within TIMEOUT seconds.
    text_scroll_grab.py same PNG X Y W H
        Exits 0 when the area shows PNG exactly (after waiting for it to settle).
    text_scroll_grab.py moved PNG X Y W H TIMEOUT
        Waits until the area shows something else than PNG; exits 1 when that
        has not happened within TIMEOUT seconds.
"""

import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

# A frame counts as drawn once it stays unchanged this long. xterm and GTK 3
# draw a click's move in one go, 10 to 50 ms after it; an application that
# drew in steps further apart would leave a half-drawn frame, and the judge
# says so when the frames disagree about where the page is.
SETTLED = 0.15
# A click that changes nothing within this long has hit the end of the page.
QUIET = 1.0
# No page of the test takes more than a few dozen clicks; an area that keeps
# changing (something drawn over it, an application that never stops
# scrolling) must end the run with a message, not hang it.
FRAMES_DEADLINE = 180.0


class _Screen:
    """Reads rectangles of the root window over one XCB connection of its own:
    several times faster than a whole-screen grab per frame, which is what
    lets the wait for a settled frame poll often."""

    class _Iterator(ctypes.Structure):
        _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]

    class _Cookie(ctypes.Structure):
        _fields_ = [("sequence", ctypes.c_uint)]

    def __init__(self):
        xcb = self.xcb = ctypes.CDLL(ctypes.util.find_library("xcb"))
        self.libc = ctypes.CDLL(None)
        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
        xcb.xcb_get_setup.restype = ctypes.c_void_p
        xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
        xcb.xcb_setup_roots_iterator.restype = self._Iterator
        xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image.restype = self._Cookie
        xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16,
                                      ctypes.c_int16, ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]
        xcb.xcb_get_image_reply.restype = ctypes.c_void_p
        xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, self._Cookie, ctypes.c_void_p]
        xcb.xcb_get_image_data.restype = ctypes.POINTER(ctypes.c_uint8)
        xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
        xcb.xcb_get_image_data_length.restype = ctypes.c_int
        xcb.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
        self.libc.free.argtypes = [ctypes.c_void_p]
        number = ctypes.c_int(0)
        self.conn = xcb.xcb_connect(None, ctypes.byref(number))
        if number.value != 0:
            raise RuntimeError("only screen 0 is read")
        self.root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(self.conn)).data[0]

    def grab(self, x, y, w, h):
        cookie = self.xcb.xcb_get_image(self.conn, 2, self.root, x, y, w, h, 0xFFFFFFFF)
        reply = self.xcb.xcb_get_image_reply(self.conn, cookie, None)
        if not reply:
            raise RuntimeError(f"no image of {w}x{h}+{x}+{y}")
        try:
            size = self.xcb.xcb_get_image_data_length(reply)
            if size != w * h * 4:
                raise RuntimeError("the screen is not 32 bits a pixel")
            data = np.ctypeslib.as_array(self.xcb.xcb_get_image_data(reply), (h, w, 4))
            return data[:, :, 2::-1].copy()
        finally:
            self.libc.free(reply)


_screen = None


def grab(x, y, w, h):
    global _screen
    if _screen is None:
        _screen = _Screen()
    return _screen.grab(x, y, w, h)


def wait_still(area, seconds, timeout, since=None):
    """The area once unchanged for `seconds`, with the pictures seen meanwhile."""
    start = time.monotonic()
    last = grab(*area) if since is None else since
    changed_at = start
    pictures = []
    while time.monotonic() - start < timeout:
        time.sleep(0.01)
        now = grab(*area)
        if not np.array_equal(now, last):
            pictures.append((time.monotonic() - start, now))
            last, changed_at = now, time.monotonic()
        elif time.monotonic() - changed_at >= seconds:
            return last, pictures
    return None, pictures


def page_move(before, after):
    """Rows the page went down between two frames, from their longest overlap
    of identical rows; None when no overlap of a quarter of the area matches."""
    h = before.shape[0]
    rows_b = [r.tobytes() for r in before]
    rows_a = [r.tobytes() for r in after]
    for d in range(0, h - h // 4):
        if rows_b[d:] == rows_a[:h - d]:
            return d
    return None


def frames(out, area):
    x, y, w, h = area
    os.makedirs(out, exist_ok=True)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2)], check=True)
    current, _ = wait_still(area, SETTLED, 10)
    if current is None:
        sys.exit("the area never settled")
    Image.fromarray(current).save(os.path.join(out, "0000.png"), compress_level=1)
    count = 1
    unmoved = 0
    deadline = time.monotonic() + FRAMES_DEADLINE
    while unmoved < 2:
        if time.monotonic() > deadline:
            sys.exit(f"the page still moved after {count} clicks and {FRAMES_DEADLINE:.0f} s")
        subprocess.run(["xdotool", "click", "5"], check=True)
        clicked = time.monotonic()
        start = time.monotonic()
        first = None
        pictures = []
        last = current
        while time.monotonic() - start < QUIET:
            time.sleep(0.005)
            now = grab(*area)
            if not np.array_equal(now, last):
                first = first or time.monotonic() - clicked
                pictures.append(now)
                last = now
                break
        if first is None:
            unmoved += 1
            continue
        unmoved = 0
        settled, more = wait_still(area, SETTLED, 10, since=last)
        if settled is None:
            sys.exit(f"click {count}: the area never settled")
        pictures += [p for _, p in more]
        took = (more[-1][0] if more else 0) + first
        move = page_move(current, settled)
        print(f"click {count}: first change {first * 1000:.0f} ms, last {took * 1000:.0f} ms, "
              f"{len(pictures)} picture(s), moved {move if move is not None else '?'} rows", flush=True)
        if len(pictures) > 1:
            # The pictures before the settled one: half-drawn or mid-way frames.
            for i, p in enumerate(pictures[:-1]):
                Image.fromarray(p).save(os.path.join(out, f"between-{count:04d}-{i}.png.part"), format="PNG", compress_level=1)
        Image.fromarray(settled).save(os.path.join(out, f"{count:04d}.png"), compress_level=1)
        current = settled
        count += 1


def main():
    what, args = sys.argv[1], sys.argv[2:]
    if what == "frames":
        frames(args[0], tuple(map(int, args[1:5])))
    elif what == "still":
        area = tuple(map(int, args[:4]))
        settled, _ = wait_still(area, float(args[4]), float(args[5]))
        sys.exit(0 if settled is not None else 1)
    elif what == "same":
        area = tuple(map(int, args[1:5]))
        settled, _ = wait_still(area, SETTLED, 10)
        want = np.asarray(Image.open(args[0]).convert("RGB"))
        sys.exit(0 if settled is not None and np.array_equal(settled, want) else 1)
    elif what == "moved":
        area = tuple(map(int, args[1:5]))
        want = np.asarray(Image.open(args[0]).convert("RGB"))
        deadline = time.monotonic() + float(args[5])
        while np.array_equal(grab(*area), want):
            if time.monotonic() > deadline:
                sys.exit(1)
            time.sleep(0.02)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
