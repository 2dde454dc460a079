#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Judges a scrolling capture of text against what the application drew.

    text_lines_judge.py [--text FILE] [--ignore-right PX] GRABS_DIR IMAGE

GRABS_DIR holds the application's own frames of the area, taken while the
page was scrolled down by hand one wheel click at a time, each after the
application had finished drawing; they sort by name in scrolling order.
IMAGE is the capture's stitched PNG of the same area.

A line is a maximal run of rows with a pixel other than the background (the
commonest colour of the first frame). Columns that are the same colour in
every row of every frame are left out (a border, a scroll bar's trough), and
so are the rightmost PX columns, where an overlay scroll bar comes and goes.
Lines are told apart by their exact pixels. A line that touches the top or
bottom of a frame is cut, and only whole lines count, with two exceptions:
the page's first frame may cut the line at its top and its last frame the
line at its bottom (the area starts or ends inside a line that no scrolling
ever shows whole), and the image must then start or end with exactly that
cut piece.

Where every line of the page looks different, their order and the spacing
between them come from where they sit in the frames: the frames overlap, so
each one's place on the page follows from a line it shares with the one
before. Where lines repeat (identical lines, source code's closing braces)
pixels cannot say which of two alike lines a frame shows; then FILE, the
text the page shows, one line per text line, says the order: a distinct text
line is a distinct look, in the order both first appear.

Prints one summary line
    lines=N torn=T twice=D missing=M breaks=B gaps=G ref=R
(lines of the image; lines of it that match no line of the application;
extra copies; lines of the page not in the image; places where the image's
next line is not the page's next one; spacings between lines, or to the
image's top and bottom, that differ from the page's; lines of the page) and
the first problems found. Exits 0 when the image is exact, 1 when it is not,
2 when the frames themselves cannot be judged by.
"""

import argparse
import difflib
import os
import sys
from collections import Counter, defaultdict

import numpy as np
from PIL import Image

# Stand-in for rows the capture left transparent: no text is this colour.
HOLE = (255, 0, 255)
TOP, BOTTOM = "top edge", "bottom edge"
SHOWN = 12


class Unjudgeable(Exception):
    pass


def load(path):
    image = Image.open(path)
    if image.mode in ("RGBA", "LA", "PA") or "transparency" in image.info:
        rgba = np.asarray(image.convert("RGBA"))
        rgb = rgba[:, :, :3].copy()
        rgb[rgba[:, :, 3] != 255] = HOLE
        return rgb
    return np.asarray(image.convert("RGB"))


class Segmenter:
    def __init__(self, frames, ignore_right):
        first = frames[0]
        packed = first.reshape(-1, 3).astype(np.uint32)
        packed = (packed[:, 0] << 16) | (packed[:, 1] << 8) | packed[:, 2]
        values, counts = np.unique(packed, return_counts=True)
        v = int(values[counts.argmax()])
        self.background = np.array([v >> 16, (v >> 8) & 255, v & 255], np.uint8)
        width = first.shape[1]
        steady = np.ones(width, bool)
        for f in frames:
            steady &= np.all(f == f[0:1], axis=(0, 2)) & np.all(f[0] == first[0], axis=1)
        steady &= np.any(first[0] != self.background, axis=1)
        keep = ~steady
        if ignore_right:
            keep[max(0, width - ignore_right):] = False
        self.columns = np.nonzero(keep)[0]
        self.width = width

    def lines(self, image):
        """(y0, y1, pixels) of every run of rows that are not all background."""
        part = image[:, self.columns]
        ink = np.any(part != self.background, axis=(1, 2))
        edges = np.diff(np.concatenate(([0], ink.view(np.int8), [0])))
        starts = np.nonzero(edges == 1)[0]
        ends = np.nonzero(edges == -1)[0]
        return [(int(a), int(b), part[a:b].tobytes()) for a, b in zip(starts, ends)]


class Line:
    """One look a line of the page has."""

    def __init__(self, kind, pixels, height):
        self.kind, self.pixels, self.height = kind, pixels, height
        self.name = f"line {kind}"


class Reference:
    def __init__(self, frames, segmenter, text):
        self.height = frames[0].shape[0]
        self.looks = {}  # pixels -> Line
        self.head = self.tail = None
        per_frame = []
        for index, frame in enumerate(frames):
            whole = []
            for y0, y1, pixels in segmenter.lines(frame):
                if y0 == 0 or y1 == self.height:
                    if y0 == 0 and index == 0:
                        self.head = Line("head", pixels, y1 - y0)
                        self.head.name = "the first frame's cut top line"
                        whole.append((y0, y1, self.head))
                    if y1 == self.height and index == len(frames) - 1:
                        self.tail = Line("tail", pixels, y1 - y0)
                        self.tail.name = "the last frame's cut bottom line"
                        whole.append((y0, y1, self.tail))
                    continue
                line = self.looks.get(pixels)
                if line is None:
                    line = self.looks[pixels] = Line(len(self.looks), pixels, y1 - y0)
                whole.append((y0, y1, line))
            per_frame.append(whole)
        if not self.looks:
            raise Unjudgeable("the frames show no whole line")
        self.top = Line(TOP, b"", 0)
        self.top.name = "the image's top"
        self.bottom = Line(BOTTOM, b"", 0)
        self.bottom.name = "the image's bottom"
        per_frame[0].insert(0, (0, 0, self.top))
        per_frame[-1].append((self.height, self.height, self.bottom))
        self.per_frame = per_frame

        # Spacings seen between two lines next to each other in a frame.
        self.spacings = defaultdict(set)
        for whole in per_frame:
            for (_, a1, a), (b0, _, b) in zip(whole, whole[1:]):
                self.spacings[(a, b)].add(b0 - a1)

        repeated = any(len({id(l) for _, _, l in w}) < len(w) for w in per_frame)
        self.by_text = repeated
        if repeated:
            if text is None:
                raise Unjudgeable("lines repeat within a frame; the page's text (--text) is needed to order them")
            self.sequence = self.from_text(text)
        else:
            self.sequence = self.from_places()
        # Lines are named by their place: line 1 is the page's first.
        self.index = {}
        for i, line in enumerate(self.sequence):
            if id(line) not in self.index and isinstance(line.kind, int):
                line.name = f"a line like line {i}" if repeated else f"line {i}"
            self.index.setdefault(id(line), i)
        self.rows = defaultdict(list)  # a row's pixels -> (line, row) of every line that has it
        row_bytes = len(segmenter.columns) * 3
        for line in self.looks.values():
            for r in range(line.height):
                self.rows[line.pixels[r * row_bytes:(r + 1) * row_bytes]].append((line, r))
        self.row_bytes = row_bytes

    def from_places(self):
        """Lines in page order, each frame placed by the lines it shares with the one before."""
        place = {}
        offset = 0
        previous = None
        for index, whole in enumerate(self.per_frame):
            if previous is not None:
                before = {id(l): y0 for y0, _, l in previous}
                moves = {before[id(l)] - y0 for y0, _, l in whole if id(l) in before}
                if len(moves) > 1:
                    raise Unjudgeable(f"frame {index} disagrees with the one before about how far the page moved "
                                      f"({sorted(moves)} rows): a frame was taken while the application drew")
                if not moves:
                    raise Unjudgeable(f"frame {index} shares no whole line with the one before: the page moved too far")
                offset += moves.pop()
            for y0, y1, line in whole:
                at = offset + y0
                if place.setdefault(id(line), (at, line))[0] != at:
                    raise Unjudgeable(f"{line.name} shows at two places of the page ({place[id(line)][0]} and {at})")
            previous = whole
        ordered = [line for _, line in sorted(place.values(), key=lambda p: (p[0], p[1].height))]
        # With each line's place known, the spacing to the next one is exact.
        spots = {id(l): at for at, l in place.values()}
        self.spacings = defaultdict(set)
        for a, b in zip(ordered, ordered[1:]):
            self.spacings[(a, b)].add(spots[id(b)] - spots[id(a)] - a.height)
        return ordered

    def from_text(self, path):
        with open(path, encoding="utf-8") as f:
            texts = [t.rstrip() for t in f.read().split("\n")]
        texts = [t for t in texts if t.strip()]
        first = []
        for whole in self.per_frame:
            for _, _, line in whole:
                if isinstance(line.kind, int) and line not in first:
                    first.append(line)
        if self.head is not None:
            texts = texts[1:]
        if self.tail is not None:
            texts = texts[:-1]
        distinct = list(dict.fromkeys(texts))
        if len(distinct) != len(first):
            raise Unjudgeable(f"the text has {len(distinct)} different lines, the frames {len(first)} different looks")
        look = dict(zip(distinct, first))
        sequence = [self.top] + ([self.head] if self.head else []) + [look[t] for t in texts]
        sequence += ([self.tail] if self.tail else []) + [self.bottom]
        # Each frame must be a run of the page as the text has it.
        kinds = [id(l) for l in sequence]
        for index, whole in enumerate(self.per_frame):
            mine = [id(l) for _, _, l in whole]
            if not any(kinds[i:i + len(mine)] == mine for i in range(len(kinds) - len(mine) + 1)):
                raise Unjudgeable(f"frame {index} shows lines in an order the text does not have")
        return sequence

    def explain(self, pixels, height):
        """Which lines of the page the rows of a torn line come from."""
        rows = [pixels[r * self.row_bytes:(r + 1) * self.row_bytes] for r in range(height)]

        def reach(line, k, r):
            n = 0
            while r + n < height and k + n < line.height and (line, k + n) in self.rows.get(rows[r + n], ()):
                n += 1
            return n

        out = []
        r = 0
        while r < height:
            options = self.rows.get(rows[r], [])
            if options:
                line, k = max(options, key=lambda o: reach(o[0], o[1], r))
                n = reach(line, k, r)
                out.append(f"rows {r}-{r + n - 1} = {line.name} rows {k}-{k + n - 1}")
            else:
                n = 1
                while r + n < height and not self.rows.get(rows[r + n]):
                    n += 1
                out.append(f"rows {r}-{r + n - 1} drawn in no frame")
            r += n
        return "; ".join(out)


def judge(reference, segmenter, image):
    height = image.shape[0]
    found = []
    for y0, y1, pixels in segmenter.lines(image):
        line = None
        if y0 == 0 and reference.head and pixels == reference.head.pixels:
            line = reference.head
        elif y1 == height and reference.tail and pixels == reference.tail.pixels:
            line = reference.tail
        elif y0 > 0 and y1 < height:
            line = reference.looks.get(pixels)
        found.append((y0, y1, line, pixels))
    items = [(0, 0, reference.top, None)] + found + [(height, height, reference.bottom, None)]
    problems = []
    torn = [(y0, y1, p) for y0, y1, line, p in found if line is None]
    for y0, y1, p in torn:
        problems.append(f"torn at y={y0}..{y1 - 1}: {reference.explain(p, y1 - y0)}")

    known = [(y0, y1, line) for y0, y1, line, _ in items if line is not None]
    sequence = reference.sequence
    counted = sum(1 for l in sequence if l not in (reference.top, reference.bottom))
    if reference.by_text:
        got = [id(l) for _, _, l in known]
        want = [id(l) for l in sequence]
        matcher = difflib.SequenceMatcher(None, got, want, autojunk=False)
        twice = missing = breaks = 0
        for op, g0, g1, w0, w1 in matcher.get_opcodes():
            if op == "equal":
                continue
            breaks += 1
            twice += g1 - g0
            missing += w1 - w0
            at = known[g0][0] if g0 < len(known) else height
            problems.append(f"at y={at}: {g1 - g0} line(s) of the image where the page has {w1 - w0} "
                            f"(lines {w0}..{w1 - 1})")
    else:
        seen = Counter(id(l) for _, _, l in known)
        twice = sum(n - 1 for n in seen.values())
        for i, (y0, _, line) in enumerate(known):
            if seen[id(line)] > 1 and all(id(l) != id(line) for _, _, l in known[:i]):
                ys = [a for a, _, l in known if l is line]
                problems.append(f"{line.name} {seen[id(line)]} times, at y={ys}")
        gone = [i for i, l in enumerate(sequence) if id(l) not in seen]
        missing = len(gone)
        if gone:
            runs = []
            for i in gone:
                if runs and runs[-1][1] == i - 1:
                    runs[-1][1] = i
                else:
                    runs.append([i, i])
            problems.append("missing lines " + ", ".join(f"{a}" if a == b else f"{a}..{b}" for a, b in runs))
        breaks = 0
        for (a0, _, a), (b0, _, b) in zip(known, known[1:]):
            ia, ib = reference.index[id(a)], reference.index[id(b)]
            if ib != ia + 1:
                breaks += 1
                problems.append(f"at y={b0}: {b.name} follows {a.name}")

    gaps = 0
    for (_, a1, a, _), (b0, _, b, _) in zip(items, items[1:]):
        if a is None or b is None:
            continue
        expected = reference.spacings.get((a, b))
        if expected is not None and (b0 - a1) not in expected:
            gaps += 1
            problems.append(f"at y={b0}: {b0 - a1} rows between {a.name} and {b.name}, the page has {sorted(expected)}")

    summary = (f"lines={len(found)} torn={len(torn)} twice={twice} missing={missing} "
               f"breaks={breaks} gaps={gaps} ref={counted}")
    return summary, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("grabs")
    parser.add_argument("image")
    parser.add_argument("--text")
    parser.add_argument("--ignore-right", type=int, default=0)
    args = parser.parse_args()
    names = sorted(n for n in os.listdir(args.grabs) if n.endswith(".png"))
    if len(names) < 2:
        print(f"lines=0 torn=0 twice=0 missing=0 breaks=0 gaps=0 ref=0\ncannot judge: {len(names)} frames in {args.grabs}")
        return 2
    frames = [load(os.path.join(args.grabs, n)) for n in names]
    if any(f.shape != frames[0].shape for f in frames):
        print("lines=0 torn=0 twice=0 missing=0 breaks=0 gaps=0 ref=0\ncannot judge: the frames differ in size")
        return 2
    image = load(args.image)
    segmenter = Segmenter(frames, args.ignore_right)
    try:
        reference = Reference(frames, segmenter, args.text)
    except Unjudgeable as e:
        print(f"lines=0 torn=0 twice=0 missing=0 breaks=0 gaps=0 ref=0\ncannot judge: {e}")
        return 2
    if image.shape[1] != frames[0].shape[1]:
        print(f"lines=0 torn=0 twice=0 missing={len(reference.sequence) - 2} breaks=0 gaps=0 ref={len(reference.sequence) - 2}")
        print(f"  the image is {image.shape[1]} pixels wide, the area {frames[0].shape[1]}")
        return 1
    summary, problems = judge(reference, segmenter, image)
    print(summary)
    for p in problems[:SHOWN]:
        print("  " + p)
    if len(problems) > SHOWN:
        print(f"  ... and {len(problems) - SHOWN} more")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
