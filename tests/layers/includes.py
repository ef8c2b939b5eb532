#!/usr/bin/env python3
"""Every include follows the dependency tree, and only host/ talks to the OS.

EDGES says which folders each folder's product files may include besides its
own; the build links each library with exactly these. Test code (a *_test.cc,
or a header that includes GoogleTest) is linked with everything and may include
any folder, the fakes of testing/ among them. A product file outside host/ that includes an operating-system
header is refused: media parsing and the DOS rules stay pure.
"""
import pathlib
import re
import sys

EDGES = {
    "dos": set(),
    "media": {"dos"},
    "host": {"dos", "media"},
    "testing": {"dos", "media"},
    "console": {"dos"},
    "catalogue": {"dos", "console"},
    "config": {"dos", "console", "catalogue"},
    "scan": {"dos", "console", "catalogue", "config"},
    "reports": {"dos", "console", "catalogue", "config"},
    "comments": {"dos", "console", "catalogue", "config", "scan", "reports"},
    "merge": {"dos", "console", "catalogue"},
    "shell": {"dos", "console", "catalogue", "config", "scan", "reports", "comments"},
}
# The two programs' entry points build the host objects and hand them down.
ENTRIES = {"shell/main.cc": {"host"}, "merge/main.cc": {"host"}}
OSHEADERS = re.compile(r"(unistd|termios|fcntl|dirent|poll|glob|spawn|signal|pwd|langinfo)\.h$"
                       r"|^(sys|linux)/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSINCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)


def check(root):
    faults = []
    for folder, allowed in EDGES.items():
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cc"):
                continue
            rel = f"{folder}/{path.name}"
            text = path.read_text(encoding="utf-8", errors="replace")
            test = path.name.endswith("_test.cc") or "<gtest/gtest.h>" in text
            may = allowed | ENTRIES.get(rel, set()) | (set(EDGES) if test else set())
            for inc in INCLUDE.findall(text):
                top = inc.split("/")[0]
                if top in EDGES and top != folder and top not in may:
                    faults.append(f"{rel}: includes {inc}; {folder}/ may not use {top}/")
            if folder != "host" and not test:
                for inc in SYSINCLUDE.findall(text):
                    if OSHEADERS.search(inc):
                        faults.append(f"{rel}: includes <{inc}>; only host/ talks to the OS")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    faults = check(root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
