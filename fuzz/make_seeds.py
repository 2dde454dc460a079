#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the seed inputs in corpus/<target>/: a few valid inputs of each
target's layout, from which the fuzzer's mutations start. Run it again after
changing a layout; the files are committed."""

import base64
import json
import random
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def status(code):
    """The two status bytes fuzz_upload_answer reads as `code` (-1 to 698)."""
    return (code + 1).to_bytes(2, "big")


def upload_answer():
    link = {"id": "a1B2c3", "url": "https://img.tavik.test/a1B2c3.png"}
    yield "ok", status(200) + json.dumps(link).encode()
    yield "ok_local", status(200) + json.dumps(
        {"id": "x", "url": "http://127.0.0.1:8443/i/x.png", "size": 12}).encode()
    yield "register", status(200) + b'{"key":"tvk_0123456789abcdef"}'
    yield "no_url", status(200) + b'{"id":"a1B2c3"}'
    yield "unauthorized", status(401) + b'{"error":"unknown key"}'
    for code in (403, 413, 429, 500):
        yield f"status_{code}", status(code) + b'{"error":"no"}'
    yield "not_http", status(-1)


def request_line():
    for line in ("open", "settings", "quit", "area 0", "fullscreen 1.5", "scrolling 3600"):
        yield line.split()[0] + ("_line" if " " not in line else "_delay"), (line + "\n").encode()
    # The same bytes are also read as arguments, NUL-separated.
    yield "args_area", b"area\0--delay\0002.25"
    yield "args_output", b"fullscreen\0--output=-\0--clipboard"
    yield "args_output_file", b"area\0--output\0shot.png\0--delay=1"
    # Qt takes ":name" for a resource path, which once slipped through unresolved.
    yield "args_output_colon", b"area\0--output\0:a.png"
    yield "args_edit", b"--edit-image=/tmp/a.png\0--scale\0002"


def png_round_trip():
    rng = random.Random(5)
    # choice (level, filters), width-1, height-1, format index, then pixels
    # (and, for the indexed formats, a colour count and a table first).
    for name, fmt in (("rgb32", 0), ("argb32", 1), ("argb32_pm", 2), ("rgb888", 3),
                      ("rgba64", 11), ("gray16", 10)):
        pixels = bytes(rng.randrange(256) for _ in range(96))
        yield name, bytes([rng.randrange(28), 11, 6, fmt]) + pixels
    table = bytes(rng.randrange(256) for _ in range(4 * 4))
    yield "indexed8", bytes([8, 7, 7, 12, 3]) + table + bytes(rng.randrange(4) for _ in range(64))
    yield "mono", bytes([9, 19, 3, 13]) + bytes([0, 0, 0, 255, 255, 255, 255, 255]) + b"\x5a\xa5"


def stitcher():
    rng = random.Random(9)
    # width-1, height-1, header rows, opaque, frames-1, steps, compose after, page.
    width, height, steps = 16, 40, [10, 0, 25]
    header = bytes([width - 1, height - 1, 5, 1, len(steps)]) + bytes(steps) + bytes([1])
    page = bytes(rng.randrange(256) for _ in range(width * 4 * (height + sum(steps))))
    yield "header_steps", header + page
    yield "no_header", bytes([7, 23, 0, 1, 2, 6, 12, 2]) + page[:8 * 4 * 60]
    yield "translucent", bytes([3, 15, 2, 0, 1, 4, 0]) + page[:4 * 4 * 20]
    # A page that repeats every four rows, with colours under zero alpha: frames
    # that differ only there are equal once premultiplied, yet not unchanged.
    yield "hidden_colours", base64.b64decode("xD0AAK3tKasUwkgAAEEAqxTCAANNAAAAAAAA")


def png(width, height):
    """A whole PNG file of grey pixels, as the client uploads one."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes([0x80] * 3 * width) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def request_handling():
    image = png(3, 2)
    upload = (f"Authorization: Bearer $KEY\nContent-Type: image/png\nContent-Length: {len(image)}\n"
              "X-Tavik-Width: 3\nX-Tavik-Height: 2\n").encode()
    yield "register", b"POST /api/register\nContent-Length: 0\n\n"
    yield "register_proxied", b"POST /api/register 10.0.0.1\nX-Forwarded-For: 198.51.100.4, 192.0.2.9\n\n"
    yield "upload", b"POST /api/upload\n" + upload + b"\n" + image
    yield "upload_chunked", (b"POST /api/upload 2001:db8::7\n" + upload.replace(b"Content-Length", b"X-Was")
                             + b"Transfer-Encoding: chunked\n\n" + image)
    yield "upload_gzip", b"POST /api/upload\n" + upload + b"Content-Encoding: gzip\n\n" + image
    yield "upload_unknown_key", b"POST /api/upload\n" + upload.replace(b"$KEY", b"tvk_nope") + b"\n" + image
    yield "image_missing", b"GET /i/0123456789abcdef0123456789abcdef.png\n\n"
    yield "image_head", b"HEAD /i/0123456789abcdef0123456789abcdef.png\nContent-Length: 5\n\nhello"
    yield "health", b"GET /healthz\n\n"
    yield "health_down", b"GET /healthz 203.0.113.7 down\n\n"
    yield "upload_down", b"POST /api/upload 203.0.113.7 down\n" + upload + b"\n" + image
    yield "register_down", b"POST /api/register 10.0.0.1 down\nX-Forwarded-For: 198.51.100.4\n\n"
    yield "image_down", b"GET /i/0123456789abcdef0123456789abcdef.png 203.0.113.7 down\n\n"


def main():
    for target in (upload_answer, request_line, png_round_trip, stitcher, request_handling):
        folder = HERE / "corpus" / target.__name__
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        for name, data in target():
            (folder / name).write_bytes(data)


if __name__ == "__main__":
    main()
