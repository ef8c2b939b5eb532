#!/usr/bin/python3
"""dornavik-shelf's queries on a big shelf, whole processes: find by wildcard,
by --text and by --hash, export of everything to CSV, and the shelf's bytes a
file. The shelf (1,000,000 files on 20,000 disks by default) is made by
shelfgen.py straight through SQLite, and kept for the next run.

Usage: shelfquery_bench.py DORNAVIK-SHELF [--shelf FILE] [--disks N] [--files N] [--rounds N]
"""
import argparse
import os
import resource
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import shelfgen  # noqa: E402


def timed(cmd, env, rounds):
    """Medians of the wall time and of the CPU time (user + system)."""
    walls, cpus = [], []
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = time.perf_counter()
        p = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        walls.append(time.perf_counter() - t)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        if p.returncode not in (0, 1):
            sys.exit("%s failed: %s" % (cmd, p.stderr.decode()))
    return statistics.median(walls), statistics.median(cpus)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--shelf", default=os.path.join(tempfile.gettempdir(), "shelfquery_bench.db"))
    ap.add_argument("--disks", type=int, default=20000)
    ap.add_argument("--files", type=int, default=50)
    ap.add_argument("--rounds", type=int, default=5)
    a = ap.parse_args()
    if not os.path.exists(a.shelf):
        print("making %s: %d disks of %d files" % (a.shelf, a.disks, a.files), flush=True)
        shelfgen.make(a.shelf, a.disks, a.files)
    con = sqlite3.connect(a.shelf)
    nfiles = con.execute("SELECT count(*) FROM file").fetchone()[0]
    sha = con.execute("SELECT hex(sha1) FROM file WHERE id = ?", (nfiles // 2,)).fetchone()[0]
    con.close()
    env = dict(os.environ, DORNAVIK_SHELF=a.shelf)
    out = os.path.join(tempfile.gettempdir(), "shelfquery_bench.csv")
    runs = [
        ("find 'WP?.*'", [a.program, "find", "WP?.*"], 0.5),
        ("find '*.EXE' --size 1000-2000", [a.program, "find", "*.EXE", "--size", "1000-2000"],
         0.5),
        ("find --text commander", [a.program, "find", "--text", "commander"], 0.1),
        ("find --text 'sound blaster'", [a.program, "find", "--text", "sound blaster"], 0.1),
        ("find --hash (10 digits)", [a.program, "find", "--hash", sha[:10].lower()], 0.02),
        ("find --hash (CRC-32)", [a.program, "find", "--hash", sha[:8].lower()], 0.02),
        ("export --format csv (all)", [a.program, "export", "--format", "csv", "--out", out], 5),
        ("export --format json (all)", [a.program, "export", "--format", "json", "--out", out],
         5),
    ]
    print("%d files; %d bytes on disk, %.0f bytes a file (target 250)" %
          (nfiles, os.path.getsize(a.shelf), os.path.getsize(a.shelf) / nfiles))
    for name, cmd, target in runs:
        m, cpu = timed(cmd, env, a.rounds)
        print("%-32s median %.3f s (CPU %.3f s)  target %.2f s  %s" %
              (name, m, cpu, target, "ok" if m <= target else "OVER"), flush=True)
    print("load average %.1f on %d cores" % (os.getloadavg()[0], os.cpu_count()))
    os.remove(out)


if __name__ == "__main__":
    main()
