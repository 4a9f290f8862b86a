"""The yardstick of bench_clouds: R's sf placing the same counts.

For every cell of the shared tessellation and each of the three inputs,
st_sample(type = "random") draws as many points inside the cell as the
benchmark places (8, 10 and 12 per cell), planar (s2 off). The cells are
read before the timing; the timed part is the three st_sample calls.

    clouds_anchor.py SHAPEFILE

Prints "seconds <st_sample time>", "points <points drawn>" and
"process_seconds <the whole Rscript process, reading included>". Installs
R's sf through apt when it is missing.
"""
import os
import subprocess
import sys
import time

R = r'''
args <- commandArgs(trailingOnly = TRUE)
suppressPackageStartupMessages(library(sf))
sf_use_s2(FALSE)
cells <- st_geometry(st_read(args[1], quiet = TRUE))
st_crs(cells) <- NA
n <- length(cells)
t <- system.time({
  a <- st_sample(cells, size = rep(8, n), type = "random", exact = TRUE)
  b <- st_sample(cells, size = rep(10, n), type = "random", exact = TRUE)
  c <- st_sample(cells, size = rep(12, n), type = "random", exact = TRUE)
})[["elapsed"]]
cat(sprintf("seconds %.6f\npoints %d\n", t, length(a) + length(b) + length(c)))
'''


def have_sf():
    return subprocess.call(["Rscript", "-e", 'quit(status = !("sf" %in% rownames(installed.packages())))'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0


def main():
    try:
        ready = have_sf()
    except FileNotFoundError:
        ready = False
    if not ready:
        cmd = ["apt-get", "install", "-y", "--no-install-recommends", "r-cran-sf"]
        if os.getuid() != 0:
            cmd = ["sudo", "DEBIAN_FRONTEND=noninteractive"] + cmd
        subprocess.check_call(cmd, stdout=sys.stderr)
    start = time.monotonic()
    out = subprocess.check_output(["Rscript", "--vanilla", "-e", R, sys.argv[1]], text=True)
    whole = time.monotonic() - start
    sys.stdout.write(out)
    print("process_seconds %.6f" % whole)


main()
