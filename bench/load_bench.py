#!/usr/bin/python3
"""G end to end beside start-and-quit: dornavik in a pseudo-terminal loads a
database (by default 16,379 files on 1000 disks with 2000 subdirectories, every
other file with a comment and a category) and quits; the yardstick starts and
quits at once. Whole processes, alternating rounds, medians of the wall time,
the CPU time, the page faults and the peak memory.

Usage: load_bench.py DORNAVIK [files ...] [--rounds N]
  files: one or more database sizes (default 16379); several show how the cost grows.
"""
import os
import resource
import select
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from dbbytes import database, file, subdir, volume  # noqa: E402
from harness import configbytes  # noqa: E402
from timing import commandline, workdir  # noqa: E402


def makedb(nfiles, ndisks=1000, nsubdirs=2000):
    ndisks = min(ndisks, nfiles)
    nsubdirs = min(nsubdirs, 2 * ndisks)
    per, extra = divmod(nfiles, ndisks)
    vols, subs, files = [], [subdir(0, "Root")], []
    for v in range(ndisks):
        first = len(subs)
        for s in range(2):
            if len(subs) - 1 < nsubdirs:
                subs.append(subdir(v, "\\DIR%d" % v + ("\\SUB" if s else "")))
        mine = len(subs) - first
        n = per + (1 if v < extra else 0)
        for f in range(n):
            i = len(files)
            sub = 0 if f % 3 == 0 or mine == 0 else first + f % mine
            text = ("a comment of a fair length for file %d" % i, "Utilities") if i % 2 else (None, None)
            files.append(file("F%d" % i, "DAT", v, sub, text[0], text[1], size=1000 + i))
        vols.append(volume("B%05d" % v, n, mine))
    return database(vols, subs, files)


def session(program, cwd, env, keys, measure=None):
    """Runs program in a pseudo-terminal, typing keys once it has started; returns
    wall seconds, CPU seconds and minor page faults. With measure, a file, the
    program runs under /usr/bin/time, which writes its peak memory there (a
    child of this process would count this process's own memory as its peak)."""
    master, slave = os.openpty()
    start = time.perf_counter()
    args = [program] if not measure else ["/usr/bin/time", "-f", "%M %R", "-o", measure, program]
    p = subprocess.Popen(args, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                         close_fds=True)
    os.close(slave)
    sent = False
    while True:
        r, _, _ = select.select([master], [], [], 10)
        if not r:
            p.kill()
            sys.exit("%s did not finish" % program)
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        if not sent:
            os.write(master, keys)
            sent = True
    _, status, ru = os.wait4(p.pid, 0)
    took = time.perf_counter() - start
    os.close(master)
    return took, ru.ru_utime + ru.ru_stime, ru.ru_minflt


def peak(program, cwd, env, keys):
    """Peak memory in kilobytes and minor page faults of one session."""
    out = os.path.join(cwd, "time.out")
    session(program, cwd, env, keys, out)
    with open(out) as f:
        kb, faults = f.read().split()[-2:]
    os.remove(out)
    return int(kb), int(faults)


def bench(program, nfiles, rounds, work):
    run = os.path.join(work, "n%d" % nfiles)
    os.makedirs(run)
    with open(os.path.join(run, "BENCH.CNF"), "wb") as f:
        f.write(configbytes(maxfiles=16379, maxdisks=16379, maxsubdirs=16379))
    with open(os.path.join(run, "BENCH.DIR"), "wb") as f:
        f.write(makedb(nfiles))
    env = dict(os.environ, TAVOCNF="BENCH.CNF", TAVODIR="BENCH.DIR", TAVOCORE="3000000",
               TERM="xterm")
    load, quit = [], []
    for r in range(rounds + 1):
        g = session(program, run, env, b"G\rQY")
        q = session(program, run, env, b"QY")
        if r:
            load.append(g)
            quit.append(q)
    med = lambda runs, k: statistics.median(x[k] for x in runs)
    # Each round's ratio, then their median: a busy machine slows both of a pair.
    pair = statistics.median(g[0] / q[0] for g, q in zip(load, quit))
    gpeak, qpeak = peak(program, run, env, b"G\rQY"), peak(program, run, env, b"QY")
    print("%6d files  G session %7.2f ms (cpu %6.2f ms, %5d faults, peak %6d KB)   "
          "start-and-quit %6.2f ms (cpu %5.2f ms, %4d faults, peak %5d KB)   ratio %5.2f "
          "(median of the rounds' ratios)" %
          (nfiles, med(load, 0) * 1e3, med(load, 1) * 1e3, gpeak[1], gpeak[0],
           med(quit, 0) * 1e3, med(quit, 1) * 1e3, qpeak[1], qpeak[0],
           pair))
    shutil.rmtree(run)


def main():
    (program,), sizes, opt = commandline(__doc__, 1, [16379], rounds=21)
    rounds = opt["rounds"]
    with workdir("dornavik-load-") as work:
        print("(medians of %d rounds, whole processes in a pseudo-terminal)" % rounds)
        for n in sizes:
            bench(program, n, rounds, work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
