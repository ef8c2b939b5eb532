#!/usr/bin/python3
"""The A option over floppy images beside its floor: dornavik, fed keys from a
pipe, adds every image (1.44M, 16 files each) and quits; the floor program
(imagefloor) reads the same boot sectors, FATs and directories of the same
images. Whole processes, alternating rounds, medians.

Usage: image_bench.py DORNAVIK IMAGEFLOOR [images ...] [--rounds N] [--small]
  images: one or more counts (default 1000); several show how the cost grows.
  --small: 160K images of one file each, so that the counts can go up to the
  most disks a catalogue holds (16379).
"""
import os
import shutil
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import configbytes  # noqa: E402
import fixtures  # noqa: E402
from timing import commandline, timed, workdir  # noqa: E402


def bench(dornavik, floor, count, rounds, work, small):
    disks = os.path.join(work, "n%d" % count)
    os.makedirs(disks)
    paths = fixtures.smallimages(disks, count) if small else fixtures.images(disks, count)[0]
    with open(os.path.join(disks, "BENCH.CNF"), "wb") as f:
        f.write(configbytes(maxfiles=16379, maxdisks=16379, maxsubdirs=16379, arc=True))
    env = dict(fixtures.ENV, TAVOCNF="BENCH.CNF", TAVO_A=os.path.join(disks, "disk*.img"),
               TAVOCORE="3000000")
    keys = b"A" + b" " * count + b"xQY"
    ours, base, quit = [], [], []
    for r in range(rounds + 1):
        t, out = timed([dornavik], input=keys, cwd=disks, env=env, check=True)
        added = out.count(b"Volume name: ")
        if added != count:
            sys.exit("dornavik read %d of %d disks:\n%s" % (added, count, out[-1500:]))
        f, _ = timed([floor] + paths, check=True)
        q, _ = timed([dornavik], input=b"QY", cwd=disks, env=env, check=True)
        if r:  # the first round warms the caches
            ours.append(t)
            base.append(f)
            quit.append(q)
    a, b, q = (statistics.median(x) for x in (ours, base, quit))
    # Each round's ratio, then their median: a busy machine slows both of a pair.
    pair = statistics.median(x / y for x, y in zip(ours, base))
    print("%6d %s  A %8.3f s (%6.1f us/image)   floor %8.3f s (%6.1f us/image)   "
          "ratio %5.2f (median of the rounds' ratios)   start-and-quit %.4f s" %
          (count, "small images" if small else "images", a, a / count * 1e6, b, b / count * 1e6, pair, q))
    shutil.rmtree(disks)


def main():
    (dornavik, floor), counts, opt = commandline(__doc__, 2, [1000], rounds=11)
    rounds = opt["rounds"]
    with workdir("dornavik-images-") as work:
        print("(medians of %d rounds, whole processes, keys from a pipe)" % rounds)
        for c in counts:
            bench(dornavik, floor, c, rounds, work, "--small" in sys.argv)
    return 0


if __name__ == "__main__":
    sys.exit(main())
