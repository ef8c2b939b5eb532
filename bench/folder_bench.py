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
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from harness import configbytes  # noqa: E402
import fixtures  # noqa: E402


def timed(args, **kw):
    """Runs args with its output going to a file (a pipe to this script would
    wake it for every line); returns the time taken and the output."""
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        subprocess.run(args, stdout=out, stderr=subprocess.DEVNULL, **kw)
        took = time.perf_counter() - start
        out.seek(0)
        return took, out.read()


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
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    same = "--alike" in sys.argv
    rounds, every = 11, 10
    if "--rounds" in sys.argv:
        rounds = int(sys.argv[sys.argv.index("--rounds") + 1])
        args.remove(str(rounds))
    if "--every" in sys.argv:
        every = int(sys.argv[sys.argv.index("--every") + 1])
        args.remove(str(every))
    if not args:
        print(__doc__)
        return 2
    dornavik = os.path.abspath(args[0])
    sizes = [int(a) for a in args[1:]] or [15150]
    work = tempfile.mkdtemp(prefix="dornavik-folders-")
    try:
        print("(medians of %d rounds, whole processes, keys from a pipe)" % rounds)
        for n in sizes:
            bench(dornavik, n, rounds, work, every, same)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
