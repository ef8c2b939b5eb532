#!/usr/bin/env python3
"""The shipped programs hold none of the test fakes.

A fake is whatever the test-only library (testing/) defines: every strong
symbol of that library is looked for in each program with nm.
usage: nofakes.py LIBDVTESTING PROGRAM...
"""
import subprocess
import sys


def strong(path):
    out = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True,
                         check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TDBR":
            names.add(parts[2])
    return names


def main():
    fakes = strong(sys.argv[1])
    if not fakes:
        print(f"{sys.argv[1]} defines nothing: the check would prove nothing")
        return 1
    faults = 0
    for program in sys.argv[2:]:
        hits = sorted(fakes & strong(program))
        if hits:
            shown = subprocess.run(["c++filt"] + hits[:10], capture_output=True, text=True).stdout
            print(f"{program} holds test fakes:\n{shown}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
