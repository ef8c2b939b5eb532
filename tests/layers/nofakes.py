#!/usr/bin/env python3
"""The shipped programs hold none of the test fakes.

A fake is whatever the test-only library (testing/) defines: each of its strong
symbols, and each weak one (an inline function, a vtable: all a fake written
wholly in a header leaves) that no product library defines as well, which
leaves out the templates of the standard library both use. Each program is
looked at with nm.
usage: nofakes.py LIBDVTESTING PROGRAM... [--products LIBRARY...]
"""
import subprocess
import sys

STRONG = "TDBR"
WEAK = "WVu"


def defined(path, kinds):
    out = subprocess.run(["nm", "--defined-only", path], capture_output=True, text=True,
                         check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in kinds:
            names.add(parts[2])
    return names


def main():
    args = sys.argv[1:]
    products = []
    if "--products" in args:
        at = args.index("--products")
        args, products = args[:at], args[at + 1:]
    testlib, programs = args[0], args[1:]
    fakes = defined(testlib, STRONG)
    if not fakes:
        print(f"{testlib} defines nothing: the check would prove nothing")
        return 1
    shared = set()
    for lib in products:
        shared |= defined(lib, STRONG + WEAK)
    fakes |= defined(testlib, WEAK) - shared
    faults = 0
    for program in programs:
        hits = sorted(fakes & defined(program, STRONG + WEAK))
        if hits:
            shown = subprocess.run(["c++filt"] + hits[:10], capture_output=True, text=True).stdout
            print(f"{program} holds test fakes:\n{shown}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
