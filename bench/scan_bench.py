#!/usr/bin/python3
"""End-to-end speed of the A option: dornavik, fed keys from a pipe, adds a few
hundred floppy images in one run; the same images listed by an mdir loop are the
yardstick. Usage: scan_bench.py [path/to/dornavik] [number of images]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from harness import configbytes  # noqa: E402

ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", TZ="UTC")


def sh(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, env=ENV, **kw).stdout


def template(work, n):
    """A 360K disk of about 36 files in three directories, one of them an .ARC."""
    img = os.path.join(work, "t%d.img" % n)
    sh("mformat", "-C", "-f", "360", "-v", "T%d" % n, "-i", img, "::")
    src = os.path.join(work, "src%d" % n)
    for d in ("", "DOCS", "DOCS/OLD", "PROGS"):
        os.makedirs(os.path.join(src, d), exist_ok=True)
        for i in range(9):
            with open(os.path.join(src, d, "F%d_%d.TXT" % (n, i)), "w") as f:
                f.write("line %d\n" % i * (20 + 40 * i))
    members = [os.path.join(src, "F%d_%d.TXT" % (n, i)) for i in range(3)]
    sh("arc", "a", os.path.join(src, "PACK.ARC"), *members)
    sh("mcopy", "-s", "-m", "-i", img, *[os.path.join(src, e) for e in os.listdir(src)], "::")
    return img


def main():
    dornavik = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/dornavik")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 400
    work = tempfile.mkdtemp(prefix="dornavik-bench-")
    try:
        templates = [template(work, n) for n in range(8)]
        images = []
        for i in range(count):
            img = os.path.join(work, "disk%04d.img" % i)
            shutil.copyfile(templates[i % len(templates)], img)
            sh("mlabel", "-i", img, "::D%04d" % i)
            images.append(img)
        for t in templates:
            os.remove(t)

        start = time.perf_counter()
        listed = 0
        for img in images:
            listed += sh("mdir", "-/", "-a", "-i", img, "::").count(b"\n")
        mdir = time.perf_counter() - start

        with open(os.path.join(work, "BENCH.CNF"), "wb") as f:
            f.write(configbytes(maxfiles=16379, maxdisks=1000, maxsubdirs=4000, arc=True))
        env = dict(ENV, TAVOCNF="BENCH.CNF", TAVO_A=os.path.join(work, "disk*.img"),
                   TAVOCORE="3000000")
        keys = b"A" + b" " * count + b"xDQY"
        start = time.perf_counter()
        p = subprocess.run([dornavik], input=keys, cwd=work, env=env, capture_output=True)
        ours = time.perf_counter() - start
        out = p.stdout.decode("latin-1")
        added = out.count("Volume name: ")
        stats = [l.strip() for l in out.splitlines() if "  files " in l or "  disks " in l]
        print("images:            %d (360K each)" % count)
        print("mdir -/ -a loop:   %.3f s (%d lines)" % (mdir, listed))
        print("dornavik A option: %.3f s (%d disks read; %s)" % (ours, added, "; ".join(stats)))
        print("speed-up:          %.1fx" % (mdir / ours if ours > 0 else float("inf")))
        if added != count:
            print("dornavik did not read every disk; its last output:\n" + out[-1500:])
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
