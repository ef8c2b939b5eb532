#!/usr/bin/python3
"""dornavik-shelf add against its targets, on COUNT 1.44M images full of files:

  add -j1                 <= 1.5 x (sha1sum + md5sum over the same image files)
  add -jN (every core)    >= 8 x faster than -j1
  peak memory of add      the same for COUNT/4 and COUNT images
  the shelf per file      bytes of a shelf of 1,000,000 files on 20,000 disks
                          (made directly from schema.sql with realistic rows)

Times are medians of --runs whole processes, the page cache warm. The shelf is
written to a fresh file each run.

Usage: shelf_bench.py DORNAVIK-SHELF [--count 1000] [--runs 3] [--jobs N] [--shelffiles N]
"""
import os
import random
import sqlite3
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import shelfgen  # noqa: E402
from timing import commandline, timed, workdir  # noqa: E402

ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")
ENV.pop("DORNAVIK_SHELF", None)


def sh(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, env=ENV, **kw).stdout


def images(work, count):
    """count images, each full: seven files of 200,000 bytes in two folders.
    Four templates made with mtools; the copies differ in a byte of a file."""
    rnd = random.Random(1986)
    templates = []
    for t in range(4):
        img = os.path.join(work, "t%d.img" % t)
        sh("mkfs.fat", "-C", "-n", "FULL%d" % t, img, "1440")
        sh("mmd", "-i", img, "::DATA")
        for i in range(7):
            host = os.path.join(work, "F%d.BIN" % i)
            with open(host, "wb") as f:
                f.write(rnd.randbytes(200000))
            sh("mcopy", "-i", img, host, ("::DATA/" if i % 2 else "::") + "F%d.BIN" % i)
        with open(img, "rb") as f:
            templates.append(bytearray(f.read()))
    folder = os.path.join(work, "images")
    os.makedirs(folder)
    paths = []
    for n in range(count):
        body = templates[n % 4]
        body[0x4600] = n & 0xFF
        body[0x4601] = n >> 8
        p = os.path.join(folder, "disk%04d.img" % n)
        with open(p, "wb") as f:
            f.write(body)
        paths.append(p)
    return folder, paths


def median(fn, runs):
    return statistics.median(fn() for _ in range(runs))


def addtime(program, work, folder, jobs):
    shelf = os.path.join(work, "bench.db")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(shelf + suffix):
            os.remove(shelf + suffix)
    took, said = timed([program, "--shelf", shelf, "add", "-j", str(jobs), folder], check=True,
                       env=ENV)
    return took


def peak(program, work, folder):
    """Peak resident memory of add -j4 over folder, in kB."""
    shelf = os.path.join(work, "peak.db")
    for suffix in ("", "-wal", "-shm"):
        if os.path.exists(shelf + suffix):
            os.remove(shelf + suffix)
    out = subprocess.run(["/usr/bin/time", "-f", "%M", program, "--shelf", shelf, "add", "-j",
                          "4", folder], env=ENV, capture_output=True, text=True)
    return int(out.stderr.strip().splitlines()[-1])


def shelfsize(work, files, disks):
    """Bytes a file of a shelf of files files on disks disks, made by shelfgen."""
    path = os.path.join(work, "size.db")
    per = files // disks
    shelfgen.make(path, disks, per, seed=7)
    c = sqlite3.connect(path)
    c.execute("VACUUM")
    c.close()
    return os.path.getsize(path) / (disks * per)


def main():
    (program,), _, opt = commandline(__doc__, 1, [], count=1000, runs=3, jobs=os.cpu_count(),
                                     shelffiles=1000000)
    with workdir("shelf-bench-") as work:
        folder, paths = images(work, opt["count"])
        for p in paths:
            with open(p, "rb") as f:
                f.read()
        tools = median(lambda: timed(["sha1sum", *paths])[0] + timed(["md5sum", *paths])[0],
                       opt["runs"])
        one = median(lambda: addtime(program, work, folder, 1), opt["runs"])
        many = median(lambda: addtime(program, work, folder, opt["jobs"]), opt["runs"])
        print("%d images of 1.44M, full, page cache warm; medians of %d runs" %
              (opt["count"], opt["runs"]))
        print("sha1sum + md5sum      %7.2f s" % tools)
        print("add -j1               %7.2f s   %.2f x the tools (target <= 1.5)" %
              (one, one / tools))
        print("add -j%-2d              %7.2f s   %.1f x faster than -j1 (target >= 8)" %
              (opt["jobs"], many, one / many))
        for j in (2, 4, 8):
            if j < opt["jobs"]:
                t = median(lambda: addtime(program, work, folder, j), opt["runs"])
                print("add -j%-2d              %7.2f s   %.1f x faster than -j1" % (j, t, one / t))
        print("load average while it ran: %.1f (%d cores)" % (os.getloadavg()[0], os.cpu_count()))
        os.makedirs(os.path.join(work, "q"))
        small, _ = images(os.path.join(work, "q"), opt["count"] // 4)
        print("peak memory of add -j4  %d kB for %d images, %d kB for %d" %
              (peak(program, work, small), opt["count"] // 4, peak(program, work, folder),
               opt["count"]))
        files = opt["shelffiles"]
        print("shelf                 %7.1f bytes a file (%d files on %d disks; target <= 250)" %
              (shelfsize(work, files, files // 50), files, files // 50))


if __name__ == "__main__":
    main()
