#!/usr/bin/env python3
"""The shipped programs hold none of the test fakes: nm finds no symbol of them."""
import re
import subprocess
import sys

FAKE = re.compile(r"\b(ScriptConsole|MemDrives?|MemDisk|MemEntry|MemFiles|StringOut|FaultyFiles|MemSource|memsource)\b")


def main():
    faults = 0
    for program in sys.argv[1:]:
        out = subprocess.run(["nm", "-C", program], capture_output=True, text=True, check=True).stdout
        hits = sorted({m.group(1) for m in FAKE.finditer(out)})
        if hits:
            print(f"{program} holds test fakes: {', '.join(hits)}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
