#!/usr/bin/python3
"""The A option over a changer of ImageDisk images beside the same disks as raw
images: dornavik, fed keys from a pipe, adds every disk (1.44M, 16 files each)
and quits. The ImageDisk files are written as ImageDisk writes them: a record
per sector, packed where the sector is one byte repeated. Whole processes,
alternating rounds, medians; the target is a ratio of at most 2.

Usage: preserved_bench.py DORNAVIK [count ...] [--rounds N]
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


def imd(raw, heads=2, per_track=18, size=512):
    out = bytearray(b"IMD 1.18: 01/06/2026 12:00:00\r\nbenchmark\x1a")
    track = per_track * size
    for t in range(len(raw) // track):
        out += bytes([3, t // heads, t % heads, per_track, 2]) + bytes(range(1, per_track + 1))
        for s in range(per_track):
            data = raw[t * track + s * size:t * track + (s + 1) * size]
            if data.count(data[0]) == size:
                out += bytes([2, data[0]])
            else:
                out += b"\x01" + data
    return bytes(out)


def bench(dornavik, count, rounds, work):
    disks = os.path.join(work, "n%d" % count)
    os.makedirs(disks)
    paths, _ = fixtures.images(disks, count)
    for p in paths:
        with open(p, "rb") as f:
            raw = f.read()
        with open(p[:-4] + ".imd", "wb") as f:
            f.write(imd(raw))
    with open(os.path.join(disks, "BENCH.CNF"), "wb") as f:
        f.write(configbytes(maxfiles=16379, maxdisks=16379, maxsubdirs=16379, arc=True))
    keys = b"A" + b" " * count + b"xQY"
    times = {"img": [], "imd": []}
    outputs = {}
    for r in range(rounds + 1):
        for ext in ("img", "imd"):
            env = dict(fixtures.ENV, TAVOCNF="BENCH.CNF", TAVOCORE="3000000",
                       TAVO_A=os.path.join(disks, "disk*." + ext))
            t, out = timed([dornavik], input=keys, cwd=disks, env=env)
            added = out.count(b"Volume name: ")
            if added != count:
                sys.exit("%s: dornavik read %d of %d disks:\n%s" %
                         (ext, added, count, out[-1500:].decode("latin-1")))
            outputs[ext] = out
            if r:  # the first round warms the caches
                times[ext].append(t)
    if outputs["img"] != outputs["imd"]:
        sys.exit("the ImageDisk disks printed something else than the raw ones")
    raw, image = (statistics.median(times[e]) for e in ("img", "imd"))
    print("%d disks   raw %.3f s (%.1f us/disk)   ImageDisk %.3f s (%.1f us/disk)   "
          "ratio %.2f (target 2)" % (count, raw, raw / count * 1e6, image,
                                     image / count * 1e6, image / raw))
    shutil.rmtree(disks)


def main():
    (dornavik,), counts, opt = commandline(__doc__, 1, [1000], rounds=3)
    with workdir("dornavik-preserved-") as work:
        for c in counts:
            bench(dornavik, c, opt["rounds"], work)


if __name__ == "__main__":
    main()
