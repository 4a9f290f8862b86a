#!/usr/bin/python3
"""The yardstick of bench_labels: cairo drawing the same labels.

    cairo_labels_anchor.py png|pdf LABELS OUT SIZE

LABELS holds one label a line: x, y (page units, y up), size, angle in
degrees and the text (UTF-8, "\\n" between its lines), tab-separated. Every
line of a label is drawn from its baseline start in Liberation Sans at the
size, lines 1.15 sizes apart, turned about the first baseline start, on a
white SIZE x SIZE page written as PNG (image surface) or PDF (the font
embedded). Prints the seconds spent drawing and writing, interpreter start
and reading the labels left out. Installs python3-cairo through apt when it
is missing.
"""
import math
import os
import subprocess
import sys
import time

try:
    import cairo
except ImportError:
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(prefix + ["apt-get", "install", "-y", "--no-install-recommends", "python3-cairo"],
                   check=True, stdout=sys.stderr, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    import cairo


def main():
    mode, labels_path, out, size = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    labels = []
    with open(labels_path, encoding="utf-8") as f:
        for row in f:
            x, y, s, a, text = row.rstrip("\n").split("\t", 4)
            labels.append((float(x), float(y), float(s), float(a), text.split("\\n")))

    start = time.perf_counter()
    if mode == "png":
        surface = cairo.ImageSurface(cairo.FORMAT_RGB24, size, size)
    else:
        surface = cairo.PDFSurface(out, size, size)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    cr.set_source_rgb(0, 0, 0)
    for x, y, s, a, lines in labels:
        cr.save()
        cr.translate(x, size - y)
        cr.rotate(-math.radians(a))
        cr.set_font_size(s)
        for i, line in enumerate(lines):
            cr.move_to(0, i * s * 1.15)
            cr.show_text(line)
        cr.restore()
    if mode == "png":
        surface.write_to_png(out)
    surface.finish()
    print(time.perf_counter() - start)


main()
