#!/usr/bin/python3
"""The A option over a folder drive beside find: dornavik, fed keys from a pipe,
reads one folder tree as a disk and quits; the yardstick is
find DIR -printf '%s %T@ %p\\n' over the same tree (every name, size and date).
Whole processes, alternating rounds, medians.

Usage: folder_bench.py DORNAVIK [files ...] [--rounds N] [--every K] [--alike]
  files: one or more tree sizes (default 15150); a new folder every K files
  (default 10; 1 makes about as many folders as files).
  --alike: instead, one folder of that many alike long names ("photo from
           holiday 00001.jpg" ...), which all share one short base.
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


def alike(run, nfiles):
    top = os.path.join(run, "photos")
    os.makedirs(top)
    with open(os.path.join(top, ".dornavik-label"), "w") as f:
        f.write("PHOTOS\n")
    for i in range(nfiles):
        open(os.path.join(top, "photo from holiday %05d.jpg" % i), "w").close()
    return top


def bench(dornavik, nfiles, rounds, work, every, same=False):
    run = os.path.join(work, "n%d" % nfiles)
    os.makedirs(run)
    top = alike(run, nfiles) if same else fixtures.tree(run, 1, nfiles, every=every)[0]
    folders = sum(1 for _ in os.walk(top))
    with open(os.path.join(run, "BENCH.CNF"), "wb") as f:
        f.write(configbytes(maxfiles=16379, maxdisks=100, maxsubdirs=16379))
    env = dict(fixtures.ENV, TAVOCNF="BENCH.CNF", TAVO_A=top, TAVOCORE="3000000")
    ours, base = [], []
    for r in range(rounds + 1):
        t, out = timed([dornavik], input=b"A xDQY", cwd=run, env=env)
        if b"Volume name: " not in out:
            sys.exit("dornavik did not read the tree:\n%s" % out[-1500:])
        f, _ = timed(["find", top, "-printf", "%s %T@ %p\\n"])
        if r:
            ours.append(t)
            base.append(f)
    a, b = statistics.median(ours), statistics.median(base)
    # Each round's ratio, then their median: a busy machine slows both of a pair.
    pair = statistics.median(x / y for x, y in zip(ours, base))
    print("%6d files in %5d folders  A %7.3f s   find -printf %7.3f s   ratio %5.2f "
          "(median of the rounds' ratios)" % (nfiles, folders, a, b, pair))
    shutil.rmtree(run)


def main():
    (dornavik,), sizes, opt = commandline(__doc__, 1, [15150], rounds=11, every=10)
    rounds, every = opt["rounds"], opt["every"]
    same = "--alike" in sys.argv
    with workdir("dornavik-folders-") as work:
        print("(medians of %d rounds, whole processes, keys from a pipe)" % rounds)
        for n in sizes:
            bench(dornavik, n, rounds, work, every, same)
    return 0


if __name__ == "__main__":
    sys.exit(main())
