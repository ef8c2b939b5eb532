#!/usr/bin/python3
"""Start-up of `dornavik --version` against a bare C++ hello-world built here
with the same compiler: the wall time of each run, and its peak RSS as
/usr/bin/time reports it (a child of this script would count the memory of
the Python it was forked from), medians of alternating runs.

Usage: startup_bench.py DORNAVIK [--rounds N]
"""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402

HELLO = '#include <cstdio>\nint main() { std::puts("hello"); }\n'


def once(args):
    """Seconds and peak RSS (KB) of one run of args, its output thrown away."""
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        pid = os.posix_spawn(args[0], args, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null.fileno(), 1)])
        _, status = os.waitpid(pid, 0)
        took = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % args[0])
    rss = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True, text=True).stderr
    return took, int(rss.split()[-1])


def main():
    (dornavik,), _, opts = timing.commandline(__doc__, 1, [], rounds=200)
    with timing.workdir("dornavik-startup-") as work:
        src, hello = os.path.join(work, "hello.cc"), os.path.join(work, "hello")
        with open(src, "w") as f:
            f.write(HELLO)
        subprocess.run(["c++", "-O2", "-o", hello, src], check=True)
        runs = {"hello": [], "dornavik": []}
        for _ in range(opts["rounds"]):
            runs["hello"].append(once([hello]))
            runs["dornavik"].append(once([dornavik, "--version"]))
    med = {k: (statistics.median(t for t, _ in v), statistics.median(r for _, r in v))
           for k, v in runs.items()}
    for k, (t, r) in med.items():
        print("%-22s %.2f ms  %.1f MB peak RSS" % (k if k == "hello" else "dornavik --version",
                                                   t * 1e3, r / 1024))
    print("ratio: %.2f in time (target: at most 1.5), %.2f in peak RSS (target: at most 2)" %
          (med["dornavik"][0] / med["hello"][0], med["dornavik"][1] / med["hello"][1]))


if __name__ == "__main__":
    main()
